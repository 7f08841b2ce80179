// One reference-counted cache of parsed PDFs, so a thumbnail, the metadata and the viewer of one
// file parse it once; released documents stay warm in a small pool.

export interface PdfPageViewport {
	width: number;
	height: number;
}

/** The part of pdf.js's page the previews use. */
export interface PdfPageLike {
	getViewport(options: { scale: number }): PdfPageViewport & Record<string, unknown>;
	render(options: Record<string, unknown>): { promise: Promise<unknown>; cancel(): void };
	/** The page's text runs, laid over the drawing so that it can be selected and found. */
	streamTextContent?(): ReadableStream;
	cleanup?(): unknown;
}

/** The part of pdf.js's document the previews use. */
export interface PdfDocumentLike {
	numPages: number;
	getPage(pageNumber: number): Promise<PdfPageLike>;
	getMetadata(): Promise<{ info?: Record<string, unknown> | null }>;
	destroy(): Promise<unknown> | unknown;
}

export interface PdfLoadingTask {
	promise: Promise<PdfDocumentLike>;
	destroy(): Promise<unknown> | unknown;
}

export interface PdfDocumentInfo {
	pageCount: number;
	title?: string;
	author?: string;
	pdfVersion?: string;
	pdfCreationDate?: string;
}

export type PdfLoadFailureKind = 'corrupt' | 'password' | 'unknown';
export interface PdfLoadFailure {
	ok: false;
	kind: PdfLoadFailureKind;
	message: string;
}
export interface PdfLease {
	ok: true;
	pdf: PdfDocumentLike;
	info: PdfDocumentInfo;
	release(): void;
}
export type PdfAcquireResult = PdfLease | PdfLoadFailure;

export interface PdfFileRef {
	path: string;
	size?: number;
	modified?: number | null;
}

export interface PdfCacheDeps {
	readBytes(path: string): Promise<Uint8Array>;
	open(bytes: Uint8Array): Promise<PdfLoadingTask>;
}

export const PDF_WARM_POOL_ENTRIES = 8;
export const PDF_WARM_POOL_BYTES = 96 * 1024 * 1024;

interface Entry {
	key: string;
	path: string;
	refs: number;
	estimate: number;
	pdf: PdfDocumentLike;
	task: PdfLoadingTask;
	info: PdfDocumentInfo;
	doNotWarm: boolean;
	warmStamp: number;
	destroyed: boolean;
}

export function pdfContentKey(file: PdfFileRef): string {
	return `${file.path}\0${file.size ?? ''}\0${file.modified ?? ''}`;
}

const errorName = (error: unknown) => (error && typeof error === 'object' ? String((error as { name?: unknown }).name ?? '') : '');
const errorMessage = (error: unknown) => {
	if (typeof error === 'string') return error;
	if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') return (error as { message: string }).message;
	return '';
};

// pdf.js 5 reports a missing file or a refused response as ResponseException.
const CORRUPT_ERRORS = ['InvalidPDFException', 'MissingPDFException', 'UnexpectedResponseException', 'ResponseException'];

export function classifyPdfLoadError(error: unknown): PdfLoadFailure {
	const name = errorName(error);
	const code = error && typeof error === 'object' ? (error as { code?: unknown }).code : undefined;
	if (name === 'PasswordException' || code === 1) return { ok: false, kind: 'password', message: 'Password required' };
	const message = errorMessage(error);
	if (CORRUPT_ERRORS.includes(name)) return { ok: false, kind: 'corrupt', message: message || 'Invalid PDF' };
	return { ok: false, kind: 'unknown', message: message || 'Failed to load PDF' };
}

export function pdfLoadErrorMessage(kind: PdfLoadFailureKind): string {
	if (kind === 'password') return 'This PDF is password-protected. Open it in your default app to enter the password.';
	if (kind === 'corrupt') return 'This PDF could not be read. The file may be corrupt or incomplete.';
	return 'This PDF could not be loaded.';
}

const trimmed = (value: unknown) => (typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined);

export async function readPdfInfo(pdf: PdfDocumentLike): Promise<PdfDocumentInfo> {
	const info: PdfDocumentInfo = { pageCount: pdf.numPages };
	try {
		const dict = (await pdf.getMetadata())?.info ?? {};
		const title = trimmed(dict.Title);
		const author = trimmed(dict.Author);
		const created = trimmed(dict.CreationDate);
		const version = trimmed(dict.PDFFormatVersion);
		if (title) info.title = title;
		if (author) info.author = author;
		if (created) info.pdfCreationDate = created;
		if (version) info.pdfVersion = version.startsWith('PDF-') ? `PDF ${version.slice(4)}` : version;
	} catch {
		// metadata is optional
	}
	return info;
}

export class PdfDocumentCache {
	readonly #deps: PdfCacheDeps;
	readonly #entries = new Map<string, Entry>();
	readonly #opening = new Map<string, Promise<Entry | PdfLoadFailure>>();
	#stampCounter = 0;

	constructor(deps: PdfCacheDeps) {
		this.#deps = deps;
	}

	async acquire(file: PdfFileRef): Promise<PdfAcquireResult> {
		const key = pdfContentKey(file);
		const live = this.#entries.get(key);
		if (live && !live.destroyed) return this.#lease(live);
		let opening = this.#opening.get(key);
		if (!opening) {
			opening = this.#open(key, file.path).finally(() => this.#opening.delete(key));
			this.#opening.set(key, opening);
		}
		const result = await opening;
		if ('ok' in result) return result;
		if (result.destroyed || this.#entries.get(key) !== result) {
			return { ok: false, kind: 'unknown', message: 'PDF document was released before acquire completed' };
		}
		return this.#lease(result);
	}

	/** Live entries, for tests and diagnostics. */
	stats(): { entries: number; warm: number; warmBytes: number } {
		const warm = [...this.#entries.values()].filter((e) => e.warmStamp > 0);
		return { entries: this.#entries.size, warm: warm.length, warmBytes: warm.reduce((n, e) => n + e.estimate, 0) };
	}

	async #open(key: string, path: string): Promise<Entry | PdfLoadFailure> {
		let task: PdfLoadingTask | null = null;
		try {
			const bytes = await this.#deps.readBytes(path);
			const estimate = bytes.byteLength * 2;
			task = await this.#deps.open(bytes);
			const pdf = await task.promise;
			const info = await readPdfInfo(pdf);
			this.#supersede(path, key);
			const entry: Entry = { key, path, refs: 0, estimate, pdf, task, info, doNotWarm: false, warmStamp: 0, destroyed: false };
			this.#entries.set(key, entry);
			return entry;
		} catch (error) {
			if (task) void Promise.resolve(task.destroy()).catch(() => {});
			return classifyPdfLoadError(error);
		}
	}

	#lease(entry: Entry): PdfLease {
		entry.refs += 1;
		entry.warmStamp = 0;
		let released = false;
		return {
			ok: true,
			pdf: entry.pdf,
			info: entry.info,
			release: () => {
				if (released) return;
				released = true;
				this.#release(entry);
			}
		};
	}

	#release(entry: Entry): void {
		if (entry.destroyed) return;
		entry.refs = Math.max(0, entry.refs - 1);
		if (entry.refs > 0) return;
		if (entry.doNotWarm || entry.estimate > PDF_WARM_POOL_BYTES) {
			this.#destroy(entry);
			return;
		}
		entry.warmStamp = ++this.#stampCounter;
		for (;;) {
			const warm = [...this.#entries.values()].filter((e) => e.warmStamp > 0);
			const bytes = warm.reduce((n, e) => n + e.estimate, 0);
			if (warm.length <= PDF_WARM_POOL_ENTRIES && bytes <= PDF_WARM_POOL_BYTES) break;
			this.#destroy(warm.reduce((oldest, e) => (e.warmStamp < oldest.warmStamp ? e : oldest)));
		}
	}

	#supersede(path: string, key: string): void {
		for (const entry of [...this.#entries.values()]) {
			if (entry.path !== path || entry.key === key) continue;
			entry.doNotWarm = true;
			if (entry.refs > 0) continue;
			if (entry.warmStamp > 0) this.#destroy(entry);
			else queueMicrotask(() => entry.refs === 0 && this.#destroy(entry));
		}
	}

	#destroy(entry: Entry): void {
		if (entry.destroyed) return;
		entry.destroyed = true;
		entry.refs = 0;
		entry.warmStamp = 0;
		if (this.#entries.get(entry.key) === entry) this.#entries.delete(entry.key);
		void Promise.resolve()
			.then(() => entry.pdf.destroy())
			.catch(() => {});
		void Promise.resolve()
			.then(() => entry.task.destroy())
			.catch(() => {});
	}
}
