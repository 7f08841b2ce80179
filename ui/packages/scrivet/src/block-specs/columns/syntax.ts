import type { EditorBlock, EditorDocument, SourceRange } from '../../model/types';
import { stableBlockId } from '../../model/ids';
import { afterLineTerminator } from '../../model/lines';
import { lineSpanRange, makeBlock, type ReadContext } from '../../reader/context';

export const COLUMNS_OPEN_SCANNER = /^\s*<columns>\s*$/;
const COLUMNS_CLOSE = /^\s*<\/columns>\s*$/;
const COLUMN_OPEN = /^\s*<column(?:\s+width="([^"]*)")?\s*>\s*$/;
const COLUMN_CLOSE = /^\s*<\/column>\s*$/;

export interface LaneScan {
	openLine: number;
	firstBodyLine: number;
	closeLine: number;
	width: number | null;
}

export function scanColumnsAt(ctx: ReadContext, i: number): { openLine: number; closeLine: number; lanes: LaneScan[]; warnings: string[] } | null {
	if (ctx.fences.has(i) || !COLUMNS_OPEN_SCANNER.test(ctx.lines[i].line)) return null;
	const lanes: LaneScan[] = [];
	const warnings: string[] = [];
	let k = i + 1;
	for (;;) {
		while (k < ctx.lines.length && ctx.lines[k].line.trim() === '') k++;
		if (k >= ctx.lines.length) return null;
		const line = ctx.lines[k].line;
		if (COLUMNS_CLOSE.test(line)) return lanes.length >= 2 ? { openLine: i, closeLine: k, lanes, warnings } : null;
		const m = COLUMN_OPEN.exec(line);
		if (!m) return null;
		let width: number | null = null;
		if (m[1] !== undefined) {
			const w = Number(m[1]);
			if (Number.isFinite(w) && w > 0 && m[1].trim() !== '') width = w;
			else warnings.push(`Line ${k + 1}: column width must be a positive number.`);
		}
		let c = k + 1;
		while (c < ctx.lines.length && !COLUMN_CLOSE.test(ctx.lines[c].line)) {
			const f = ctx.fences.get(c);
			c = f ? f.closeLine + 1 : c + 1;
		}
		if (c >= ctx.lines.length) return null;
		lanes.push({ openLine: k, firstBodyLine: k + 1, closeLine: c, width });
		k = c + 1;
	}
}

export interface ProjectedBody {
	text: string;
	/** Per projected line: its projected start and its document offset after the removed indentation. */
	map: { pstart: number; dstart: number }[];
}

export function projectColumnBody(ctx: ReadContext, first: number, closeLine: number): ProjectedBody {
	const out: string[] = [];
	const map: { pstart: number; dstart: number }[] = [];
	let p = 0;
	for (let k = first; k < closeLine; k++) {
		const l = ctx.lines[k];
		const cut = l.line.startsWith('\t') ? 1 : l.line.startsWith('    ') ? 4 : l.line.startsWith('  ') ? 2 : 0;
		const t = l.line.slice(cut);
		map.push({ pstart: p, dstart: l.start + cut });
		out.push(t);
		p += t.length + 1;
	}
	return { text: out.map((l) => l + '\n').join(''), map };
}

function mapOffset(body: ProjectedBody, off: number, fallback: number): number {
	if (body.map.length === 0) return fallback;
	let k = body.map.length - 1;
	while (k > 0 && body.map[k].pstart > off) k--;
	return body.map[k].dstart + (off - body.map[k].pstart);
}

/** Moves a lane body block (and its descendants) from projected to document coordinates. */
export function remapColumnBodyBlock(b: EditorBlock, body: ProjectedBody, firstBodyLine: number, ctx: ReadContext, fallback: number): EditorBlock {
	const r = b.sourceRange;
	let end = r.end;
	// An end just past a projected line maps to the end of that document line.
	const endLine = Math.min(firstBodyLine + r.endLine, ctx.lines.length - 1);
	const sourceRange: SourceRange = r.synthetic
		? { ...r, startLine: r.startLine + firstBodyLine, endLine: r.endLine + firstBodyLine }
		: {
				start: mapOffset(body, r.start, fallback),
				end: (end = afterLineTerminator(ctx.source, ctx.lines[endLine])),
				startLine: r.startLine + firstBodyLine,
				endLine
			};
	void end;
	const data = b.data && typeof b.data === 'object' && !Array.isArray(b.data) ? { ...b.data } : b.data;
	for (const f of ['lineIndex', 'startLineIndex', 'startLine']) if (data && typeof data[f] === 'number') data[f] += firstBodyLine;
	const out: EditorBlock = { ...b, sourceRange, data, id: stableBlockId(b.type, sourceRange) };
	if (b.children) out.children = b.children.map((c) => remapColumnBodyBlock(c, body, firstBodyLine, ctx, fallback));
	return out;
}

export type BodyReader = (text: string) => EditorDocument;

export interface ColumnBlock {
	widthRatio: number;
	startLineIndex: number;
}

export function tryParseColumnsAt(ctx: ReadContext, i: number, read: BodyReader): { block: EditorBlock; next: number; warnings: string[] } | null {
	const scan = scanColumnsAt(ctx, i);
	return scan ? assembleColumnsBlock(ctx, scan, read) : null;
}

/** Reads each scanned lane's body, moves its blocks back to document places and gives the lanes their shares; null for nested columns. */
export function assembleColumnsBlock(ctx: ReadContext, scan: NonNullable<ReturnType<typeof scanColumnsAt>>, read: BodyReader): { block: EditorBlock; next: number; warnings: string[] } | null {
	const warnings = [...scan.warnings];
	const lanes: EditorBlock[] = [];
	const widths = scan.lanes.map((l) => l.width);
	const known = widths.some((w) => w === null) ? widths.map((w) => w ?? 1) : (widths as number[]);
	const sum = known.reduce((a, b) => a + b, 0);
	for (const [n, lane] of scan.lanes.entries()) {
		const body = projectColumnBody(ctx, lane.firstBodyLine, lane.closeLine);
		const doc = read(body.text);
		if (doc.blocks.some((b) => b.type === 'columns') || /(^|\n)\s*<columns>\s*(\n|$)/.test(stripFences(body.text))) return null;
		const fallback = afterLineTerminator(ctx.source, ctx.lines[lane.openLine]);
		const children = doc.blocks.map((b) => remapColumnBodyBlock(b, body, lane.firstBodyLine, ctx, fallback));
		for (const w of doc.parseWarnings) warnings.push(`Column ${n + 1}: ${w}`);
		const widthRatio = sum === 0 ? 1 / scan.lanes.length : known[n] / sum;
		const col = makeBlock('column', lineSpanRange(ctx, lane.openLine, lane.closeLine), { widthRatio, startLineIndex: lane.openLine } satisfies ColumnBlock, children);
		lanes.push(col);
	}
	const block = makeBlock('columns', lineSpanRange(ctx, scan.openLine, scan.closeLine), { startLineIndex: scan.openLine }, lanes);
	return { block, next: scan.closeLine + 1, warnings };
}

function stripFences(text: string): string {
	const out: string[] = [];
	let inFence: number | null = null;
	for (const l of text.split('\n')) {
		const m = /^\s*(`{3,})/.exec(l);
		if (inFence === null && m) inFence = m[1].length;
		else if (inFence !== null && m && /^\s*`+\s*$/.test(l) && m[1].length >= inFence) inFence = null;
		else if (inFence === null) out.push(l);
	}
	return out.join('\n');
}

function formatShare(r: number): string {
	return String(Number(r.toFixed(4)));
}

/** A lane's opener line with its width written anew and its indent kept; null when the line opens no lane. */
export function withLaneWidth(line: string, ratio: number): string | null {
	if (!COLUMN_OPEN.test(line)) return null;
	return `${/^\s*/.exec(line)![0]}<column width="${formatShare(ratio)}">`;
}

export function serializeColumnsBlock(block: EditorBlock, writeLaneBody: (children: EditorBlock[]) => string): string {
	if (block.type !== 'columns') throw new Error('serializeColumnsBlock expects a columns block');
	const lines = ['<columns>'];
	for (const lane of block.children ?? []) {
		lines.push(`\t<column width="${formatShare(lane.data.widthRatio)}">`);
		const kids = lane.children ?? [];
		const body = kids.length ? writeLaneBody(kids) : ' ';
		for (const l of body.split('\n')) lines.push(l === '' ? '' : `\t${l}`);
		lines.push('\t</column>');
	}
	lines.push('</columns>');
	return lines.join('\n');
}

export function columnsFingerprint(block: EditorBlock, fp: (b: EditorBlock) => string): string {
	return `columns:${(block.children ?? []).map((lane) => (lane.children ?? []).map(fp).join('|')).join('::')}`;
}
