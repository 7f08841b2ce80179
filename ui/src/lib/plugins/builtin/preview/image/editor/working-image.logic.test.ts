// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { cropPixels, rotatePixels, WorkingImage, type Pixels } from './working-image.logic';

/** Each pixel's red channel holds its index, so a picture shows where each pixel went. */
function numbered(width: number, height: number): Pixels {
	const data = new Uint8ClampedArray(width * height * 4);
	for (let i = 0; i < width * height; i++) data.set([i, 0, 0, 255], i * 4);
	return { data, width, height };
}
const reds = (p: Pixels) => Array.from({ length: p.width * p.height }, (_, i) => p.data[i * 4]);

describe('working image', () => {
	it('crops to the rounded rectangle', () => {
		const out = cropPixels(numbered(4, 3), { x: 0.6, y: 1.2, width: 2.4, height: 2 });
		expect([out.width, out.height]).toEqual([2, 2]);
		expect(reds(out)).toEqual([5, 6, 9, 10]);
	});

	it('rotates a quarter either way, width and height swapping', () => {
		const src = numbered(3, 2); // 0 1 2 / 3 4 5
		const right = rotatePixels(src, 'right');
		expect([right.width, right.height]).toEqual([2, 3]);
		expect(reds(right)).toEqual([3, 0, 4, 1, 5, 2]);
		expect(reds(rotatePixels(src, 'left'))).toEqual([2, 5, 1, 4, 0, 3]);
		expect(reds(rotatePixels(rotatePixels(src, 'left'), 'right'))).toEqual(reds(src));
	});

	it('apply crop, rotate right, then revert twice returns the original pixels', () => {
		const seed = numbered(4, 3);
		const w = new WorkingImage(seed);
		w.crop({ x: 1, y: 0, width: 2, height: 3 });
		w.rotate('right');
		expect([w.current.width, w.current.height, w.historyLength]).toEqual([3, 2, 2]);
		expect(w.revert()).toBe(true);
		expect([w.current.width, w.current.height]).toEqual([2, 3]);
		expect(w.revert()).toBe(true);
		expect(w.current).toBe(seed);
		expect(w.revert()).toBe(false);
	});

	it('crops alone add up to one rectangle of the original; a rotation rules that out', () => {
		const w = new WorkingImage(numbered(100, 80));
		w.crop({ x: 10, y: 5, width: 60, height: 60 });
		w.crop({ x: 4, y: 6, width: 20, height: 30 });
		expect(w.combinedCrop()).toEqual({ x: 14, y: 11, width: 20, height: 30 });
		expect(w.combinedCrop({ x: 1, y: 1, width: 5, height: 5 })).toEqual({ x: 15, y: 12, width: 5, height: 5 });
		w.rotate('left');
		expect(w.combinedCrop()).toBeUndefined();
	});

	it('applied annotations are a step of their own: no crop stands for them, and revert takes them back', () => {
		const w = new WorkingImage(numbered(10, 8));
		w.crop({ x: 1, y: 1, width: 5, height: 5 });
		const cropped = w.current;
		const drawn = { ...cropped, data: cropped.data.slice().fill(255) };
		w.paint(drawn);
		expect([w.current, w.historyLength, w.combinedCrop()]).toEqual([drawn, 2, undefined]);
		expect(w.revert()).toBe(true);
		expect([w.current, w.combinedCrop()]).toEqual([cropped, { x: 1, y: 1, width: 5, height: 5 }]);
	});
});
