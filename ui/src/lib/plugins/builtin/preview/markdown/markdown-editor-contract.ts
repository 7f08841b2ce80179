// What a document controller needs of the editors that show it. The block editor implements
// the handle when it replaces the read-only rich view; until then no editor registers one.
import { withStoredBreaks, type StoredLineBreaks } from '$lib/shared/line-breaks';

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

	/**
	 * Commits each editor's open edit into the text, one editor after another. Without an editor whose
	 * commit is asynchronous it all happens now and nothing is returned, so a save can start its
	 * write in the same task, before the page redraws what was committed.
	 */
	prepareActive(): Promise<void> | undefined {
		const handles = [...this.#handles];
		for (let i = 0; i < handles.length; i++) {
			const pending = prepareOne(handles[i]);
			if (!pending) continue;
			return pending.then(async () => {
				for (const handle of handles.slice(i + 1)) await prepareOne(handle);
			});
		}
		return undefined;
	}
}

function prepareOne(handle: ScrivetEditorEmbedderHandle): Promise<void> | undefined {
	if (!safely(() => handle.hasActiveDraft(), false)) return undefined;
	const failed = (err: unknown) => console.error('Editor failed to prepare for save', err);
	try {
		const prepared = handle.prepareForSave();
		return prepared ? Promise.resolve(prepared).catch(failed) : undefined;
	} catch (err) {
		failed(err);
		return undefined;
	}
}

function safely<T>(run: () => T, fallback: T): T {
	try {
		return run();
	} catch {
		return fallback;
	}
}

export { normalizeLineBreaks as normalizeLineEnds } from '$lib/shared/line-breaks';

/** A note holding nothing but white space (the editor's empty paragraphs) is stored empty: no text the person typed. */
export const storedNoteText = (text: string) => (text.trim() === '' ? '' : text);

/** The text as it goes to disk, with the file's own line breaks; an emptied note is an empty file. */
export function noteOnDisk(text: string, breaks: StoredLineBreaks): string {
	const kept = storedNoteText(text);
	return kept === '' ? '' : withStoredBreaks(kept, breaks);
}
