import type { EditorBlock, EditorDocument } from '../model/types';
import { isSourceAnchored } from '../model/types';
import { normalizeEmptySource, EMPTY_PARAGRAPH_MARKER } from '../model/empty';
import { sourceLineAndCharacterCount } from '../model/lines';
import { parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPass } from '../inline/second-pass';
import { getBlockSpec } from '../block-syntax-registry';
import { reconcileBlockIds, type ReconcileOptions } from './reconcile';
import { tryIncrementalReparse, type IncrementalRequest } from './incremental';
import { tryRegionReparse } from './region';

export type ReparseOptions = { kind: 'full' } | ({ kind: 'inlineDraftCommit' } & IncrementalRequest);
export const FULL_REPARSE: ReparseOptions = { kind: 'full' };

export interface RenderBlock {
	id: string;
	pluginId: string;
	data: EditorBlock;
}

export interface MaterializedDocument extends EditorDocument {
	renderBlocks: RenderBlock[];
}

export function documentBlocksToRenderBlocks(blocks: EditorBlock[]): RenderBlock[] {
	const out: RenderBlock[] = [];
	for (const b of blocks) {
		const spec = getBlockSpec(b.type);
		if (!spec) {
			console.error(`documentBlocksToRenderBlocks: missing BlockSpec for type "${b.type}"`);
			continue;
		}
		out.push({ id: b.id, pluginId: spec.id, data: b });
	}
	return out;
}

export function readDocument(source: string, fileName: string | null = null): EditorDocument {
	return applyInlineSecondPass(parseMarkdownDocument(source, fileName));
}

/** A document's warnings: read from its whole text only when first asked for. */
interface WarningsCell {
	value: string[] | null;
	read: () => string[];
}

function knownWarnings(value: string[]): WarningsCell {
	return { value, read: () => value };
}

function warningsOf(cell: WarningsCell): string[] {
	return (cell.value ??= cell.read());
}

/** Every source change ends here: read, keep ids, hand over in one step. */
export class ReparseCoordinator {
	private depth = 0;
	private dirty = new Set<string>();
	private warnings: WarningsCell = knownWarnings([]);
	sourceLineCount = 0;
	sourceCharacterCount = 0;
	current: MaterializedDocument | null = null;
	lastMode: 'full' | 'block' | 'columnsRegion' | 'region' = 'full';

	constructor(
		private readonly onDocument: (doc: MaterializedDocument, previous: EditorBlock[]) => void = () => {},
		private readonly reconcileOptions: ReconcileOptions = { fingerprintMap: true }
	) {}

	get reparsing(): boolean {
		return this.depth > 0;
	}

	reparse(rawSource: string, fileName: string | null = null, options: ReparseOptions = FULL_REPARSE): MaterializedDocument {
		this.depth++;
		try {
			const previous = this.current?.blocks ?? [];
			let source = normalizeEmptySource(rawSource);
			let doc: EditorDocument | null = null;
			let warnings: WarningsCell | null = null;
			this.lastMode = 'full';
			if (options.kind === 'inlineDraftCommit' && this.current) {
				const r = tryIncrementalReparse(source, fileName, this.current, options, false);
				if (r.ok) {
					doc = { ...r.document, blocks: r.document.blocks.filter((b) => !b.sourceRange.synthetic) };
					// The splice read one block: the warnings stay those of the last reading of the whole text.
					warnings = this.warnings;
					this.lastMode = r.mode;
				}
			}
			if (!doc && this.current && fileName === this.current.fileName) {
				// A change of a few blocks re-reads those blocks; the warnings are read from the whole text when asked for.
				const r = tryRegionReparse(source, fileName, this.current);
				if (r) {
					doc = r.document;
					const text = source;
					warnings = { value: null, read: () => parseMarkdownDocument(text, fileName).parseWarnings };
					this.lastMode = 'region';
				}
			}
			if (!doc) {
				const previousReal = previous.filter((b) => !b.sourceRange.synthetic);
				const read = readDocument(source, fileName);
				doc = { ...read, blocks: reconcileBlockIds(previousReal, read.blocks, this.reconcileOptions) };
				warnings = knownWarnings(read.parseWarnings);
			}
			if (doc.blocks.length === 0) {
				source = EMPTY_PARAGRAPH_MARKER;
				doc = readDocument(source, fileName);
				warnings = knownWarnings(doc.parseWarnings);
			}
			if (this.dirty.size) {
				const ids = new Set(doc.blocks.map((b) => b.id));
				for (const id of [...this.dirty]) if (!ids.has(id)) this.dirty.delete(id);
			}
			const cell = warnings ?? knownWarnings(doc.parseWarnings);
			this.warnings = cell;
			const materialized = {
				source: doc.source,
				fileName: doc.fileName,
				blocks: doc.blocks,
				renderBlocks: documentBlocksToRenderBlocks(doc.blocks)
			} as MaterializedDocument;
			Object.defineProperty(materialized, 'parseWarnings', { enumerable: true, configurable: true, get: () => warningsOf(cell) });
			this.current = materialized;
			this.onDocument(materialized, previous);
			const counts = sourceLineAndCharacterCount(materialized.source);
			this.sourceLineCount = counts.lineCount;
			this.sourceCharacterCount = counts.characterCount;
			return materialized;
		} finally {
			this.depth--;
		}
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
