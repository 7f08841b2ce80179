// Quotes and titled containers: one top-level block rewritten after a mutation of its copy.
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import { deepCloneBlock, findBlockLocation } from '../tree';
import { serializeEditorBlock, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { caret, fail, replaceSlice, type BuiltTransaction } from '../transactions/editor-transaction';
import { textNodes } from './list-edits';

export function setBlockquoteBodyPlain(row: EditorBlock, text: string): void {
	row.inlines = textNodes(text);
}

/** The child-index path of a quote row inside its top-level quote; only quote children are followed. */
export function findQuoteBlockPath(root: EditorBlock, rowId: string): number[] | null {
	if (root.id === rowId) return [];
	const kids = root.children ?? [];
	for (let i = 0; i < kids.length; i++) {
		if (kids[i].type !== 'blockquote') continue;
		const p = findQuoteBlockPath(kids[i], rowId);
		if (p) return [i, ...p];
	}
	return null;
}

export function containerSingleBlockMutationTransaction(
	kind: 'blockquote' | 'callout' | 'toggle',
	source: string,
	doc: EditorDocument,
	index: number,
	mutation: (block: EditorBlock) => EditorBlock | null | undefined,
	txId: string,
	caretRowId: string | null
): BuiltTransaction {
	const b = doc.blocks[index];
	if (!b || b.type !== kind) return fail(`Expected ${kind} block.`);
	if (!isSourceAnchored(b)) return fail(`Cannot edit synthetic ${kind}.`);
	const next = mutation(deepCloneBlock(b));
	if (!next) return fail(`${kind} edit failed.`);
	const { start, end } = b.sourceRange;
	const written = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(next, source));
	if (written === source.slice(start, end)) return fail(`${kind} edit made no source changes.`, 'no-change');
	const row = caretRowId ? findBlockLocation([next], caretRowId)?.block : null;
	const at = row && isSourceAnchored(row) ? row.sourceRange.start : start;
	return { ok: true, transaction: { id: `${txId}:${b.id}`, operations: [replaceSlice(start, end, written)], selection: caret(at) }, dirtyTopLevelIndices: [index] };
}

export const quoteStructMutationTransaction = (source: string, doc: EditorDocument, index: number, m: (b: EditorBlock) => EditorBlock | null | undefined, txId: string, caretRowId: string | null) =>
	containerSingleBlockMutationTransaction('blockquote', source, doc, index, m, txId, caretRowId);

export const containerStructMutationTransaction = containerSingleBlockMutationTransaction;

/** Writes the container after its exit and a new empty paragraph after it, the caret on that paragraph's marker. */
export function containerExitTransaction(kind: string, source: string, doc: EditorDocument, index: number, after: EditorBlock): BuiltTransaction {
	const b = doc.blocks[index];
	if (!b || b.type !== kind) return fail(`Expected ${kind} block.`);
	if (!isSourceAnchored(b)) return fail(`Cannot edit synthetic ${kind}.`);
	const { start, end } = b.sourceRange;
	const md = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(after, source));
	// The new paragraph's marker line after a blank line, as many line breaks as the place had.
	const br = md.endsWith('\r\n') ? '\r\n' : '\n';
	const endsLine = md.endsWith('\n');
	const lead = endsLine ? br : '\n\n';
	const next = doc.blocks[index + 1];
	const tail = next && isSourceAnchored(next) && next.sourceRange.start === end ? (endsLine ? br : '\n') : '';
	const written = md + lead + ' ' + (endsLine ? br : '') + tail;
	const at = start + md.length + lead.length;
	return {
		ok: true,
		transaction: { id: `container-exit:${b.id}`, operations: [replaceSlice(start, end, written)], selection: caret(at) },
		focus: { mode: 'sourceOffset', offset: at },
		dirtyTopLevelIndices: [index]
	};
}
