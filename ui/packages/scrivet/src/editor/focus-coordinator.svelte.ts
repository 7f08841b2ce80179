// The focus coordinator of the editing surfaces: the document selection and pending focus of the
// focus sink, plus the blur guard, the Enter input guard, the table-cell navigation guard and
// vertical caret movement across blocks.
import { tick } from 'svelte';
import type { DocumentSelection, EditorBlock, InlineNode, TableCellAddress } from '../model/types';
import { findBlockLocation } from '../model/tree';
import { DocumentFocusSink } from './focus-sink';
import type { PlainRange } from './focus-outcome';
import { buildCaretStops, caretStopKey, indexOfStop, stopKey, stopOffsetAtColumn, stopTextLength, verticalHighlightForAddress, type CaretAddress, type VerticalHighlight } from './caret-stops';

export interface VerticalNavigationRequest {
	blockId: string;
	tableCell?: TableCellAddress | null;
	plainCaret: number;
	direction: 'up' | 'down';
	shiftKey: boolean;
	visualColumnX: number | null;
	columnIndex: number;
}

export interface FocusCoordinatorHost {
	readonly readonly: boolean;
	readonly isReparsing: boolean;
	readonly document: { blocks: EditorBlock[] };
	commitPlainEditSession(): void;
}

export class FocusCoordinator extends DocumentFocusSink {
	blurGuardId: string | null = null;
	suppressedInputBlockId: string | null = null;
	tableCellNavigationGuard = false;
	verticalSelectionExtent = $state.raw<{ anchor: CaretAddress; focus: CaretAddress } | null>(null);
	pendingVisualColumn: { blockId: string; x: number; line: 'first' | 'last' } | null = null;
	#host: FocusCoordinatorHost | null = null;

	#watchers = new Map<string, Set<() => void>>();
	#offerScheduled = false;

	attach(host: FocusCoordinatorHost): void {
		this.#host = host;
	}

	/**
	 * A surface of `blockId` asks to be offered the pending focus. `offer` runs after the next render
	 * whenever that block is or becomes the pending target and after each reparse while it is one;
	 * the surface then takes it with `takePendingFocusForBlock`. Only the target's surfaces are asked.
	 */
	watchPendingFocus(blockId: string, offer: () => void): () => void {
		let set = this.#watchers.get(blockId);
		if (!set) this.#watchers.set(blockId, (set = new Set()));
		set.add(offer);
		if (this.pendingFocusBlockId === blockId) this.#scheduleOffer();
		return () => {
			set.delete(offer);
			if (set.size === 0 && this.#watchers.get(blockId) === set) this.#watchers.delete(blockId);
		};
	}

	protected override pendingFocusArmed(): void {
		this.#scheduleOffer();
	}

	// After the render, so that a surface drawn for the new tree is there to be asked; the target is
	// read then, not when armed, so a remap in between is followed.
	#scheduleOffer(): void {
		if (this.#offerScheduled) return;
		this.#offerScheduled = true;
		void tick().then(() => {
			this.#offerScheduled = false;
			const id = this.pendingFocusBlockId;
			const set = id === null ? undefined : this.#watchers.get(id);
			if (set) for (const offer of [...set]) offer();
		});
	}

	override remapDocumentSelection(previous: EditorBlock[], next: EditorBlock[]): void {
		super.remapDocumentSelection(previous, next);
		// A target whose surface could not take it yet (its kind was still changing) is asked again.
		if (this.pendingFocusBlockId !== null) this.#scheduleOffer();
	}

	override armPostStructuralFocus(blockId: string, plain: PlainRange, tableCell?: TableCellAddress): void {
		super.armPostStructuralFocus(blockId, plain, tableCell);
		this.setBlurGuard(blockId);
	}

	override setBlurGuard(blockId: string | null): void {
		this.blurGuardId = blockId;
		if (blockId === null) return;
		queueMicrotask(() => {
			if (this.blurGuardId === blockId) this.blurGuardId = null;
		});
	}

	override isPendingFocusTarget(blockId: string): boolean {
		return this.blurGuardId === blockId;
	}

	override clearDocumentSelection(blockId: string): void {
		if (this.blurGuardId === blockId) return;
		super.clearDocumentSelection(blockId);
	}

	/** A surface of the given kind may take the pending focus only while its block has that kind. */
	override takePendingFocusForBlock(blockId: string, tableCell?: TableCellAddress, surfaceBlockType?: string): boolean {
		// Every surface asks after every change: only the pending one looks its block up.
		if (this.pendingFocusBlockId !== blockId) return false;
		if (surfaceBlockType && this.#host) {
			const b = findBlockLocation(this.#host.document.blocks, blockId)?.block;
			if (!b || b.type !== surfaceBlockType) return false;
		}
		return super.takePendingFocusForBlock(blockId, tableCell);
	}

	#handoff: { blockId: string; nodes: InlineNode[] } | null = null;

	/** A focused surface whose block got a new id passes its draft (with text the model may have trimmed) to the new surface. */
	handOffDraft(blockId: string, nodes: InlineNode[], plain: PlainRange): void {
		this.#handoff = { blockId, nodes };
		this.armPostStructuralFocus(blockId, plain);
	}

	takeHandedOffDraft(blockId: string): InlineNode[] | null {
		const h = this.#handoff;
		this.#handoff = null;
		return h && h.blockId === blockId ? h.nodes : null;
	}

	suppressInputFor(blockId: string): void {
		this.suppressedInputBlockId = blockId;
		queueMicrotask(() => {
			if (this.suppressedInputBlockId === blockId) this.suppressedInputBlockId = null;
		});
	}

	armTableCellNavigationGuard(): void {
		this.tableCellNavigationGuard = true;
		queueMicrotask(() => (this.tableCellNavigationGuard = false));
	}

	shouldSkipTableCellBlurCommit(): boolean {
		return this.tableCellNavigationGuard;
	}

	clearVerticalSelectionExtent(): void {
		if (this.verticalSelectionExtent) this.verticalSelectionExtent = null;
	}

	/**
	 * Whether a collapsed caret at `plain` in this row is the moving end of the selection over rows
	 * (its part of the row is empty: the end of the row above, the start of the row below).
	 */
	isVerticalSelectionFocus(blockId: string, cell: TableCellAddress | null | undefined, plain: number): boolean {
		const ext = this.verticalSelectionExtent;
		if (!ext) return false;
		const row = caretStopKey(blockId, cell);
		return caretStopKey(ext.focus.blockId, ext.focus.cell) === row && ext.focus.plain === plain && caretStopKey(ext.anchor.blockId, ext.anchor.cell) !== row;
	}

	/**
	 * Moves the moving end of the selection over rows to `plain` in its row (`length` long); answers
	 * the row's part of the selection, or null when the moving end is not in this row.
	 */
	moveVerticalSelectionFocus(blockId: string, cell: TableCellAddress | null | undefined, plain: number, length: number): PlainRange | null {
		const ext = this.verticalSelectionExtent;
		const host = this.#host;
		if (!ext || !host || caretStopKey(ext.focus.blockId, ext.focus.cell) !== caretStopKey(blockId, cell)) return null;
		const focus: CaretAddress = { ...ext.focus, plain: Math.max(0, Math.min(length, plain)) };
		this.verticalSelectionExtent = { anchor: ext.anchor, focus };
		const h = verticalHighlightForAddress(buildCaretStops(host.document.blocks), { blockId, cell }, length, ext.anchor, focus);
		if (h?.kind === 'range') return { start: h.start, end: h.end };
		return h?.kind === 'all' ? { start: 0, end: length } : { start: focus.plain, end: focus.plain };
	}

	navigateVerticalCaret(req: VerticalNavigationRequest): boolean {
		const host = this.#host;
		if (!host || host.readonly) return false;
		host.commitPlainEditSession();
		const blocks = host.document.blocks;
		const stops = buildCaretStops(blocks);
		const i = indexOfStop(stops, req.blockId, req.tableCell);
		if (i < 0) return false;
		const target = stops[i + (req.direction === 'up' ? -1 : 1)];
		if (!target) return false;
		const cell = target.kind === 'tableCell' ? target.cell : undefined;
		const block = findBlockLocation(blocks, target.blockId)?.block ?? null;
		const at = stopOffsetAtColumn(block, cell, req.columnIndex, req.direction === 'up' ? 'last' : 'first');
		const address: CaretAddress = { blockId: target.blockId, plain: at, cell };
		let plain: PlainRange = { start: at, end: at };
		if (!req.shiftKey) this.verticalSelectionExtent = null;
		else {
			const anchor = this.verticalSelectionExtent?.anchor ?? { blockId: req.blockId, plain: req.plainCaret, cell: req.tableCell ?? undefined };
			this.verticalSelectionExtent = { anchor, focus: address };
			const h = verticalHighlightForAddress(stops, { blockId: target.blockId, cell }, Number.MAX_SAFE_INTEGER, anchor, address);
			if (h?.kind === 'range') plain = { start: h.start, end: Math.min(h.end, stopTextLength(block, cell)) };
			else if (h?.kind === 'all') plain = { start: 0, end: stopTextLength(block, cell) };
		}
		this.pendingVisualColumn = req.visualColumnX === null ? null : { blockId: target.blockId, x: req.visualColumnX, line: req.direction === 'up' ? 'last' : 'first' };
		this.armPostStructuralFocus(target.blockId, plain, cell);
		return true;
	}

	/** The rows a vertical selection covers, found once per change of it rather than once per row. */
	readonly #verticalSpan = $derived.by(() => {
		const ext = this.verticalSelectionExtent;
		if (!ext) return null;
		// The host's document is reactive state: a new document measures the span again.
		const blocks = this.#host?.document.blocks;
		if (!blocks) return null;
		const stops = buildCaretStops(blocks);
		const a = indexOfStop(stops, ext.anchor.blockId, ext.anchor.cell);
		const f = indexOfStop(stops, ext.focus.blockId, ext.focus.cell);
		if (a < 0 || f < 0) return null;
		const keys = new Set(stops.slice(Math.min(a, f), Math.max(a, f) + 1).map(stopKey));
		return { stops, keys };
	});

	getVerticalSelectionHighlight(blockId: string, tableCell: TableCellAddress | null | undefined, length: number): VerticalHighlight {
		const ext = this.verticalSelectionExtent;
		if (!ext || !this.#host) return null;
		const span = this.#verticalSpan;
		if (!span) return verticalHighlightForAddress(buildCaretStops(this.#host.document.blocks), { blockId, cell: tableCell }, length, ext.anchor, ext.focus);
		if (!span.keys.has(caretStopKey(blockId, tableCell))) return null;
		return verticalHighlightForAddress(span.stops, { blockId, cell: tableCell }, length, ext.anchor, ext.focus);
	}

	takePendingVisualColumn(blockId: string): { x: number; line: 'first' | 'last' } | null {
		const p = this.pendingVisualColumn;
		if (!p || p.blockId !== blockId) return null;
		this.pendingVisualColumn = null;
		return p;
	}

	override claimDocumentSelection(sel: DocumentSelection, reparsing: boolean): void {
		super.claimDocumentSelection(sel, reparsing);
	}
}
