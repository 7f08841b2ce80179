import type { DocumentSelection, SourceSelection } from '../model/types';

export const EDITOR_HISTORY_LIMIT = 120;

export interface HistorySnapshot {
	source: string;
	selection: SourceSelection;
	documentSelection: DocumentSelection | null;
	/** Where the selected block sat in the tree: the same source reads into the same shape. */
	selectionPath?: number[];
}

function copy(s: HistorySnapshot): HistorySnapshot {
	const ds = s.documentSelection;
	return {
		source: s.source,
		selection: { ...s.selection },
		documentSelection: ds ? { ...ds, plain: ds.plain ? { ...ds.plain } : undefined, tableCell: ds.tableCell ? { ...ds.tableCell } : undefined } : null,
		selectionPath: s.selectionPath ? [...s.selectionPath] : undefined
	};
}

/** Undo and redo stacks of whole-source snapshots; at most 120 undo steps. */
export class HistoryStore {
	#undo: HistorySnapshot[] = [];
	#redo: HistorySnapshot[] = [];

	constructor(private readonly limit = EDITOR_HISTORY_LIMIT) {}

	get canUndo(): boolean {
		return this.#undo.length > 0;
	}

	get canRedo(): boolean {
		return this.#redo.length > 0;
	}

	get undoDepth(): number {
		return this.#undo.length;
	}

	get redoDepth(): number {
		return this.#redo.length;
	}

	/** A new undo step: the redo stack is emptied. */
	push(s: HistorySnapshot): void {
		this.#undo.push(copy(s));
		if (this.#undo.length > this.limit) this.#undo.splice(0, this.#undo.length - this.limit);
		this.#redo = [];
	}

	/** The newest undo step, dropped when it has the given source (nothing changed since it was taken). */
	dropNewestIfSource(source: string): boolean {
		const top = this.#undo[this.#undo.length - 1];
		if (!top || top.source !== source) return false;
		this.#undo.pop();
		return true;
	}

	undo(current: HistorySnapshot): HistorySnapshot | null {
		const s = this.#undo.pop();
		if (!s) return null;
		this.#redo.push(copy(current));
		return s;
	}

	redo(current: HistorySnapshot): HistorySnapshot | null {
		const s = this.#redo.pop();
		if (!s) return null;
		this.#undo.push(copy(current));
		if (this.#undo.length > this.limit) this.#undo.shift();
		return s;
	}

	clear(): void {
		this.#undo = [];
		this.#redo = [];
	}
}
