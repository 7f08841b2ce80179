// The display text of the text-bearing rows, as surfaces show it.
import type { EditorBlock } from './types';
import { isSourceAnchored } from './types';
import { lineAt } from './lines';
import { inlineNodesToPlainText } from '../inline/plain';
import { paragraphDisplayPlain } from '../block-specs/paragraph/syntax';
import { listItemBodySourceSlice } from '../block-specs/list-item/syntax';
import { isRowlessQuote, parseBlockquoteLine } from '../block-specs/blockquote/syntax';

export function headingDisplayPlain(block: EditorBlock): string {
	return block.inlines ? inlineNodesToPlainText(block.inlines) : String(block.data?.text ?? '');
}

export function listItemDisplayPlain(block: EditorBlock, source?: string): string {
	if (block.inlines) return inlineNodesToPlainText(block.inlines);
	if (source !== undefined && isSourceAnchored(block)) {
		const line = lineAt(source, block.sourceRange.start);
		return listItemBodySourceSlice(source, block, block.sourceRange.start, line).text;
	}
	return '';
}

export function blockquoteDisplayPlain(block: EditorBlock, source?: string): string {
	if (block.inlines && block.inlines.length > 0) return inlineNodesToPlainText(block.inlines);
	if (source !== undefined && isSourceAnchored(block) && !isRowlessQuote(block)) {
		const line = lineAt(source, block.sourceRange.start);
		return (parseBlockquoteLine(line)?.text ?? line.replace(/^\s*(?:>\s?)*/, '')).trimEnd();
	}
	return '';
}

/** Whether `blockDisplayPlain` reads the source for this block (a row without inline nodes). */
export function displayPlainNeedsSource(block: EditorBlock): boolean {
	if (block.type === 'listItem') return !block.inlines;
	if (block.type === 'blockquote') return !(block.inlines && block.inlines.length > 0) && !isRowlessQuote(block);
	return false;
}

/** The text a row's surface edits; "" for kinds without one. */
export function blockDisplayPlain(block: EditorBlock, source?: string): string {
	switch (block.type) {
		case 'paragraph': return paragraphDisplayPlain(block);
		case 'heading': return headingDisplayPlain(block);
		case 'listItem': return listItemDisplayPlain(block, source);
		case 'blockquote': return blockquoteDisplayPlain(block, source);
		case 'callout':
		case 'toggle': return String(block.data?.title ?? '');
		case 'codeFence': return String(block.data?.code ?? '');
		default: return '';
	}
}

export function isDisplayEmpty(block: EditorBlock): boolean {
	return block.type === 'paragraph' && paragraphDisplayPlain(block).trim() === '' && !(block.children?.length);
}
