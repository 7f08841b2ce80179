// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { changedBox } from './drawn-patch.logic';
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

	it('the history as the core repeats it: turns and cuts in order, paints left out, an unapplied rectangle last', () => {
		const w = new WorkingImage(numbered(100, 80));
		w.crop({ x: 10.4, y: 5, width: 60, height: 60 });
		w.rotate('left');
		w.crop({ x: 50, y: 50, width: 40, height: 40 }); // cut to the pixels there are
		expect(w.geometrySteps({ x: 1, y: 1, width: 5, height: 5 })).toEqual([
			{ crop: { x: 10, y: 5, width: 60, height: 60 } },
			{ rotate: 'left' },
			{ crop: { x: 50, y: 50, width: 10, height: 10 } },
			{ crop: { x: 1, y: 1, width: 5, height: 5 } }
		]);
		expect(w.painted).toBe(false);
		expect(w.geometryOnly()).toBe(w.current);
	});

	it('applied annotations are a step of their own: the geometry alone leaves them out, and revert takes them back', () => {
		const w = new WorkingImage(numbered(10, 8));
		w.crop({ x: 1, y: 1, width: 5, height: 5 });
		const cropped = w.current;
		w.paint({ ...cropped, data: cropped.data.slice().fill(255) });
		w.rotate('right');
		expect([w.historyLength, w.painted, w.geometrySteps()]).toEqual([3, true, [{ crop: { x: 1, y: 1, width: 5, height: 5 } }, { rotate: 'right' }]]);
		expect(reds(w.geometryOnly())).toEqual(reds(rotatePixels(cropped, 'right')));
		expect(w.revert() && w.revert()).toBe(true);
		expect([w.current, w.painted]).toEqual([cropped, false]);
	});

	it.each([
		['alike', [], undefined],
		['one pixel', [[2, 1]], { x: 2, y: 1, width: 1, height: 1 }],
		['pixels far apart', [[0, 2], [3, 0]], { x: 0, y: 0, width: 4, height: 3 }],
		['a row', [[1, 1], [2, 1], [3, 1]], { x: 1, y: 1, width: 3, height: 1 }]
	] as [string, [number, number][], unknown][])('the changed box of %s', (_, changed, box) => {
		const before = numbered(4, 3);
		const after = { ...before, data: before.data.slice() };
		for (const [x, y] of changed) after.data[(y * 4 + x) * 4 + 1] = 200;
		expect(changedBox(before, after)).toEqual(box);
	});
});
