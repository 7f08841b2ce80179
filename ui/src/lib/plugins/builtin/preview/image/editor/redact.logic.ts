// How a redaction makes an area unreadable.
export type RedactMode = 'pixelate' | 'blur';

export const REDACT_STRENGTH_DEFAULT = 12;

/** The pixelated area's size before it is drawn back enlarged without smoothing. */
export function pixelateBlocks(width: number, height: number, strength: number): { columns: number; rows: number; block: number } {
	const block = Math.max(2, Math.round(strength));
	return { columns: Math.max(1, Math.round(width / block)), rows: Math.max(1, Math.round(height / block)), block };
}

export const blurRadius = (strength: number) => Math.max(1, strength);

/** A redaction needs at least 2 by 2 pixels; focus boxes need both sides above 2. */
export const redactionLargeEnough = (r: { width: number; height: number }) => Math.abs(r.width) >= 2 && Math.abs(r.height) >= 2;
export const focusBoxLargeEnough = (r: { width: number; height: number }) => Math.abs(r.width) > 2 && Math.abs(r.height) > 2;

export interface Segment {
	x1: number;
	y1: number;
	x2: number;
	y2: number;
}

/** The two head strokes of an arrow: length 4 × size, 30° either side of the shaft, from the tip. */
export function arrowHead(from: { x: number; y: number }, tip: { x: number; y: number }, size: number): [Segment, Segment] {
	const angle = Math.atan2(tip.y - from.y, tip.x - from.x);
	const len = 4 * size;
	const spread = Math.PI / 6;
	const stroke = (a: number): Segment => ({ x1: tip.x, y1: tip.y, x2: tip.x - len * Math.cos(a), y2: tip.y - len * Math.sin(a) });
	return [stroke(angle - spread), stroke(angle + spread)];
}

/** Annotation layers hold twice the image's pixels, less when that would exceed the area a canvas can hold safely. */
export const OVERLAY_SUPERSAMPLE = 2;
export const MAX_OVERLAY_PIXELS = 32 * 1024 * 1024;

export function overlayScale(width: number, height: number): number {
	const area = width * height;
	if (!(area > 0)) return OVERLAY_SUPERSAMPLE;
	return Math.min(OVERLAY_SUPERSAMPLE, Math.sqrt(MAX_OVERLAY_PIXELS / area));
}
