// Workspace Folders: their name, icon and schema counts above the folder statistics.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const WorkspacePreview = lazyComponent(() => import('./WorkspacePreview.svelte'));
const FolderThumbnail = lazyComponent(() => import('../folder/FolderThumbnail.svelte'));

export const workspaceDisplayName = (schemaName: string | undefined, folderName: string) => schemaName?.trim() || folderName;

export const workspaceFolderPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.workspace-folder.preview',
	name: 'Workspace Folder Preview',
	priority: 126,
	categories: ['folder'],
	canHandle: (file: FileFacts) => file.is_dir === true && file.is_workspace === true,
	surface: WorkspacePreview,
	thumbnail: FolderThumbnail
};

export const workspaceFolderPlugin = (): QuorexPlugin => ({
	id: 'quorex.workspace-folder',
	name: 'Workspace Folder',
	version: '1.0.0',
	providers: [workspaceFolderPreviewProvider]
});
