import { describe, expect, it } from 'vitest';
import { docxFitWidth, docxZoom } from '../docx/docx-preview-session.svelte';
import { pptxFit } from '../pptx/pptx-preview-session.svelte';

describe('fitting documents and slides', () => {
	it('fits an 816 px page into a 400 px area at about 0.43', () => {
		expect(docxFitWidth(400, 816)).toBeCloseTo(0.431, 3);
		expect(docxFitWidth(1200, undefined)).toBeCloseTo(1152 / 816, 5);
		expect(docxFitWidth(100, 816)).toBe(0.25);
	});

	it('zooms documents between 0.25 and 3', () => {
		let scale = 1;
		for (let i = 0; i < 10; i++) scale = docxZoom(scale, 'in');
		expect(scale).toBe(3);
		for (let i = 0; i < 20; i++) scale = docxZoom(scale, 'out');
		expect(scale).toBe(0.25);
	});

	it.each([
		[{ width: 960, height: 720 }, 1008, 768, 1, { width: 960, height: 720 }],
		[{ width: 1280, height: 720 }, 688, 768, 1, { width: 640, height: 360 }],
		[{ width: 1280, height: 720 }, 688, 768, 2, { width: 1280, height: 720 }],
		[{ width: 1280, height: 720 }, 10, 10, 1, { width: 1, height: 1 }]
	])('fits a %o slide into %d × %d at zoom %d as %o', (slide, w, h, scale, size) => {
		expect(pptxFit(slide, w, h, scale)).toMatchObject(size);
	});
});
