// The built-in SVG preview: the picture through an image element (never as a document, so its
// scripts never run), and its source with unsaved edits shown live.
import type { PreviewAPI, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { localFileUrl } from '$lib/app/local-files';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { textFileHost } from '../text-file/text-file-host';
import { SvgDocumentController } from './svg-document.svelte';

const SvgPreview = lazyComponent(() => import('./SvgPreview.svelte'));
const SvgToolbar = lazyComponent(() => import('./SvgToolbar.svelte'));
const SvgThumbnail = lazyComponent(() => import('./SvgThumbnail.svelte'));

export function createSvgDocument(api?: PreviewAPI): SvgDocumentController {
	return new SvgDocumentController(textFileHost(api), {
		fileUrl: localFileUrl,
		createObjectUrl: (blob) => URL.createObjectURL(blob),
		revokeObjectUrl: (url) => URL.revokeObjectURL(url)
	});
}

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
	createSession: ({ file, api }) => {
		const controller = createSvgDocument(api);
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
