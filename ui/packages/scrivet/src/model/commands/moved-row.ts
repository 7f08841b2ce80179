// A row moved to another place in the tree: reading the new text gives its old id to whatever block
// now starts where it started, so the caret follows it by where it starts in the new text.
import { parseMarkdownDocument } from '../../reader/parse-document';
import { blockAtPath, findBlockLocation } from '../tree';
import type { EditorBlock, EditorDocument } from '../types';

/** The start of row `rowId` of the changed tree `next` in `text`, when the row is not where it was. */
export function movedRowStart(doc: EditorDocument, next: EditorBlock[], rowId: string, text: string): number | undefined {
	const before = findBlockLocation(doc.blocks, rowId)?.path;
	const after = findBlockLocation(next, rowId)?.path;
	if (!after || (before && before.join('/') === after.join('/'))) return undefined;
	return blockAtPath(parseMarkdownDocument(text, doc.fileName ?? null).blocks, after)?.sourceRange.start;
}
