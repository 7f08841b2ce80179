// PDF documents: a lazily drawn page column, first-page thumbnails stored by the core, and
// document facts for the metadata panel. One parsed document serves all three.
import type { MetadataProvider, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const PdfPreview = lazyComponent(() => import('./PdfPreview.svelte'));
const PdfToolbar = lazyComponent(() => import('./PdfToolbar.svelte'));
const PdfThumbnail = lazyComponent(() => import('./PdfThumbnail.svelte'));

export const pdfPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.pdf.preview',
	name: 'PDF Preview',
	priority: 100,
	extensions: ['pdf'],
	mimeTypes: ['application/pdf'],
	surface: PdfPreview,
	destinations: { pageTab: true, embed: true },
	createSession: async () => new (await import('./pdf-preview-session.svelte')).PdfPreviewSession(),
	toolbar: PdfToolbar,
	thumbnail: PdfThumbnail,
	overridesDoubleClick: true
};

/** The metadata fields of one PDF; none when it cannot be parsed. */
export async function extractPdfMetadata(file: { path: string; size?: number; modified?: number | null }): Promise<Record<string, unknown>> {
	const { acquirePdfDocument } = await import('./pdf-library');
	const lease = await acquirePdfDocument(file);
	if (!lease.ok) return {};
	try {
		const { pageCount, title, author, pdfVersion, pdfCreationDate } = lease.info;
		const out: Record<string, unknown> = { pageCount };
		if (title !== undefined) out.title = title;
		if (author !== undefined) out.author = author;
		if (pdfVersion !== undefined) out.pdfVersion = pdfVersion;
		if (pdfCreationDate !== undefined) out.pdfCreationDate = pdfCreationDate;
		return out;
	} finally {
		lease.release();
	}
}

export const pdfMetadataProvider: MetadataProvider = {
	type: 'metadata',
	id: 'quorex.pdf.metadata',
	name: 'PDF Metadata',
	priority: 50,
	extensions: ['pdf'],
	mimeTypes: ['application/pdf'],
	extract: (entry) => extractPdfMetadata(entry),
	schema: {
		fields: [
			{ key: 'pageCount', label: 'Pages', type: 'number' },
			{ key: 'title', label: 'Title', type: 'string' },
			{ key: 'author', label: 'Author', type: 'string' },
			{ key: 'pdfVersion', label: 'PDF Version', type: 'string' },
			{ key: 'pdfCreationDate', label: 'Document Created', type: 'string' }
		]
	},
	columnPolicy: { autoVisible: 'when-dominant', defaultVisibleFields: ['pageCount', 'title', 'author'] }
};

export const pdfPlugin = (): QuorexPlugin => ({
	id: 'quorex.pdf',
	name: 'PDF',
	version: '1.0.0',
	icons: [
		'carbon:document',
		'carbon:text-font',
		'carbon:user',
		'carbon:information',
		'carbon:calendar',
		'carbon:arrow-up-right',
		'carbon:chevron-left',
		'carbon:chevron-right'
	],
	providers: [pdfPreviewProvider, pdfMetadataProvider]
});
