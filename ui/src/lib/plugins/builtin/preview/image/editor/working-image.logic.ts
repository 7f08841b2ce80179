// The editor's working copy of the pixels, with the snapshots taken before each crop, rotation
// or applied annotation.
import { roundRect, type Rect } from './crop-geometry.logic';

export interface Pixels {
	data: Uint8ClampedArray;
	width: number;
	height: number;
}

export function cropPixels(src: Pixels, rect: Rect): Pixels {
	const r = roundRect(rect);
	const x = Math.max(0, Math.min(src.width - 1, r.x));
	const y = Math.max(0, Math.min(src.height - 1, r.y));
	const width = Math.max(1, Math.min(src.width - x, r.width));
	const height = Math.max(1, Math.min(src.height - y, r.height));
	const data = new Uint8ClampedArray(width * height * 4);
	for (let row = 0; row < height; row++) {
		const from = ((y + row) * src.width + x) * 4;
		data.set(src.data.subarray(from, from + width * 4), row * width * 4);
	}
	return { data, width, height };
}

/** Turns the pixels a quarter: width and height swap. */
export function rotatePixels(src: Pixels, direction: 'left' | 'right'): Pixels {
	const { width: w, height: h } = src;
	const out = new Uint32Array(w * h);
	const inp = new Uint32Array(src.data.buffer, src.data.byteOffset, w * h);
	for (let y = 0; y < h; y++) {
		for (let x = 0; x < w; x++) {
			// Clockwise: (x, y) goes to (h - 1 - y, x) in a picture h wide.
			const target = direction === 'right' ? x * h + (h - 1 - y) : (w - 1 - x) * h + y;
			out[target] = inp[y * w + x];
		}
	}
	return { data: new Uint8ClampedArray(out.buffer), width: h, height: w };
}

/** A whole-image edit the core repeats on the file itself: a quarter turn or a cut. */
export type GeometryStep = { rotate: 'left' | 'right' } | { crop: Rect };

/** The rectangle a crop of `src` to `rect` keeps, as `cropPixels` cuts it. */
export function clampedCrop(src: { width: number; height: number }, rect: Rect): Rect {
	const r = roundRect(rect);
	const x = Math.max(0, Math.min(src.width - 1, r.x));
	const y = Math.max(0, Math.min(src.height - 1, r.y));
	return { x, y, width: Math.max(1, Math.min(src.width - x, r.width)), height: Math.max(1, Math.min(src.height - y, r.height)) };
}

function applyStep(src: Pixels, step: GeometryStep): Pixels {
	return 'rotate' in step ? rotatePixels(src, step.rotate) : cropPixels(src, step.crop);
}

export class WorkingImage {
	current: Pixels;
	#history: Pixels[] = [];
	#steps: (GeometryStep | 'paint')[] = [];

	constructor(seed: Pixels) {
		this.current = seed;
	}

	get historyLength(): number {
		return this.#history.length;
	}

	/** Annotations were drawn into the working pixels. */
	get painted(): boolean {
		return this.#steps.includes('paint');
	}

	reseed(seed: Pixels): void {
		this.current = seed;
		this.#history = [];
		this.#steps = [];
	}

	crop(rect: Rect): void {
		this.#history.push(this.current);
		this.#steps.push({ crop: clampedCrop(this.current, rect) });
		this.current = cropPixels(this.current, rect);
	}

	rotate(direction: 'left' | 'right'): void {
		this.#history.push(this.current);
		this.#steps.push({ rotate: direction });
		this.current = rotatePixels(this.current, direction);
	}

	/** Takes pixels drawn over the current ones (annotations made part of the picture). */
	paint(drawn: Pixels): void {
		this.#history.push(this.current);
		this.#steps.push('paint');
		this.current = drawn;
	}

	/** Walks back one crop, rotation or applied annotation; false when there is none. */
	revert(): boolean {
		const previous = this.#history.pop();
		if (!previous) return false;
		this.#steps.pop();
		this.current = previous;
		return true;
	}

	/** The turns and cuts of the history in order, with a further unapplied rectangle of the current pixels last. */
	geometrySteps(extra?: Rect): GeometryStep[] {
		const steps = this.#steps.filter((step): step is GeometryStep => step !== 'paint');
		return extra ? [...steps, { crop: clampedCrop(this.current, extra) }] : steps;
	}

	/** The current pixels without what was painted: the seed through the turns and cuts alone. */
	geometryOnly(): Pixels {
		if (!this.painted) return this.current;
		return this.geometrySteps().reduce(applyStep, this.#history[0] ?? this.current);
	}
}
