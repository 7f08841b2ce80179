import type { EditorBlock, InlineNode } from '../../model/types';
import { lineSpanRange, makeBlock, type ReadContext } from '../../reader/context';
import { serializeInlineNodes } from '../../writer/inline-writer';
import { inlineNodesToPlainText } from '../../inline/plain';
import { buildDetachedInlines } from '../../inline/build-inlines';

export type TableAlign = 'left' | 'center' | 'right' | null;

export interface TableBlockData {
	headers: string[];
	aligns: TableAlign[];
	rows: string[][];
	startLineIndex: number;
	headerInlines?: InlineNode[][];
	rowInlines?: InlineNode[][][];
}

export function splitTableRow(line: string): string[] {
	const t = line.trim();
	if (!t.includes('|')) return [];
	const parts: string[] = [];
	let cur = '';
	for (let i = 0; i < t.length; i++) {
		const c = t[i];
		if (c === '\\' && i + 1 < t.length) {
			cur += c + t[i + 1];
			i++;
		} else if (c === '|') {
			parts.push(cur);
			cur = '';
		} else cur += c;
	}
	parts.push(cur);
	if (t.startsWith('|')) parts.shift();
	if (t.endsWith('|') && !t.endsWith('\\|')) parts.pop();
	return parts.map((p) => p.trim());
}

/** `undefined` when the cell is no delimiter. */
export function parseDelimiterCell(cell: string): TableAlign | undefined {
	const c = cell.trim();
	if (/^:-{3,}:$/.test(c)) return 'center';
	if (/^:-{3,}$/.test(c)) return 'left';
	if (/^-{3,}:$/.test(c)) return 'right';
	if (/^-{3,}$/.test(c)) return null;
	return undefined;
}

export function padRow(row: string[], n: number): string[] {
	const r = row.slice(0, n);
	while (r.length < n) r.push('');
	return r;
}

export function couldStartTableAt(ctx: ReadContext, i: number): boolean {
	if (ctx.fences.has(i) || i + 1 >= ctx.lines.length) return false;
	const head = splitTableRow(ctx.lines[i].line);
	if (head.length === 0) return false;
	const delim = splitTableRow(ctx.lines[i + 1].line);
	return delim.length === head.length && delim.every((c) => parseDelimiterCell(c) !== undefined);
}

export function couldContinueTableRow(ctx: ReadContext, k: number): boolean {
	const l = ctx.lines[k].line;
	return l.trim() !== '' && l.includes('|') && !ctx.fences.has(k);
}

export function tryParseTableAt(ctx: ReadContext, i: number): { block: EditorBlock; next: number } | null {
	if (!couldStartTableAt(ctx, i)) return null;
	const headers = splitTableRow(ctx.lines[i].line);
	const aligns = splitTableRow(ctx.lines[i + 1].line).map((c) => parseDelimiterCell(c) as TableAlign);
	const rows: string[][] = [];
	let k = i + 2;
	while (k < ctx.lines.length && couldContinueTableRow(ctx, k)) rows.push(padRow(splitTableRow(ctx.lines[k].line), headers.length)), k++;
	const data: TableBlockData = { headers, aligns, rows, startLineIndex: i };
	return { block: makeBlock('table', lineSpanRange(ctx, i, k - 1), data), next: k };
}

/** The warning for a line that looks like a table header but is not one, or null. */
export function explainTableFailure(ctx: ReadContext, i: number): string | null {
	if (ctx.fences.has(i)) return null;
	const l = ctx.lines[i].line;
	if (!l.includes('|')) return null;
	const head = splitTableRow(l);
	if (head.length === 0) return null;
	// Prose with a pipe in it (code, an image's size) is no table: only a row written as one, with a
	// leading pipe, or a line followed by a delimiter-like line, is a table that failed.
	const following = i + 1 < ctx.lines.length ? ctx.lines[i + 1].line : undefined;
	if (!l.trimStart().startsWith('|') && !(following !== undefined && /^[\s|:-]*-[\s|:-]*$/.test(following))) return null;
	if (i + 1 >= ctx.lines.length) return `Line ${i + 1}: pipe row looks like a table header, but there is no following delimiter row.`;
	const next = splitTableRow(ctx.lines[i + 1].line);
	if (next.length !== head.length) {
		return `Line ${i + 1}: table header has ${head.length} column(s) but line ${i + 2} has ${next.length} cell(s); not parsed as a GFM table.`;
	}
	const bad = next.findIndex((c) => parseDelimiterCell(c) === undefined);
	if (bad >= 0) return `Line ${i + 2}: column ${bad + 1} delimiter "${next[bad].trim()}" is not valid GFM table syntax; table not recognized.`;
	return `Line ${i + 1}: could not parse as a GFM table.`;
}

export function escapeTableCellPipes(text: string): string {
	return text.replace(/(^|[^\\])\|/g, '$1\\|').replace(/(^|[^\\])\|/g, '$1\\|');
}

function cellText(text: string, inl: InlineNode[] | undefined): string {
	return escapeTableCellPipes(inl && inl.length > 0 ? serializeInlineNodes(inl) : text);
}

export function serializeTableData(d: TableBlockData): string {
	const row = (cells: string[]) => `| ${cells.join(' | ')} |`;
	const delim = d.aligns.map((a) => (a === 'left' ? ':---' : a === 'center' ? ':---:' : a === 'right' ? '---:' : '---'));
	const lines = [row(d.headers.map((h, c) => cellText(h, d.headerInlines?.[c]))), row(delim)];
	d.rows.forEach((r, ri) => lines.push(row(padRow(r, d.headers.length).map((t, c) => cellText(t, d.rowInlines?.[ri]?.[c])))));
	return lines.join('\n');
}

export function serializeTableBlock(block: EditorBlock): string {
	return serializeTableData(block.data);
}

export function tableFingerprint(block: EditorBlock): string {
	const d = block.data as TableBlockData;
	return `table:${d.headers.join('|')}:${d.rows.map((r) => r.join('|')).join(';')}`;
}

/** Fills `headerInlines` and `rowInlines`; each cell is read as a text of its own, so definitions elsewhere in the note do not apply inside cells. */
export function applyTableInlineSecondPass(block: EditorBlock): EditorBlock {
	const d = block.data as TableBlockData;
	return { ...block, data: { ...d, headerInlines: d.headers.map((h) => buildDetachedInlines(h)), rowInlines: d.rows.map((r) => r.map((c) => buildDetachedInlines(c))) } };
}

export function tableCellDisplayPlain(d: TableBlockData, row: number, col: number): string {
	const inl = row < 0 ? d.headerInlines?.[col] : d.rowInlines?.[row]?.[col];
	if (inl && inl.length) return inlineNodesToPlainText(inl);
	return (row < 0 ? d.headers[col] : d.rows[row]?.[col]) ?? '';
}
