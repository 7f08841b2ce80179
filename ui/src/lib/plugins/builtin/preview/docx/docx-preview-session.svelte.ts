// The state a DOCX viewer shares with the host toolbar.
import type { PreviewSession } from '$lib/plugins/types';

export const MIN_DOCX_SCALE = 0.25;
export const MAX_DOCX_SCALE = 3;
export const DEFAULT_PAGE_WIDTH = 816;
const STEP = 1.25;

export const clampDocxScale = (s: number) => Math.min(MAX_DOCX_SCALE, Math.max(MIN_DOCX_SCALE, s));
export const docxZoom = (scale: number, direction: 'in' | 'out') => clampDocxScale(direction === 'in' ? scale * STEP : scale / STEP);
/** The scale that fits the first page's width into the area, less its margins. */
export const docxFitWidth = (areaWidth: number, pageWidth: number | undefined) =>
	clampDocxScale(Math.max(areaWidth - 48, 100) / (pageWidth && pageWidth > 0 ? pageWidth : DEFAULT_PAGE_WIDTH));

export interface DocxControls {
	previousPage(): void;
	nextPage(): void;
	zoomIn(): void;
	zoomOut(): void;
	fitWidth(): void;
	resetZoom(): void;
}
const NONE: DocxControls = { previousPage() {}, nextPage() {}, zoomIn() {}, zoomOut() {}, fitWidth() {}, resetZoom() {} };

export class DocxPreviewSession implements PreviewSession {
	currentPage = $state(1);
	pageCount = $state(0);
	scale = $state(1);
	ready = $state(false);
	#controls: DocxControls = NONE;

	previousPage = () => this.#controls.previousPage();
	nextPage = () => this.#controls.nextPage();
	zoomIn = () => this.#controls.zoomIn();
	zoomOut = () => this.#controls.zoomOut();
	fitWidth = () => this.#controls.fitWidth();
	resetZoom = () => this.#controls.resetZoom();

	bindControls(controls: DocxControls): () => void {
		this.#controls = controls;
		return () => {
			if (this.#controls === controls) this.#controls = NONE;
		};
	}
	dispose(): void {}
}
