// Git working copies: branch, remote, package facts, languages and changes. The provider claims
// every folder; a folder that is no repository gets the plain folder preview.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { GIT_PLUGIN_ID, GIT_SETTINGS } from './git-settings';

const GitFolderPreview = lazyComponent(() => import('./GitFolderPreview.svelte'));
const FolderThumbnail = lazyComponent(() => import('../folder/FolderThumbnail.svelte'));

export const gitFolderPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.git-folder.preview',
	name: 'Git Repository Preview',
	priority: 120,
	categories: ['folder'],
	canHandle: (file: FileFacts) => file.is_dir === true,
	surface: GitFolderPreview,
	thumbnail: FolderThumbnail
};

export const gitFolderPlugin = (): QuorexPlugin => ({
	id: GIT_PLUGIN_ID,
	name: 'Git Repository',
	version: '1.0.0',
	settings: GIT_SETTINGS,
	providers: [gitFolderPreviewProvider]
});
