// Zoom and pan of the image viewer: zoom is relative to the fitted size, pan in viewport pixels.

export const IMAGE_ZOOM_STEP = 1.25;
export const IMAGE_ZOOM_MIN = 0.25;
export const IMAGE_ZOOM_MAX = 8;
export const IMAGE_ZOOM_DEFAULT = 1;
export const IMAGE_WHEEL_INTENSITY = 0.0008;
export const WHEEL_LINE_PIXELS = 16;
export const WHEEL_PAGE_FALLBACK = 400;

export interface Size {
	width: number;
	height: number;
}

export interface Pan {
	x: number;
	y: number;
}

export const clampImageZoom = (zoom: number) => Math.min(IMAGE_ZOOM_MAX, Math.max(IMAGE_ZOOM_MIN, zoom));
export const zoomInImage = (zoom: number) => clampImageZoom(zoom * IMAGE_ZOOM_STEP);
export const zoomOutImage = (zoom: number) => clampImageZoom(zoom / IMAGE_ZOOM_STEP);
export const resetImageZoom = () => IMAGE_ZOOM_DEFAULT;
export const imageZoomAtDefault = (zoom: number) => zoom === IMAGE_ZOOM_DEFAULT;
export const imageZoomAtMin = (zoom: number) => zoom <= IMAGE_ZOOM_MIN;
export const imageZoomAtMax = (zoom: number) => zoom >= IMAGE_ZOOM_MAX;

const positive = (n: number) => (n === 0 ? 0 : n);

/** Per axis, how far the zoomed picture may move from the centre. */
export function imagePanLimits(zoom: number, fitted: Size, viewport: Size): Pan {
	return {
		x: Math.max(0, (fitted.width * zoom - viewport.width) / 2),
		y: Math.max(0, (fitted.height * zoom - viewport.height) / 2)
	};
}

export const imageCanPan = (zoom: number, fitted: Size, viewport: Size) => {
	const limits = imagePanLimits(zoom, fitted, viewport);
	return limits.x > 0 || limits.y > 0;
};

export function clampImagePan(pan: Pan, zoom: number, fitted: Size, viewport: Size): Pan {
	const limits = imagePanLimits(zoom, fitted, viewport);
	return {
		x: positive(Math.min(limits.x, Math.max(-limits.x, pan.x))),
		y: positive(Math.min(limits.y, Math.max(-limits.y, pan.y)))
	};
}

export const panImageBy = (pan: Pan, dx: number, dy: number, zoom: number, fitted: Size, viewport: Size) =>
	clampImagePan({ x: pan.x + dx, y: pan.y + dy }, zoom, fitted, viewport);

/** Keeps the picture's pixel under the pointer in place while the zoom changes. */
export function panAfterZoomToward(
	pan: Pan,
	zoom: number,
	nextZoom: number,
	pointer: Pan,
	fitted: Size,
	viewport: Size
): Pan {
	if (zoom === 0 || nextZoom === 0) return { x: 0, y: 0 };
	const r = nextZoom / zoom;
	const cx = viewport.width / 2;
	const cy = viewport.height / 2;
	const next = {
		x: pointer.x - cx - (pointer.x - cx - pan.x) * r,
		y: pointer.y - cy - (pointer.y - cy - pan.y) * r
	};
	return clampImagePan(next, nextZoom, fitted, viewport);
}

export const panAfterZoomAboutCenter = (pan: Pan, zoom: number, nextZoom: number, fitted: Size, viewport: Size) =>
	panAfterZoomToward(pan, zoom, nextZoom, { x: viewport.width / 2, y: viewport.height / 2 }, fitted, viewport);

/** The wheel's travel in pixels: lines count 16, pages the viewer's height. */
export function wheelTravel(deltaY: number, deltaMode: number, viewerHeight: number | undefined): number {
	if (deltaMode === 1) return deltaY * WHEEL_LINE_PIXELS;
	if (deltaMode === 2) return deltaY * (viewerHeight && viewerHeight > 0 ? viewerHeight : WHEEL_PAGE_FALLBACK);
	return deltaY;
}

export const zoomAfterWheel = (zoom: number, travel: number) => clampImageZoom(zoom * Math.exp(-travel * IMAGE_WHEEL_INTENSITY));

/** The fit scale; 1 until both sizes are known. */
export function fitScale(available: Size, image: Size): number {
	if (!(available.width > 0 && available.height > 0 && image.width > 0 && image.height > 0)) return 1;
	return Math.min(available.width / image.width, available.height / image.height);
}
