import type { EditorBlock } from '../../model/types';
import { afterLineTerminator } from '../../model/lines';
import { makeBlock, type ReadContext } from '../../reader/context';

export const FRONTMATTER_OPEN = /^---[ \t]*$/;
export const FRONTMATTER_CLOSE = /^(?:---|\.\.\.)[ \t]*$/;

export interface FrontmatterEntry {
	key: string;
	valueType: 'string' | 'boolean' | 'number';
	editable: boolean;
	display: string;
	quote: '"' | "'" | null;
	boolValue?: boolean;
	numberValue?: number;
	valueStart: number;
	valueEnd: number;
}

export function isPreservedToken(token: string): boolean {
	if (token === '') return false;
	const q = token[0];
	if ((q === '"' || q === "'") && token.length >= 2 && token.endsWith(q)) return false;
	return '[{|>&*!%@`'.includes(q) || /\s#/.test(token);
}

const NUMBER = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

export function parseScalar(token: string): Omit<FrontmatterEntry, 'key' | 'valueStart' | 'valueEnd'> {
	if (token === '') return { valueType: 'string', editable: true, display: '', quote: null };
	if (isPreservedToken(token)) return { valueType: 'string', editable: false, display: token, quote: null };
	if (token === 'true' || token === 'false') return { valueType: 'boolean', editable: true, display: token, quote: null, boolValue: token === 'true' };
	if (NUMBER.test(token)) return { valueType: 'number', editable: true, display: token, quote: null, numberValue: Number(token) };
	if (token.length >= 2 && token[0] === '"' && token.endsWith('"')) {
		const v = token.slice(1, -1).replace(/\\(["\\nt])/g, (_, c) => (c === 'n' ? '\n' : c === 't' ? '\t' : c));
		return { valueType: 'string', editable: true, display: v, quote: '"' };
	}
	if (token.length >= 2 && token[0] === "'" && token.endsWith("'")) {
		return { valueType: 'string', editable: true, display: token.slice(1, -1).replace(/''/g, "'"), quote: "'" };
	}
	return { valueType: 'string', editable: true, display: token, quote: null };
}

export function tryParseFrontmatterAt(ctx: ReadContext): { block: EditorBlock; next: number } | null {
	const lines = ctx.lines;
	if (lines.length < 2 || !FRONTMATTER_OPEN.test(lines[0].line)) return null;
	let close = -1;
	for (let i = 1; i < lines.length; i++) if (FRONTMATTER_CLOSE.test(lines[i].line)) { close = i; break; }
	if (close < 0) return null;
	const entries: FrontmatterEntry[] = [];
	for (let i = 1; i < close; i++) {
		const l = lines[i];
		const m = /^([^\s:#][^:]*):/.exec(l.line);
		if (!m) continue;
		const key = m[1].replace(/\s+$/, '');
		let vs = m[0].length;
		while (vs < l.line.length && /\s/.test(l.line[vs])) vs++;
		let k = i + 1;
		while (k < close && lines[k].line.trim() !== '' && /^\s/.test(lines[k].line)) k++;
		if (k > i + 1) {
			const valueStart = l.start + vs;
			const valueEnd = lines[k - 1].end;
			entries.push({ key, valueType: 'string', editable: false, display: ctx.source.slice(valueStart, valueEnd), quote: null, valueStart, valueEnd });
			i = k - 1;
			continue;
		}
		const rest = l.line.slice(vs);
		const token = rest.trim();
		const valueStart = l.start + vs;
		entries.push({ key, ...parseScalar(token), valueStart, valueEnd: valueStart + rest.trimEnd().length });
	}
	const raw = ctx.source.slice(0, lines[close].end);
	const range = { start: 0, end: afterLineTerminator(ctx.source, lines[close]), startLine: 0, endLine: close };
	return { block: makeBlock('frontmatter', range, { entries, raw }), next: close + 1 };
}

export function serializeFrontmatterBlock(block: EditorBlock): string {
	if (block.type !== 'frontmatter') throw new Error('serializeFrontmatterBlock expects a frontmatter block');
	return block.data.raw;
}

export function frontmatterFingerprint(block: EditorBlock): string {
	return `frontmatter:${block.data.entries.length}:${String(block.data.raw).slice(0, 24)}`;
}
