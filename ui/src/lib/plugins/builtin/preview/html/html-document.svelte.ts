// One HTML file as its preview shows it: rendered in a frame or as raw source, saved when asked.
// Unsaved edits stay with the preview session, which is kept while they are unsaved.
import type { PreviewSession } from '$lib/plugins/types';
import { TextFileDocument, type TextFileHost, type TextFileTarget } from '../text-file/text-file-document.svelte';

export type HtmlMode = 'rendered' | 'raw';

export class HtmlDocumentController extends TextFileDocument implements PreviewSession {
	mode = $state<HtmlMode>('rendered');

	/** Reads the file unless this path is already loading or loaded. */
	ensureLoaded(file: TextFileTarget): Promise<void> {
		if (this.path === file.path && (this.loading || this.loaded)) return Promise.resolve();
		return this.load(file);
	}

	setMode(mode: HtmlMode): void {
		this.mode = mode;
	}
}

/** A controller of its own for one viewer's session, asked to load; never reused for a path. */
export function openHtmlDocument(file: TextFileTarget, host: TextFileHost): HtmlDocumentController {
	const controller = new HtmlDocumentController(host);
	void controller.ensureLoaded(file);
	return controller;
}
