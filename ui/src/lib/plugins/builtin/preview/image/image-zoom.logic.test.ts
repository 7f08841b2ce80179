// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	clampImagePan,
	imageCanPan,
	imagePanLimits,
	panAfterZoomToward,
	wheelTravel,
	zoomAfterWheel,
	zoomInImage,
	zoomOutImage
} from './image-zoom.logic';

const steps = (from: number, step: (z: number) => number, n: number) => {
	const out: number[] = [];
	let z = from;
	for (let i = 0; i < n; i++) out.push((z = step(z)));
	return out;
};

describe('image zoom', () => {
	it('steps by 1.25 and clamps at 8 and 0.25', () => {
		const ins = steps(1, zoomInImage, 10);
		expect(ins.slice(0, 2)).toEqual([1.25, 1.5625]);
		expect(ins[8]).toBeCloseTo(7.45, 2);
		expect(ins[9]).toBe(8);
		const outs = steps(1, zoomOutImage, 7);
		expect(outs[5]).toBeCloseTo(0.262, 3);
		expect(outs[6]).toBe(0.25);
	});

	it.each([
		[0, 1, 100, 0],
		[3, 1, 100, 48],
		[2, 2, 300, 600],
		[1, 2, undefined, 400]
	])('wheel travel of %d in mode %d (height %s) is %d pixels', (delta, mode, height, travel) => {
		expect(wheelTravel(delta, mode, height)).toBe(travel);
	});

	it('the wheel zooms out for positive travel and stays within the limits', () => {
		expect(zoomAfterWheel(1, 100)).toBeCloseTo(Math.exp(-0.08));
		expect(zoomAfterWheel(8, -1000)).toBe(8);
	});
});

describe('image pan', () => {
	const viewport = { width: 800, height: 600 };

	it('a picture smaller than the viewer does not pan; zoomed past it, only the overflowing axis pans', () => {
		const fitted = { width: 800, height: 400 };
		expect(imageCanPan(1, fitted, viewport)).toBe(false);
		expect(imagePanLimits(1.25, fitted, viewport)).toEqual({ x: 100, y: 0 });
		expect(clampImagePan({ x: 500, y: -300 }, 1.25, fitted, viewport)).toEqual({ x: 100, y: 0 });
		expect(Object.is(clampImagePan({ x: 0, y: -0 }, 1, fitted, viewport).y, 0)).toBe(true);
	});

	it('zooming toward the pointer keeps the pixel under it in place', () => {
		const fitted = { width: 800, height: 600 };
		const pointer = { x: 600, y: 200 };
		const zoom = 2;
		const next = 2.5;
		const pan = { x: 100, y: -50 };
		const after = panAfterZoomToward(pan, zoom, next, pointer, fitted, viewport);
		// The picture point under the pointer, in picture pixels from the centre, before and after.
		const under = (p: { x: number; y: number }, z: number) => ({ x: (pointer.x - 400 - p.x) / z, y: (pointer.y - 300 - p.y) / z });
		expect(under(after, next).x).toBeCloseTo(under(pan, zoom).x);
		expect(under(after, next).y).toBeCloseTo(under(pan, zoom).y);
	});

	it('zooming toward a corner is held by the pan limits', () => {
		const fitted = { width: 800, height: 600 };
		const after = panAfterZoomToward({ x: 0, y: 0 }, 1, 1.25, { x: 0, y: 0 }, fitted, viewport);
		expect(after).toEqual({ x: 100, y: 75 });
		expect(panAfterZoomToward({ x: 5, y: 5 }, 0, 1, { x: 0, y: 0 }, fitted, viewport)).toEqual({ x: 0, y: 0 });
	});
});
