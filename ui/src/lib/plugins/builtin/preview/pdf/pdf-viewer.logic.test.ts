// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { pdfCurrentPage, pdfFitScale, pdfZoomScale } from './pdf-viewer.logic';

const letter = { width: 612, height: 792 };

describe('PDF fit and zoom', () => {
	it.each([
		['page', { width: 612, height: 396 }, 0.5],
		['width', { width: 612, height: 396 }, 1],
		['page', { width: 6120, height: 7920 }, 4],
		['width', { width: 100, height: 900 }, 0.25],
		['page', { width: 0, height: 500 }, 1]
	] as const)('fit %s into %o gives %d', (mode, container, scale) => {
		expect(pdfFitScale(mode, letter, container)).toBeCloseTo(scale);
	});

	it('stops zooming at 4 and at 0.25', () => {
		let scale = 1;
		for (let i = 0; i < 20; i++) scale = pdfZoomScale(scale, 'in');
		expect(scale).toBe(4);
		for (let i = 0; i < 20; i++) scale = pdfZoomScale(scale, 'out');
		expect(scale).toBe(0.25);
	});
});

describe('the current PDF page', () => {
	const tops = [12, 816, 1620];
	it.each([
		[0, 1],
		[803, 1],
		[804, 2],
		[1700, 3]
	])('scrolled to %d shows page %d', (scrollTop, page) => {
		expect(pdfCurrentPage(tops, scrollTop)).toBe(page);
	});
	it('is 1 without slots', () => expect(pdfCurrentPage([], 500)).toBe(1));
});
