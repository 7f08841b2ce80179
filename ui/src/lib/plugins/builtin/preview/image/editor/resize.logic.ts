// The resize tool's sides, with the aspect lock taken from the current image.
export const RESIZE_MIN = 1;
export const RESIZE_MAX = 10000;
export const SCALE_MIN = 1;
export const SCALE_MAX = 500;
export const SCALE_PRESETS = [25, 50, 100, 200] as const;

export interface ResizeDimensions {
	width: number;
	height: number;
}

const side = (n: number) => Math.min(RESIZE_MAX, Math.max(RESIZE_MIN, Math.round(n)));

export function resizeWidthChanged(width: number, current: ResizeDimensions, image: ResizeDimensions, locked: boolean): ResizeDimensions {
	const w = side(width);
	return { width: w, height: locked ? side(w / (image.width / image.height)) : current.height };
}

export function resizeHeightChanged(height: number, current: ResizeDimensions, image: ResizeDimensions, locked: boolean): ResizeDimensions {
	const h = side(height);
	return { width: locked ? side(h * (image.width / image.height)) : current.width, height: h };
}

export const resizeToScale = (percent: number, image: ResizeDimensions): ResizeDimensions => ({
	width: side((image.width * percent) / 100),
	height: side((image.height * percent) / 100)
});

export const resizeScalePercent = (dims: ResizeDimensions, image: ResizeDimensions) => Math.round((dims.width / image.width) * 100);
