import { lineAt } from '../../model/lines';
import type { EditorBlock, SourceRange } from '../../model/types';
import { stableBlockId } from '../../model/ids';
import { serializeInlineNodes, serializeRowInlineNodes } from '../../writer/inline-writer';
import { inlineNodesToPlainText } from '../../inline/plain';
import { indentLines, serializeParagraphBlock } from '../paragraph/syntax';
import { isHorizontalRuleLine } from '../horizontal-rule/syntax';

export type TaskState = 'todo' | 'done' | 'in_progress' | 'deferred' | 'other';

export interface ListItemBlockData {
	ordered: boolean;
	ordinalValue?: number;
	/** The number's closer when it is ")" ("10)"); a full stop otherwise. */
	delimiter?: ')';
	indentColumns: number;
	/** The first item of a list parted by a blank line from the list before it: numbering starts again here. */
	startsList?: true;
	task?: TaskState;
	taskMarkerChar?: string;
}

export interface ParsedListLine {
	lineIndex: number;
	indent: number;
	ordered: boolean;
	orderValue?: number;
	delimiter?: ')';
	taskMarker?: string;
	body: string;
	/** Offset of the body within the line. */
	bodyOffset: number;
}

export function leadingColumns(line: string): { columns: number; chars: number } {
	let col = 0;
	let i = 0;
	for (; i < line.length; i++) {
		if (line[i] === ' ') col++;
		else if (line[i] === '\t') col = (Math.floor(col / 4) + 1) * 4;
		else break;
	}
	return { columns: col, chars: i };
}

// The marker: a bullet, or a number closed by "." or ")"; then an optional task box; then the body.
const FORMS: { re: RegExp; ordered: boolean; task: boolean }[] = [
	{ re: /^([-*+])([ \t]+)\[([^\]]+)\]([ \t]+)(.*)$/, ordered: false, task: true },
	{ re: /^(\d{1,9}[.)])([ \t]+)\[([^\]]+)\]([ \t]+)(.*)$/, ordered: true, task: true },
	{ re: /^([-*+])([ \t]+)(.*)$/, ordered: false, task: false },
	{ re: /^(\d{1,9}[.)])([ \t]+)(.*)$/, ordered: true, task: false }
];

/** Matches the marker part of a list line (after the indentation). */
export function matchListMarker(rest: string): { ordered: boolean; orderValue?: number; delimiter?: ')'; taskMarker?: string; body: string; bodyOffset: number } | null {
	for (const f of FORMS) {
		const m = f.re.exec(rest);
		if (!m) continue;
		const rawBody = f.task ? m[5] : m[3];
		const body = rawBody.trimEnd();
		const bodyOffset = rest.length - rawBody.length;
		if (!f.ordered) return { ordered: false, taskMarker: f.task ? m[3] : undefined, body, bodyOffset };
		const orderValue = Number(m[1].slice(0, -1));
		if (!Number.isFinite(orderValue)) return null;
		const delimiter = m[1].endsWith(')') ? (')' as const) : undefined;
		return { ordered: true, orderValue, ...(delimiter ? { delimiter } : {}), taskMarker: f.task ? m[3] : undefined, body, bodyOffset };
	}
	return null;
}

export function parseListLine(line: string, lineIndex: number): ParsedListLine | null {
	// A line that is both a thematic break and a list item ("* * *") is the break.
	if (isHorizontalRuleLine(line)) return null;
	const { columns, chars } = leadingColumns(line);
	const m = matchListMarker(line.slice(chars));
	if (!m) return null;
	return { lineIndex, indent: columns, ...m, bodyOffset: chars + m.bodyOffset };
}

export function isListLine(line: string): boolean {
	return parseListLine(line, 0) !== null;
}

export interface ParsedListParagraphLine {
	lineIndex: number;
	indent: number;
	contentStart: number;
	text: string;
}

export function parseListParagraphLine(line: string, lineIndex: number): ParsedListParagraphLine | null {
	if (parseListLine(line, lineIndex)) return null;
	const { columns, chars } = leadingColumns(line);
	const rest = line.slice(chars);
	if (rest.trim() === '') {
		if (columns >= 5) return { lineIndex, indent: 4, contentStart: chars, text: ' ' };
		return null;
	}
	if (columns < 4) return null;
	return { lineIndex, indent: columns, contentStart: chars, text: rest.trimEnd() };
}

export function taskCheckboxFromMarker(marker: string): TaskState {
	if (marker === ' ') return 'todo';
	if (marker === 'x' || marker === 'X') return 'done';
	if (marker === '/') return 'in_progress';
	if (marker === '>') return 'deferred';
	return 'other';
}

export function listItemData(p: ParsedListLine): ListItemBlockData {
	const d: ListItemBlockData = { ordered: p.ordered, indentColumns: p.indent };
	if (p.ordered) d.ordinalValue = p.orderValue;
	if (p.delimiter) d.delimiter = p.delimiter;
	if (p.taskMarker !== undefined) {
		d.task = taskCheckboxFromMarker(p.taskMarker);
		if (d.task === 'other') d.taskMarkerChar = p.taskMarker;
	}
	return d;
}

type RunLine = { kind: 'item'; p: ParsedListLine; range: SourceRange } | { kind: 'para'; p: ParsedListParagraphLine; range: SourceRange };

/** Builds the item forest of one run; `rangeOf` gives a line's own range. */
export function buildListItemForest(run: RunLine[]): EditorBlock[] {
	type Frame = { list: EditorBlock[]; col: number; ordered: boolean; last: EditorBlock | null };
	const top: EditorBlock[] = [];
	const stack: Frame[] = [];
	const mk = (r: Extract<RunLine, { kind: 'item' }>): EditorBlock => ({
		type: 'listItem', id: stableBlockId('listItem', r.range), sourceRange: r.range, data: listItemData(r.p), children: []
	});
	for (const r of run) {
		if (stack.length === 0 && top.length === 0 && r.kind !== 'item') return [];
		if (r.kind === 'para') {
			while (stack.length && r.p.indent <= stack[stack.length - 1].col) stack.pop();
			const f = stack[stack.length - 1];
			if (!f?.last) continue;
			const data = { startLineIndex: r.p.lineIndex, lines: [{ text: r.p.text, softBreakAfter: false }] };
			f.last.children!.push({ type: 'paragraph', id: stableBlockId('paragraph', r.range), sourceRange: r.range, data });
			continue;
		}
		const item = mk(r);
		while (stack.length && r.p.indent < stack[stack.length - 1].col) stack.pop();
		const f = stack[stack.length - 1];
		if (!f) {
			top.push(item);
			stack.push({ list: top, col: r.p.indent, ordered: r.p.ordered, last: item });
		} else if (r.p.indent > f.col) {
			f.last!.children!.push(item);
			stack.push({ list: f.last!.children!, col: r.p.indent, ordered: r.p.ordered, last: item });
		} else if (r.p.ordered === f.ordered) {
			f.list.push(item);
			f.last = item;
		} else {
			stack.pop();
			const below = stack[stack.length - 1];
			if (below?.last && r.p.indent > below.col) {
				below.last.children!.push(item);
				stack.push({ list: below.last.children!, col: r.p.indent, ordered: r.p.ordered, last: item });
			} else {
				const list = below ? below.list : top;
				list.push(item);
				if (below) below.last = item;
				stack.push({ list, col: r.p.indent, ordered: r.p.ordered, last: item });
			}
		}
	}
	const prune = (bs: EditorBlock[]) => {
		for (const b of bs) {
			if (b.children && b.children.length === 0) delete b.children;
			else if (b.children) prune(b.children);
		}
	};
	prune(top);
	return top;
}

export type { RunLine };

const BODY_AFTER_QUOTES = /^\s*(?:>\s?)*/;

/** The body of an item on its first source line, also behind quote markers. */
export function listItemBodySourceSlice(source: string, block: EditorBlock, lineStart: number, lineText: string): { start: number; end: number; text: string } {
	const q = BODY_AFTER_QUOTES.exec(lineText)![0];
	const afterQ = lineText.slice(q.length);
	const { chars } = leadingColumns(afterQ);
	const m = matchListMarker(afterQ.slice(chars));
	if (!m) return { start: lineStart, end: lineStart + lineText.length, text: lineText };
	const start = lineStart + q.length + chars + m.bodyOffset;
	return { start, end: start + m.body.length, text: m.body };
}

function taskBox(d: ListItemBlockData): string {
	if (!d.task) return '';
	if (d.taskMarkerChar !== undefined && d.task === 'other') return ` [${d.taskMarkerChar}]`;
	const c = d.task === 'todo' ? ' ' : d.task === 'done' ? 'x' : d.task === 'in_progress' ? '/' : d.task === 'deferred' ? '>' : '?';
	return ` [${c}]`;
}

/** An item's line as read, after any quote markers: its indent's width and its marker's first character. */
function writtenMarker(item: EditorBlock, source: string | undefined): { indent: number; first: string } | null {
	if (source === undefined || item.sourceRange.start < 0) return null;
	const line = lineAt(source, item.sourceRange.start);
	const afterQ = line.slice(/^(?:[ \t]*>[ \t]?)*/.exec(line)![0].length);
	const { columns, chars } = leadingColumns(afterQ);
	return { indent: columns, first: afterQ[chars] ?? '' };
}

/** The bullet a run of items is written with: the first one read from the text gives it, so new items join its list. */
export function listBullet(items: EditorBlock[], source: string | undefined): string {
	for (const i of items) {
		const c = (i.data as ListItemBlockData).ordered ? null : writtenMarker(i, source)?.first;
		if (c === '-' || c === '*' || c === '+') return c;
	}
	return '-';
}

/** How far an item's lines below its first sit in: as read, while that still nests them under its marker. */
function childIndent(item: EditorBlock, source: string | undefined, leader: string): string {
	const own = writtenMarker(item, source);
	const kid = (item.children ?? []).find((c) => c.sourceRange.start >= 0 && lineAt(source ?? '', c.sourceRange.start).trim() !== '');
	const at = kid ? writtenMarker(kid, source) : null;
	const width = own && at ? at.indent - own.indent : 0;
	return width >= leader.length + 1 && width <= leader.length + 4 ? ' '.repeat(width) : '    ';
}

export function serializeListItem(item: EditorBlock, source: string | undefined, writeChild: (b: EditorBlock) => string, bullet = listBullet([item], source)): string {
	const d = item.data as ListItemBlockData;
	let body = '';
	// A task's body follows its box: no reader reads a block there.
	if (item.inlines) body = d.task ? serializeInlineNodes(item.inlines) : serializeRowInlineNodes(item.inlines, 'listItem');
	else if (source !== undefined && item.sourceRange.start >= 0) {
		const line = lineAt(source, item.sourceRange.start);
		body = listItemBodySourceSlice(source, item, item.sourceRange.start, line).text;
	}
	const marker = d.ordered ? `${d.ordinalValue ?? 1}${d.delimiter ?? '.'}` : bullet;
	const head = `${marker}${taskBox(d)} ${body}`;
	const children = item.children ?? [];
	const indent = children.length ? childIndent(item, source, marker) : '';
	const kidBullet = listBullet(children.filter((c) => c.type === 'listItem'), source);
	const kids = children.map((c) =>
		indentLines(c.type === 'listItem' ? serializeListItem(c, source, writeChild, kidBullet) : c.type === 'paragraph' ? serializeParagraphBlock(c, writeChild, 'containerRow') : writeChild(c), indent)
	);
	return [head, ...kids].join('\n');
}

export function serializeListRegion(items: EditorBlock[], source: string | undefined, writeChild: (b: EditorBlock) => string): string {
	const bullet = listBullet(items, source);
	return items.map((i) => serializeListItem(i, source, writeChild, bullet)).join('\n');
}

export function listItemFingerprint(block: EditorBlock): string {
	return block.inlines ? inlineNodesToPlainText(block.inlines) : '';
}
