// The built-in HTML preview: the page in a script-less sandboxed frame, or its source.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { MAX_TEXT_PREVIEW_SIZE } from '../text-file/text-file-format';
import { textFileHost } from '../text-file/text-file-host';

const HtmlSurface = lazyComponent(() => import('./HtmlSurface.svelte'));
const HtmlToolbar = lazyComponent(() => import('./HtmlToolbar.svelte'));

export const MAX_EDITABLE_HTML_SIZE = MAX_TEXT_PREVIEW_SIZE;

export const htmlPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.html.preview',
	name: 'HTML Preview',
	priority: 76,
	extensions: ['html', 'htm'],
	mimeTypes: ['text/html'],
	surface: HtmlSurface,
	toolbar: HtmlToolbar,
	// The document code loads with the first HTML file shown.
	createSession: async ({ file }) => (await import('./html-document.svelte')).openHtmlDocument(file, textFileHost()),
	destinations: { pageTab: true, embed: true },
	overridesDoubleClick: true,
	isEditable: (file: FileFacts) => (file.size ?? 0) <= MAX_EDITABLE_HTML_SIZE
};

export const htmlPlugin = (): QuorexPlugin => ({
	id: 'quorex.html',
	name: 'HTML',
	version: '1.0.0',
	providers: [htmlPreviewProvider]
});
