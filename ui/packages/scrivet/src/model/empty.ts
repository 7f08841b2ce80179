import type { EditorBlock, EditorDocument, ParagraphLine } from './types';

export const EMPTY_PARAGRAPH_MARKER = ' ';
export const EMPTY_PARAGRAPH_BETWEEN_BLOCKS = '\n\n \n\n';

export function isEmptyParagraphMarkerLine(line: string): boolean {
	return line === ' ' || line === '\t ';
}

export function isBlankSeparatorLine(line: string): boolean {
	return line.trim() === '' && !isEmptyParagraphMarkerLine(line);
}

export function isBlocklessSource(source: string): boolean {
	if (source === '') return true;
	// Any visible character makes a block; only a text of white space needs its lines looked at.
	if (/\S/.test(source)) return false;
	return source.split('\n').every((l) => l.trim() === '' && !isEmptyParagraphMarkerLine(l));
}

export function normalizeEmptySource(source: string): string {
	return isBlocklessSource(source) ? EMPTY_PARAGRAPH_MARKER : source;
}

export function emptyParagraphData(startLineIndex = 0): { startLineIndex: number; lines: ParagraphLine[] } {
	return { startLineIndex, lines: [{ text: ' ', softBreakAfter: false }] };
}

export function isDisplayEmptyParagraph(block: EditorBlock, displayText: (b: EditorBlock) => string): boolean {
	return block.type === 'paragraph' && displayText(block).trim() === '';
}

export function isSoleEmptyParagraphDocument(doc: EditorDocument, displayText: (b: EditorBlock) => string): boolean {
	return doc.blocks.length === 1 && isDisplayEmptyParagraph(doc.blocks[0], displayText);
}
