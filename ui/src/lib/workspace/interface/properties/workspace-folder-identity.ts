// "Edit Workspace Folder": a submenu holding the folder's identity editor.
import type { MenuItem } from 'brenmoor-ui';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { mountedMenuItem } from './field-menu';
import WorkspaceFolderIdentityEditor from './WorkspaceFolderIdentityEditor.svelte';

export function buildWorkspaceFolderIdentityMenuItem(workspacePath: string, workspace: WorkspaceManager): MenuItem {
	return {
		type: 'submenu',
		id: 'edit-workspace-folder',
		label: 'Edit Workspace Folder',
		items: () => [mountedMenuItem('edit-workspace-folder-editor', 'Workspace Folder identity', WorkspaceFolderIdentityEditor, { workspacePath, workspace })]
	};
}
