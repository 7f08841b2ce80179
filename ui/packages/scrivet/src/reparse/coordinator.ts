import type { EditorBlock, EditorDocument } from '../model/types';
import { isSourceAnchored } from '../model/types';
import { normalizeEmptySource, EMPTY_PARAGRAPH_MARKER } from '../model/empty';
import { lineCountOf, lineEndCounts, lineEndCountsAfterEdit, splitLinesWithOffsets, type LineEndCounts } from '../model/lines';
import { commonPrefixLength, commonSuffixLength } from '../model/text-compare';
import { DocumentReader, parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPass, inlinePassOf } from '../inline/second-pass';
import { getBlockSpec } from '../block-syntax-registry';
import { reconcileBlockIds, type ReconcileOptions } from './reconcile';
import { movedOnly, tryIncrementalReparse, type IncrementalRequest } from './incremental';
import { carryBlockIndex, findBlockLocation, isTopLevelIdIndexed } from '../model/tree';
import { recordSplice } from '../model/moves';
import { eachTopLevelPlaceFree, withoutSynthetic } from '../model/moved-list';
import { tryRegionReparse, tryReorderReparse, type ReorderLayout } from './region';

export type ReparseOptions = { kind: 'full' } | ({ kind: 'inlineDraftCommit' } & IncrementalRequest) | { kind: 'reorder'; layout: ReorderLayout };
export const FULL_REPARSE: ReparseOptions = { kind: 'full' };

export interface RenderBlock {
	id: string;
	pluginId: string;
	data: EditorBlock;
}

export interface MaterializedDocument extends EditorDocument {
	renderBlocks: RenderBlock[];
}

/** The render list of the blocks; a block that is the very same object at the same place keeps its entry. */
export function documentBlocksToRenderBlocks(blocks: EditorBlock[], previous: RenderBlock[] = []): RenderBlock[] {
	const out: RenderBlock[] = [];
	for (let i = 0; i < blocks.length; i++) {
		const b = blocks[i];
		const kept = previous[i];
		if (kept !== undefined && kept.data === b) {
			out.push(kept);
			continue;
		}
		const spec = getBlockSpec(b.type);
		if (!spec) {
			console.error(`documentBlocksToRenderBlocks: missing BlockSpec for type "${b.type}"`);
			continue;
		}
		out.push({ id: b.id, pluginId: spec.id, data: b });
	}
	return out;
}

const renderedOf = new WeakMap<MaterializedDocument, RenderBlock[]>();

export function readDocument(source: string, fileName: string | null = null): EditorDocument {
	return applyInlineSecondPass(parseMarkdownDocument(source, fileName));
}

/**
 * A document's warnings: worked out from its whole text when first asked for, at once or a step at a
 * time (`stepWarnings`), the same list either way.
 */
class WarningsCell {
	#steps: Iterator<void, string[]> | null;

	constructor(
		public value: string[] | null,
		steps: Iterator<void, string[]> | null = null
	) {
		this.#steps = steps;
	}

	/** Works on until the warnings are known or `stop` (asked after each step) says so; true once known. */
	step(stop: () => boolean): boolean {
		while (this.value === null) {
			const r = this.#steps!.next();
			if (r.done) {
				this.value = r.value;
				this.#steps = null;
			} else if (stop()) return false;
		}
		return true;
	}

	get(): string[] {
		this.step(() => false);
		return this.value!;
	}
}

function knownWarnings(value: string[]): WarningsCell {
	return new WarningsCell(value);
}

/** The warnings of `text`, read again from it when asked for. */
function textWarnings(text: string, fileName: string | null): WarningsCell {
	function* steps(): Generator<void, string[]> {
		const lines = splitLinesWithOffsets(text);
		yield;
		const reader = new DocumentReader(text, fileName, {}, lines);
		yield;
		return yield* reader.warningSteps();
	}
	return new WarningsCell(null, steps());
}

/** The warnings of the text `reader` reads, worked out from its reading (read to the end first) instead of a second one. */
function readerWarnings(reader: DocumentReader): WarningsCell {
	return new WarningsCell(null, reader.warningSteps());
}

const warningsOfDocument = new WeakMap<EditorDocument, WarningsCell>();

/**
 * Works a handed-over document's warnings out a step at a time, until `stop` (asked after each step)
 * says so: true once `doc.parseWarnings` is known and reading it costs nothing more.
 */
export function stepWarnings(doc: EditorDocument, stop: () => boolean): boolean {
	return warningsOfDocument.get(doc)?.step(stop) ?? true;
}

/**
 * The last readings of a text, shared by every editor that shows the same note: an editor handed a
 * text another one has just read takes that reading (its blocks and their ids) instead of reading
 * the text again. Blocks are never changed in place, so two documents can hold the same ones.
 */
interface SharedReading {
	owner: ReparseCoordinator;
	document: EditorDocument;
	warnings: WarningsCell;
	/** The text the reading was made from, and where the two differ. */
	previousSource: string | null;
	changed: { start: number; oldEnd: number; newEnd: number } | null;
}

const SHARED_READINGS = 2;
const sharedReadings: SharedReading[] = [];

function sharedReadingOf(source: string, fileName: string | null, asker: ReparseCoordinator): SharedReading | null {
	for (const r of sharedReadings) if (r.owner !== asker && r.document.source === source && r.document.fileName === fileName) return r;
	return null;
}

function shareReading(reading: SharedReading): void {
	const at = sharedReadings.findIndex((r) => r.owner === reading.owner);
	if (at >= 0) sharedReadings.splice(at, 1);
	sharedReadings.unshift(reading);
	sharedReadings.length = Math.min(sharedReadings.length, SHARED_READINGS);
}

/**
 * Records the splice a partial read made, widened over the blocks next to it that are neither the old
 * ones nor the old ones moved (a list's first item marked again).
 */
function tellSplice(previous: EditorBlock[], next: EditorBlock[], hint: { from: number; oldTo: number; newTo: number }): void {
	let { from, oldTo, newTo } = hint;
	if (previous.length - oldTo !== next.length - newTo || from > oldTo || from > newTo) return;
	while (from > 0 && next[from - 1] !== previous[from - 1]) from--;
	while (newTo < next.length && next[newTo] !== previous[oldTo] && !movedOnly(previous[oldTo], next[newTo])) {
		newTo++;
		oldTo++;
	}
	recordSplice(previous, next, { from, oldTo, newTo });
}

/** A long text is read a part at a time when more than this many characters follow its first screen. */
export const PARTIAL_READING_REST = 64 * 1024;

/**
 * A long text's reading under way: its first blocks are the document, the rest is read when asked.
 * Every editor that loads the same text while it is read shares it, so their blocks keep the same
 * ids, as a shared whole reading gives them (an editor taking the other's next reading would
 * otherwise see every block change and draw every row again).
 */
interface RestReading {
	reader: DocumentReader;
	fileName: string | null;
	annotate: (block: EditorBlock) => EditorBlock;
	/** The blocks shown, with their lasting ids. */
	shown: EditorBlock[];
	/** The blocks read after them, with their inlines. */
	rest: EditorBlock[];
	/** Every block with its id, once the text is read. */
	whole: EditorBlock[] | null;
	/** The text's warnings, shared by every editor taking this reading. */
	warnings: WarningsCell;
}

const restReadings: RestReading[] = [];

/** Every source change ends here: read, keep ids, hand over in one step. */
export class ReparseCoordinator {
	#rest: RestReading | null = null;
	private depth = 0;
	private dirty = new Set<string>();
	private warnings: WarningsCell = knownWarnings([]);
	sourceLineCount = 0;
	sourceCharacterCount = 0;
	current: MaterializedDocument | null = null;
	lastMode: 'full' | 'block' | 'columnsRegion' | 'region' | 'reorder' | 'shared' = 'full';
	/** Where the last reading's text differs from the one before, when the reading worked it out. */
	lastChange: { start: number; oldEnd: number; newEnd: number } | null = null;

	constructor(
		private readonly onDocument: (doc: MaterializedDocument, previous: EditorBlock[]) => void = () => {},
		private readonly reconcileOptions: ReconcileOptions = { fingerprintMap: true }
	) {}

	get reparsing(): boolean {
		return this.depth > 0;
	}

	/** True while the document holds a long text's first blocks only (`beginReading`). */
	get readingRest(): boolean {
		return this.#rest !== null;
	}

	/**
	 * Reads a text's first `firstBlocks` top-level blocks and hands them over as the document, when more
	 * than `PARTIAL_READING_REST` characters follow them; the rest is read by `continueReading`. A
	 * shorter text is read whole, as `reparse` reads it. Editors loading the same text while it is read
	 * share the reading; it is handed to other editors as a whole reading once it is whole. A text replacing a reading of more blocks than the first screen is read whole too: its blocks
	 * past the first screen keep their ids (and their drawn rows) only when matched against the whole text.
	 */
	beginReading(rawSource: string, fileName: string | null, firstBlocks: number): MaterializedDocument {
		if (this.#rest) this.continueReading(() => false);
		const source = normalizeEmptySource(rawSource);
		// Another editor's whole reading of the same text is taken as it is.
		if (sharedReadingOf(source, fileName, this) || (this.current?.blocks.length ?? 0) > firstBlocks) return this.reparse(rawSource, fileName);
		let reading = restReadings.find((r) => r.reader.source === source && r.fileName === fileName) ?? null;
		if (!reading) {
			const reader = new DocumentReader(source, fileName);
			reader.readUntil(() => reader.blocks.length >= firstBlocks);
			const last = reader.blocks[reader.blocks.length - 1];
			if (reader.done || !last || source.length - last.sourceRange.end <= PARTIAL_READING_REST) return this.reparse(rawSource, fileName);
			const annotate = inlinePassOf(source);
			reading = { reader, fileName, annotate, shown: reconcileBlockIds((this.current?.blocks ?? []).filter((b) => !b.sourceRange.synthetic), reader.blocks.map(annotate), this.reconcileOptions), rest: [], whole: null, warnings: readerWarnings(reader) };
			restReadings.unshift(reading);
			restReadings.length = Math.min(restReadings.length, SHARED_READINGS);
		}
		this.depth++;
		try {
			const previous = this.current?.blocks ?? [];
			const previousSource = this.current?.source ?? null;
			this.#rest = reading;
			this.lastMode = 'full';
			return this.#hand({ source, fileName, blocks: reading.shown, parseWarnings: [] }, reading.warnings, previous, previousSource, null, null, source, false);
		} finally {
			this.depth--;
		}
	}

	/**
	 * Reads on in the text `beginReading` started until `stop` (asked after each block) says so.
	 * Returns the whole document once the text is read, its first blocks the very ones shown; null
	 * while there is more.
	 */
	continueReading(stop: () => boolean): MaterializedDocument | null {
		const r = this.#rest;
		if (!r) return null;
		const { reader } = r;
		if (!r.whole) {
			let next = r.shown.length + r.rest.length;
			const done = reader.readUntil(() => {
				for (; next < reader.blocks.length; next++) r.rest.push(r.annotate(reader.blocks[next]));
				return stop();
			});
			for (; next < reader.blocks.length; next++) r.rest.push(r.annotate(reader.blocks[next]));
			if (!done) return null;
			r.whole = [...r.shown, ...reconcileBlockIds([], r.rest, this.reconcileOptions)];
			const at = restReadings.indexOf(r);
			if (at >= 0) restReadings.splice(at, 1);
		}
		this.#rest = null;
		this.depth++;
		try {
			const previous = this.current?.blocks ?? r.shown;
			const source = reader.source;
			const blocks = r.whole;
			const fileName = this.current?.fileName ?? null;
			const cell = this.warnings;
			return this.#hand({ source, fileName, blocks, parseWarnings: [] }, cell, previous, source, null, null, source, true);
		} finally {
			this.depth--;
		}
	}

	/** Drops a reading under way: the next reparse reads its text whole. */
	cancelReading(): void {
		if (!this.#rest) return;
		this.#rest = null;
		this.current = null;
	}

	reparse(rawSource: string, fileName: string | null = null, options: ReparseOptions = FULL_REPARSE): MaterializedDocument {
		// An edit reads the text as a whole: a reading under way is finished first.
		if (this.#rest) this.continueReading(() => false);
		this.depth++;
		try {
			const previous = this.current?.blocks ?? [];
			const previousSource = this.current?.source ?? null;
			let source = normalizeEmptySource(rawSource);
			let doc: EditorDocument | null = null;
			let warnings: WarningsCell | null = null;
			// Where the new text differs from the old one, when a partial read worked it out.
			let changed: { start: number; oldEnd: number; newEnd: number } | null = null;
			// The top-level blocks a partial read replaced, when it read only some.
			let splice: { from: number; oldTo: number; newTo: number } | null = null;
			this.lastMode = 'full';
			const shared = sharedReadingOf(source, fileName, this);
			if (shared) {
				doc = shared.document;
				warnings = shared.warnings;
				this.lastMode = 'shared';
				changed = shared.previousSource === previousSource ? shared.changed : null;
			}
			if (!doc && options.kind === 'inlineDraftCommit' && this.current) {
				const r = tryIncrementalReparse(source, fileName, this.current, options, false);
				if (r.ok) {
					doc = { ...r.document, blocks: withoutSynthetic(r.document.blocks) };
					const at = findBlockLocation(previous, options.blockId)?.topLevelIndex;
					if (at !== undefined) splice = { from: at, oldTo: at + 1, newTo: at + 1 };
					// The splice read one block: the warnings stay those of the last reading of the whole text.
					warnings = this.warnings;
					this.lastMode = r.mode;
					changed = r.changed ?? null;
				}
			}
			if (!doc && options.kind === 'reorder' && this.current && fileName === this.current.fileName) {
				// A reorder's own reading of the moved text: ids are matched as after a full read.
				const read = tryReorderReparse(source, fileName, this.current, options.layout);
				if (read) {
					doc = { source, fileName, blocks: reconcileBlockIds(previous.filter((b) => !b.sourceRange.synthetic), read, this.reconcileOptions), parseWarnings: [] };
					warnings = textWarnings(source, fileName);
					this.lastMode = 'reorder';
				}
			}
			if (!doc && this.current && fileName === this.current.fileName) {
				// A change of a few blocks re-reads those blocks; the warnings are read from the whole text when asked for.
				const r = tryRegionReparse(source, fileName, this.current);
				if (r) {
					doc = r.document;
					splice = { from: r.from, oldTo: previous.length - (r.document.blocks.length - r.to), newTo: r.to };
					warnings = textWarnings(source, fileName);
					this.lastMode = 'region';
					changed = r.changed;
				}
			}
			if (!doc) {
				const previousReal = previous.filter((b) => !b.sourceRange.synthetic);
				// The warnings (every HTML fragment sanitised) are worked out when first asked for.
				const read = applyInlineSecondPass(parseMarkdownDocument(source, fileName, { warnings: false }));
				doc = { ...read, blocks: reconcileBlockIds(previousReal, read.blocks, this.reconcileOptions) };
				warnings = textWarnings(source, fileName);
			}
			if (doc.blocks.length === 0) {
				splice = null;
				source = EMPTY_PARAGRAPH_MARKER;
				doc = readDocument(source, fileName);
				warnings = knownWarnings(doc.parseWarnings);
			}
			const handed = this.#hand(doc, warnings ?? knownWarnings(doc.parseWarnings), previous, previousSource, changed, splice, source, true);
			this.#keepDirtyIn(doc.blocks);
			return handed;
		} finally {
			this.depth--;
		}
	}

	/**
	 * The reading of a text that differs from the current one in a top-level block's typing only, as
	 * far as the block after it: the document an edit of that block and its neighbour is built on
	 * (not handed over; the edit is read in turn). Null when the block would read as another kind or
	 * the text cannot be shown to read so.
	 */
	readTypedBlock(rawSource: string, fileName: string | null, request: IncrementalRequest): EditorDocument | null {
		if (this.#rest || !this.current) return null;
		const r = tryIncrementalReparse(normalizeEmptySource(rawSource), fileName, this.current, request, false, 1);
		if (!r.ok) return null;
		const doc = { ...r.document, blocks: r.document.blocks.filter((b) => !b.sourceRange.synthetic) };
		// Found by id as the current reading is, from its index.
		carryBlockIndex(this.current.blocks, doc.blocks, movedOnly);
		return doc;
	}

	/** Hands a reading over: the document, its warnings, the block index and the line count; shared when whole. */
	#hand(
		doc: EditorDocument,
		cell: WarningsCell,
		previous: EditorBlock[],
		previousSource: string | null,
		changed: { start: number; oldEnd: number; newEnd: number } | null,
		splice: { from: number; oldTo: number; newTo: number } | null,
		source: string,
		share: boolean
	): MaterializedDocument {
		this.warnings = cell;
		this.lastChange = doc.source === source ? changed : null;
		const materialized = { source: doc.source, fileName: doc.fileName, blocks: doc.blocks } as MaterializedDocument;
		// The render list is made when first read, from the last one made (only a read-only editor draws from it).
		const blocks = doc.blocks;
		const before = this.current ? renderedOf.get(this.current) : undefined;
		Object.defineProperty(materialized, 'renderBlocks', {
			enumerable: true,
			configurable: true,
			get: () => {
				let made = renderedOf.get(materialized);
				if (!made) renderedOf.set(materialized, (made = documentBlocksToRenderBlocks(blocks, before)));
				return made;
			}
		});
		Object.defineProperty(materialized, 'parseWarnings', { enumerable: true, configurable: true, get: () => cell.get() });
		warningsOfDocument.set(materialized, cell);
		if (splice) tellSplice(previous, doc.blocks, splice);
		carryBlockIndex(previous, doc.blocks, movedOnly);
		this.current = materialized;
		if (share) {
			shareReading({
				owner: this,
				document: { source: doc.source, fileName: doc.fileName, blocks: doc.blocks, parseWarnings: [] },
				warnings: cell,
				previousSource,
				changed: materialized.source === source ? changed : null
			});
		}
		this.onDocument(materialized, previous);
		this.#countLines(materialized.source, materialized.source === source ? changed : null, previousSource);
		return materialized;
	}

	#counted: { source: string; counts: LineEndCounts } | null = null;

	/** The line count of a new source: only the part that differs from the last one is counted again. */
	#countLines(source: string, changed: { start: number; oldEnd: number; newEnd: number } | null, previousSource: string | null): void {
		const last = this.#counted;
		let counts: LineEndCounts;
		if (!last) counts = lineEndCounts(source);
		else if (changed && last.source === previousSource && last.source.length - changed.oldEnd === source.length - changed.newEnd) {
			// The partial read found where the texts differ: only that part is counted again.
			counts = lineEndCountsAfterEdit(last.counts, last.source, source, changed.start, changed.oldEnd, changed.newEnd);
		} else if (last.source === source) counts = last.counts;
		else {
			const old = last.source;
			const a = commonPrefixLength(old, source);
			const c = commonSuffixLength(old, source, Math.min(old.length, source.length) - a);
			counts = lineEndCountsAfterEdit(last.counts, old, source, a, old.length - c, source.length - c);
		}
		this.#counted = { source, counts };
		this.sourceLineCount = lineCountOf(counts);
		this.sourceCharacterCount = source.length;
	}

	/** Its readings are no longer handed to other editors (the editor is gone). */
	release(): void {
		for (let i = sharedReadings.length - 1; i >= 0; i--) if (sharedReadings[i].owner === this) sharedReadings.splice(i, 1);
	}

	/** Drops the dirty ids that are no longer top-level blocks: looked up in the block index (handed over with it), else by a walk. */
	#keepDirtyIn(blocks: EditorBlock[]): void {
		if (!this.dirty.size) return;
		const unsure: string[] = [];
		for (const id of [...this.dirty]) {
			const has = isTopLevelIdIndexed(blocks, id);
			if (has === false) this.dirty.delete(id);
			else if (has === null) unsure.push(id);
		}
		if (!unsure.length) return;
		const kept = new Set<string>();
		eachTopLevelPlaceFree(blocks, (b) => this.dirty.has(b.id) && kept.add(b.id));
		for (const id of unsure) if (!kept.has(id)) this.dirty.delete(id);
	}

	markDirtyByBlockIndices(indices: number[]): void {
		const blocks = this.current?.blocks ?? [];
		for (const i of indices) {
			const b = blocks[i];
			if (b && isSourceAnchored(b)) this.dirty.add(b.id);
		}
	}

	clearDirty(): void {
		this.dirty.clear();
	}

	isBlockDirty(id: string): boolean {
		return this.dirty.has(id);
	}

	get dirtyBlockIds(): string[] {
		return [...this.dirty];
	}
}
