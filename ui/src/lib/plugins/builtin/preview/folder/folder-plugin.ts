// Folders: a thumbnail of their pictures and live statistics of what they hold.
import type { PluginAPI, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { FOLDER_DATABASE_SCHEMA, FOLDER_PLUGIN_ID } from './folder-cache-store';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const FolderPreview = lazyComponent(() => import('./FolderPreview.svelte'));
const FolderThumbnail = lazyComponent(() => import('./FolderThumbnail.svelte'));

export const folderPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.folder.preview',
	name: 'Folder Preview',
	priority: 95,
	categories: ['folder'],
	canHandle: (entry) => entry.is_dir === true,
	surface: FolderPreview,
	thumbnail: FolderThumbnail
};

let pluginApi: PluginAPI | null = null;

/** The plug-in's interface object while it is active. */
export const getFolderPluginApi = () => pluginApi;

export const folderPreviewPlugin = (): QuorexPlugin => ({
	id: FOLDER_PLUGIN_ID,
	name: 'Folders',
	version: '1.0.0',
	database: FOLDER_DATABASE_SCHEMA,
	providers: [folderPreviewProvider],
	onActivate: (api) => void (pluginApi = api),
	onDeactivate: () => void (pluginApi = null)
});
