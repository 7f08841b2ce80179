// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	customForOrientation,
	drawCrop,
	effectiveCropRatio,
	initialCropRect,
	moveCrop,
	refitCrop,
	resizeCrop,
	snapCropToRatio,
	type FittedCrop,
	type ImageSize,
	type Rect
} from './crop-geometry.logic';

const image = { width: 1600, height: 900 };
const inside = (r: Rect) => r.x >= 0 && r.y >= 0 && r.x + r.width <= image.width && r.y + r.height <= image.height;

describe('crop ratios', () => {
	it('"16:9" in portrait gives a 9:16 selection inside the image', () => {
		const ratio = effectiveCropRatio('16:9', 'portrait', { x: 16, y: 9 })!;
		expect(ratio).toBeCloseTo(9 / 16);
		const r = initialCropRect(image, ratio);
		expect(r.width / r.height).toBeCloseTo(9 / 16, 2);
		expect(r.height).toBe(900);
		expect(inside(r)).toBe(true);
		expect(r.x).toBe(Math.round(800 - r.width / 2));
	});

	it('switching a custom 4:5 to landscape shows 5:4, and back keeps it', () => {
		expect(customForOrientation({ x: 4, y: 5 }, 'landscape')).toEqual({ x: 5, y: 4 });
		expect(customForOrientation({ x: 5, y: 4 }, 'landscape')).toEqual({ x: 5, y: 4 });
		expect(customForOrientation({ x: 5, y: 4 }, 'portrait')).toEqual({ x: 4, y: 5 });
		expect(effectiveCropRatio('custom', 'portrait', { x: 5, y: 4 })).toBe(1.25);
	});

	it.each([
		['free', undefined],
		['1:1', 1],
		['custom', undefined]
	] as const)('%s gives ratio %s', (aspect, ratio) => {
		expect(effectiveCropRatio(aspect, 'portrait', { x: 3, y: 0 })).toBe(ratio);
	});

	it('snapping keeps the centre and shrinks to fit the image', () => {
		const r = snapCropToRatio({ x: 1200, y: 100, width: 400, height: 800 }, 1, image);
		expect(r).toEqual({ x: 1200, y: 300, width: 400, height: 400 });
		expect(snapCropToRatio({ x: 0, y: 0, width: 1600, height: 900 }, 16 / 9, image)).toEqual({ x: 0, y: 0, width: 1600, height: 900 });
	});
});

describe('crop gestures', () => {
	const start = { x: 100, y: 100, width: 200, height: 200 };

	it.each([
		['se', { x: 102, y: 103 }, { x: 100, y: 100, width: 10, height: 10 }],
		['nw', { x: 500, y: 500 }, { x: 290, y: 290, width: 10, height: 10 }],
		['e', { x: 5000, y: 0 }, { x: 100, y: 100, width: 1500, height: 200 }],
		['n', { x: 0, y: -50 }, { x: 100, y: 0, width: 200, height: 300 }]
	] as const)('resizing by %s to %o gives %o', (handle, pointer, expected) => {
		expect(resizeCrop(start, handle, pointer, image, undefined)).toEqual(expected);
	});

	it('resizing with a ratio cuts the side that would overflow and keeps the ratio', () => {
		const r = resizeCrop(start, 'se', { x: 1500, y: 0 }, image, 1);
		expect(r).toEqual({ x: 100, y: 100, width: 800, height: 800 });
		expect(inside(r)).toBe(true);
	});

	it('drawing goes either way, never below 10 pixels and never out of the image', () => {
		expect(drawCrop({ x: 300, y: 300 }, { x: 100, y: 50 }, image, undefined)).toEqual({ x: 100, y: 50, width: 200, height: 250 });
		expect(drawCrop({ x: 1599, y: 899 }, { x: 1600, y: 900 }, image, undefined)).toEqual({ x: 1590, y: 890, width: 10, height: 10 });
		expect(drawCrop({ x: 0, y: 0 }, { x: 400, y: 10 }, image, 2)).toEqual({ x: 0, y: 0, width: 400, height: 200 });
	});

	it('moving keeps the size and stays inside the image', () => {
		expect(moveCrop(start, 5000, -5000, image)).toEqual({ x: 1400, y: 0, width: 200, height: 200 });
	});
});

describe('the selection after a change of size or ratio is rounded once', () => {
	// An odd-sized picture where a selection re-snapped from its own rounded sides loses a pixel.
	const picture = { width: 253, height: 143 };
	const turned = { width: 143, height: 253 };
	const enter = (size: ImageSize, ratio: number | undefined) => refitCrop(undefined, undefined, size, ratio);
	const then = (fitted: FittedCrop, size: ImageSize, ratio: number | undefined) => refitCrop(fitted, fitted.rect, size, ratio);
	const portrait = 9 / 16;
	const wide = 21 / 9;
	const dragged = (ratio: number) => resizeCrop(enter(picture, ratio).rect, 'se', { x: 130, y: 100 }, picture, ratio);
	const rows: [string, number, () => FittedCrop, Rect][] = [
		['entering the tool, 9:16', portrait, () => enter(picture, portrait), { x: 87, y: 0, width: 80, height: 143 }],
		['entering the tool, 21:9', wide, () => enter(picture, wide), { x: 0, y: 18, width: 253, height: 108 }],
		['a rotation, 9:16', portrait, () => then(enter(picture, portrait), turned, portrait), { x: 1, y: 0, width: 142, height: 253 }],
		['a rotation, 21:9', wide, () => then(enter(picture, wide), turned, wide), { x: 0, y: 96, width: 143, height: 61 }],
		['a revert of a rotation, 9:16', portrait, () => then(enter(turned, portrait), picture, portrait), { x: 87, y: 0, width: 80, height: 143 }],
		['a revert of a rotation, 21:9', wide, () => then(enter(turned, wide), picture, wide), { x: 0, y: 18, width: 253, height: 108 }],
		// 21:9 is 253 × 108.43 unrounded; 16:9 keeps that height: 192.76 wide.
		['an aspect change 21:9 to 16:9', 16 / 9, () => then(enter(picture, wide), picture, 16 / 9), { x: 30, y: 18, width: 193, height: 108 }],
		['an aspect change 21:9, Free, then 16:9', 16 / 9, () => then(then(enter(picture, wide), picture, undefined), picture, 16 / 9), { x: 30, y: 18, width: 193, height: 108 }],
		['a drag of the se handle, 9:16', portrait, () => refitCrop(enter(picture, portrait), dragged(portrait), picture, portrait), { x: 87, y: 0, width: 43, height: 76 }],
		['a drag of the se handle, 21:9', wide, () => refitCrop(enter(picture, wide), dragged(wide), picture, wide), { x: 0, y: 18, width: 130, height: 56 }],
		['a drag, then 21:9 snaps the dragged selection', wide, () => refitCrop(enter(picture, portrait), dragged(portrait), picture, wide), { x: 87, y: 29, width: 43, height: 18 }]
	];

	it.each(rows)('%s', (_action, ratio, run, expected) => {
		const fitted = run();
		expect(fitted.rect).toEqual(expected);
		// Fitting again to the same size and ratio (the editor's next pass) changes nothing.
		expect(then(fitted, fitted.size, ratio).rect).toEqual(expected);
	});
});
