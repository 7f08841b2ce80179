import type { DocumentSelection, SourceSelection } from '../model/types';
import { commonPrefixLength, commonSuffixLength } from '../model/text-compare';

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

/** A text kept as the change that turns the text of the entry above it back into this one. */
interface SourceDelta {
	start: number;
	end: number;
	text: string;
}

interface Entry {
	snapshot: HistorySnapshot;
	/** Set once a newer entry lies above: `snapshot.source` is then dropped and rebuilt from it. */
	delta: SourceDelta | null;
}

/** A copy of a piece of a text that does not keep the whole text alive (a slice would). */
function detached(piece: string): string {
	return piece.length < 16 ? piece : (piece + '\u0000').slice(0, -1);
}

function deltaBetween(older: string, newer: string): SourceDelta {
	const a = commonPrefixLength(older, newer);
	const c = commonSuffixLength(older, newer, Math.min(older.length, newer.length) - a);
	return { start: a, end: newer.length - c, text: detached(older.slice(a, older.length - c)) };
}

function applyDelta(newer: string, d: SourceDelta): string {
	return newer.slice(0, d.start) + d.text + newer.slice(d.end);
}

/**
 * A stack of snapshots in which only the top one holds its whole source; each one below holds the
 * change from the source above it, so 120 steps of a long note cost the edited parts, not 120 copies.
 */
class SnapshotStack {
	#entries: Entry[] = [];

	get length(): number {
		return this.#entries.length;
	}

	get top(): HistorySnapshot | undefined {
		return this.#entries[this.#entries.length - 1]?.snapshot;
	}

	push(s: HistorySnapshot): void {
		const below = this.#entries[this.#entries.length - 1];
		if (below && below.delta === null) {
			below.delta = deltaBetween(below.snapshot.source, s.source);
			below.snapshot = { ...below.snapshot, source: '' };
		}
		this.#entries.push({ snapshot: s, delta: null });
	}

	pop(): HistorySnapshot | undefined {
		const e = this.#entries.pop();
		if (!e) return undefined;
		const below = this.#entries[this.#entries.length - 1];
		if (below && below.delta) {
			below.snapshot = { ...below.snapshot, source: applyDelta(e.snapshot.source, below.delta) };
			below.delta = null;
		}
		return e.snapshot;
	}

	/** Drops the oldest entries down to `limit`; nothing depends on the bottom of the stack. */
	trim(limit: number): void {
		if (this.#entries.length > limit) this.#entries.splice(0, this.#entries.length - limit);
	}

	clear(): void {
		this.#entries = [];
	}
}

/** Undo and redo stacks of source snapshots; at most 120 undo steps. */
export class HistoryStore {
	#undo = new SnapshotStack();
	#redo = new SnapshotStack();
	#pushed = 0;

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

	/** How many undo steps were ever pushed. */
	get pushed(): number {
		return this.#pushed;
	}

	/** A new undo step: the redo stack is emptied. */
	push(s: HistorySnapshot): void {
		this.#pushed++;
		this.#undo.push(copy(s));
		this.#undo.trim(this.limit);
		this.#redo.clear();
	}

	/** The newest undo step, dropped when it has the given source (nothing changed since it was taken). */
	dropNewestIfSource(source: string): boolean {
		const top = this.#undo.top;
		if (!top || top.source !== source) return false;
		this.#undo.pop();
		return true;
	}

	/** The newest `count` steps go: the step below them undoes their changes too. */
	foldNewest(count: number): void {
		for (let i = 0; i < count; i++) this.#undo.pop();
	}

	/** A state the next redo but one comes back to (typing a field undid on its own, before an undo here). */
	keepForRedo(s: HistorySnapshot): void {
		this.#redo.push(copy(s));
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
		this.#undo.trim(this.limit);
		return s;
	}

	clear(): void {
		this.#undo.clear();
		this.#redo.clear();
	}
}
