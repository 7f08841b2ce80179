// The state a PDF viewer shares with the host toolbar: page position and the controls it binds.
import type { PreviewSession } from '$lib/plugins/types';

export interface PdfControls {
	previousPage(): void;
	nextPage(): void;
	zoomIn(): void;
	zoomOut(): void;
	fitWidth(): void;
	fitPage(): void;
}

const NO_CONTROLS: PdfControls = {
	previousPage() {},
	nextPage() {},
	zoomIn() {},
	zoomOut() {},
	fitWidth() {},
	fitPage() {}
};

export class PdfPreviewSession implements PreviewSession {
	currentPage = $state(1);
	pageCount = $state(0);
	ready = $state(false);
	#controls: PdfControls = NO_CONTROLS;

	previousPage = () => this.#controls.previousPage();
	nextPage = () => this.#controls.nextPage();
	zoomIn = () => this.#controls.zoomIn();
	zoomOut = () => this.#controls.zoomOut();
	fitWidth = () => this.#controls.fitWidth();
	fitPage = () => this.#controls.fitPage();

	bindControls(controls: PdfControls): () => void {
		this.#controls = controls;
		return () => {
			if (this.#controls === controls) this.#controls = NO_CONTROLS;
		};
	}

	reset(): void {
		this.pageCount = 0;
		this.currentPage = 1;
		this.ready = false;
	}

	dispose(): void {}
}
