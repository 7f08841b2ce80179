// macOS application bundles (files and folders named .app): identity, signing and an uninstall action.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const AppPreview = lazyComponent(() => import('./AppPreview.svelte'));
const AppThumbnail = lazyComponent(() => import('./AppThumbnail.svelte'));

export const macosAppPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.macos-app.preview',
	name: 'macOS App Preview',
	priority: 110,
	extensions: ['app'],
	categories: ['folder'],
	canHandle: (file: FileFacts) => (file.name || file.path).toLowerCase().endsWith('.app'),
	surface: AppPreview,
	thumbnail: AppThumbnail
};

export const macosAppPlugin = (): QuorexPlugin => ({
	id: 'quorex.macos-app',
	name: 'macOS App Bundle',
	version: '1.0.0',
	providers: [macosAppPreviewProvider]
});
