// The built-in SVG preview: the picture through an image element (never as a document, so its
// scripts never run), and its source with unsaved edits shown live.
import type { PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const SvgPreview = lazyComponent(() => import('./SvgPreview.svelte'));
const SvgToolbar = lazyComponent(() => import('./SvgToolbar.svelte'));
const SvgThumbnail = lazyComponent(() => import('./SvgThumbnail.svelte'));

export const svgPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.svg.preview',
	name: 'SVG Preview',
	priority: 102,
	extensions: ['svg'],
	mimeTypes: ['image/svg+xml'],
	surface: SvgPreview,
	toolbar: SvgToolbar,
	thumbnail: SvgThumbnail,
	// The document code loads with the first SVG file shown.
	createSession: async ({ file }) => {
		const { createSvgDocument } = await import('./svg-session');
		const controller = createSvgDocument();
		controller.open(file);
		return controller;
	},
	destinations: { pageTab: true, embed: true },
	overridesDoubleClick: true
};

export const svgPlugin = (): QuorexPlugin => ({
	id: 'quorex.svg',
	name: 'SVG',
	version: '1.0.0',
	providers: [svgPreviewProvider]
});
