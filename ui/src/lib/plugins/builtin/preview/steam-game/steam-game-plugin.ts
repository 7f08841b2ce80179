// Steam game install folders: cover art, play time, platforms, install facts and client links.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { HELP_ICON, STEAM_PLUGIN_ID, STEAM_SETTINGS, isSteamGameFolder } from './steam-game.logic';

const SteamGamePreview = lazyComponent(() => import('./SteamGamePreview.svelte'));
const SteamGameThumbnail = lazyComponent(() => import('./SteamGameThumbnail.svelte'));

export const steamGamePreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.steam-game.preview',
	name: 'Steam Game Preview',
	priority: 125,
	categories: ['folder'],
	canHandle: (file: FileFacts) => file.is_dir === true && isSteamGameFolder(file.path),
	surface: SteamGamePreview,
	thumbnail: SteamGameThumbnail
};

export const steamGamePlugin = (): QuorexPlugin => ({
	id: STEAM_PLUGIN_ID,
	name: 'Steam Games',
	version: '1.0.0',
	settings: STEAM_SETTINGS,
	icons: ['mdi:microsoft-windows', 'mdi:apple', 'mdi:linux', 'mdi:steam', HELP_ICON],
	providers: [steamGamePreviewProvider]
});
