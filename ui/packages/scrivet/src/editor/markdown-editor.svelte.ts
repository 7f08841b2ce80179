// The one object every surface talks to: it owns the source and its history, and one commit gate changes it.
import type { DocumentSelection, EditorBlock, EditorDocument, InlineNode, SourceSelection, TableCellAddress } from '../model/types';
import { clampSourceSelection, isSourceAnchored } from '../model/types';
import { blockAtPath, findBlockLocation } from '../model/tree';
import { freshBlockId } from '../model/ids';
import { normalizeEmptySource, EMPTY_PARAGRAPH_MARKER } from '../model/empty';
import { blockDisplayPlain, headingDisplayPlain, isDisplayEmpty } from '../model/display-plain';
import { ReparseCoordinator, FULL_REPARSE, type MaterializedDocument, type RenderBlock, type ReparseOptions } from '../reparse/coordinator';
import { tryRemapBlockIdAfterReparse } from '../reparse/reconcile';
import { commonPrefixLength, commonSuffixLength } from '../model/text-compare';
import { firstPlacedEndingAtOrAfter, insertLineBreaks, lastPlacedStartingAtOrBefore, lazyGapBreaks, offsetAfterBreaks } from '../model/lazy-gaps';
import { buildDetachedInlines } from '../inline/build-inlines';
import { inlineNodesToPlainText } from '../inline/plain';
import { serializeInlineNodes } from '../writer/inline-writer';
import { applyEditorTransaction, sourceEditToTransaction, type BuiltTransaction, type EditorTransaction, type SourceEditResult } from '../model/transactions/editor-transaction';
import {
	commitBlockInlineDraftTransaction,
	deleteBlockByIdTransaction,
	duplicateBlockByIdTransaction,
	mergeWithPreviousBlock,
	ATOM_BLOCK_KINDS,
	backspacePastUnmergeable,
	firstCaretStop,
	moveBlockSiblingByIdTransaction,
	mutateBlockChildrenByIdTransaction,
	newEmptyParagraph,
	promoteBlockChildrenByIdTransaction,
	replaceBlockByIdTransaction,
	replaceBlockMarkdownSlice,
	insertEmptyParagraphRelative,
	closeTypedFrontmatter
} from '../model/transactions/block-operations';
import { draftInlinesFromBlock, wrapInlineSelection, wrapMarksAtPlainOffset, type InlineWrapKind, type WrapMark } from '../model/inline/inline-edits';
import type { InlineMenuSurface } from './chrome/inline-menu-session.svelte';
import {
	applyInlineImageUpdate,
	applyInlineLinkUnlink,
	applyInlineLinkUpdate,
	applyRowImageInsertTransaction,
	applyRowInlineImageUpdateTransaction,
	imageBeforeRowText,
	rowInlineNodes,
	applyRowInlineLinkUnlinkTransaction,
	applyRowInlineLinkUpdateTransaction,
	type ImageEditPatch,
	type LinkEditPatch
} from '../model/inline/link-image-edits';
import { buildEnterCommand } from '../model/commands/enter';
import { buildContainerChildBackspaceCommand, buildContainerTitleBackspace } from '../model/commands/container-backspace';
import { applyStructuralMarkdownShortcutById } from '../model/commands/markdown-shortcuts';
import { resolveEditorTailClickZone } from '../model/commands/tail-click';
import { buildTurnInto } from '../model/commands/turn-into';
import { listRegionStructMutation, type TopLevelMutation } from '../model/commands/list-edits';
import { tabReparentBlockTransaction } from '../model/commands/tree-drop';
import { columnLayoutDropTransaction, resizeColumnsTransaction, type ColumnLayoutDropIntent } from '../model/commands/column-layout-drop';
import { toggleParagraphFirstLineIndentTransaction } from '../block-specs/paragraph/first-line-indent';
import { commitTableCellInlineDraft, tableCellDisplayPlain, tableCellModelInlines, navigateTableCellInDocument, appendTableRowInDocument, appendTableColumnInDocument, applyTableCellLinkUpdate, applyTableCellLinkUnlink, applyTableCellImageUpdate } from '../block-specs/table/table-edits';
import {
	buildBookmarkStubData,
	buildPasteAsLinkMarkdown,
	isParagraphPasteAsLinkStub,
	mergeBookmarkPayload,
	parseBareUrlPaste,
	type LinkPreviewPayload
} from '../block-specs/bookmark/bookmark-edits';
import { HistoryStore, type HistorySnapshot } from './history-store';
import { DocumentFocusSink, deepestBlockAtSourceOffset, type FocusSink } from './focus-sink';
import type { FocusOutcome, PlainRange } from './focus-outcome';
import { buildCaretStops, CODE_KINDS, indexOfStop, stopTextLength, type CaretAddress } from './caret-stops';
import { insertPlainText } from './inline-surface.svelte';
import { cutTableEnds, replaceAcrossCodeEnds, replaceSourceSpan, selectionAcrossSource, textAcrossBlocks, type TableCut } from './selection-across';
import { pasteLinesIntoRow } from './paste-lines';
import { whenIdle, type IdleHandle } from './idle-step';

export interface LinkPreviewHooks {
	fetch?: (url: string, signal: AbortSignal) => Promise<LinkPreviewPayload>;
}
export interface PendingLinkPreview {
	id: string;
	kind: 'link' | 'bookmark';
	blockId: string;
	url: string;
}
export interface SetSourceOptions {
	fileName?: string | null;
	resetHistory?: boolean;
	syncBaseline?: boolean;
	selection?: SourceSelection;
	/** A long text's first screen of blocks is drawn first and the rest read in idle time. */
	firstScreenFirst?: boolean;
}

/** The top-level blocks read before a long note is first drawn: two viewports of rows and more. */
export const FIRST_SCREEN_BLOCKS = 100;
export interface NestedCommitOptions {
	containerChild?: { topLevelIndex: number; childIndex: number };
	sourceOffset?: number;
	blockId?: string;
	preserveBlockId?: string;
	plain?: PlainRange;
}
export type InlineWrapRequest = { plainStart: number; plainEnd: number; kind: InlineWrapKind; linkHref: string | null; highlightColor: string | null };

export interface InlineMenuHook {
	check(surface: InlineMenuSurface): void;
	/** Whether a menu of this block owns ArrowUp, ArrowDown, Enter and Escape now. */
	isOpenFor(blockId: string): boolean;
	closeFor(blockId: string): void;
}

/** How long the keys pause before the text with the typing in it is told to the listeners. */
export const DRAFT_PAUSE_MS = 300;

// The last texts editors told with their typing not yet committed: another editor of the note given
// one takes it as an edit made there, not as a text opened anew.
const toldDrafts: { teller: MarkdownEditor; text: string; fileName: string | null }[] = [];
const TOLD_DRAFTS = 4;

function forgetToldDrafts(teller: MarkdownEditor): void {
	for (let i = toldDrafts.length - 1; i >= 0; i--) if (toldDrafts[i].teller === teller) toldDrafts.splice(i, 1);
}

export interface BookmarkPrompt {
	blockId: string;
	/** Enter was pressed on a text that is no web address. */
	invalid: boolean;
	/** The row it was opened from, the caret's place there, and the text before and after the prompt's row came. */
	returnTo: { blockId: string; offset: number; before: string; after: string } | null;
}

type Built = BuiltTransaction | { ok: true; transaction: EditorTransaction; focus?: FocusOutcome; dirtyTopLevelIndex: number } | { ok: false; error: string };

export class MarkdownEditor {
	source = $state(EMPTY_PARAGRAPH_MARKER);
	fileName = $state<string | null>(null);
	document = $state.raw<MaterializedDocument>(null as unknown as MaterializedDocument);
	/** The render list, made when first read (only a read-only editor draws from it). */
	readonly blocks: RenderBlock[] = $derived(this.document.renderBlocks);
	error = $state<string | null>(null);
	selection = $state<SourceSelection>({ anchor: 0, focus: 0 });
	documentSelection = $state.raw<DocumentSelection | null>(null);
	/** The table whose cell holds the document selection, or null: each table asks this first, so a caret move elsewhere wakes none. */
	readonly selectedTableBlockId = $derived(this.documentSelection?.tableCell ? this.documentSelection.blockId : null);
	readonly = $state(false);
	isReparsing = $state(false);
	/** True while a long note's first blocks are drawn and the rest of it is read in idle time. */
	readingRest = $state(false);
	#restStep: IdleHandle | null = null;
	/** The caret menus' hook, set by the menu coordinator: surfaces report their caret to it. */
	inlineMenus: InlineMenuHook | null = null;
	linkPreviewPending = $state.raw<PendingLinkPreview[]>([]);
	/** The empty paragraph that asks for a bookmark's address; `returnTo` is the row it was opened from. */
	bookmarkPrompt = $state.raw<BookmarkPrompt | null>(null);
	sourceLineCount = $state(1);
	sourceCharacterCount = $state(1);
	spellcheckEnabled = $state(true);
	assetBaseUrl = $state<string | null>(null);
	#savedSource = $state(EMPTY_PARAGRAPH_MARKER);
	#historyVersion = $state(0);
	dirty = $derived(this.source !== this.#savedSource);

	readonly history = new HistoryStore();
	readonly focus: FocusSink;
	#coordinator = new ReparseCoordinator();
	#listeners = new Set<(source: string) => void>();
	#silenced = false;
	#sessionBlockId: string | null = null;
	// The state before the session's typing: it becomes an undo step at the session's first change.
	#sessionSnapshot: HistorySnapshot | null = null;
	// The focused surface's uncommitted typing: the change to the source it makes (null: none), and
	// the whole text with it, made only when asked for.
	#draft: { tx: EditorTransaction | null; text: string | null } | null = null;
	// The text with typing in it last told to the listeners, while no commit has followed it.
	#draftTold: string | null = null;
	#draftTimer: ReturnType<typeof setTimeout> | undefined;
	#reportingDraft = false;
	#flushing = false;
	#shortcutTitle: string | null = null;
	#wrapHandler: { blockId: string; run: (r: InlineWrapRequest) => void } | null = null;
	#saveFlush: { blockId: string; flush: () => void; hasChanges: () => boolean } | null = null;
	#previews = new Map<string, PendingLinkPreview>();
	#aborts = new Map<string, AbortController>();
	#iconPicker: { owner: string; close: () => void } | null = null;
	#linkPreviewHooks: LinkPreviewHooks | null = null;
	#inlineIconHooks: unknown = null;
	// Reactive: the kinds that show a host's component or display follow a late set-up.
	#wikiLinkHooks = $state.raw<unknown>(null);
	#fileEmbedHooks = $state.raw<unknown>(null);
	#openExternalUrl = $state.raw<((url: string) => void) | null>(null);

	/** With `initial`, the editor starts on that text (its first screen read first), as loaded and saved. */
	constructor(focus?: FocusSink, initial?: { source: string; fileName?: string | null }) {
		this.focus = focus ?? new DocumentFocusSink((sel) => (this.documentSelection = sel));
		if (initial?.fileName !== undefined) this.fileName = initial.fileName;
		const text = initial ? normalizeEmptySource(initial.source) : EMPTY_PARAGRAPH_MARKER;
		this.#applySourceAndSelection(text, { anchor: 0, focus: 0 }, { silent: true, firstScreenFirst: text !== EMPTY_PARAGRAPH_MARKER });
		this.#savedSource = this.source;
	}

	get canUndo(): boolean {
		void this.#historyVersion;
		return this.history.canUndo;
	}

	get canRedo(): boolean {
		void this.#historyVersion;
		return this.history.canRedo;
	}

	/** The text last set was taken as another editor of the same note had just read it (its edit, not a load). */
	get tookSharedReading(): boolean {
		return this.#coordinator.lastMode === 'shared';
	}

	get dirtyBlockIds(): string[] {
		return this.#coordinator.dirtyBlockIds;
	}

	isBlockDirty(id: string): boolean {
		return this.#coordinator.isBlockDirty(id);
	}

	get typingSessionBlockId(): string | null {
		return this.#sessionBlockId;
	}

	// ---- the commit gate ----

	#applySourceAndSelection(
		raw: string,
		selection: SourceSelection,
		opts: { focus?: FocusOutcome; reparse?: ReparseOptions; silent?: boolean; firstScreenFirst?: boolean; edit?: boolean } = {}
	): void {
		const source = normalizeEmptySource(raw);
		const previous = this.document?.blocks ?? [];
		const previousSource = this.document?.source ?? null;
		this.#dropDraft();
		this.source = source;
		this.selection = clampSourceSelection(selection, source.length);
		let f = opts.focus;
		if (f?.mode === 'blockId') this.focus.setBlurGuard(f.blockId);
		this.isReparsing = true;
		let doc: MaterializedDocument;
		try {
			doc = opts.firstScreenFirst
				? this.#coordinator.beginReading(source, this.fileName, FIRST_SCREEN_BLOCKS)
				: this.#coordinator.reparse(source, this.fileName, opts.reparse ?? FULL_REPARSE);
			// An edit next to a quote or list item that another reader would run on into it gets the
			// blank line between; offsets read from the edit (selection, focus) move with the text.
			const breaks = opts.edit && previousSource !== null ? this.#lazyBreaksOfEdit(previousSource, doc) : [];
			if (breaks.length) {
				const text = doc.source;
				const moved = (o: number) => offsetAfterBreaks(text, o, breaks);
				this.source = insertLineBreaks(text, breaks);
				this.selection = { anchor: moved(this.selection.anchor), focus: moved(this.selection.focus) };
				if (f?.mode === 'sourceOffset') f = { ...f, offset: moved(f.offset) };
				doc = this.#coordinator.reparse(this.source, this.fileName, FULL_REPARSE);
			}
		} finally {
			this.isReparsing = false;
		}
		this.#followReading();
		// The reparse may have turned a blockless text into the empty marker.
		this.source = doc.source;
		this.document = doc;
		this.sourceLineCount = this.#coordinator.sourceLineCount;
		this.sourceCharacterCount = this.#coordinator.sourceCharacterCount;
		this.focus.remapDocumentSelection(previous, doc.blocks);
		if (f) {
			if (f.mode === 'blockId') {
				const id = findBlockLocation(doc.blocks, f.blockId) ? f.blockId : tryRemapBlockIdAfterReparse(previous, doc.blocks, f.blockId);
				if (id === null) this.focus.setBlurGuard(null);
				else {
					this.focus.setBlurGuard(id);
					this.focus.applyFocusOutcome({ ...f, blockId: id }, doc.blocks);
				}
			} else this.focus.applyFocusOutcome(f, doc.blocks);
		}
		if (!opts.silent && !this.#silenced) for (const l of [...this.#listeners]) l(this.source);
	}

	/**
	 * The typing's text with the blank lines its commit will put in (see `#lazyBreaksOfEdit`), judged on
	 * the current reading: the typing changes one block's text, not the kinds around it.
	 */
	#withLazyBreaksOfDraft(text: string, tx: EditorTransaction): string {
		if (tx.operations.length !== 1) return text;
		const { start: s, end: e } = tx.operations[0].range;
		const blocks = this.document.blocks;
		const lo = firstPlacedEndingAtOrAfter(blocks, s);
		const hi = lastPlacedStartingAtOrBefore(blocks, e);
		if (lo < 0 || hi < lo) return text;
		const delta = text.length - this.source.length;
		const moved = (p: number) => (p < e ? p : p + delta);
		for (let i = lo; i <= hi; i++) {
			const r = blocks[i].sourceRange;
			// A block the replacement cuts through has no place in the text yet.
			if ((r.start > s && r.start < e) || (r.end > s && r.end < e)) return text;
		}
		const at = (i: number) => {
			const r = blocks[i].sourceRange;
			return { block: blocks[i], start: moved(r.start), end: moved(r.end) };
		};
		return insertLineBreaks(text, lazyGapBreaks(text, blocks.length, at, lo, hi));
	}

	/** Where an edit's reading needs a blank line so another reader parts its blocks as this one does. */
	#lazyBreaksOfEdit(previousSource: string, doc: MaterializedDocument): number[] {
		const text = doc.source;
		if (text === previousSource) return [];
		let change = this.#coordinator.lastChange;
		if (!change) {
			const a = commonPrefixLength(previousSource, text);
			const c = commonSuffixLength(previousSource, text, Math.min(previousSource.length, text.length) - a);
			change = { start: a, oldEnd: previousSource.length - c, newEnd: text.length - c };
		}
		const blocks = doc.blocks;
		const n = blocks.length;
		if (n < 2) return [];
		const lo = firstPlacedEndingAtOrAfter(blocks, change.start);
		const hi = lastPlacedStartingAtOrBefore(blocks, change.newEnd);
		if (lo < 0 || hi < 0) return [];
		const at = (i: number) => ({ block: blocks[i], start: blocks[i].sourceRange.start, end: blocks[i].sourceRange.end });
		return lazyGapBreaks(text, n, at, Math.min(lo, hi), Math.max(lo, hi));
	}

	// While the coordinator reads the rest of a long note, a step of it runs whenever the page is idle.
	#followReading(): void {
		const reading = this.#coordinator.readingRest;
		this.readingRest = reading;
		if (!reading) {
			this.#restStep?.cancel();
			this.#restStep = null;
			return;
		}
		if (this.#restStep) return;
		this.#restStep = whenIdle((stop) => {
			this.#restStep = null;
			const doc = this.#coordinator.continueReading(stop);
			if (doc) this.#takeWholeReading(doc);
			else this.#followReading();
		});
	}

	#takeWholeReading(doc: MaterializedDocument): void {
		const previous = this.document.blocks;
		this.document = doc;
		this.blocks = doc.renderBlocks;
		this.sourceLineCount = this.#coordinator.sourceLineCount;
		this.sourceCharacterCount = this.#coordinator.sourceCharacterCount;
		this.focus.remapDocumentSelection(previous, doc.blocks);
		this.#followReading();
	}

	/**
	 * Reads the rest of a long note at once: before anything acts on the document (a key, a click, a
	 * paste or drop, a save), so every edit sees the whole note.
	 */
	completeReading(): void {
		if (!this.#coordinator.readingRest) return;
		const doc = this.#coordinator.continueReading(() => false);
		if (doc) this.#takeWholeReading(doc);
	}

	#snapshot(): HistorySnapshot {
		const ds = this.focus.documentSelection;
		const path = ds ? findBlockLocation(this.document.blocks, ds.blockId)?.path : undefined;
		return { source: this.source, selection: { ...this.selection }, documentSelection: ds, selectionPath: path };
	}

	#pushUndo(): void {
		this.history.push(this.#snapshot());
		this.#historyVersion++;
	}

	#fail(error: string): false {
		this.error = error;
		return false;
	}

	/** Commits a whole-source result as one undo step. */
	commitSourceEdit(result: SourceEditResult, dirty: number[] = [], focus?: FocusOutcome, reparse?: ReparseOptions, asGiven = false): boolean {
		if (this.readonly) return false;
		if (!result.ok) return this.#fail(result.error);
		this.error = null;
		this.#pushUndo();
		this.commitPlainEditSession();
		this.#coordinator.markDirtyByBlockIndices(dirty);
		this.#applySourceAndSelection(result.source, result.selection, { focus: focus ?? result.focusAfter, reparse, edit: !asGiven });
		return true;
	}

	commitTransaction(tx: EditorTransaction, dirty: number[] = [], focus?: FocusOutcome, reparse?: ReparseOptions): boolean {
		if (this.readonly) return false;
		let applied: { source: string; selection: SourceSelection };
		try {
			applied = applyEditorTransaction(this.source, tx);
		} catch (e) {
			return this.#fail(e instanceof Error ? e.message : String(e));
		}
		return this.commitSourceEdit({ ok: true, ...applied }, dirty, focus, reparse);
	}

	/**
	 * Runs a surface's commit as a report only: the document keeps its blocks until the next commit
	 * point, and the change is kept as the one block's replacement. The listeners get the whole text
	 * with the typing in it once the keys pause (so a host saves what was typed), not at every key.
	 */
	reportDraft(commit: () => void): void {
		if (this.readonly) return;
		this.#reportingDraft = true;
		try {
			commit();
		} finally {
			this.#reportingDraft = false;
		}
	}

	/**
	 * Commits the focused surface's typing before another edit reads the text (a button, a menu or a
	 * drop acts while the caret holds uncommitted typing).
	 */
	#flushDraft(): void {
		const f = this.#saveFlush;
		if (!f || this.#flushing || this.#reportingDraft || !f.hasChanges()) return;
		this.#flushing = true;
		try {
			f.flush();
		} finally {
			this.#flushing = false;
		}
	}

	/** The text with the focused surface's typing in it, while that typing is not committed; else null. */
	get draftSource(): string | null {
		const d = this.#draft;
		if (!d) return this.#draftTold;
		if (d.text === null) {
			try {
				d.text = d.tx ? normalizeEmptySource(this.#withLazyBreaksOfDraft(applyEditorTransaction(this.source, d.tx).source, d.tx)) : this.source;
			} catch {
				d.text = this.source;
			}
		}
		return d.text;
	}

	#reportDraftSource(tx: EditorTransaction | null): boolean {
		if (tx) {
			for (const op of tx.operations) if (op.range.start < 0 || op.range.end > this.source.length || op.range.end < op.range.start) return false;
		}
		this.#draft = { tx, text: null };
		clearTimeout(this.#draftTimer);
		this.#draftTimer = setTimeout(() => this.tellDraft(), DRAFT_PAUSE_MS);
		return true;
	}

	/** Tells the listeners the text with the typing in it now (the keys paused, or a host asks for it). */
	tellDraft(): void {
		clearTimeout(this.#draftTimer);
		this.#draftTimer = undefined;
		if (!this.#draft) return;
		const text = this.draftSource ?? this.source;
		this.#draft = null;
		if (text === (this.#draftTold ?? this.source)) return;
		this.#draftTold = text === this.source ? null : text;
		forgetToldDrafts(this);
		if (this.#draftTold !== null) {
			toldDrafts.unshift({ teller: this, text, fileName: this.fileName });
			toldDrafts.length = Math.min(toldDrafts.length, TOLD_DRAFTS);
		}
		if (!this.#silenced) for (const l of [...this.#listeners]) l(text);
	}

	#dropDraft(): void {
		clearTimeout(this.#draftTimer);
		this.#draftTimer = undefined;
		this.#draft = null;
		this.#draftTold = null;
	}

	#dirtyOf(b: Built & { ok: true }): number[] {
		if ('dirtyTopLevelIndex' in b) return [b.dirtyTopLevelIndex];
		return b.dirtyTopLevelIndices ?? [];
	}

	/** The focused path: a by-id transaction, grouped with typing when asked and a session is open. */
	#commitBuilt(built: Built, opts: { groupWithTyping?: boolean; reparse?: ReparseOptions; focus?: FocusOutcome | null } = {}): boolean {
		if (this.readonly) return false;
		if (!built.ok) {
			if ('reason' in built && built.reason === 'no-change') {
				if (this.#reportingDraft) return this.#reportDraftSource(null);
				this.error = null;
				return true;
			}
			return this.#fail(built.error);
		}
		if (this.#reportingDraft) return this.#reportDraftSource(built.transaction);
		const dirty = this.#dirtyOf(built);
		if (opts.groupWithTyping && this.#sessionBlockId !== null) {
			let applied: { source: string; selection: SourceSelection };
			try {
				applied = applyEditorTransaction(this.source, built.transaction);
			} catch (e) {
				return this.#fail(e instanceof Error ? e.message : String(e));
			}
			if (this.#sessionSnapshot && applied.source !== this.source) {
				this.history.push(this.#sessionSnapshot);
				this.#sessionSnapshot = null;
				this.#historyVersion++;
			}
			this.#coordinator.markDirtyByBlockIndices(dirty);
			this.error = null;
			this.#applySourceAndSelection(applied.source, applied.selection, { reparse: opts.reparse, edit: true });
			return true;
		}
		this.commitPlainEditSession();
		const focus = opts.focus === null ? undefined : (opts.focus ?? built.focus);
		return this.commitTransaction(built.transaction, dirty, focus, opts.reparse);
	}

	/** Lists, quotes, conversions of list items, drops: "no-change" succeeds; the focus as the options say. */
	#commitNested(built: Built, options: NestedCommitOptions = {}): boolean {
		if (this.readonly) return false;
		if (!built.ok) {
			if ('reason' in built && built.reason === 'no-change') {
				this.error = null;
				return true;
			}
			return this.#fail(built.error);
		}
		const plain = options.plain ?? { start: 0, end: 0 };
		let focus: FocusOutcome | undefined;
		if (options.containerChild) focus = { mode: 'containerChild', ...options.containerChild, plain };
		else if (options.sourceOffset !== undefined) focus = { mode: 'sourceOffset', offset: options.sourceOffset, plain };
		else if (options.blockId) focus = { mode: 'blockId', blockId: options.blockId, plain };
		else if (options.preserveBlockId && findBlockLocation(this.document.blocks, options.preserveBlockId)) {
			const had = this.focus.getDocumentSelectionPlain(options.preserveBlockId);
			focus = { mode: 'blockId', blockId: options.preserveBlockId, plain: options.plain ?? had ?? { start: 0, end: 0 } };
		} else focus = built.focus;
		const moved = 'rowStart' in built ? built.rowStart : undefined;
		const row = options.blockId ?? options.preserveBlockId;
		if (moved !== undefined && focus?.mode === 'blockId' && focus.blockId === row) focus = { mode: 'sourceOffset', offset: moved, plain: focus.plain ?? plain };
		this.commitPlainEditSession();
		const layout = 'reorderLayout' in built ? built.reorderLayout : undefined;
		const reparse: ReparseOptions | undefined = layout ? { kind: 'reorder', layout } : undefined;
		return this.commitTransaction(built.transaction, this.#dirtyOf(built), focus, reparse);
	}

	// ---- loading and the host side ----

	setSource(source: string, options: SetSourceOptions = {}): void {
		this.cancelInlineIconPickerSession();
		this.#cancelAllPreviews();
		this.error = null;
		if (options.resetHistory ?? true) {
			this.history.clear();
			this.#historyVersion++;
			this.#sessionBlockId = null;
			this.#sessionSnapshot = null;
			this.#shortcutTitle = null;
			this.#coordinator.clearDirty();
		}
		if (options.fileName !== undefined) this.fileName = options.fileName;
		const text = normalizeEmptySource(source);
		if (options.syncBaseline ?? true) this.#savedSource = text;
		// A text set again (a new file name) is read whole; a new text over a reading under way finishes
		// that reading first (`beginReading`), so the rows drawn keep their blocks.
		this.#silenced = true;
		try {
			this.#applySourceAndSelection(text, options.selection ?? { anchor: 0, focus: 0 }, { firstScreenFirst: options.firstScreenFirst === true && text !== this.source });
		} finally {
			this.#silenced = false;
		}
	}

	onSourceChange(listener: (source: string) => void): () => void {
		this.#listeners.add(listener);
		return () => this.#listeners.delete(listener);
	}

	prepareForSave(): string {
		if (this.readonly || this.isReparsing) return this.source;
		this.completeReading();
		const flush = this.#saveFlush;
		if (flush) {
			this.#flushing = true;
			try {
				flush.flush();
			} finally {
				this.#flushing = false;
			}
			this.commitPlainEditSession();
			const b = findBlockLocation(this.document.blocks, flush.blockId)?.block;
			if (b && (b.type === 'paragraph' || b.type === 'heading')) {
				const built = applyStructuralMarkdownShortcutById(this.source, this.document, b.id, blockDisplayPlain(b), { markerOnly: false });
				if (built.ok) this.#commitBuilt(built);
			}
		}
		// Typing that came to no change (a letter typed and taken back) tells the text as it is.
		this.tellDraft();
		// The commits above read what they changed as a read of the whole text would; a text read
		// already is not read again (a long note's blocks would all be rebuilt and redrawn).
		if (this.#draft !== null || this.#draftTold !== null || this.document?.source !== this.source) this.#applySourceAndSelection(this.source, this.selection, { silent: true });
		return this.source;
	}

	hasActiveDraft(): boolean {
		return this.#draft !== null || (this.#saveFlush?.hasChanges() ?? false);
	}

	registerActiveSaveFlush(blockId: string, flush: () => void, hasChanges: () => boolean): void {
		this.#saveFlush = { blockId, flush, hasChanges };
	}

	clearActiveSaveFlush(blockId: string): void {
		if (this.#saveFlush?.blockId === blockId) this.#saveFlush = null;
	}

	markSaved(): void {
		this.#savedSource = this.source;
	}

	setReadonly(value: boolean): void {
		this.readonly = value;
		if (value) {
			this.cancelInlineIconPickerSession();
			this.#cancelAllPreviews();
		}
	}

	setWikiLinkHooks(h: unknown): void {
		this.#wikiLinkHooks = h;
	}

	setFileEmbedHooks(h: unknown): void {
		this.#fileEmbedHooks = h;
	}

	setInlineIconHooks(h: unknown): void {
		if (h === this.#inlineIconHooks) return;
		this.#inlineIconHooks = h;
		this.cancelInlineIconPickerSession();
	}

	setLinkPreviewHooks(h: LinkPreviewHooks | null): void {
		if (h === this.#linkPreviewHooks) return;
		this.#linkPreviewHooks = h;
		this.#cancelAllPreviews();
	}

	setOpenExternalUrl(h: ((url: string) => void) | null): void {
		if (h === this.#openExternalUrl) return;
		this.#openExternalUrl = h;
	}

	setAssetBaseUrl(url: string | null): void {
		this.assetBaseUrl = url;
	}

	setSpellcheckEnabled(v: boolean): void {
		this.spellcheckEnabled = v;
	}

	get hooks() {
		return { wikiLink: this.#wikiLinkHooks, inlineIcon: this.#inlineIconHooks, fileEmbed: this.#fileEmbedHooks, linkPreview: this.#linkPreviewHooks, openExternalUrl: this.#openExternalUrl };
	}

	/** Whether `text` is another editor's typing of the note `fileName`, told while not yet committed there. */
	isOtherEditorsDraft(text: string, fileName: string | null): boolean {
		const source = normalizeEmptySource(text);
		return toldDrafts.some((d) => d.teller !== this && d.fileName === fileName && d.text === source);
	}

	dispose(): void {
		forgetToldDrafts(this);
		this.#restStep?.cancel();
		this.#restStep = null;
		this.#coordinator.cancelReading();
		this.#dropDraft();
		this.#coordinator.release();
		this.cancelInlineIconPickerSession();
		this.#cancelAllPreviews();
	}

	// ---- undo and redo ----

	/** Runs edits that one key or one choice makes as one undo step. */
	asOneStep(run: () => boolean): boolean {
		const before = this.history.pushed;
		const ok = run();
		const steps = this.history.pushed - before;
		if (steps > 1) {
			this.history.foldNewest(steps - 1);
			this.#historyVersion++;
		}
		return ok;
	}

	undo(): boolean {
		this.#flushDraft();
		return this.#travel((cur) => this.history.undo(cur));
	}

	/**
	 * An undo handed on by a block's own editor with nothing of its own left to undo; `undone` is the
	 * block as the typing undone there made it, which the redo after this undo's brings back.
	 */
	undoPastField(blockId: string, undone: EditorBlock | null): boolean {
		this.#flushDraft();
		const built = undone && !this.readonly && this.history.canUndo ? replaceBlockByIdTransaction(this.source, this.document, blockId, undone) : null;
		if (built?.ok) {
			try {
				const applied = applyEditorTransaction(this.source, built.transaction);
				this.history.keepForRedo({ ...this.#snapshot(), source: applied.source, selection: applied.selection });
			} catch {
				// A block that cannot be written back keeps no redo of its own.
			}
		}
		return this.undo();
	}

	redo(): boolean {
		this.#flushDraft();
		return this.#travel((cur) => this.history.redo(cur));
	}

	#travel(take: (current: HistorySnapshot) => HistorySnapshot | null): boolean {
		if (this.readonly) return false;
		const s = take(this.#snapshot());
		if (!s) return false;
		this.#historyVersion++;
		this.error = null;
		this.commitPlainEditSession();
		this.#coordinator.clearDirty();
		const ds = s.documentSelection;
		if (ds) {
			const focus: FocusOutcome = { mode: 'blockId', blockId: ds.blockId, plain: ds.plain ?? { start: 0, end: 0 }, tableCell: ds.tableCell };
			this.#applySourceAndSelection(s.source, s.selection, { focus });
			// The block's id may have changed in between; the restored text has the same tree, so its place finds it.
			if (this.focus.documentSelection?.blockId !== ds.blockId && s.selectionPath) {
				const b = blockAtPath(this.document.blocks, s.selectionPath);
				if (b && !findBlockLocation(this.document.blocks, ds.blockId)) this.focus.applyFocusOutcome({ ...focus, blockId: b.id }, this.document.blocks);
			}
		} else {
			this.#applySourceAndSelection(s.source, s.selection);
			const derived = this.#selectionFromSource(this.selection.anchor);
			if (derived) this.focus.applyFocusOutcome({ mode: 'blockId', blockId: derived.blockId, plain: { start: derived.offset, end: derived.offset } }, this.document.blocks);
		}
		return true;
	}

	#selectionFromSource(offset: number): { blockId: string; offset: number } | null {
		const b = deepestBlockAtSourceOffset(this.document.blocks, offset);
		if (!b) return null;
		// An HTML block's offsets are those of its source text.
		const len = b.type === 'htmlBlock' ? String(b.data?.html ?? '').length : blockDisplayPlain(b, this.source).length;
		let base = b.sourceRange.start;
		if (b.type === 'heading') base += b.data.level + 1;
		else if (b.type === 'blockquote') base += /^[ \t]*(?:>[ \t]?)+/.exec(this.source.slice(base, b.sourceRange.end))?.[0].length ?? 0;
		return { blockId: b.id, offset: Math.max(0, Math.min(len, offset - base)) };
	}

	// ---- typing sessions ----

	beginPlainEditSessionForBlock(blockId: string): void {
		if (this.#sessionBlockId === blockId || this.readonly) return;
		this.#sessionBlockId = blockId;
		const b = findBlockLocation(this.document.blocks, blockId)?.block;
		this.#shortcutTitle = b?.type === 'heading' ? headingDisplayPlain(b) : null;
		// Taken now, pushed at the first change: focusing a block after a redo keeps the redo steps.
		this.#sessionSnapshot = this.#snapshot();
	}

	commitPlainEditSession(): void {
		this.#sessionBlockId = null;
		this.#sessionSnapshot = null;
		this.#shortcutTitle = null;
	}

	separatePlainEditSessionForDiscreteEdit(): void {
		if (this.#sessionSnapshot === null && this.history.dropNewestIfSource(this.source)) this.#historyVersion++;
		this.commitPlainEditSession();
	}

	// ---- editing entry points ----

	commitInlineDraftAtBlock(blockId: string, inlines: InlineNode[], plainCaret: number): boolean {
		if (this.readonly) return false;
		const b = findBlockLocation(this.document.blocks, blockId)?.block;
		// In a callout's or toggle's title Enter opens its first line.
		if (b && (b.type === 'callout' || b.type === 'toggle')) return this.insertContainerBodyParagraphById(blockId);
		if (!b || !['paragraph', 'heading', 'listItem', 'blockquote'].includes(b.type)) return false;
		const built = commitBlockInlineDraftTransaction(this.source, this.document, blockId, inlines, plainCaret);
		if (!built.ok && built.reason === 'no-change') {
			if (this.#reportingDraft) return this.#reportDraftSource(null);
			this.error = null;
			return true;
		}
		if (this.#reportingDraft) return this.#commitBuilt(built);
		const caret = Math.max(0, Math.min(inlineNodesToPlainText(inlines).length, plainCaret));
		this.focus.setDocumentSelection({ blockId, plain: { start: caret, end: caret } });
		return this.#commitBuilt(built, { groupWithTyping: true, reparse: { kind: 'inlineDraftCommit', blockId, expectedType: b.type } });
	}

	commitTableCellInlineDraftAtBlock(blockId: string, row: number, col: number, inlines: InlineNode[], plainCaret: number): boolean {
		if (this.readonly) return false;
		const index = this.topLevelIndexForBlockId(blockId);
		const r = commitTableCellInlineDraft(this.source, this.document, blockId, { row, col }, inlines);
		if (!r.ok) return this.#fail(r.error);
		if (r.source === this.source && !this.#reportingDraft) return true;
		this.focus.setDocumentSelection({ blockId, tableCell: { row, col }, plain: { start: plainCaret, end: plainCaret } });
		const tx = { id: `table-cell:${blockId}`, operations: [{ type: 'replaceSlice' as const, range: { start: 0, end: this.source.length }, text: r.source }], selection: r.selection };
		return this.#commitBuilt({ ok: true, transaction: tx, dirtyTopLevelIndices: [index] }, { groupWithTyping: true, reparse: { kind: 'inlineDraftCommit', blockId, expectedType: 'table' } });
	}

	navigateTableCellById(blockId: string, from: TableCellAddress, to: TableCellAddress, inlines: InlineNode[], plainCaret: number): boolean {
		if (this.readonly) return false;
		const index = this.topLevelIndexForBlockId(blockId);
		const r = navigateTableCellInDocument(this.source, this.document, blockId, from, to, inlines, plainCaret);
		if (!r.ok) return this.#fail(r.error);
		const target = r.focusAfter?.mode === 'blockId' ? r.focusAfter.plain : undefined;
		const at = target ?? { start: 0, end: 0 };
		if (r.source !== this.source) {
			this.focus.setDocumentSelection({ blockId, tableCell: { ...from }, plain: { start: plainCaret, end: plainCaret } });
			const tx = { id: `table-cell:${blockId}`, operations: [{ type: 'replaceSlice' as const, range: { start: 0, end: this.source.length }, text: r.source }], selection: r.selection };
			if (!this.#commitBuilt({ ok: true, transaction: tx, dirtyTopLevelIndices: [index] }, { groupWithTyping: true, reparse: { kind: 'inlineDraftCommit', blockId, expectedType: 'table' } })) return false;
		}
		this.focus.armPostStructuralFocus(blockId, at, to);
		return true;
	}

	appendTableRowById(blockId: string): boolean {
		this.#flushDraft();
		return this.commitSourceEdit(appendTableRowInDocument(this.source, this.document, blockId), [this.topLevelIndexForBlockId(blockId)]);
	}

	appendTableColumnById(blockId: string): boolean {
		this.#flushDraft();
		return this.commitSourceEdit(appendTableColumnInDocument(this.source, this.document, blockId), [this.topLevelIndexForBlockId(blockId)]);
	}

	replaceBlockById(blockId: string, replacement: EditorBlock, focus?: FocusOutcome): boolean {
		this.#flushDraft();
		return this.#commitBuilt(replaceBlockByIdTransaction(this.source, this.document, blockId, replacement, focus));
	}

	/**
	 * The host hears of a block's edit not yet committed (code typed in a fence, a title) while the
	 * document keeps its blocks; null, or a block equal to the document's, tells the text as it is
	 * (typing undone or taken back).
	 */
	reportBlockDraft(blockId: string, replacement: EditorBlock | null): void {
		if (this.readonly) return;
		const built = replacement ? replaceBlockByIdTransaction(this.source, this.document, blockId, replacement) : null;
		if (built?.ok) this.#reportDraftSource(built.transaction);
		else if (!built || ('reason' in built && built.reason === 'no-change')) this.#reportDraftSource(null);
	}

	/** As `reportBlockDraft`, for a top-level block's new Markdown; null tells the text as it is. */
	reportBlockMarkdownDraft(blockId: string, markdown: string | null): void {
		if (this.readonly) return;
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc || loc.parent) return;
		const r = markdown === null ? null : replaceBlockMarkdownSlice(this.source, this.document, this.topLevelIndexForBlockId(blockId), markdown);
		if (!r || (r.ok && r.source === this.source)) this.#reportDraftSource(null);
		else if (r.ok) this.#reportDraftSource(sourceEditToTransaction('draft', this.source, r));
	}

	replaceBlockByIdWithoutFocus(blockId: string, replacement: EditorBlock): boolean {
		this.#flushDraft();
		this.commitPlainEditSession();
		return this.#commitBuilt(replaceBlockByIdTransaction(this.source, this.document, blockId, replacement), { focus: null });
	}

	/** A top-level block's slice replaced by new Markdown; a nested block is refused, as its owner would be replaced. */
	replaceBlockMarkdownById(blockId: string, markdown: string, silent = false): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		if (findBlockLocation(this.document.blocks, blockId)?.parent) return this.#fail('Only a top-level block is replaced by its Markdown.');
		const index = this.topLevelIndexForBlockId(blockId);
		const r = replaceBlockMarkdownSlice(this.source, this.document, index, markdown);
		if (!silent) return this.commitSourceEdit(r, [index]);
		if (!r.ok) return this.#fail(r.error);
		this.error = null;
		this.#coordinator.markDirtyByBlockIndices([index]);
		this.#applySourceAndSelection(r.source, r.selection, { edit: true });
		return true;
	}

	/** The image dialog's new picture at the start of a paragraph, before its text; the caret after the row's text. */
	insertInlineImageAtBlock(blockId: string, image: InlineNode): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc || loc.block.type !== 'paragraph') return false;
		if (!loc.parent) {
			// A root paragraph keeps its text's bytes after the picture.
			const b = loc.block;
			const rest = this.source.slice(b.sourceRange.start, b.sourceRange.end).replace(/\r?\n$/, '');
			const written = serializeInlineNodes([image]);
			return this.replaceBlockMarkdownById(blockId, rest.trim() === '' ? written : `${written} ${rest}`);
		}
		this.separatePlainEditSessionForDiscreteEdit();
		const end = inlineNodesToPlainText(imageBeforeRowText(rowInlineNodes(loc.block), image)).length;
		return this.#commitNested(applyRowImageInsertTransaction(this.source, this.document, blockId, image), { blockId, plain: { start: end, end } });
	}

	insertContainerBodyParagraphById(blockId: string): boolean {
		this.#flushDraft();
		const p = newEmptyParagraph(findBlockLocation(this.document.blocks, blockId)?.block.sourceRange.startLine ?? 0);
		return this.#commitBuilt(mutateBlockChildrenByIdTransaction(this.source, this.document, blockId, (kids) => [p, ...kids], { mode: 'blockChild', parentBlockId: blockId, childIndex: 0 }));
	}

	moveBlockSiblingById(blockId: string, direction: 'up' | 'down'): boolean {
		this.#flushDraft();
		const plain = this.focus.getDocumentSelectionPlain(blockId) ?? { start: 0, end: 0 };
		return this.#commitBuilt(moveBlockSiblingByIdTransaction(this.source, this.document, blockId, direction, plain));
	}

	duplicateBlockById(blockId: string): boolean {
		this.#flushDraft();
		return this.#commitBuilt(duplicateBlockByIdTransaction(this.source, this.document, blockId));
	}

	deleteBlockById(blockId: string): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		if (this.document.blocks.length === 1 && this.document.blocks[0].id === blockId && isDisplayEmpty(this.document.blocks[0])) return true;
		return this.#commitBuilt(deleteBlockByIdTransaction(this.source, this.document, blockId));
	}

	mergeWithPreviousById(blockId: string): boolean {
		if (this.readonly) return false;
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc) return false;
		if (loc.parent) {
			if (isDisplayEmpty(loc.block)) return this.#commitBuilt(deleteBlockByIdTransaction(this.source, this.document, blockId));
			return false;
		}
		if (this.document.blocks.length === 1 && isDisplayEmpty(loc.block)) return true;
		const r = mergeWithPreviousBlock(this.source, this.document, loc.topLevelIndex);
		if (r.ok) return this.commitSourceEdit(r, [loc.topLevelIndex - 1, loc.topLevelIndex]);
		// A merge that does not apply is no error worth showing: an atom before goes, or the caret moves up.
		const past = backspacePastUnmergeable(this.document, loc.topLevelIndex);
		if (!past) return false;
		if ('focus' in past) {
			this.focus.applyFocusOutcome(past.focus, this.document.blocks);
			return true;
		}
		return this.#removeAtomBeside(past.removeAtom, blockId, 0);
	}

	/** Removes an atom next to a row, the caret staying in the row at the plain offset; one undo step. */
	#removeAtomBeside(atomId: string, rowId: string, plain: number): boolean {
		const i = this.document.blocks.findIndex((b) => b.id === atomId);
		const atom = this.document.blocks[i];
		if (!atom) return false;
		// The atom goes with the blank lines after it, so its neighbours stay one blank line apart.
		const next = this.document.blocks[i + 1];
		const prev = this.document.blocks[i - 1];
		const [from, to] = next ? [atom.sourceRange.start, next.sourceRange.start] : [prev ? prev.sourceRange.end : 0, atom.sourceRange.end];
		const source = this.source.slice(0, from) + this.source.slice(to);
		this.separatePlainEditSessionForDiscreteEdit();
		return this.commitSourceEdit({ ok: true, source, selection: { anchor: from, focus: from } }, [], { mode: 'blockId', blockId: rowId, plain: { start: plain, end: plain } });
	}

	/**
	 * Delete at the end of a row: an atom right after it goes; a text row right after it (in the same
	 * block, or the next top-level block) is joined as Backspace at its start joins it; a block that
	 * joins with nothing (a callout, a toggle, a code or HTML block, a table) takes the caret at its
	 * start. The row to join, or null when the key did all there was to do or nothing applies.
	 */
	deleteAtRowEnd(blockId: string, plain: number): { joinRowId: string; text: string } | null {
		this.#flushDraft();
		if (this.readonly) return null;
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc) return null;
		const stops = buildCaretStops(this.document.blocks);
		const next = stops[indexOfStop(stops, blockId) + 1];
		const nextLoc = next && next.kind === 'inline' ? findBlockLocation(this.document.blocks, next.blockId) : null;
		if (nextLoc && nextLoc.topLevelIndex === loc.topLevelIndex) return { joinRowId: nextLoc.block.id, text: blockDisplayPlain(nextLoc.block, this.source) };
		const after = this.document.blocks[loc.topLevelIndex + 1];
		if (!after) return null;
		if (ATOM_BLOCK_KINDS.has(after.type) && isSourceAnchored(after)) {
			this.#removeAtomBeside(after.id, blockId, plain);
			return null;
		}
		if (nextLoc && nextLoc.block.id === after.id) return { joinRowId: after.id, text: blockDisplayPlain(after, this.source) };
		const enter = firstCaretStop(after);
		if (enter) this.focus.applyFocusOutcome(enter, this.document.blocks);
		return null;
	}

	enterAt(req: { blockId: string; plainOffset: number; plainText: string }): boolean {
		if (this.readonly) return false;
		return this.#commitBuilt(buildEnterCommand(this.source, this.document, req.blockId, req.plainOffset, req.plainText));
	}

	/**
	 * Enter in a top-level paragraph or heading holding typing not yet committed: the typing and the
	 * Enter are read as one change (the note is read once, not once for each), and stay two undo
	 * steps. The Enter is built on the typed row and the block after it only, all it reads there. Returns the row's text as the typing alone reads (its nodes), or null when the typing
	 * would make the row another kind or there is nothing to commit (the caller commits it first).
	 */
	enterAfterTyping(blockId: string, inlines: InlineNode[], plainCaret: number, plainText: string): InlineNode[] | null {
		if (this.readonly || this.#reportingDraft) return null;
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc || loc.parent || (loc.block.type !== 'paragraph' && loc.block.type !== 'heading')) return null;
		const built = commitBlockInlineDraftTransaction(this.source, this.document, blockId, inlines, plainCaret);
		if (!built.ok) return null;
		let typed: { source: string; selection: SourceSelection };
		let next: { source: string; selection: SourceSelection };
		let enter: ReturnType<typeof buildEnterCommand>;
		let row: EditorBlock | undefined;
		try {
			typed = applyEditorTransaction(this.source, built.transaction);
			typed.source = normalizeEmptySource(typed.source);
			const doc = this.#coordinator.readTypedBlock(typed.source, this.fileName, { blockId, expectedType: loc.block.type });
			row = doc ? findBlockLocation(doc.blocks, blockId)?.block : undefined;
			if (!doc || !row) return null;
			enter = buildEnterCommand(typed.source, doc, blockId, plainCaret, plainText);
			if (!enter.ok) return null;
			next = applyEditorTransaction(typed.source, enter.transaction);
		} catch {
			return null;
		}
		this.error = null;
		// The typing's step (the text before it), then the Enter's (the text typed, the caret where Enter was pressed).
		if (this.#sessionSnapshot && typed.source !== this.source) this.history.push(this.#sessionSnapshot);
		const caret = Math.max(0, Math.min(inlineNodesToPlainText(inlines).length, plainCaret));
		this.focus.setDocumentSelection({ blockId, plain: { start: caret, end: caret } });
		this.history.push({ ...this.#snapshot(), source: typed.source, selection: clampSourceSelection(typed.selection, typed.source.length) });
		this.#historyVersion++;
		this.commitPlainEditSession();
		this.#coordinator.markDirtyByBlockIndices([loc.topLevelIndex]);
		const read = draftInlinesFromBlock(row.inlines, blockDisplayPlain(row, typed.source));
		this.#applySourceAndSelection(next.source, next.selection, { focus: enter.focus, edit: true });
		return read;
	}

	/** Enter at a place in a block (where a line that changed kind left the caret); false for kinds without Enter. */
	enterAtBlockOffset(blockId: string, offset: number): boolean {
		const b = findBlockLocation(this.document.blocks, blockId)?.block;
		if (!b) return false;
		// In a callout's or toggle's title Enter opens its first line.
		if (b.type === 'callout' || b.type === 'toggle') return this.insertContainerBodyParagraphById(blockId);
		if (['paragraph', 'heading', 'listItem', 'blockquote'].includes(b.type)) return this.enterAt({ blockId, plainOffset: offset, plainText: blockDisplayPlain(b, this.source) });
		// Front matter typed line by line is put together where its closing line's Enter lands.
		if (b.type === 'frontmatter') {
			const r = closeTypedFrontmatter(this.source, this.document, this.document.blocks.indexOf(b));
			if (r && r.ok) return this.commitSourceEdit(r, [0], { mode: 'sourceOffset', offset: r.selection.focus - 1, plain: { start: 0, end: 0 } });
		}
		// A code block takes the lines that follow; every other kind is followed by an empty paragraph.
		if (b.type === 'codeFence') {
			this.focus.applyFocusOutcome({ mode: 'blockId', blockId, plain: { start: 0, end: 0 } }, this.document.blocks);
			return true;
		}
		return this.insertParagraphAfterById(blockId);
	}

	/** Whether a text typed in a row is a closing line of the toggle it is the last row of. */
	closesToggleAt(blockId: string, text: string): boolean {
		const loc = findBlockLocation(this.document.blocks, blockId);
		return !!loc && loc.block.type === 'paragraph' && loc.parent?.type === 'toggle' && loc.index === loc.siblings.length - 1 && /^\+{3,}$/.test(text.trim());
	}

	/** An empty paragraph after a block of any kind, top-level or in a container, with the caret in it. */
	insertParagraphAfterById(blockId: string): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc) return false;
		const next: FocusOutcome = { mode: 'siblingOffset', anchorBlockId: blockId, offset: 1, plain: { start: 0, end: 0 } };
		if (!loc.parent) return this.commitSourceEdit(insertEmptyParagraphRelative(this.source, this.document, loc.topLevelIndex, 'after'), [loc.topLevelIndex], next);
		const p = newEmptyParagraph(loc.block.sourceRange.startLine);
		const parentId = loc.parent.id;
		const at = loc.index + 1;
		return this.#commitBuilt(mutateBlockChildrenByIdTransaction(this.source, this.document, parentId, (kids) => [...kids.slice(0, at), p, ...kids.slice(at)], { mode: 'blockChild', parentBlockId: parentId, childIndex: at, plain: { start: 0, end: 0 } }));
	}

	/**
	 * A paste of several lines over a plain range of a row, one undo step: each line a block (or a row
	 * like this one), the caret after the pasted text. False when the row takes no lines.
	 */
	pasteLinesAtBlock(blockId: string, range: PlainRange, text: string): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const r = pasteLinesIntoRow(this.source, this.document, blockId, range, text);
		if (!r) return false;
		const row = findBlockLocation(this.document.blocks, blockId);
		this.separatePlainEditSessionForDiscreteEdit();
		if (!this.commitSourceEdit({ ok: true, source: r.source, selection: { anchor: r.caretSource, focus: r.caretSource } })) return false;
		// The caret as committed (a blank line put in above it moves it on).
		const b = deepestBlockAtSourceOffset(this.document.blocks, Math.max(0, this.selection.focus - 1));
		if (!b) return true;
		// Rows of a container hold no source of their own: the caret goes to the row of the last line, a line a row.
		if (b.children?.length && row?.parent && !['paragraph', 'heading', 'listItem', 'blockquote'].includes(b.type)) {
			const last = b.children[Math.min(b.children.length - 1, row.index + text.split(/\r\n?|\n/).length - 1)];
			const at = Math.max(0, blockDisplayPlain(last, this.source).length - r.tailPlain);
			this.focus.applyFocusOutcome({ mode: 'blockId', blockId: last.id, plain: { start: at, end: at } }, this.document.blocks);
			return true;
		}
		// The caret goes to the end of the last text the paste ends in: a table's last cell, an HTML
		// block's source, a toggle's last body row; the row's own text after the paste stays after it.
		const own = buildCaretStops([{ ...b, children: undefined }]);
		const last = own.length === 1 ? own[0] : buildCaretStops([b]).at(-1);
		if (!last) {
			const at = Math.max(0, blockDisplayPlain(b, this.source).length - r.tailPlain);
			this.focus.applyFocusOutcome({ mode: 'blockId', blockId: b.id, plain: { start: at, end: at } }, this.document.blocks);
			return true;
		}
		const target = last.blockId === b.id ? b : findBlockLocation(this.document.blocks, last.blockId)?.block ?? null;
		const cell = last.kind === 'tableCell' ? last.cell : undefined;
		const at = Math.max(0, stopTextLength(target, cell) - r.tailPlain);
		this.focus.applyFocusOutcome({ mode: 'blockId', blockId: last.blockId, ...(cell ? { tableCell: { ...cell } } : {}), plain: { start: at, end: at } }, this.document.blocks);
		return true;
	}

	/** The Markdown between the two ends of a selection over several rows, or null. */
	selectionAcrossBlocksText(anchor: CaretAddress, focus: CaretAddress): string | null {
		return textAcrossBlocks(this.source, this.document, anchor, focus);
	}

	/**
	 * Replaces a selection over several rows by a text (nothing for Delete and a cut): the rows between
	 * go, the two ends join, and the caret follows the text; one undo step.
	 */
	replaceSelectionAcrossBlocks(anchor: CaretAddress, focus: CaretAddress, text: string): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const clean = text.replace(/\r\n?/g, '\n');
		const tabled = cutTableEnds(this.source, this.document, anchor, focus);
		if (tabled) return this.#replaceAcrossTables(tabled, clean);
		const coded = replaceAcrossCodeEnds(this.source, this.document, anchor, focus, clean);
		if (coded) {
			this.separatePlainEditSessionForDiscreteEdit();
			const at = coded.caretPlain;
			return this.commitSourceEdit({ ok: true, source: coded.source, selection: { anchor: coded.caretSource, focus: coded.caretSource } }, [], { mode: 'sourceOffset', offset: coded.caretSource, plain: { start: at, end: at } });
		}
		const span = selectionAcrossSource(this.source, this.document, anchor, focus);
		if (!span) return false;
		const r = replaceSourceSpan(this.source, span, text.replace(/\r\n?/g, '\n'));
		const at = span.first.plain + text.length;
		this.separatePlainEditSessionForDiscreteEdit();
		return this.commitSourceEdit({ ok: true, source: r.source, selection: { anchor: r.caret, focus: r.caret } }, [], { mode: 'sourceOffset', offset: r.caret, plain: { start: at, end: at } });
	}

	/** A selection with an end in a table: the tables' cells lose their part, then the rest goes; the text goes in at the earlier end. One undo step. */
	#replaceAcrossTables(cut: TableCut, text: string): boolean {
		return this.asOneStep(() => {
			let next = this.source;
			for (const e of cut.edits) next = next.slice(0, e.start) + e.text + next.slice(e.end);
			const table = cut.first.cell ? findBlockLocation(this.document.blocks, cut.first.blockId)?.block : undefined;
			let tableStart = table?.sourceRange.start ?? 0;
			this.separatePlainEditSessionForDiscreteEdit();
			if (next !== this.source) {
				if (!this.commitSourceEdit({ ok: true, source: next, selection: { anchor: tableStart, focus: tableStart } })) return false;
				// Where the commit put it (a blank line above the table moves it on).
				tableStart = this.selection.anchor;
			}
			if (cut.rest && !this.replaceSelectionAcrossBlocks(cut.rest.first, cut.rest.last, cut.first.cell ? '' : text)) return false;
			if (!cut.first.cell) return true;
			const cell = cut.first.cell;
			const at = deepestBlockAtSourceOffset(this.document.blocks, tableStart);
			if (!at || at.type !== 'table') return true;
			const typed = text.replace(/\n/g, '');
			const nodes = tableCellModelInlines(at.data, cell.row, cell.col);
			const put = typed ? insertPlainText(nodes, { start: cut.first.plain, end: cut.first.plain }, typed, { singleLine: true }) : null;
			const caret = put ? put.caret : cut.first.plain;
			if (put) this.commitTableCellInlineDraftAtBlock(at.id, cell.row, cell.col, put.nodes, caret);
			this.commitPlainEditSession();
			this.focus.applyFocusOutcome({ mode: 'blockId', blockId: at.id, tableCell: cell, plain: { start: caret, end: caret } }, this.document.blocks);
			return true;
		});
	}

	/**
	 * A key or paste that inserts over a selection over several rows: the selection goes first as Delete
	 * removes it, then the insert runs where that left the caret as it runs there on a collapsed caret
	 * (an Enter splits the row, lines become blocks, text goes in as the row takes it); one undo step.
	 * From inside a code or HTML block the text replaces the selection as code. `marks`: those switched
	 * on at the caret before the text was typed, which the text takes on (else it takes those of the
	 * first character it replaces).
	 */
	insertOverSelectionAcrossBlocks(anchor: CaretAddress, focus: CaretAddress, insert: { enter: true } | { text: string; marks?: WrapMark[] | null }): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const text = 'enter' in insert ? '\n' : insert.text.replace(/\r\n?/g, '\n');
		const span = selectionAcrossSource(this.source, this.document, anchor, focus);
		const first = span && findBlockLocation(this.document.blocks, span.first.blockId)?.block;
		// From a table cell or from code the text replaces the selection there (a cell drops line breaks).
		if (!first || CODE_KINDS.has(first.type) || span?.first.cell) return this.replaceSelectionAcrossBlocks(anchor, focus, 'enter' in insert && span?.first.cell ? '' : text);
		// Typed text takes the marks switched on at the caret, else those of the first character it replaces.
		const shown = blockDisplayPlain(first, this.source);
		const replaced = span.first.plain < shown.length ? wrapMarksAtPlainOffset(draftInlinesFromBlock(first.inlines, shown), span.first.plain + 1).filter((m) => m.kind !== 'link') : null;
		const marks = 'marks' in insert ? (insert.marks ?? replaced) : null;
		return this.asOneStep(() => {
			if (!this.replaceSelectionAcrossBlocks(anchor, focus, '')) return false;
			const at = this.focus.documentSelection;
			const b = at && !at.tableCell ? findBlockLocation(this.document.blocks, at.blockId)?.block : undefined;
			if (!at || !b) return true;
			const plain = at.plain.end;
			if ('enter' in insert) return this.enterAtBlockOffset(b.id, plain);
			if (b.type !== 'heading' && /\n/.test(text.replace(/\n+$/, '')) && this.pasteLinesAtBlock(b.id, { start: plain, end: plain }, text)) return true;
			return this.insertTextAtBlock(b, plain, text, marks);
		});
	}

	/** Text put into a text row at a plain offset as typing puts it there (line breaks dropped in a heading). */
	insertTextAtBlock(b: EditorBlock, plain: number, text: string, marks: WrapMark[] | null = null): boolean {
		if (!['paragraph', 'heading', 'listItem', 'blockquote'].includes(b.type)) return false;
		const next = insertPlainText(draftInlinesFromBlock(b.inlines, blockDisplayPlain(b, this.source)), { start: plain, end: plain }, text, { singleLine: b.type === 'heading', storedMarks: marks });
		if (!next) return false;
		this.separatePlainEditSessionForDiscreteEdit();
		if (!this.commitInlineDraftAtBlock(b.id, next.nodes, next.caret)) return false;
		this.commitPlainEditSession();
		this.focus.applyFocusOutcome({ mode: 'blockId', blockId: b.id, plain: { start: next.caret, end: next.caret } }, this.document.blocks);
		return true;
	}

	backspaceAtContainerChild(req: { blockId: string; plainText: string }): boolean {
		if (this.readonly) return false;
		const r = buildContainerChildBackspaceCommand(this.source, this.document, req.blockId, req.plainText);
		return r.ok ? this.#commitBuilt(r) : false;
	}

	backspaceAtContainerTitleById(containerId: string): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const loc = findBlockLocation(this.document.blocks, containerId);
		if (!loc) return false;
		if (loc.parent) return this.#commitBuilt(promoteBlockChildrenByIdTransaction(this.source, this.document, containerId));
		return this.#commitBuilt(buildContainerTitleBackspace(loc.block.type, this.source, this.document, loc.topLevelIndex));
	}

	tryStructuralMarkdownShortcutById(blockId: string, plainText: string): boolean {
		if (this.readonly) return false;
		const built = applyStructuralMarkdownShortcutById(this.source, this.document, blockId, plainText, { sessionTitle: this.#sessionBlockId === blockId ? this.#shortcutTitle : null });
		if (!built.ok) return false;
		return this.#commitBuilt(built);
	}

	activateEditorTailClickZone(): boolean {
		this.completeReading();
		this.#flushDraft();
		if (this.readonly) return false;
		const z = resolveEditorTailClickZone(this.source, this.document);
		if (z.kind === 'error') return this.#fail(z.error);
		if (z.kind === 'focus') {
			this.focus.applyFocusOutcome(z.focus, this.document.blocks);
			return true;
		}
		return this.#commitBuilt({ ...z.built, focus: z.focus });
	}

	turnBlockIntoById(blockId: string, target: string): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		if (target === 'columns') return this.createColumnsStarterById(blockId);
		const r = buildTurnInto(this.source, this.document, blockId, target);
		if (!r.ok) return r.error === null ? false : this.#fail(r.error);
		if (!r.transaction) {
			this.error = null;
			return true;
		}
		const built = { ok: true as const, transaction: r.transaction, focus: r.focus, dirtyTopLevelIndex: r.dirtyTopLevelIndex };
		const at = findBlockLocation(this.document.blocks, blockId)?.block.sourceRange.start ?? null;
		const ok = r.nested ? this.#commitNested(built, { preserveBlockId: blockId }) : this.#commitBuilt(built);
		if (ok && !r.focus && !r.nested && at !== null) this.#caretAfterTurnInto(at);
		if (ok && r.startsPreview) {
			const b = this.document.blocks.find((x) => x.type === 'bookmark' && x.data.url === r.startsPreview);
			if (b) this.beginLinkPreviewEnrich('bookmark', b.id, r.startsPreview);
		}
		return ok;
	}

	/** After a turn-into that named no caret: in the new code or HTML, else on an empty paragraph after the block. */
	#caretAfterTurnInto(start: number): void {
		const b = deepestBlockAtSourceOffset(this.document.blocks, start);
		if (!b || ['paragraph', 'heading', 'listItem', 'blockquote', 'table', 'callout', 'toggle', 'columns', 'column'].includes(b.type)) return;
		if (b.type === 'codeFence' || b.type === 'htmlBlock') {
			// The end of the first line: after an HTML block's opening tag, the start of new empty code.
			const text = String(b.type === 'codeFence' ? b.data.code ?? '' : b.data.html ?? '');
			const nl = text.indexOf('\n');
			const plain = nl < 0 ? text.length : nl;
			this.focus.applyFocusOutcome({ mode: 'blockId', blockId: b.id, plain: { start: plain, end: plain } }, this.document.blocks);
			return;
		}
		this.insertParagraphAfterById(b.id);
	}

	applyListStructMutationById(itemId: string, mutation: TopLevelMutation, options: NestedCommitOptions = {}): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		return this.#commitNested(listRegionStructMutation(this.source, this.document, itemId, mutation, 'list-edit', options.blockId ?? itemId), { preserveBlockId: itemId, ...options });
	}

	registerInlineWrapHandler(blockId: string, run: (r: InlineWrapRequest) => void): void {
		this.#wrapHandler = { blockId, run };
	}

	clearInlineWrapHandler(blockId: string): void {
		if (this.#wrapHandler?.blockId === blockId) this.#wrapHandler = null;
	}

	/** A mark over a range of a row's text, or of a table cell's (`cell`), wherever the row or table is. */
	applyInlineWrapAtBlock(blockId: string, plainStart: number, plainEnd: number, kind: InlineWrapKind, linkHref: string | null = null, highlightColor: string | null = null, cell?: TableCellAddress): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const handler = this.#wrapHandler;
		if (handler?.blockId === blockId) {
			// The focused surface commits its draft and asks again; that second call applies the wrap.
			this.#wrapHandler = null;
			this.error = null;
			try {
				handler.run({ plainStart, plainEnd, kind, linkHref, highlightColor });
			} finally {
				if (this.#wrapHandler === null) this.#wrapHandler = handler;
			}
			return this.error === null;
		}
		const b = findBlockLocation(this.document.blocks, blockId)?.block;
		if (!b) return false;
		this.separatePlainEditSessionForDiscreteEdit();
		if (b.type === 'table') {
			if (!cell) return false;
			const shown = tableCellDisplayPlain(b.data, cell.row, cell.col);
			const own = tableCellModelInlines(b.data, cell.row, cell.col);
			const base = inlineNodesToPlainText(own) === shown ? own : shown ? [{ type: 'text' as const, text: shown, sourceRange: b.sourceRange }] : [];
			const nodes = wrapInlineSelection(base, plainStart, plainEnd, kind, linkHref, highlightColor);
			if (!nodes) return this.#fail('Could not apply inline format.');
			return this.commitTableCellInlineDraftAtBlock(blockId, cell.row, cell.col, nodes, Math.max(plainStart, plainEnd));
		}
		const text = blockDisplayPlain(b, this.source);
		const base = b.inlines && inlineNodesToPlainText(b.inlines) === text ? b.inlines : text ? [{ type: 'text' as const, text, sourceRange: b.sourceRange }] : [];
		const nodes = wrapInlineSelection(base, plainStart, plainEnd, kind, linkHref, highlightColor);
		if (!nodes) return this.#fail('Could not apply inline format.');
		return this.commitInlineDraftAtBlock(blockId, nodes, Math.max(plainStart, plainEnd));
	}

	/**
	 * Link and image edits. A table with a cell: that cell; a root paragraph or heading: its body written
	 * again; any other text row, in whatever container: the row, found by id and written through its
	 * containers, the caret at the range's end (its start after an unlink). Anything else refuses.
	 */
	applyInlineLinkEditAtBlock(blockId: string, start: number, end: number, patch: LinkEditPatch, cell?: TableCellAddress): boolean {
		this.#flushDraft();
		return this.#linkOrImageEdit(blockId, cell, end, {
			cell: (c) => applyTableCellLinkUpdate(this.source, this.document, blockId, c, start, end, patch),
			root: (i) => applyInlineLinkUpdate(this.source, this.document, i, start, end, patch),
			row: () => applyRowInlineLinkUpdateTransaction(this.source, this.document, blockId, start, end, patch)
		});
	}

	applyInlineLinkUnlinkAtBlock(blockId: string, start: number, end: number, cell?: TableCellAddress): boolean {
		this.#flushDraft();
		return this.#linkOrImageEdit(blockId, cell, start, {
			cell: (c) => applyTableCellLinkUnlink(this.source, this.document, blockId, c, start, end),
			root: (i) => applyInlineLinkUnlink(this.source, this.document, i, start, end),
			row: () => applyRowInlineLinkUnlinkTransaction(this.source, this.document, blockId, start, end)
		});
	}

	applyInlineImageEditAtBlock(blockId: string, start: number, end: number, patch: ImageEditPatch, cell?: TableCellAddress): boolean {
		this.#flushDraft();
		return this.#linkOrImageEdit(blockId, cell, end, {
			cell: (c) => applyTableCellImageUpdate(this.source, this.document, blockId, c, start, end, patch),
			root: (i) => applyInlineImageUpdate(this.source, this.document, i, start, end, patch),
			row: () => applyRowInlineImageUpdateTransaction(this.source, this.document, blockId, start, end, patch)
		});
	}

	#linkOrImageEdit(
		blockId: string,
		cell: TableCellAddress | undefined,
		nestedCaret: number,
		routes: {
			cell: (cell: TableCellAddress) => SourceEditResult;
			root: (index: number) => SourceEditResult;
			row: () => BuiltTransaction;
		}
	): boolean {
		if (this.readonly) return false;
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc) return false;
		const i = loc.topLevelIndex;
		const b = loc.block;
		if (b.type === 'table') {
			if (!cell) return false;
			this.separatePlainEditSessionForDiscreteEdit();
			return this.commitSourceEdit(routes.cell(cell), [i]);
		}
		if (cell || !['paragraph', 'heading', 'listItem', 'blockquote'].includes(b.type)) return false;
		this.separatePlainEditSessionForDiscreteEdit();
		if ((b.type === 'paragraph' || b.type === 'heading') && !loc.parent) return this.commitSourceEdit(routes.root(i), [i]);
		if (!this.#commitNested(routes.row(), { blockId, plain: { start: nestedCaret, end: nestedCaret } })) return false;
		// The caret is clamped to the row's new text.
		const sel = this.focus.documentSelection;
		const row = sel ? findBlockLocation(this.document.blocks, sel.blockId)?.block : undefined;
		if (sel && row) {
			const at = Math.min(nestedCaret, blockDisplayPlain(row, this.source).length);
			if (at !== nestedCaret) this.focus.armPostStructuralFocus(sel.blockId, { start: at, end: at });
		}
		return true;
	}

	// ---- the bookmark address prompt ----

	/**
	 * An empty paragraph asking for a bookmark's address, with the caret in it: the row itself when
	 * it is empty, else a new paragraph after it.
	 */
	askBookmarkAddress(blockId: string): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc || loc.block.type !== 'paragraph') return false;
		const text = blockDisplayPlain(loc.block, this.source);
		if (text.trim() === '') {
			this.bookmarkPrompt = { blockId, invalid: false, returnTo: null };
			this.focus.applyFocusOutcome({ mode: 'blockId', blockId, plain: { start: 0, end: 0 } }, this.document.blocks);
			return true;
		}
		const before = this.source;
		if (!this.insertParagraphAfterById(blockId)) return false;
		const next = findBlockLocation(this.document.blocks, blockId);
		const row = next?.siblings[next.index + 1];
		if (!row) return false;
		this.bookmarkPrompt = { blockId: row.id, invalid: false, returnTo: { blockId, offset: text.length, before, after: this.source } };
		return true;
	}

	/** Enter in the prompt: an address makes the bookmark card, with an empty paragraph after it for the caret; other text stays, marked. */
	answerBookmarkPrompt(blockId: string, text: string): boolean {
		const prompt = this.bookmarkPrompt;
		if (!prompt || prompt.blockId !== blockId) return false;
		const url = parseBareUrlPaste(text);
		if (!url) {
			this.bookmarkPrompt = { ...prompt, invalid: true };
			return true;
		}
		this.bookmarkPrompt = null;
		return this.bookmarkFromAddress(blockId, url);
	}

	/** A paragraph becomes the card of a web address, with an empty paragraph after it holding the caret. */
	bookmarkFromAddress(blockId: string, url: string): boolean {
		// What was typed is a step of its own: undo takes the card back to that text.
		this.#flushDraft();
		const loc = findBlockLocation(this.document.blocks, blockId);
		if (!loc) return false;
		return this.asOneStep(() => {
			if (!this.pasteBareUrlAsBookmark(blockId, url)) return false;
			// The card is the block now in the paragraph's place.
			const siblings = loc.parent ? findBlockLocation(this.document.blocks, loc.parent.id)?.block.children : this.document.blocks;
			const card = siblings?.[loc.index];
			return !!card && card.type === 'bookmark' && this.insertParagraphAfterById(card.id);
		});
	}

	/** Escape in the prompt: the row as it was before the prompt, the caret where it was. */
	cancelBookmarkPrompt(blockId: string): boolean {
		const prompt = this.bookmarkPrompt;
		if (!prompt || prompt.blockId !== blockId) return false;
		this.bookmarkPrompt = null;
		if (!prompt.returnTo) {
			// The typing is dropped: the row draws the text it holds, and the host hears that text again.
			this.#applySourceAndSelection(this.source, this.selection, { focus: { mode: 'blockId', blockId, plain: { start: 0, end: 0 } } });
			return true;
		}
		const back = prompt.returnTo;
		// Nothing committed since the row came: the text before it, byte for byte.
		const restored =
			this.source === back.after
				? this.commitSourceEdit({ ok: true, source: back.before, selection: this.selection }, [], undefined, undefined, true)
				: this.deleteBlockById(blockId);
		if (!restored) return false;
		this.focus.applyFocusOutcome({ mode: 'blockId', blockId: back.blockId, plain: { start: back.offset, end: back.offset } }, this.document.blocks);
		return true;
	}

	/** The prompt ends when its row loses the caret; what was typed stays as the paragraph's text. */
	endBookmarkPromptFor(blockId: string): void {
		if (this.bookmarkPrompt?.blockId === blockId) this.bookmarkPrompt = null;
	}

	pasteBareUrlAsBookmark(blockId: string, url: string): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const b = findBlockLocation(this.document.blocks, blockId)?.block;
		const address = parseBareUrlPaste(url);
		if (!b || b.type !== 'paragraph' || !address) return false;
		this.separatePlainEditSessionForDiscreteEdit();
		const stub: EditorBlock = { type: 'bookmark', id: blockId, sourceRange: { ...b.sourceRange }, data: buildBookmarkStubData(address) };
		const ok = this.#commitBuilt(replaceBlockByIdTransaction(this.source, this.document, blockId, stub, { mode: 'blockId', blockId, plain: { start: 0, end: 0 } }));
		if (ok) {
			const now = this.document.blocks.find((x) => x.type === 'bookmark' && x.data.url === address);
			this.beginLinkPreviewEnrich('bookmark', now?.id ?? blockId, address);
		}
		return ok;
	}

	// ---- link previews ----

	/** Starts a preview for an http or https address; null for any other address. */
	beginLinkPreviewEnrich(kind: 'link' | 'bookmark', blockId: string, url: string): string | null {
		const address = parseBareUrlPaste(url);
		if (!address || this.readonly) return null;
		const id = freshBlockId();
		this.#previews.set(id, { id, kind, blockId, url: address });
		this.linkPreviewPending = [...this.#previews.values()];
		const fetcher = this.#linkPreviewHooks?.fetch;
		if (fetcher) {
			const abort = new AbortController();
			this.#aborts.set(id, abort);
			fetcher(address, abort.signal).then(
				(payload) => {
					this.#aborts.delete(id);
					if (!abort.signal.aborted) this.#applyPreview(id, payload);
				},
				() => {
					this.#aborts.delete(id);
					if (!abort.signal.aborted) this.#forgetPreview(id);
				}
			);
		}
		return id;
	}

	cancelLinkPreviewEnrich(id: string): void {
		this.#aborts.get(id)?.abort();
		this.#aborts.delete(id);
		this.#forgetPreview(id);
	}

	#cancelAllPreviews(): void {
		for (const id of [...this.#previews.keys()]) this.cancelLinkPreviewEnrich(id);
	}

	#forgetPreview(id: string): void {
		if (this.#previews.delete(id)) this.linkPreviewPending = [...this.#previews.values()];
	}

	#previewTarget(p: PendingLinkPreview): EditorBlock | null {
		const matches = (b: EditorBlock) => (p.kind === 'bookmark' ? b.type === 'bookmark' && b.data.url === p.url : isParagraphPasteAsLinkStub(b, p.url));
		const recorded = findBlockLocation(this.document.blocks, p.blockId)?.block;
		if (recorded && matches(recorded)) return recorded;
		let found: EditorBlock | null = null;
		const walk = (list: EditorBlock[]) => {
			for (const b of list) {
				if (found) return;
				if (matches(b)) found = b;
				else if (b.children) walk(b.children);
			}
		};
		walk(this.document.blocks);
		return found;
	}

	isLinkPreviewPending(blockId: string): boolean {
		for (const p of this.#previews.values()) if (p.blockId === blockId || this.#previewTarget(p)?.id === blockId) return true;
		return false;
	}

	#applyPreview(id: string, payload: LinkPreviewPayload): void {
		const p = this.#previews.get(id);
		if (!p) return;
		this.#forgetPreview(id);
		if (this.readonly) return;
		const b = this.#previewTarget(p);
		if (!b) return;
		this.separatePlainEditSessionForDiscreteEdit();
		if (p.kind === 'bookmark') {
			this.replaceBlockByIdWithoutFocus(b.id, { ...b, data: mergeBookmarkPayload(b.data, payload) });
			return;
		}
		const nodes = buildDetachedInlines(buildPasteAsLinkMarkdown(p.url, payload));
		this.commitInlineDraftAtBlock(b.id, nodes, inlineNodesToPlainText(nodes).length);
		this.commitPlainEditSession();
	}

	// ---- tree moves and layouts ----

	resizeColumnsById(blockId: string, ratios: number[]): boolean {
		this.#flushDraft();
		return this.#commitBuilt(resizeColumnsTransaction(this.source, this.document, blockId, ratios));
	}

	columnLayoutDropAt(intent: ColumnLayoutDropIntent): boolean {
		this.#flushDraft();
		if (this.readonly) return false;
		const draggedId = intent.kind === 'starter' ? intent.blockId : intent.draggedId;
		const had = this.focus.getDocumentSelectionPlain(draggedId);
		const built = columnLayoutDropTransaction(this.source, this.document, intent);
		return this.#commitNested(built, had ? { preserveBlockId: draggedId, plain: had } : { blockId: draggedId });
	}

	createColumnsStarterById(blockId: string): boolean {
		this.#flushDraft();
		return this.columnLayoutDropAt({ kind: 'starter', blockId });
	}

	applyBlockTreeTabReparent(blockId: string, shift: boolean, focusPlain?: PlainRange): boolean {
		if (this.readonly) return false;
		const plain = focusPlain ?? this.focus.getDocumentSelectionPlain(blockId) ?? { start: 0, end: 0 };
		return this.#commitNested(tabReparentBlockTransaction(this.source, this.document, blockId, shift), { preserveBlockId: blockId, plain });
	}

	toggleParagraphFirstLineIndentById(blockId: string, focusPlain?: PlainRange): boolean {
		this.#flushDraft();
		const built = toggleParagraphFirstLineIndentTransaction(this.source, this.document, blockId);
		return this.#commitBuilt(built, { focus: { mode: 'blockId', blockId, plain: focusPlain ?? { start: 0, end: 0 } } });
	}

	// ---- focus ----

	/** The deepest block at a source offset and the plain offset there in it, or null. */
	blockAtSourceOffset(offset: number): { blockId: string; offset: number } | null {
		return this.#selectionFromSource(offset);
	}

	setFocusOutcome(outcome: FocusOutcome): void {
		this.focus.applyFocusOutcome(outcome, this.document.blocks);
	}

	setDocumentSelection(sel: DocumentSelection | null): void {
		this.focus.setDocumentSelection(sel);
	}

	claimDocumentSelection(sel: DocumentSelection): void {
		this.focus.claimDocumentSelection(sel, this.isReparsing);
	}

	emitDocumentSelection(sel: DocumentSelection): void {
		this.focus.emitDocumentSelection(sel, this.isReparsing);
	}

	clearDocumentSelection(blockId: string): void {
		this.focus.clearDocumentSelection(blockId);
	}

	getDocumentSelectionPlain(blockId: string): PlainRange | null {
		return this.focus.getDocumentSelectionPlain(blockId);
	}

	takePendingFocusForBlock(blockId: string, tableCell?: TableCellAddress): boolean {
		return this.focus.takePendingFocusForBlock(blockId, tableCell);
	}

	isPendingFocusTarget(blockId: string): boolean {
		return this.focus.isPendingFocusTarget(blockId);
	}

	// ---- the icon picker ----

	claimInlineIconPickerSession(owner: string, close: () => void): void {
		if (this.#iconPicker && this.#iconPicker.owner !== owner) this.#iconPicker.close();
		this.#iconPicker = { owner, close };
	}

	releaseInlineIconPickerSession(owner: string): void {
		if (this.#iconPicker?.owner === owner) this.#iconPicker = null;
	}

	cancelInlineIconPickerSession(): void {
		const p = this.#iconPicker;
		this.#iconPicker = null;
		p?.close();
	}

	// ---- lookups ----

	blockTypeForId(blockId: string): EditorBlock['type'] | null {
		return findBlockLocation(this.document.blocks, blockId)?.block.type ?? null;
	}

	topLevelIndexForBlockId(blockId: string): number {
		return findBlockLocation(this.document.blocks, blockId)?.topLevelIndex ?? -1;
	}

	get editorDocument(): EditorDocument {
		return this.document;
	}
}
