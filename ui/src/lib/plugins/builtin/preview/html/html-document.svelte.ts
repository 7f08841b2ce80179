// One HTML file as its preview shows it: rendered in a frame or as raw source, saved when asked.
// Controllers stay for the rest of the run, so showing the file again keeps unsaved edits.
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

export class HtmlDocumentRegistry {
	#controllers = new Map<string, HtmlDocumentController>();

	/** The path's controller, made with `makeHost` when it is new; always asked to load. */
	get(file: TextFileTarget, makeHost: () => TextFileHost): HtmlDocumentController {
		let controller = this.#controllers.get(file.path);
		if (!controller) {
			controller = new HtmlDocumentController(makeHost());
			this.#controllers.set(file.path, controller);
		}
		void controller.ensureLoaded(file);
		return controller;
	}

	relocate(oldPath: string, newPath: string): void {
		const controller = this.#controllers.get(oldPath);
		if (!controller) return;
		this.#controllers.delete(oldPath);
		controller.relocate(oldPath, newPath);
		this.#controllers.set(newPath, controller);
	}
}

export const htmlDocumentRegistry = new HtmlDocumentRegistry();
