// pdf.js, loaded when the first PDF opens; its worker is shipped as an asset of the interface.
import { readBinaryFile } from '$lib/shared/binary-ipc';
import { PdfDocumentCache, type PdfAcquireResult, type PdfFileRef, type PdfLoadingTask } from './pdf-document-cache';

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

async function open(bytes: Uint8Array): Promise<PdfLoadingTask> {
	const pdfjs = await loadPdfJs();
	// Font programs are never compiled into functions, and nothing is fetched beyond the bytes given.
	const task = pdfjs.getDocument({ data: bytes, isEvalSupported: false, disableFontFace: false, enableXfa: false, stopAtErrors: false });
	return task as unknown as PdfLoadingTask;
}

export const pdfDocumentCache = new PdfDocumentCache({ readBytes: readBinaryFile, open });

export const acquirePdfDocument = (file: PdfFileRef): Promise<PdfAcquireResult> => pdfDocumentCache.acquire(file);
