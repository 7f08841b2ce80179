// The PDF viewer's arithmetic: fitting, zooming and which page the scroll position shows.
export type PdfFitMode = 'page' | 'width' | 'custom';
export interface Size {
	width: number;
	height: number;
}

export const PDF_MIN_SCALE = 0.25;
export const PDF_MAX_SCALE = 4;
export const PDF_ZOOM_STEP = 1.25;
/** A page counts as current once its top is this close below the scroll position. */
export const PDF_CURRENT_PAGE_SLACK = 12;

export const clampPdfScale = (scale: number) => Math.min(PDF_MAX_SCALE, Math.max(PDF_MIN_SCALE, scale));

export function pdfFitScale(mode: 'page' | 'width', page: Size, container: Size): number {
	if (page.width <= 0 || page.height <= 0 || container.width <= 0 || container.height <= 0) return 1;
	const raw = mode === 'width' ? container.width / page.width : Math.min(container.width / page.width, container.height / page.height);
	return clampPdfScale(raw);
}

export const pdfZoomScale = (scale: number, direction: 'in' | 'out') =>
	clampPdfScale(direction === 'in' ? scale * PDF_ZOOM_STEP : scale / PDF_ZOOM_STEP);

/** The 1-based page whose slot top is the last at or above the scroll position plus the slack. */
export function pdfCurrentPage(slotTops: readonly number[], scrollTop: number): number {
	let current = 1;
	for (let i = 0; i < slotTops.length; i++) {
		if (slotTops[i] <= scrollTop + PDF_CURRENT_PAGE_SLACK) current = i + 1;
		else break;
	}
	return current;
}
