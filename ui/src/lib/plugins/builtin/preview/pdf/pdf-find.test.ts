import { describe, expect, it } from 'vitest';
import type { PdfDocumentLike } from './pdf-document-cache';
import { PdfFind, type PdfFindHit } from './pdf-find';

function pdfOf(pages: string[]): PdfDocumentLike {
	return {
		numPages: pages.length,
		getPage: async (n: number) =>
			({
				getViewport: () => ({ width: 1, height: 1 }),
				render: () => ({ promise: Promise.resolve(), cancel: () => {} }),
				// Each page's text in two runs, as pdf.js gives it.
				getTextContent: async () => ({ items: [{ str: pages[n - 1].slice(0, 3) }, { str: pages[n - 1].slice(3) }] })
			}) as never,
		getMetadata: async () => ({}),
		destroy: () => {}
	};
}

describe('find in a PDF', () => {
	const pages = Array.from({ length: 20 }, (_, i) => `Harbour line ${i + 1}`);
	pages[6] = 'Harbour line 7: the Lighthouse keeper and the lighthouse';

	it('goes from the current page to the page of the next hit, each hit of a page in turn, and round to the first', async () => {
		const find = new PdfFind(pdfOf(pages));
		const walk: [number, number][] = [];
		let hit: PdfFindHit | null = null;
		for (let i = 0; i < 3; i++) {
			hit = await find.next('lighthouse', i === 0 ? 2 : 1, hit);
			walk.push([hit!.page, hit!.ordinal]);
		}
		expect(walk).toEqual([
			[7, 0],
			[7, 1],
			[7, 0]
		]);
		expect((await find.next('LINE 12', 1, null))?.page).toBe(12);
		expect(await find.next('nowhere', 1, null)).toBeNull();
		expect(await find.next('', 1, null)).toBeNull();
	});
});
