// The crop tool's rectangle in image pixels: aspect ratios, moving, resizing, drawing and snapping.

export interface Rect {
	x: number;
	y: number;
	width: number;
	height: number;
}

export interface Point {
	x: number;
	y: number;
}

export interface ImageSize {
	width: number;
	height: number;
}

export type CropAspect = 'free' | '1:1' | '16:9' | '21:9' | '4:3' | '3:2' | 'custom';
export type CropOrientation = 'landscape' | 'portrait';
export type CropHandle = 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w' | 'nw';

export const MIN_CROP_SIZE = 10;
export const CROP_HANDLE_SIZE = 12;

export const aspectRatios: { id: CropAspect; label: string; ratio?: number }[] = [
	{ id: 'free', label: 'Free' },
	{ id: '1:1', label: '1:1', ratio: 1 },
	{ id: '16:9', label: '16:9', ratio: 16 / 9 },
	{ id: '21:9', label: '21:9', ratio: 21 / 9 },
	{ id: '4:3', label: '4:3', ratio: 4 / 3 },
	{ id: '3:2', label: '3:2', ratio: 3 / 2 },
	{ id: 'custom', label: 'Custom' }
];

export const CROP_HANDLES: CropHandle[] = ['n', 'ne', 'e', 'se', 's', 'sw', 'w', 'nw'];

/** Orientation applies to the fixed presets other than "Free" and "1:1"; "Custom" swaps its numbers instead. */
export const aspectHasOrientation = (aspect: CropAspect) => aspect !== 'free' && aspect !== '1:1';

export function effectiveCropRatio(aspect: CropAspect, orientation: CropOrientation, custom: { x: number; y: number }): number | undefined {
	if (aspect === 'free') return undefined;
	if (aspect === 'custom') {
		const r = custom.x / custom.y;
		return Number.isFinite(r) && r > 0 ? r : undefined;
	}
	const preset = aspectRatios.find((a) => a.id === aspect)?.ratio;
	if (preset === undefined) return undefined;
	return orientation === 'portrait' ? 1 / preset : preset;
}

/** Switching a custom ratio's orientation swaps X and Y so the numbers stay true. */
export function customForOrientation(custom: { x: number; y: number }, orientation: CropOrientation): { x: number; y: number } {
	const landscape = custom.x >= custom.y;
	if ((orientation === 'landscape') === landscape) return custom;
	return { x: custom.y, y: custom.x };
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export const clampPoint = (p: Point, image: ImageSize): Point => ({ x: clamp(p.x, 0, image.width), y: clamp(p.y, 0, image.height) });

/** Screen to image pixels through the displayed canvas size, clamped to the image. */
export function screenToImage(client: Point, box: { left: number; top: number; width: number; height: number }, image: ImageSize): Point {
	if (!(box.width > 0 && box.height > 0)) return { x: 0, y: 0 };
	return clampPoint(
		{ x: ((client.x - box.left) / box.width) * image.width, y: ((client.y - box.top) / box.height) * image.height },
		image
	);
}

export function roundRect(r: Rect): Rect {
	return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
}

export const sameRect = (a: Rect, b: Rect) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

/** The snap before rounding: keeps the centre, takes the ratio, shrinks to fit the image and stays inside it. */
function snapUnrounded(current: Rect, ratio: number, image: ImageSize): Rect {
	const cx = current.x + current.width / 2;
	const cy = current.y + current.height / 2;
	let width = current.width;
	let height = width / ratio;
	if (height > current.height) {
		height = current.height;
		width = height * ratio;
	}
	if (width > image.width) {
		width = image.width;
		height = width / ratio;
	}
	if (height > image.height) {
		height = image.height;
		width = height * ratio;
	}
	return { x: clamp(cx - width / 2, 0, image.width - width), y: clamp(cy - height / 2, 0, image.height - height), width, height };
}

/** Rounds the sides once and centres the result where the unrounded one was, inside the image. */
function roundPlaced(exact: Rect, image: ImageSize): Rect {
	const width = Math.round(exact.width);
	const height = Math.round(exact.height);
	const x = clamp(Math.round(exact.x + exact.width / 2 - width / 2), 0, image.width - width);
	const y = clamp(Math.round(exact.y + exact.height / 2 - height / 2), 0, image.height - height);
	return { x, y, width, height };
}

/** Keeps the centre, takes the ratio, shrinks to fit the image and stays inside it. */
export function snapCropToRatio(rect: Rect | undefined, ratio: number | undefined, image: ImageSize): Rect {
	const current = rect ?? { x: 0, y: 0, width: image.width, height: image.height };
	if (ratio === undefined) return roundRect(current);
	return roundPlaced(snapUnrounded(current, ratio, image), image);
}

export const initialCropRect = (image: ImageSize, ratio: number | undefined) => snapCropToRatio(undefined, ratio, image);

/** A selection as shown, the unrounded one it was rounded from, and the image size and ratio it was fitted to. */
export interface FittedCrop {
	rect: Rect;
	exact: Rect;
	size: ImageSize;
	ratio: number | undefined;
}

/**
 * The selection after the image's size or the ratio may have changed: the whole image, snapped,
 * when there is none or the size changed; a re-snap when the ratio changed; else the same one.
 * A selection the person has not changed since the last fit is snapped from its unrounded sides,
 * so every fit rounds once.
 */
export function refitCrop(fitted: FittedCrop | undefined, current: Rect | undefined, size: ImageSize, ratio: number | undefined): FittedCrop {
	if (!current || !fitted || fitted.size.width !== size.width || fitted.size.height !== size.height) {
		const whole = { x: 0, y: 0, width: size.width, height: size.height };
		const exact = ratio === undefined ? whole : snapUnrounded(whole, ratio, size);
		return { rect: roundPlaced(exact, size), exact, size, ratio };
	}
	const untouched = sameRect(current, fitted.rect);
	if (ratio === fitted.ratio) return untouched ? fitted : { rect: current, exact: current, size, ratio };
	const from = untouched ? fitted.exact : current;
	if (ratio === undefined) return { rect: roundRect(current), exact: from, size, ratio };
	const exact = snapUnrounded(from, ratio, size);
	return { rect: roundPlaced(exact, size), exact, size, ratio };
}

export function moveCrop(start: Rect, dx: number, dy: number, image: ImageSize): Rect {
	return {
		...start,
		x: clamp(start.x + dx, 0, image.width - start.width),
		y: clamp(start.y + dy, 0, image.height - start.height)
	};
}

export function resizeCrop(start: Rect, handle: CropHandle, pointer: Point, image: ImageSize, ratio: number | undefined): Rect {
	let left = start.x;
	let top = start.y;
	let right = start.x + start.width;
	let bottom = start.y + start.height;
	const east = handle.includes('e');
	const west = handle.includes('w');
	const north = handle.includes('n');
	const south = handle.includes('s');
	if (east) right = clamp(pointer.x, left + MIN_CROP_SIZE, image.width);
	if (west) left = clamp(pointer.x, 0, right - MIN_CROP_SIZE);
	if (south) bottom = clamp(pointer.y, top + MIN_CROP_SIZE, image.height);
	if (north) top = clamp(pointer.y, 0, bottom - MIN_CROP_SIZE);
	let width = right - left;
	let height = bottom - top;
	if (ratio !== undefined) {
		const roomW = west ? right : image.width - left;
		const roomH = north ? bottom : image.height - top;
		// An edge handle on n or s drives the height; every other handle drives the width.
		if (!east && !west) width = Math.round(height * ratio);
		else height = Math.round(width / ratio);
		if (width > roomW) {
			width = roomW;
			height = Math.round(width / ratio);
		}
		if (height > roomH) {
			height = roomH;
			width = Math.round(height * ratio);
		}
	}
	const x = west ? right - width : left;
	const y = north ? bottom - height : top;
	return { x, y, width, height };
}

export function drawCrop(start: Point, pointer: Point, image: ImageSize, ratio: number | undefined): Rect {
	let x = Math.min(start.x, pointer.x);
	let y = Math.min(start.y, pointer.y);
	let width = Math.abs(pointer.x - start.x);
	let height = ratio !== undefined ? width / ratio : Math.abs(pointer.y - start.y);
	x = Math.min(x, Math.max(0, image.width - MIN_CROP_SIZE));
	y = Math.min(y, Math.max(0, image.height - MIN_CROP_SIZE));
	width = clamp(width, MIN_CROP_SIZE, image.width - x);
	height = clamp(height, MIN_CROP_SIZE, image.height - y);
	return { x, y, width, height };
}

/** What a press at an image point does: a handle, a move inside, or a new selection. */
export function cropHitTest(rect: Rect | undefined, p: Point, handleSize: number): CropHandle | 'move' | 'new' {
	if (!rect) return 'new';
	const { x, y, width: w, height: h } = rect;
	const spots: [CropHandle, number, number][] = [
		['nw', x, y],
		['n', x + w / 2, y],
		['ne', x + w, y],
		['e', x + w, y + h / 2],
		['se', x + w, y + h],
		['s', x + w / 2, y + h],
		['sw', x, y + h],
		['w', x, y + h / 2]
	];
	// Handles sit inside the corners and edge midpoints.
	for (const [handle, hx, hy] of spots) {
		const ix = handle.includes('w') ? hx + handleSize / 2 : handle.includes('e') ? hx - handleSize / 2 : hx;
		const iy = handle.includes('n') ? hy + handleSize / 2 : handle.includes('s') ? hy - handleSize / 2 : hy;
		if (Math.abs(p.x - ix) <= handleSize / 2 && Math.abs(p.y - iy) <= handleSize / 2) return handle;
	}
	if (p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h) return 'move';
	return 'new';
}
