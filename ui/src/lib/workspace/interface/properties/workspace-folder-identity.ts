// "Edit Workspace Folder": a submenu holding the folder's identity editor.
import type { MenuItem } from 'brenmoor-ui';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { mountedMenuItem } from './mounted-menu-item';

// The editor loads when the submenu first opens.
const WorkspaceFolderIdentityEditor = lazyComponent(() => import('./WorkspaceFolderIdentityEditor.svelte'));

export function buildWorkspaceFolderIdentityMenuItem(workspacePath: string, workspace: WorkspaceManager): MenuItem {
	return {
		type: 'submenu',
		id: 'edit-workspace-folder',
		label: 'Edit Workspace Folder',
		items: () => [mountedMenuItem('edit-workspace-folder-editor', 'Workspace Folder identity', WorkspaceFolderIdentityEditor, { workspacePath, workspace })]
	};
}
