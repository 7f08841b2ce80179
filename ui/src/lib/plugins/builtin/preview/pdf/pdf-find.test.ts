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

describe('the mark of a hit', () => {
	it('marks the word itself in its run, the next hit moves the mark, and clearing leaves the text as it was', async () => {
		const { clearFindHits, markFindHit } = await import('./pdf-find');
		const layer = document.createElement('div');
		layer.innerHTML = '<span>Tide table page 7 by the</span><span> Lighthouse and the lighthouse</span>';
		document.body.append(layer);
		expect(markFindHit(layer, 'lighthouse', 1)).toBe(true);
		expect([...layer.querySelectorAll('[data-pdf-find-hit]')].map((m) => m.textContent)).toEqual(['lighthouse']);
		expect(layer.children[1].innerHTML).toBe(' Lighthouse and the <mark data-pdf-find-hit="">lighthouse</mark>');
		markFindHit(layer, 'lighthouse', 0);
		expect(layer.querySelectorAll('[data-pdf-find-hit]')).toHaveLength(1);
		expect(layer.children[1].innerHTML).toBe(' <mark data-pdf-find-hit="">Lighthouse</mark> and the lighthouse');
		clearFindHits(document);
		expect(layer.innerHTML).toBe('<span>Tide table page 7 by the</span><span> Lighthouse and the lighthouse</span>');
		expect(markFindHit(document.createElement('div'), 'x', 0)).toBe(false);
		layer.remove();
	});
});
