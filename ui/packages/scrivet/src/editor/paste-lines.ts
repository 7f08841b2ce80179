// A paste of several lines into a row, as the Markdown it becomes: a block a line. Into a top-level
// paragraph or heading the text is read as Markdown (a spreadsheet's tab-separated rows as a table);
// into a list item, a quote row or a container's line each line becomes a row like the one pasted into.
import type { EditorBlock, EditorDocument } from '../model/types';
import { findBlockLocation } from '../model/tree';
import { parseMarkdownDocument } from '../reader/parse-document';
import { blockDisplayPlain } from '../model/display-plain';
import { caretSourceOffsetInRow, LINE_LEAD } from './selection-across';

/** At most this many characters are read as blocks; a longer paste is cut there. */
export const MAX_PASTE_CHARS = 1 << 20;

const CARETLESS = new Set<EditorBlock['type']>(['horizontalRule', 'toc', 'fileEmbed', 'bookmark', 'frontmatter']);

interface Piece {
	markdown: string;
	kind: EditorBlock['type'];
}

/** Rows of cells split by tabs, every row with the same number of cells (two or more), two rows or more. */
export function tsvRows(text: string): string[][] | null {
	const lines = text.split('\n');
	if (lines.length < 2) return null;
	const rows = lines.map((l) => l.split('\t'));
	const n = rows[0].length;
	if (n < 2 || rows.some((r) => r.length !== n)) return null;
	return rows;
}

function tableMarkdown(rows: string[][]): string {
	const cell = (c: string) => c.trim().replace(/\\/g, '\\\\').replace(/\|/g, '\\|');
	const line = (r: string[]) => `| ${r.map(cell).join(' | ')} |`;
	return [line(rows[0]), `| ${rows[0].map(() => '---').join(' | ')} |`, ...rows.slice(1).map(line)].join('\n');
}

/** The pasted text as top-level pieces: Markdown blocks, a paragraph's lines each a paragraph; front matter only at the note's top. */
function markdownPieces(text: string, atTop: boolean): Piece[] {
	const doc = parseMarkdownDocument(text, null, { allowFrontmatter: atTop });
	const out: Piece[] = [];
	for (const b of doc.blocks) {
		const md = text.slice(b.sourceRange.start, b.sourceRange.end).replace(/\n+$/, '');
		if (md.trim() === '') continue;
		if (b.type === 'paragraph') for (const l of md.split('\n')) out.push({ markdown: l.trim(), kind: 'paragraph' });
		else out.push({ markdown: md, kind: b.type });
	}
	return out;
}

function joinPieces(pieces: Piece[]): string {
	let out = '';
	pieces.forEach((p, i) => {
		if (i > 0) out += pieces[i - 1].kind === 'listItem' && p.kind === 'listItem' ? '\n' : '\n\n';
		out += p.markdown;
	});
	return out;
}

export interface LinesPaste {
	source: string;
	/** Where the caret goes: a source offset inside the last pasted row, and the plain length after it there. */
	caretSource: number;
	tailPlain: number;
}

/**
 * The source after a paste of several lines over a plain range of a row; null when the row is not one
 * that takes lines (the caller then inserts the text as typing).
 */
export function pasteLinesIntoRow(source: string, doc: EditorDocument, blockId: string, range: { start: number; end: number }, pasted: string): LinesPaste | null {
	const loc = findBlockLocation(doc.blocks, blockId);
	if (!loc) return null;
	const row = loc.block;
	if (!['paragraph', 'heading', 'listItem', 'blockquote'].includes(row.type)) return null;
	const text = pasted.slice(0, MAX_PASTE_CHARS).replace(/\r\n?/g, '\n').replace(/\n+$/, '');
	if (!text.includes('\n')) return null;
	const display = blockDisplayPlain(row, source);
	const a = Math.min(range.start, range.end);
	const z = Math.max(range.start, range.end);
	const empty = display.trim() === '';
	const { start: rs, end: re } = row.sourceRange;
	const firstLineEnd = (() => {
		const nl = source.indexOf('\n', rs);
		return nl < 0 || nl > re ? re : nl;
	})();
	let s = empty ? rs + (LINE_LEAD.exec(source.slice(rs, firstLineEnd))?.[0].length ?? 0) : caretSourceOffsetInRow(source, row, a, 'start');
	let e = empty ? firstLineEnd : caretSourceOffsetInRow(source, row, z, 'end');
	const topText = !loc.parent && (row.type === 'paragraph' || row.type === 'heading');
	const left = empty ? '' : display.slice(0, a);
	const right = empty ? '' : display.slice(z);
	let insert: string;
	let lastJoinsRight = true;
	let lastCaretless = false;
	if (topText) {
		const rows = tsvRows(text);
		// At the note's very top the text reads as the note would read there: front matter too.
		const atTop = left === '' && loc.topLevelIndex === 0 && source.slice(0, rs).trim() === '';
		const pieces: Piece[] = rows ? [{ markdown: tableMarkdown(rows), kind: 'table' }] : markdownPieces(text, atTop);
		if (pieces.length === 0) return null;
		// An empty paragraph is taken over by what is pasted, its marker too.
		if (empty && row.type === 'paragraph') {
			s = rs;
			e = firstLineEnd;
		}
		const firstJoins = pieces[0].kind === 'paragraph';
		lastJoinsRight = pieces[pieces.length - 1].kind === 'paragraph';
		insert = joinPieces(pieces);
		if (left !== '' && !firstJoins) insert = '\n\n' + insert;
		else if (left === '' && !firstJoins && !empty) {
			// Blocks pasted at the start of a row go before it; the row keeps its kind and the text after the paste.
			s = rs;
			lastJoinsRight = false;
			if (right !== '') insert += '\n\n' + (LINE_LEAD.exec(source.slice(rs, firstLineEnd))?.[0] ?? '');
		}
		if (right !== '' && !lastJoinsRight && !insert.endsWith('\n\n') && !(left === '' && !firstJoins)) insert += '\n\n';
		// A paste that ends in a block without text (a rule, a table of contents, an embed, front matter)
		// and leaves nothing of the row after it: an empty paragraph follows with the caret in it.
		lastCaretless = CARETLESS.has(pieces[pieces.length - 1].kind);
		if (right === '' && lastCaretless) insert += '\n\n ';
	} else {
		// Each line a row like this one: its quote marks and list marker (a task starts open); quote rows
		// and a container's lines stand apart by a marked blank line, so each is read again as a row.
		const lead = (LINE_LEAD.exec(source.slice(rs, firstLineEnd))?.[0] ?? '').replace(/\[[xX/>]\]/, '[ ]');
		const quote = /^[ \t]*(?:>[ \t]?)*/.exec(lead)?.[0] ?? '';
		const lines = text
			.split('\n')
			.map((l, i) => (i === 0 ? l : l.trim()))
			.filter((l, i) => l !== '' || i === 0);
		const numbered = row.type === 'listItem' ? /^(.*?)(\d+)([.)][ \t]+)(.*)$/.exec(lead) : null;
		insert = lines[0];
		for (let i = 1; i < lines.length; i++) {
			if (row.type === 'listItem') {
				// A pasted list line's marker is the item's own (its box kept); a numbered list counts on.
				const own = LIST_LINE.exec(lines[i]);
				const box = own?.[1] ? `[${own[1]}] ` : '';
				const body = own ? lines[i].slice(own[0].length) : lines[i];
				const marker = numbered ? `${numbered[1]}${Number(numbered[2]) + i}${numbered[3]}` : lead;
				insert += '\n' + (box ? marker.replace(/\[[ xX/>]\][ \t]+$/, '') + box : marker) + body;
			} else {
				// Rows stand apart by a marked blank line, so each is read again as a row; list lines stay one list.
				const tight = LIST_LINE.test(lines[i]) && LIST_LINE.test(lines[i - 1]);
				insert += (tight ? '\n' + quote : '\n' + quote.trimEnd() + '\n' + quote) + lines[i];
			}
		}
		// The items after it in the same list count on from the last pasted one.
		if (numbered && lines.length > 1) return finish(source.slice(0, s) + insert + renumberFollowing(source.slice(e), numbered[1], numbered[3][0], Number(numbered[2]) + lines.length), s, insert, right);
	}
	return finish(source.slice(0, s) + insert + source.slice(e), s, insert, right, topText && !lastJoinsRight && right !== '' && lastCaretless, lastJoinsRight);
}

function finish(next: string, s: number, insert: string, right: string, afterCaretless = false, joinsRight = true): LinesPaste {
	// After a block without text, the caret goes to the start of the row's text left after the paste.
	if (afterCaretless) return { source: next, caretSource: s + insert.length + 1, tailPlain: right.length };
	return { source: next, caretSource: s + insert.length, tailPlain: joinsRight ? right.length : 0 };
}

// A line's list marker and its task box ("x", " ", …) when it has one.
const LIST_LINE = /^(?:[-*+]|\d+[.)])[ \t]+(?:\[([ xX/>])\][ \t]+)?/;

/** The text after a numbered item: the next items of its list (lines opening with `prefix` and a number) numbered on from `next`. */
function renumberFollowing(tail: string, prefix: string, delim: string, next: number): string {
	const lines = tail.split('\n');
	const item = new RegExp(`^${prefix.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(\\d+)\\${delim}(?=[ \t]|$)`);
	for (let i = 1; i < lines.length; i++) {
		const m = item.exec(lines[i]);
		if (m) {
			lines[i] = `${prefix}${next++}${lines[i].slice(prefix.length + m[1].length)}`;
			continue;
		}
		// Lines of an item (deeper, its text and children) go on; any other line ends the list.
		if (lines[i].startsWith(prefix) && /^[ \t]/.test(lines[i].slice(prefix.length)) && lines[i].trim() !== '') continue;
		break;
	}
	return lines.join('\n');
}
