// First-page thumbnails: the core keeps them; the page draws one only when none is stored.
import { invoke } from '$lib/core/bridge';
import { localFileUrl } from '$lib/app/local-files';
import { savePdfThumbnail } from '$lib/shared/binary-ipc';
import { pdfContentKey, type PdfFileRef } from './pdf-document-cache';
import { acquirePdfDocument } from './pdf-library';

const memo = new Map<string, string>();
const inProgress = new Map<string, Promise<{ ok: true; src: string } | { ok: false }>>();

export const pdfRenderKey = (file: PdfFileRef, generatedSize: number, quality: number) =>
	`${pdfContentKey(file)}\0${generatedSize}\0jpg\0${quality}`;

export const getPdfThumbnailSrc = (renderKey: string) => memo.get(renderKey);

/** The bytes of a base64 data URL. */
export function dataUrlBytes(dataUrl: string): Uint8Array {
	const comma = dataUrl.indexOf(',');
	if (comma < 0) throw new Error('Invalid data URL');
	const binary = atob(dataUrl.slice(comma + 1));
	const bytes = new Uint8Array(binary.length);
	for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
	return bytes;
}

export const jpegQuality = (quality: number) => Math.min(100, Math.max(1, Math.round(quality))) / 100;

async function render(file: PdfFileRef, generatedSize: number, quality: number): Promise<string> {
	const stored = await invoke<string | null>('try_resolve_pdf_thumbnail_cmd', { path: file.path, size: generatedSize, quality });
	if (stored) return localFileUrl(stored);
	const lease = await acquirePdfDocument(file);
	if (!lease.ok) throw new Error(lease.message);
	try {
		const page = await lease.pdf.getPage(1);
		const unit = page.getViewport({ scale: 1 });
		const scale = generatedSize / Math.max(unit.width, unit.height, 1);
		const ratio = globalThis.devicePixelRatio || 1;
		const viewport = page.getViewport({ scale: scale * ratio });
		const canvas = document.createElement('canvas');
		canvas.width = Math.max(1, Math.floor(viewport.width));
		canvas.height = Math.max(1, Math.floor(viewport.height));
		const context = canvas.getContext('2d');
		if (!context) throw new Error('Canvas 2D context unavailable');
		context.fillStyle = '#ffffff';
		context.fillRect(0, 0, canvas.width, canvas.height);
		await page.render({ canvasContext: context, canvas, viewport }).promise;
		const bytes = dataUrlBytes(canvas.toDataURL('image/jpeg', jpegQuality(quality)));
		const saved = await savePdfThumbnail({ path: file.path, size: generatedSize, quality, bytes });
		return localFileUrl(saved);
	} finally {
		lease.release();
	}
}

export function loadPdfThumbnail(
	file: PdfFileRef,
	generatedSize: number,
	quality: number,
	enabled: boolean
): Promise<{ ok: true; src: string } | { ok: false }> {
	if (!enabled) return Promise.resolve({ ok: false });
	const key = pdfRenderKey(file, generatedSize, quality);
	const hit = memo.get(key);
	if (hit) return Promise.resolve({ ok: true, src: hit });
	let pending = inProgress.get(key);
	if (!pending) {
		pending = render(file, generatedSize, quality).then(
			(src) => {
				memo.set(key, src);
				return { ok: true as const, src };
			},
			() => ({ ok: false as const })
		);
		pending.finally(() => inProgress.delete(key));
		inProgress.set(key, pending);
	}
	return pending;
}
