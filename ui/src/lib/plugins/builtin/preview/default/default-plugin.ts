// The fallback preview for files no other provider claims, and the Page tab's last resort.
import type { PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const DefaultPreview = lazyComponent(() => import('./DefaultPreview.svelte'));
export const DefaultThumbnail = lazyComponent(() => import('./DefaultThumbnail.svelte'));


export const defaultPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.default.preview',
	name: 'Default Preview',
	priority: -100,
	categories: ['unknown', 'archive', 'document'],
	surface: DefaultPreview,
	thumbnail: DefaultThumbnail,
	destinations: { pageTab: true }
};

export const defaultPreviewPlugin = (): QuorexPlugin => ({
	id: 'quorex.default',
	name: 'Default',
	version: '1.0.0',
	providers: [defaultPreviewProvider]
});
