import { readFileSync, mkdtempSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, expect, it, vi } from 'vitest';

let bytes = new Uint8Array();
vi.mock('$lib/shared/binary-ipc', () => ({ readBinaryFile: async () => bytes }));
const drawn = vi.hoisted(() => ({ calls: 0 }));
vi.mock('./pptx-first-slide', async (original) => ({
	...(await original<object>()),
	renderFirstSlide: async () => {
		drawn.calls++;
		return new Blob(['jpeg'], { type: 'image/jpeg' });
	}
}));
import { firstSlideSize, slidePictureSvg } from './pptx-first-slide';
import { loadOfficeThumbnail } from '../office/office-thumbnail';

describe('the first-slide picture', () => {
	it.each([
		[{ width: 960, height: 720 }, { width: 640, height: 480 }],
		[{ width: 1280, height: 720 }, { width: 640, height: 360 }],
		[{ width: 100, height: 0.01 }, { width: 640, height: 1 }]
	])('a slide of %o is drawn at %o', (slide, size) => {
		expect(firstSlideSize(slide)).toEqual(size);
	});

	it('is an SVG document holding the sanitised slide', () => {
		const svg = slidePictureSvg('<div class="slide-wrapper"><p>Harbour &amp; nets</p><img src="x" onerror="alert(1)"><script>alert(2)</script></div>', 640, 360);
		const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
		expect(doc.querySelector('parsererror')).toBeNull();
		expect(doc.documentElement.getAttribute('width')).toBe('640');
		expect(doc.documentElement.textContent).toContain('Harbour & nets');
		expect(svg).not.toMatch(/onerror|<script/);
	});

	it('is drawn only for a presentation that carries no thumbnail of its own', async () => {
		const deck = path.join(mkdtempSync(path.join(tmpdir(), 'pptx-')), 'deck.pptx');
		execFileSync(process.execPath, [path.join(import.meta.dirname, 'testing/make-deck.mjs'), deck]);
		bytes = new Uint8Array(readFileSync(deck));
		expect(await loadOfficeThumbnail('pptx', { path: '/d/deck.pptx', modified: 1 })).toMatch(/^blob:/);
		expect(drawn.calls).toBe(1);
		expect(await loadOfficeThumbnail('docx', { path: '/d/deck.docx', modified: 1 })).toBeNull();
		expect(drawn.calls).toBe(1);
	});
});
