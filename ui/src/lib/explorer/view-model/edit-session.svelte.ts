// The one cell of a pane in edit mode (a name being renamed, a property being edited) and the
// rule every editor follows: Enter, leaving the editor or a press outside it commits, Escape
// cancels, a commit saves at once beside another cell's save still under way (after an earlier save
// of its own cell), and an edit whose item leaves the listing ends unsaved.

export interface EditingCell {
	filePath: string;
	columnId: string;
	element?: HTMLElement | null;
}

import { holdKeysForField } from 'brenmoor-ui';

type Save = () => Promise<unknown> | unknown;

export class EditSession {
	#cell = $state<EditingCell | null>(null);
	// How the mounted editor saves its value; an editor that saves as it goes attaches none.
	#save: Save | null = null;
	#saving = 0;
	// Each cell's last save begun: a cell's saves run in the order they were committed.
	#tails = new Map<string, Promise<unknown>>();

	get cell(): EditingCell | null {
		return this.#cell;
	}

	get committing(): boolean {
		return this.#saving > 0;
	}

	isEditing(filePath: string, columnId: string): boolean {
		return this.#cell?.filePath === filePath && this.#cell.columnId === columnId;
	}

	start(filePath: string, columnId: string, element?: HTMLElement | null): void {
		// A name's field is drawn a turn later; keys typed meanwhile go into it.
		if (columnId === 'name') holdKeysForField();
		this.#cell = { filePath, columnId, element: element ?? null };
		this.#save = null;
	}

	/** The mounted editor of the cell tells how its value is saved; answers the detach. */
	attach(filePath: string, columnId: string, save: Save): () => void {
		if (!this.isEditing(filePath, columnId)) return () => {};
		this.#save = save;
		return () => {
			if (this.#save === save) this.#save = null;
		};
	}

	/** Ends the edit without saving (Escape, another folder, the item gone). */
	cancel(): void {
		this.#cell = null;
		this.#save = null;
	}

	/**
	 * Saves the cell once and ends the edit: the edit ends first, so the blur that follows Enter,
	 * or a blur after Escape, finds nothing to commit. An earlier save of the same cell still under
	 * way (a slow core) ends first. Answers whether a value was saved.
	 */
	async commit(filePath?: string, columnId?: string): Promise<boolean> {
		const cell = this.#cell;
		if (!cell || (filePath !== undefined && !this.isEditing(filePath, columnId ?? cell.columnId))) return false;
		const save = this.#save;
		this.#cell = null;
		this.#save = null;
		if (!save) return false;
		const key = `${cell.filePath}\u0000${cell.columnId}`;
		const earlier = this.#tails.get(key);
		const saved = earlier ? earlier.then(save) : Promise.resolve().then(save);
		const tail = saved.catch(() => undefined);
		this.#tails.set(key, tail);
		this.#saving++;
		try {
			await saved;
		} finally {
			this.#saving--;
			if (this.#tails.get(key) === tail) this.#tails.delete(key);
		}
		return true;
	}

	/** The editor's keys: Enter commits, Escape cancels; both lose their default. Answers whether the key was used. */
	key(event: KeyboardEvent, filePath: string, columnId: string): boolean {
		if (event.key === 'Enter' && !event.isComposing) {
			event.preventDefault();
			void this.commit(filePath, columnId);
			return true;
		}
		if (event.key === 'Escape') {
			event.preventDefault();
			if (this.isEditing(filePath, columnId)) this.cancel();
			return true;
		}
		return false;
	}

	/** After the listing changed: an edit whose item is no longer listed ends without saving. */
	reconcile(isListed: (path: string) => boolean): void {
		const cell = this.#cell;
		if (cell && !isListed(cell.filePath)) this.cancel();
	}
}
