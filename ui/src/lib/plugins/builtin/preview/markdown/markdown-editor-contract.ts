// What a document controller needs of the editors that show it. The block editor implements
// the handle when it replaces the read-only rich view; until then no editor registers one.

export interface ScrivetEditorEmbedderHandle {
	/** An in-place edit (a cell, a code block) that has not reached the text yet. */
	hasActiveDraft(): boolean;
	/** Commits that edit into the text. */
	prepareForSave(): void | Promise<void>;
	/** Puts the caret at the end of the document, for a person to write on. */
	focusEnd?(): void;
}

export class EditorHandles {
	readonly #handles = new Set<ScrivetEditorEmbedderHandle>();

	register(handle: ScrivetEditorEmbedderHandle): void {
		this.#handles.add(handle);
	}

	unregister(handle: ScrivetEditorEmbedderHandle): void {
		this.#handles.delete(handle);
	}

	hasActiveDraft(): boolean {
		return [...this.#handles].some((h) => safely(() => h.hasActiveDraft(), false));
	}

	async prepareActive(): Promise<void> {
		for (const handle of [...this.#handles]) {
			if (!safely(() => handle.hasActiveDraft(), false)) continue;
			try {
				await handle.prepareForSave();
			} catch (err) {
				console.error('Editor failed to prepare for save', err);
			}
		}
	}
}

function safely<T>(run: () => T, fallback: T): T {
	try {
		return run();
	} catch {
		return fallback;
	}
}

/** Line ends of a text as read: CR LF only when every line feed follows a carriage return. */
export function lineEndingOf(text: string): '\n' | '\r\n' {
	if (!text.includes('\r\n')) return '\n';
	return /(^|[^\r])\n/.test(text) || /\r(?!\n)/.test(text) ? '\n' : '\r\n';
}

export const normalizeLineEnds = (text: string) => text.replace(/\r\n?/g, '\n');

/** The text as it goes to disk, in the line ends the file was read with. */
export const withLineEnds = (text: string, ending: '\n' | '\r\n') => (ending === '\r\n' ? text.replace(/\n/g, '\r\n') : text);
