// pdf.js, loaded when the first PDF opens; its worker is shipped as an asset of the interface.
import { readBinaryFile } from '$lib/shared/binary-ipc';
import { PdfDocumentCache, type PdfAcquireResult, type PdfFileRef, type PdfLoadingTask, type PdfPageLike } from './pdf-document-cache';

type PdfJs = typeof import('pdfjs-dist');

let library: Promise<PdfJs> | null = null;

export function loadPdfJs(): Promise<PdfJs> {
	library ??= Promise.all([import('pdfjs-dist'), import('pdfjs-dist/build/pdf.worker.min.mjs?url')]).then(([pdfjs, worker]) => {
		pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
		return pdfjs;
	});
	library.catch(() => (library = null));
	return library;
}

/**
 * Lays the page's text over its drawing, in transparent runs placed where the glyphs are, so a
 * drag selects it and the page's Find finds it. Answers a cancel.
 */
export function renderPdfTextLayer(page: PdfPageLike, viewport: unknown, container: HTMLElement): () => void {
	let layer: { render(): Promise<unknown>; cancel(): void } | null = null;
	let cancelled = false;
	void loadPdfJs()
		.then((pdfjs) => {
			if (cancelled || !page.streamTextContent) return;
			container.replaceChildren();
			layer = new pdfjs.TextLayer({
				textContentSource: page.streamTextContent(),
				container,
				viewport: viewport as ConstructorParameters<PdfJs['TextLayer']>[0]['viewport']
			});
			return layer.render();
		})
		.catch(() => {
			// A page whose text cannot be read is still drawn.
		});
	return () => {
		cancelled = true;
		layer?.cancel();
	};
}

async function open(bytes: Uint8Array): Promise<PdfLoadingTask> {
	const pdfjs = await loadPdfJs();
	// Font programs are never compiled into functions, and nothing is fetched beyond the bytes given.
	const task = pdfjs.getDocument({ data: bytes, isEvalSupported: false, disableFontFace: false, enableXfa: false, stopAtErrors: false });
	return task as unknown as PdfLoadingTask;
}

export const pdfDocumentCache = new PdfDocumentCache({ readBytes: readBinaryFile, open });

export const acquirePdfDocument = (file: PdfFileRef): Promise<PdfAcquireResult> => pdfDocumentCache.acquire(file);
