import type { EditorDocument } from '../../model/types';
import { isSourceAnchored } from '../../model/types';
import { findBlockLocation } from '../../model/tree';
import { serializeEditorBlock, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { caret, fail, replaceSlice, type BuiltTransaction } from '../../model/transactions/editor-transaction';

/** Flips a document-root paragraph's first-line indent (the leading tab). */
export function toggleParagraphFirstLineIndentTransaction(source: string, doc: EditorDocument, blockId: string): BuiltTransaction {
	const loc = findBlockLocation(doc.blocks, blockId);
	if (!loc) return fail('Block not found.');
	if (loc.parent) return fail('First-line indent applies to document-root paragraphs only.');
	const b = loc.block;
	if (b.type !== 'paragraph') return fail('Block is not a paragraph.');
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	const flipped = { ...b, data: { ...b.data, firstLineIndent: !b.data.firstLineIndent } };
	if (!flipped.data.firstLineIndent) delete flipped.data.firstLineIndent;
	const { start, end } = b.sourceRange;
	const text = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(flipped, source));
	return {
		ok: true,
		transaction: { id: `toggle-first-line-indent:${blockId}`, operations: [replaceSlice(start, end, text)], selection: caret(start) },
		dirtyTopLevelIndices: [loc.topLevelIndex]
	};
}
