import type { EditorBlock } from '../../model/types';
import { findBlockLocation } from '../../model/tree';
import { blockDisplayPlain } from '../../model/display-plain';

/** Whether the paragraph is exactly one http or https address. */
export function isSingleWebLinkParagraph(blocks: EditorBlock[], id: string): boolean {
	const b = findBlockLocation(blocks, id)?.block;
	if (!b || b.type !== 'paragraph') return false;
	return /^https?:\/\/\S+$/i.test(blockDisplayPlain(b).trim());
}
