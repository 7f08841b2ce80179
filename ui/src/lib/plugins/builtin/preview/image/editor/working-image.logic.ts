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

export class WorkingImage {
	current: Pixels;
	#history: Pixels[] = [];
	#steps: (Rect | 'rotate' | 'paint')[] = [];

	constructor(seed: Pixels) {
		this.current = seed;
	}

	get historyLength(): number {
		return this.#history.length;
	}

	reseed(seed: Pixels): void {
		this.current = seed;
		this.#history = [];
		this.#steps = [];
	}

	crop(rect: Rect): void {
		this.#history.push(this.current);
		const before = this.current;
		this.current = cropPixels(before, rect);
		this.#steps.push({ x: Math.max(0, Math.min(before.width - 1, Math.round(rect.x))), y: Math.max(0, Math.min(before.height - 1, Math.round(rect.y))), width: this.current.width, height: this.current.height });
	}

	rotate(direction: 'left' | 'right'): void {
		this.#history.push(this.current);
		this.#steps.push('rotate');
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

	/**
	 * When the history holds crops only, the one rectangle of the original they add up to,
	 * with a further unapplied rectangle on top; none after a rotation or applied annotation.
	 */
	combinedCrop(extra?: Rect): Rect | undefined {
		if (this.#steps.length === 0 || this.#steps.some((step) => typeof step === 'string')) return undefined;
		const rects = [...(this.#steps as Rect[]), ...(extra ? [roundRect(extra)] : [])];
		let x = 0;
		let y = 0;
		for (const r of rects) {
			x += r.x;
			y += r.y;
		}
		const last = rects[rects.length - 1];
		return { x, y, width: last.width, height: last.height };
	}
}
