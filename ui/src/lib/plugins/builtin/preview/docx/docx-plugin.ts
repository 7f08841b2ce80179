// Word documents: rendered pages with page and zoom controls, their embedded thumbnail and document properties.
import type { PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { officeMetadataProvider } from '../office/office-metadata';

const DocxPreview = lazyComponent(() => import('./DocxPreview.svelte'));
const DocxToolbar = lazyComponent(() => import('./DocxToolbar.svelte'));
const DocxThumbnail = lazyComponent(() => import('./DocxThumbnail.svelte'));

export const docxPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.docx.preview',
	name: 'DOCX Preview',
	priority: 100,
	extensions: ['docx'],
	mimeTypes: ['application/vnd.openxmlformats-officedocument.wordprocessingml.document'],
	surface: DocxPreview,
	destinations: { pageTab: true, embed: true },
	createSession: async () => new (await import('./docx-preview-session.svelte')).DocxPreviewSession(),
	toolbar: DocxToolbar,
	thumbnail: DocxThumbnail,
	overridesDoubleClick: true
};

export const docxPlugin = (): QuorexPlugin => ({
	id: 'quorex.docx',
	name: 'DOCX',
	version: '1.0.0',
	icons: ['carbon:document', 'carbon:text-font', 'carbon:user', 'carbon:chevron-left', 'carbon:chevron-right'],
	providers: [docxPreviewProvider, officeMetadataProvider('docx')]
});
