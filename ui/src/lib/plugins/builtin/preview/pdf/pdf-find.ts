// Find in a PDF: the pages' text read once each, searched from the current hit onwards and
// around to the start, so that Enter walks every hit in reading order.
import type { PdfDocumentLike } from './pdf-document-cache';

export interface PdfFindHit {
	page: number;
	/** The hit's place in its page's text. */
	index: number;
	/** Which hit of its page it is, counted from 0. */
	ordinal: number;
}

type TextPage = { getTextContent?(): Promise<{ items: { str?: string }[] }> };

export class PdfFind {
	#texts = new Map<number, Promise<string>>();

	constructor(private readonly pdf: PdfDocumentLike) {}

	/** A page's text, its runs joined as the text layer lays them (lower-cased for the search). */
	pageText(page: number): Promise<string> {
		let text = this.#texts.get(page);
		if (!text) {
			text = this.pdf
				.getPage(page)
				.then((p) => (p as unknown as TextPage).getTextContent?.() ?? { items: [] })
				.then((content) => content.items.map((item) => item.str ?? '').join('').toLowerCase())
				.catch(() => '');
			this.#texts.set(page, text);
		}
		return text;
	}

	/** The first hit after `after` (or from `fromPage`'s start), going round to the first page; null when there is none. */
	async next(query: string, fromPage: number, after: PdfFindHit | null): Promise<PdfFindHit | null> {
		const needle = query.toLowerCase();
		if (needle === '') return null;
		const count = this.pdf.numPages;
		const start = after ? after.page : fromPage;
		for (let step = 0; step <= count; step++) {
			const page = ((start - 1 + step) % count) + 1;
			const text = await this.pageText(page);
			const from = step === 0 && after ? after.index + 1 : 0;
			// The first page is searched again at the end, up to where the search began.
			const index = text.indexOf(needle, from);
			if (index < 0 || (step === count && after && index > after.index)) continue;
			let ordinal = 0;
			for (let at = text.indexOf(needle); at >= 0 && at < index; at = text.indexOf(needle, at + 1)) ordinal++;
			return { page, index, ordinal };
		}
		return null;
	}
}

/** Takes the marks of an earlier hit off, the runs' text as it was. */
export function clearFindHits(root: ParentNode): void {
	for (const old of root.querySelectorAll<HTMLElement>('[data-pdf-find-hit]')) {
		const run = old.parentElement;
		old.replaceWith(old.ownerDocument.createTextNode(old.textContent ?? ''));
		run?.normalize();
	}
}

/** Marks the word of the page's `ordinal`-th hit of `query` in its text-layer run; false when the page's text is not laid yet. */
export function markFindHit(layer: Element, query: string, ordinal: number): boolean {
	const needle = query.toLowerCase();
	clearFindHits(layer.closest('[data-pdf-viewer]') ?? layer.ownerDocument);
	const runs = [...layer.querySelectorAll('span')].filter((span) => span.children.length === 0);
	if (runs.length === 0) return false;
	let seen = 0;
	for (const run of runs) {
		const text = run.textContent ?? '';
		const lower = text.toLowerCase();
		for (let at = lower.indexOf(needle); at >= 0; at = lower.indexOf(needle, at + 1)) {
			if (seen++ !== ordinal) continue;
			const doc = run.ownerDocument;
			const mark = doc.createElement('mark');
			mark.setAttribute('data-pdf-find-hit', '');
			mark.textContent = text.slice(at, at + needle.length);
			run.replaceChildren(doc.createTextNode(text.slice(0, at)), mark, doc.createTextNode(text.slice(at + needle.length)));
			mark.scrollIntoView?.({ block: 'center' });
			return true;
		}
	}
	// A hit that runs across several runs stays unmarked; its page is shown.
	return true;
}
