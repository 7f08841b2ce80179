// Two lists the editor shows apart (a blank line between them) are one list to other CommonMark
// readers; an empty HTML comment between them keeps them two there too. Here that comment, on its own
// line between blank lines, after a list and before a list, is part of the gap: no block, no caret stop.
import type { EditorBlock, EditorDocument } from './types';
import { isSourceAnchored } from './types';
import { parseListLine, parseListParagraphLine } from '../block-specs/list-item/syntax';
import { EMPTY_PARAGRAPH_MARKER, isBlankSeparatorLine } from './empty';

export const LISTS_APART_COMMENT = '<!-- -->';

/**
 * What to write before the Markdown `md` of the top-level block at `index` (written at its start):
 * the comment and a blank line when `md` opens a list item and a list of the same marker ends above
 * it, apart only by blank lines and empty lines (which other readers read as blank); otherwise nothing.
 */
export function listsApartLead(source: string, doc: EditorDocument, index: number, md: string): string {
	const marker = listMarker(md);
	if (marker === null) return '';
	let k = index;
	for (;;) {
		const prev = doc.blocks[k - 1];
		const here = doc.blocks[k];
		if (!prev || !here || !isSourceAnchored(prev) || !isSourceAnchored(here)) return '';
		const gap = source.slice(prev.sourceRange.end, here.sourceRange.start);
		if (gap.trim() !== '' || !/[\r\n]/.test(gap)) return '';
		// Another bullet or a numbered list after bullets starts a list of its own for every reader.
		if (prev.type === 'listItem') return listMarker(source.slice(prev.sourceRange.start, prev.sourceRange.end)) === marker ? `${LISTS_APART_COMMENT}\n\n` : '';
		if (!isEmptyLine(source, prev)) return '';
		k--;
	}
}

/** What to write after the Markdown `md` of the top-level block at `index`: the comment, a blank line before it, when a list of the same marker follows it apart by a blank line. */
export function listsApartTrail(source: string, doc: EditorDocument, index: number, md: string): string {
	const marker = listMarker(md);
	const here = doc.blocks[index];
	const next = doc.blocks[index + 1];
	if (marker === null || !here || next?.type !== 'listItem' || !isSourceAnchored(here) || !isSourceAnchored(next)) return '';
	const gap = source.slice(here.sourceRange.end, next.sourceRange.start);
	if (gap.trim() !== '' || !/[\r\n]/.test(gap)) return '';
	return listMarker(source.slice(next.sourceRange.start, next.sourceRange.end)) === marker ? `\n\n${LISTS_APART_COMMENT}` : '';
}

/**
 * What goes between two lists written one after the other that the editor holds apart, given the
 * Markdown of the last item above and of the first item below: a blank line, and the comment too
 * when both have the same marker (other readers would join them otherwise).
 */
export function listsApartJoin(above: string, below: string): string {
	return listsApartNeedsComment(above, below) ? `\n\n${LISTS_APART_COMMENT}\n\n` : '\n\n';
}

/** Whether two lists held apart, the last item above and the first item below given as Markdown, need the comment between them: both have the same marker. */
export function listsApartNeedsComment(above: string, below: string): boolean {
	const marker = listMarker(below);
	return marker !== null && listMarker(above) === marker;
}

/** The last line of a written run of items that opens a top item (not indented): the last item's first line. */
export function lastTopItemLine(run: string): string {
	const lines = run.split('\n');
	for (let k = lines.length - 1; k >= 0; k--) if (/^\S/.test(lines[k]) && parseListLine(lines[k], k) !== null) return lines[k];
	return lines[0];
}

/** The bullet, or the full stop of a number, that opens the text's first line when it is a list line. */
function listMarker(text: string): string | null {
	const nl = text.indexOf('\n');
	const line = nl < 0 ? text : text.slice(0, nl);
	if (parseListLine(line, 0) === null) return null;
	const m = /^[ \t]*(?:([-*+])|\d+(\.))/.exec(line);
	return m ? (m[1] ?? m[2]) : null;
}

function isEmptyLine(source: string, b: EditorBlock): boolean {
	return b.type === 'paragraph' && !b.children?.length && source.slice(b.sourceRange.start, b.sourceRange.end).trim() === '';
}

/**
 * Whether line `i` is the comment between two lists: blank lines around it, a list's line above (past
 * blank and empty lines) and a list line below. Lines only, so a part of a note read alone agrees.
 */
export function isListsApartLine(lines: readonly { line: string }[], i: number): boolean {
	if (lines[i].line.trim() !== LISTS_APART_COMMENT || i === 0 || !isBlankSeparatorLine(lines[i - 1].line)) return false;
	let k = i - 1;
	while (k >= 0 && (isBlankSeparatorLine(lines[k].line) || lines[k].line === EMPTY_PARAGRAPH_MARKER)) k--;
	if (k < 0 || (parseListLine(lines[k].line, k) === null && parseListParagraphLine(lines[k].line, k) === null)) return false;
	let j = i + 1;
	if (j >= lines.length || !isBlankSeparatorLine(lines[j].line)) return false;
	while (j < lines.length && isBlankSeparatorLine(lines[j].line)) j++;
	return j < lines.length && parseListLine(lines[j].line, j) !== null;
}

/** Whether a gap between two top-level blocks holds the comment line. */
export function gapHoldsListsApartLine(gap: string): boolean {
	return gap.includes(LISTS_APART_COMMENT) && gap.split(/\r?\n/).some((l) => l.trim() === LISTS_APART_COMMENT);
}

/**
 * A gap between two top-level blocks once a reorder has made them neighbours, from their Markdown:
 * `above` is the nearest block above past empty lines when it is a list item (else null, and `direct`
 * says whether it is the block right above), `below` the block below when it is a list item (else
 * null), `apart` whether that list started a list of its own where it came from. The comment stays,
 * or comes, only between two lists held apart that need it; a list not held apart joins the list it
 * now meets, as the tree's writer joins them; any other block below a list item keeps a blank line.
 * The block above ends its line before the gap.
 */
export function settledListsApartGap(gap: string, above: string | null, below: string | null, apart: boolean, direct: boolean): string {
	const has = gapHoldsListsApartLine(gap);
	if (above !== null && below !== null) {
		if (apart) {
			if (has || !listsApartNeedsComment(lastTopItemLine(above), below)) return gap === '' && direct ? '\n' : gap;
			return `${gap === '' ? '\n' : gap}${LISTS_APART_COMMENT}\n\n`;
		}
		const left = has ? withoutListsApartLine(gap) : gap;
		return direct && left.trim() === '' ? '' : left;
	}
	const left = has ? withoutListsApartLine(gap) : gap;
	// A block right below a list item with no blank line between would be read into the item.
	return above !== null && direct && left === '' ? '\n' : left;
}

function withoutListsApartLine(gap: string): string {
	return gap.replace(/(^|\n)[ \t]*<!-- -->[ \t]*\r?\n(?:[ \t]*\r?\n)?/, '$1');
}
