// Where the caret goes after an edit: the focus outcome's resolution, the document selection and its
// remap after each reparse. The blur guard is a no-op here: no surface can blur yet.
import type { DocumentSelection, EditorBlock, TableCellAddress } from '../model/types';
import { isSourceAnchored } from '../model/types';
import { blockAtSiblingOffset, findBlockLocation } from '../model/tree';
import { tryRemapBlockIdAfterReparse } from '../reparse/reconcile';
import type { FocusOutcome, PlainRange } from './focus-outcome';

export interface ResolvedFocus {
	blockId: string;
	plain: PlainRange;
	tableCell?: TableCellAddress;
}

/** The deepest source-anchored block whose range contains the offset. */
export function deepestBlockAtSourceOffset(blocks: EditorBlock[], offset: number): EditorBlock | null {
	// Top-level blocks lie in order, each holding its nested ones: only those whose range reaches the
	// offset are walked (found by halving), unless a block without a place of its own is among them.
	return deepestBlockWalked(topLevelAround(blocks, offset) ?? blocks, offset);
}

/** The deepest source-anchored block holding the offset, by a walk of every block in `list` and below. */
export function deepestBlockWalked(list: EditorBlock[], offset: number): EditorBlock | null {
	let best: EditorBlock | null = null;
	const walk = (blocks: EditorBlock[]) => {
		for (const b of blocks) {
			const r = b.sourceRange;
			if (isSourceAnchored(b) && r.start <= offset && (offset < r.end || (offset === r.end && !best))) best = b;
			if (b.children) walk(b.children);
		}
	};
	walk(list);
	return best;
}

/** The top-level blocks whose range holds `offset` (ends included), in order; null when the blocks are not all placed. */
function topLevelAround(blocks: EditorBlock[], offset: number): EditorBlock[] | null {
	if (!blocks.every(isSourceAnchored)) return null;
	let lo = 0;
	let hi = blocks.length;
	while (lo < hi) {
		const mid = (lo + hi) >> 1;
		if (blocks[mid].sourceRange.end < offset) lo = mid + 1;
		else hi = mid;
	}
	let to = lo;
	while (to < blocks.length && blocks[to].sourceRange.start <= offset) to++;
	return blocks.slice(lo, to);
}

/**
 * The block right after the anchor and its own blocks, when it is of the anchor's kind. A row put
 * after its anchor, or as its first row, may read back under another parent (a quote line written
 * apart from two lines read as one run): it is still the next block after the anchor.
 */
function nextOfKindAfter(blocks: EditorBlock[], anchorId: string): EditorBlock | null {
	const all: EditorBlock[] = [];
	const walk = (list: EditorBlock[]) => {
		for (const b of list) {
			all.push(b);
			if (b.children) walk(b.children);
		}
	};
	walk(blocks);
	const at = all.findIndex((b) => b.id === anchorId);
	if (at < 0) return null;
	const own = (b: EditorBlock): number => (b.children ?? []).reduce((n, c) => n + 1 + own(c), 0);
	const next = all[at + 1 + own(all[at])];
	return next && next.type === all[at].type ? next : null;
}

export function resolveFocusOutcome(outcome: FocusOutcome, blocks: EditorBlock[]): ResolvedFocus | null {
	const plain = outcome.plain ? { ...outcome.plain } : { start: 0, end: 0 };
	switch (outcome.mode) {
		case 'blockId':
			return findBlockLocation(blocks, outcome.blockId) ? { blockId: outcome.blockId, plain, tableCell: outcome.tableCell } : null;
		case 'siblingOffset': {
			const b = blockAtSiblingOffset(blocks, outcome.anchorBlockId, outcome.offset) ?? (outcome.offset === 1 ? nextOfKindAfter(blocks, outcome.anchorBlockId) : null);
			return b ? { blockId: b.id, plain } : null;
		}
		case 'containerChild': {
			const b = blocks[outcome.topLevelIndex]?.children?.[outcome.childIndex];
			return b ? { blockId: b.id, plain } : null;
		}
		case 'blockChild': {
			const b = findBlockLocation(blocks, outcome.parentBlockId)?.block.children?.[outcome.childIndex] ?? (outcome.childIndex === 0 ? nextOfKindAfter(blocks, outcome.parentBlockId) : null);
			return b ? { blockId: b.id, plain } : null;
		}
		case 'sourceOffset': {
			const b = deepestBlockAtSourceOffset(blocks, outcome.offset);
			return b ? { blockId: b.id, plain, tableCell: outcome.tableCell } : null;
		}
	}
}

/** Whether two selections name the same place: block, range and table cell. */
export function sameSelection(a: DocumentSelection | null, b: DocumentSelection | null): boolean {
	if (a === null || b === null) return a === b;
	const [pa, pb] = [a.plain ?? null, b.plain ?? null];
	const [ca, cb] = [a.tableCell ?? null, b.tableCell ?? null];
	return (
		a.blockId === b.blockId &&
		(pa === pb || (pa !== null && pb !== null && pa.start === pb.start && pa.end === pb.end)) &&
		(ca === cb || (ca !== null && cb !== null && ca.row === cb.row && ca.col === cb.col))
	);
}

/** What the editor needs of focus handling; the focus coordinator of the editing surfaces implements the same. */
export interface FocusSink {
	readonly documentSelection: DocumentSelection | null;
	applyFocusOutcome(outcome: FocusOutcome, blocks: EditorBlock[]): ResolvedFocus | null;
	armPostStructuralFocus(blockId: string, plain: PlainRange, tableCell?: TableCellAddress): void;
	setDocumentSelection(sel: DocumentSelection | null): void;
	claimDocumentSelection(sel: DocumentSelection, reparsing: boolean): void;
	emitDocumentSelection(sel: DocumentSelection, reparsing: boolean): void;
	clearDocumentSelection(blockId: string): void;
	getDocumentSelectionPlain(blockId: string): PlainRange | null;
	takePendingFocusForBlock(blockId: string, tableCell?: TableCellAddress): boolean;
	remapDocumentSelection(previous: EditorBlock[], next: EditorBlock[]): void;
	setBlurGuard(blockId: string | null): void;
	isPendingFocusTarget(blockId: string): boolean;
}

export class DocumentFocusSink implements FocusSink {
	documentSelection: DocumentSelection | null = null;
	pendingFocusTableCell: TableCellAddress | null = null;
	#pendingFocusBlockId: string | null = null;

	get pendingFocusBlockId(): string | null {
		return this.#pendingFocusBlockId;
	}

	set pendingFocusBlockId(id: string | null) {
		this.#pendingFocusBlockId = id;
		if (id !== null) this.pendingFocusArmed(id);
	}

	/** Called whenever a block becomes the pending focus target. */
	protected pendingFocusArmed(_blockId: string): void {}

	constructor(private readonly onChange: (sel: DocumentSelection | null) => void = () => {}) {}

	#set(sel: DocumentSelection | null): void {
		// The same place told again (a row reporting its caret at each key) wakes nothing that follows it.
		if (sameSelection(sel, this.documentSelection)) return;
		this.documentSelection = sel;
		this.onChange(sel);
	}

	applyFocusOutcome(outcome: FocusOutcome, blocks: EditorBlock[]): ResolvedFocus | null {
		const r = resolveFocusOutcome(outcome, blocks);
		if (r) this.armPostStructuralFocus(r.blockId, r.plain, r.tableCell);
		return r;
	}

	armPostStructuralFocus(blockId: string, plain: PlainRange, tableCell?: TableCellAddress): void {
		const sel: DocumentSelection = { blockId, plain: { ...plain } };
		if (tableCell) sel.tableCell = { ...tableCell };
		this.pendingFocusBlockId = blockId;
		this.pendingFocusTableCell = tableCell ? { ...tableCell } : null;
		this.#set(sel);
	}

	setDocumentSelection(sel: DocumentSelection | null): void {
		this.#set(sel);
	}

	#mayReport(sel: DocumentSelection, reparsing: boolean): boolean {
		if (reparsing) return false;
		const p = this.pendingFocusBlockId;
		if (p === null) return true;
		if (p !== sel.blockId) return false;
		const pc = this.pendingFocusTableCell;
		if (pc && (!sel.tableCell || sel.tableCell.row !== pc.row || sel.tableCell.col !== pc.col)) return false;
		return !(!pc && sel.tableCell);
	}

	claimDocumentSelection(sel: DocumentSelection, reparsing: boolean): void {
		if (this.#mayReport(sel, reparsing)) this.#set(sel);
	}

	emitDocumentSelection(sel: DocumentSelection, reparsing: boolean): void {
		if (this.#mayReport(sel, reparsing)) this.#set(sel);
	}

	clearDocumentSelection(blockId: string): void {
		if (this.pendingFocusBlockId === blockId) return;
		if (this.documentSelection?.blockId === blockId) this.#set(null);
	}

	getDocumentSelectionPlain(blockId: string): PlainRange | null {
		const s = this.documentSelection;
		return s && s.blockId === blockId ? (s.plain ?? { start: 0, end: 0 }) : null;
	}

	takePendingFocusForBlock(blockId: string, tableCell?: TableCellAddress): boolean {
		if (this.pendingFocusBlockId !== blockId) return false;
		const pc = this.pendingFocusTableCell;
		if (pc ? !tableCell || tableCell.row !== pc.row || tableCell.col !== pc.col : tableCell) return false;
		this.pendingFocusBlockId = null;
		this.pendingFocusTableCell = null;
		return true;
	}

	remapDocumentSelection(previous: EditorBlock[], next: EditorBlock[]): void {
		const s = this.documentSelection;
		if (!s || findBlockLocation(next, s.blockId)) return;
		const mapped = tryRemapBlockIdAfterReparse(previous, next, s.blockId);
		this.#set(mapped ? { ...s, blockId: mapped } : null);
		if (this.pendingFocusBlockId === s.blockId) this.pendingFocusBlockId = mapped;
	}

	setBlurGuard(_blockId: string | null): void {}

	isPendingFocusTarget(_blockId: string): boolean {
		return false;
	}
}
