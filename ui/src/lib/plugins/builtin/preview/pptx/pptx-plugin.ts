// Presentations: one slide at a time with slide and zoom controls, their embedded thumbnail and document properties.
import type { PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { officeMetadataProvider } from '../office/office-metadata';

const PptxPreview = lazyComponent(() => import('./PptxPreview.svelte'));
const PptxToolbar = lazyComponent(() => import('./PptxToolbar.svelte'));
const PptxThumbnail = lazyComponent(() => import('./PptxThumbnail.svelte'));

export const pptxPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.pptx.preview',
	name: 'PPTX Preview',
	priority: 100,
	extensions: ['pptx'],
	mimeTypes: ['application/vnd.openxmlformats-officedocument.presentationml.presentation'],
	surface: PptxPreview,
	destinations: { pageTab: true, embed: true },
	createSession: async () => new (await import('./pptx-preview-session.svelte')).PptxPreviewSession(),
	toolbar: PptxToolbar,
	thumbnail: PptxThumbnail,
	overridesDoubleClick: true
};

export const pptxPlugin = (): QuorexPlugin => ({
	id: 'quorex.pptx',
	name: 'PPTX',
	version: '1.0.0',
	icons: ['carbon:presentation-file', 'carbon:text-font', 'carbon:user', 'carbon:chevron-left', 'carbon:chevron-right'],
	providers: [pptxPreviewProvider, officeMetadataProvider('pptx')]
});
