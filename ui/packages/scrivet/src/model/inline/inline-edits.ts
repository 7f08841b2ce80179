// Pure edits of inline-node lists, addressed by offsets into their plain text.
import type { InlineNode } from '../types';
import { syntheticInlineRange } from '../types';
import { inlineNodesToPlainText, inlineNodesToShownText } from '../../inline/plain';
import { inlineIconToken } from '../../inline-specs/icons';
import { isClosedTypedMark, mergeTypedDraft } from './typed-markup';

export type MarkKind = 'strong' | 'emphasis' | 'strikethrough' | 'highlight' | 'code';
export type InlineWrapKind = MarkKind | 'link';
export interface WrapMark {
	kind: InlineWrapKind;
	color?: string | null;
	href?: string | null;
}

type Parent = Extract<InlineNode, { children: InlineNode[] }>;
const ATOMS = new Set(['link', 'image', 'autolink', 'wikiLink', 'mention', 'icon', 'charRef']);
const MARKS = new Set(['strong', 'emphasis', 'strikethrough', 'highlight']);

function hasChildren(n: InlineNode): n is Parent {
	return 'children' in n;
}

export function plainLength(n: InlineNode): number {
	switch (n.type) {
		case 'text':
		case 'code':
		case 'htmlTag':
		case 'charRef': return n.text.length;
		case 'autolink': return n.href.length;
		case 'wikiLink': return n.label.length;
		case 'mention': return (n.kind === 'page' ? `@[${n.name}]` : `@${n.name}`).length;
		case 'icon': return inlineIconToken(n).length;
		default: return n.children.reduce((s, c) => s + plainLength(c), 0);
	}
}

export function deepCloneInlines(nodes: InlineNode[]): InlineNode[] {
	return nodes.map((n) => {
		const c = { ...n, sourceRange: syntheticInlineRange() } as InlineNode;
		if (hasChildren(c)) c.children = deepCloneInlines(c.children);
		return c;
	});
}

function text(t: string): InlineNode {
	return { type: 'text', text: t, sourceRange: syntheticInlineRange() };
}

function sameWrapper(a: InlineNode, b: InlineNode): boolean {
	if (a.type !== b.type) return false;
	if (a.type === 'highlight' && b.type === 'highlight') return a.color === b.color;
	return MARKS.has(a.type);
}

/** Joins neighbouring texts and equal marks, drops empty marks; recursive. */
export function normalizeInlineNodes(nodes: InlineNode[]): InlineNode[] {
	const out: InlineNode[] = [];
	for (const raw of nodes) {
		const n = hasChildren(raw) ? ({ ...raw, children: normalizeInlineNodes(raw.children) } as InlineNode) : raw;
		if (n.type === 'text' && n.text === '') continue;
		if (MARKS.has(n.type) && plainLength(n) === 0) continue;
		const last = out[out.length - 1];
		if (last && last.type === 'text' && n.type === 'text') out[out.length - 1] = { ...last, text: last.text + n.text };
		else if (last && last.type === 'code' && n.type === 'code') out[out.length - 1] = { ...last, text: last.text + n.text };
		else if (last && sameWrapper(last, n)) {
			const joined = { ...last, children: normalizeInlineNodes([...(last as Parent).children, ...(n as Parent).children]) } as InlineNode;
			out[out.length - 1] = joined;
		} else out.push(n);
	}
	return out;
}

function splitNode(n: InlineNode, at: number): [InlineNode | null, InlineNode | null] {
	const len = plainLength(n);
	if (at <= 0) return [null, n];
	if (at >= len) return [n, null];
	const r = syntheticInlineRange();
	switch (n.type) {
		case 'text': return [{ ...n, text: n.text.slice(0, at) }, { ...n, text: n.text.slice(at), sourceRange: r }];
		case 'code': return [{ ...n, text: n.text.slice(0, at) }, { ...n, text: n.text.slice(at), sourceRange: r }];
		case 'htmlTag': return [text(n.text.slice(0, at)), text(n.text.slice(at))];
		case 'autolink': return [{ ...n, href: n.href.slice(0, at) }, { ...n, href: n.href.slice(at), sourceRange: r }];
		case 'wikiLink': return [{ ...n, label: n.label.slice(0, at) }, { ...n, label: n.label.slice(at), sourceRange: r }];
		case 'mention': {
			const p = n.kind === 'page' ? `@[${n.name}]` : `@${n.name}`;
			return [text(p.slice(0, at)), text(p.slice(at))];
		}
		case 'icon':
		case 'charRef': return at < len / 2 ? [null, n] : [n, null];
		default: {
			const { left, right } = splitInlineNodesAtPlainOffset(n.children, at);
			return [
				left.length ? ({ ...n, children: left } as InlineNode) : null,
				right.length ? ({ ...n, children: right, sourceRange: r } as InlineNode) : null
			];
		}
	}
}

export function splitInlineNodesAtPlainOffset(nodes: InlineNode[], offset: number): { left: InlineNode[]; right: InlineNode[] } {
	const left: InlineNode[] = [];
	const right: InlineNode[] = [];
	if (offset <= 0) return { left, right: deepCloneInlines(nodes) };
	let pos = 0;
	for (const n of deepCloneInlines(nodes)) {
		const len = plainLength(n);
		if (pos + len <= offset) left.push(n);
		else if (pos >= offset) right.push(n);
		else {
			const [a, b] = splitNode(n, offset - pos);
			if (a) left.push(a);
			if (b) right.push(b);
		}
		pos += len;
	}
	return { left, right };
}

function sliceNodes(nodes: InlineNode[], a: number, b: number): { left: InlineNode[]; mid: InlineNode[]; right: InlineNode[] } {
	const first = splitInlineNodesAtPlainOffset(nodes, b);
	const second = splitInlineNodesAtPlainOffset(first.left, a);
	return { left: second.left, mid: second.right, right: first.right };
}

/** The range widened over every atom it touches. */
export function expandRangeOverInlineAtoms(nodes: InlineNode[], start: number, end: number): { start: number; end: number } {
	let a = Math.min(start, end);
	let b = Math.max(start, end);
	const walk = (list: InlineNode[], base: number) => {
		let pos = base;
		for (const n of list) {
			const len = plainLength(n);
			const s = pos;
			const e = pos + len;
			const touches = a === b ? s < a && a < e : s < b && a < e;
			if (ATOMS.has(n.type) && touches) {
				a = Math.min(a, s);
				b = Math.max(b, e);
			} else if (hasChildren(n)) walk(n.children, s);
			pos = e;
		}
	};
	walk(nodes, 0);
	return { start: a, end: b };
}

function normalizedRange(nodes: InlineNode[], start: number, end: number): { a: number; b: number } {
	const len = inlineNodesToPlainText(nodes).length;
	const a = Math.max(0, Math.min(len, Math.min(start, end)));
	const b = Math.max(0, Math.min(len, Math.max(start, end)));
	const w = expandRangeOverInlineAtoms(nodes, a, b);
	return { a: w.start, b: w.end };
}

function coverage(nodes: InlineNode[], kind: InlineWrapKind, inside: boolean): boolean[] {
	const out: boolean[] = [];
	for (const n of nodes) {
		const here = inside || (n.type === kind && (kind !== 'code' || n.type === 'code'));
		if (n.type === 'code') for (let i = 0; i < n.text.length; i++) out.push(inside || kind === 'code');
		else if (hasChildren(n)) out.push(...coverage(n.children, kind, here));
		else for (let i = 0; i < plainLength(n); i++) out.push(here);
	}
	return out;
}

function colorsOf(nodes: InlineNode[], inherited: string | null | undefined): (string | null | undefined)[] {
	const out: (string | null | undefined)[] = [];
	for (const n of nodes) {
		const c = n.type === 'highlight' ? n.color : inherited;
		if (hasChildren(n)) out.push(...colorsOf(n.children, c));
		else for (let i = 0; i < plainLength(n); i++) out.push(c);
	}
	return out;
}

export function inlineRangeIntersectsKind(nodes: InlineNode[], start: number, end: number, kind: InlineWrapKind): boolean {
	const cov = coverage(nodes, kind, false);
	const a = Math.min(start, end);
	const b = Math.max(start, end);
	if (a === b) return cov[Math.max(0, a - 1)] ?? false;
	return cov.slice(a, b).some(Boolean);
}

function isCovered(nodes: InlineNode[], a: number, b: number, kind: InlineWrapKind): boolean {
	if (a === b) return false;
	return coverage(nodes, kind, false).slice(a, b).every(Boolean);
}

function unwrapKind(nodes: InlineNode[], kind: InlineWrapKind): InlineNode[] {
	const out: InlineNode[] = [];
	for (const n of nodes) {
		if (kind === 'code' && n.type === 'code') out.push(text(n.text));
		else if (n.type === kind && hasChildren(n)) out.push(...unwrapKind(n.children, kind));
		else if (hasChildren(n)) out.push({ ...n, children: unwrapKind(n.children, kind) } as InlineNode);
		else out.push(n);
	}
	return out;
}

function wrapIn(mid: InlineNode[], kind: InlineWrapKind, linkHref: string | null, color: string | null): InlineNode {
	const r = syntheticInlineRange();
	const children = mid.length ? mid : [text('')];
	switch (kind) {
		// In code an escape or a reference would read as typed: it takes the character shown.
		case 'code': return { type: 'code', text: inlineNodesToShownText(mid), sourceRange: r };
		case 'highlight': return { type: 'highlight', color, children, sourceRange: r };
		case 'link': return { type: 'link', href: linkHref ?? '', title: null, children, sourceRange: r };
		default: return { type: kind, children, sourceRange: r } as InlineNode;
	}
}

export function wrapInlineSelection(
	nodes: InlineNode[],
	start: number,
	end: number,
	kind: InlineWrapKind,
	linkHref: string | null = null,
	highlightColor: string | null = null
): InlineNode[] | null {
	const { a, b } = normalizedRange(nodes, start, end);
	const { left, mid, right } = sliceNodes(nodes, a, b);
	let result: InlineNode[];
	const covered = isCovered(nodes, a, b, kind);
	if (kind === 'highlight' && highlightColor !== null && covered) {
		const cols = colorsOf(nodes, undefined).slice(a, b);
		const same = cols.every((c) => c === highlightColor);
		result = same ? unwrapKind(mid, kind) : [wrapIn(unwrapKind(mid, kind), kind, linkHref, highlightColor)];
	} else if (covered) result = unwrapKind(mid, kind);
	else result = [wrapIn(mid, kind, linkHref, highlightColor)];
	return normalizeInlineNodes([...left, ...result, ...right]);
}

export function deletePlainRange(nodes: InlineNode[], start: number, end: number): InlineNode[] {
	return replaceInlineRange(nodes, start, end, []);
}

export function replaceInlineRange(nodes: InlineNode[], start: number, end: number, replacement: InlineNode[]): InlineNode[] {
	const { a, b } = normalizedRange(nodes, start, end);
	const { left, right } = sliceNodes(nodes, a, b);
	return normalizeInlineNodes([...left, ...deepCloneInlines(replacement), ...right]);
}

const WRAPPERS = new Set(['emphasis', 'strong', 'strikethrough', 'highlight', 'link']);

export function replaceInlineRangePreservingWraps(nodes: InlineNode[], start: number, end: number, replacement: InlineNode[]): InlineNode[] {
	const { a, b } = normalizedRange(nodes, start, end);
	let pos = 0;
	for (let i = 0; i < nodes.length; i++) {
		const n = nodes[i];
		const len = plainLength(n);
		if (WRAPPERS.has(n.type) && hasChildren(n) && a >= pos && b <= pos + len && !(a === b && (a === pos || a === pos + len))) {
			const inner = replaceInlineRangePreservingWraps(n.children, a - pos, b - pos, replacement);
			const out = deepCloneInlines(nodes);
			out[i] = { ...n, children: inner } as InlineNode;
			return normalizeInlineNodes(out);
		}
		pos += len;
	}
	return replaceInlineRange(nodes, a, b, replacement);
}

function atomAt(nodes: InlineNode[], pos: number): { start: number; end: number } | null {
	const w = expandRangeOverInlineAtoms(nodes, pos, pos + 1);
	return w.start !== pos || w.end !== pos + 1 ? w : null;
}

export function deleteCharBefore(nodes: InlineNode[], pos: number): InlineNode[] | null {
	const len = inlineNodesToPlainText(nodes).length;
	const p = Math.min(pos, len);
	if (p <= 0) return null;
	const atom = atomAt(nodes, p - 1);
	return atom ? deletePlainRange(nodes, atom.start, atom.end) : deletePlainRange(nodes, p - 1, p);
}

export function deleteCharAfter(nodes: InlineNode[], pos: number): InlineNode[] | null {
	const len = inlineNodesToPlainText(nodes).length;
	const p = Math.max(0, pos);
	if (p >= len) return null;
	const atom = atomAt(nodes, p);
	return atom ? deletePlainRange(nodes, atom.start, atom.end) : deletePlainRange(nodes, p, p + 1);
}

const WORD = /[\p{L}\p{N}_]/u;
const SPACE = /\s/u;

export function deleteWordBefore(nodes: InlineNode[], pos: number): InlineNode[] | null {
	const t = inlineNodesToPlainText(nodes);
	let i = Math.min(pos, t.length);
	const end = i;
	while (i > 0 && SPACE.test(t[i - 1])) i--;
	if (i > 0) {
		const word = WORD.test(t[i - 1]);
		while (i > 0 && !SPACE.test(t[i - 1]) && WORD.test(t[i - 1]) === word) i--;
	}
	return i === end ? null : deletePlainRange(nodes, i, end);
}

export function deleteWordAfter(nodes: InlineNode[], pos: number): InlineNode[] | null {
	const t = inlineNodesToPlainText(nodes);
	let i = Math.max(0, pos);
	const start = i;
	while (i < t.length && SPACE.test(t[i])) i++;
	if (i < t.length) {
		const word = WORD.test(t[i]);
		while (i < t.length && !SPACE.test(t[i]) && WORD.test(t[i]) === word) i++;
	}
	return i === start ? null : deletePlainRange(nodes, start, i);
}

/** A caret right after a typed closer or a picture lies outside it: what is typed there goes after it. */
function endsBeforeCaret(n: InlineNode): boolean {
	return n.type === 'image' || isClosedTypedMark(n);
}

/** The marks around the character before the caret (the first one at 0), outermost first. */
export function wrapMarksAtPlainOffset(nodes: InlineNode[], offset: number): WrapMark[] {
	const total = inlineNodesToPlainText(nodes).length;
	if (total === 0) return [];
	const at = Math.max(0, Math.min(total - 1, offset - 1));
	const marks: WrapMark[] = [];
	const walk = (list: InlineNode[], base: number): boolean => {
		let pos = base;
		for (const n of list) {
			const len = plainLength(n);
			if (at >= pos && at < pos + len) {
				if (pos + len === offset && endsBeforeCaret(n)) return true;
				if (n.type === 'code') marks.push({ kind: 'code' });
				else if (n.type === 'highlight') marks.push({ kind: 'highlight', color: n.color });
				else if (n.type === 'link') marks.push({ kind: 'link', href: n.href });
				else if (MARKS.has(n.type)) marks.push({ kind: n.type as InlineWrapKind });
				if (hasChildren(n)) walk(n.children, pos);
				return true;
			}
			pos += len;
		}
		return false;
	};
	walk(nodes, 0);
	return marks;
}

export function toggleWrapMarkSet(marks: WrapMark[], kind: MarkKind): WrapMark[] {
	if (marks.some((m) => m.kind === kind)) return marks.filter((m) => m.kind !== kind);
	if (kind === 'code') return [{ kind: 'code' }];
	return [...marks.filter((m) => m.kind !== 'code'), { kind }];
}

export interface InsertTextOptions {
	stripNewlines?: boolean;
	wrapMarks?: WrapMark[];
	highlightColor?: string | null;
	linkHref?: string | null;
}

function sameMarks(a: WrapMark[], b: WrapMark[]): boolean {
	const key = (m: WrapMark) => `${m.kind}:${m.color ?? ''}:${m.href ?? ''}`;
	return a.map(key).sort().join('|') === b.map(key).sort().join('|');
}

/** Puts the text right after the character before `pos`, inside every wrapper around that character. */
function insertInside(nodes: InlineNode[], pos: number, t: string): InlineNode[] {
	const out = deepCloneInlines(nodes);
	const at = Math.max(0, pos - 1);
	let base = 0;
	for (let i = 0; i < out.length; i++) {
		const n = out[i];
		const len = plainLength(n);
		if (at < base + len || i === out.length - 1) {
			const inner = pos - base;
			if (inner === len && endsBeforeCaret(n)) out.splice(i + 1, 0, text(t));
			else if (n.type === 'text' || n.type === 'code') out[i] = { ...n, text: n.text.slice(0, inner) + t + n.text.slice(inner) };
			else if (hasChildren(n)) out[i] = { ...n, children: insertInside(n.children, inner, t) } as InlineNode;
			else out.splice(inner <= 0 ? i : i + 1, 0, text(t));
			return out;
		}
		base += len;
	}
	return [...out, text(t)];
}

export function insertTextAtPlainOffset(nodes: InlineNode[], position: number, t: string, options: InsertTextOptions = {}): InlineNode[] {
	const s = options.stripNewlines ? t.replace(/[\r\n]+/g, '') : t;
	if (s === '') return deepCloneInlines(nodes);
	const here = wrapMarksAtPlainOffset(nodes, position);
	const marks = options.wrapMarks ?? here;
	// Left affinity: the text joins the wrappers of the character before the caret.
	if (nodes.length && sameMarks(marks, here)) return normalizeInlineNodes(insertInside(nodes, position, s));
	let piece: InlineNode;
	if (marks.some((m) => m.kind === 'code')) piece = { type: 'code', text: s, sourceRange: syntheticInlineRange() };
	else {
		piece = text(s);
		const has = (k: InlineWrapKind) => marks.find((m) => m.kind === k);
		for (const k of ['strikethrough', 'emphasis', 'strong', 'link', 'highlight'] as const) {
			const m = has(k);
			if (!m) continue;
			piece = wrapIn([piece], k, m.href ?? options.linkHref ?? null, m.color ?? options.highlightColor ?? null);
		}
	}
	const { left, right } = splitInlineNodesAtPlainOffset(nodes, position);
	return normalizeInlineNodes([...left, piece, ...right]);
}

export function draftInlinesFromBlock(inlines: InlineNode[] | undefined, displayPlain: string): InlineNode[] {
	const nodes = inlines ?? [];
	const empty = displayPlain === '' || displayPlain === ' ';
	if (!empty) return inlineNodesToPlainText(nodes) === displayPlain ? deepCloneInlines(nodes) : [text(displayPlain)];
	// A picture without alt text has no plain text but is kept.
	return nodes.length && (inlineNodesToPlainText(nodes).trim() !== '' || nodes.some((n) => n.type === 'image')) ? deepCloneInlines(nodes) : [];
}

/**
 * Re-reads the runs of typed text as Markdown; marks and atoms that did not come from typing here
 * stay as they are. A mark typed in this draft is read again with its delimiters, so a half-typed
 * closer (`**bold*`) becomes the whole one when the rest is typed.
 */
export function mergeDraftInlineWithParser(draft: InlineNode[]): InlineNode[] {
	return normalizeInlineNodes(mergeTypedDraft(draft, null).nodes);
}

/** As `mergeDraftInlineWithParser`, carrying the caret over: it stays where it was in the typed text. */
export function mergeDraftInlineAtCaret(draft: InlineNode[], caret: number): { nodes: InlineNode[]; caret: number } {
	const r = mergeTypedDraft(draft, caret);
	return { nodes: normalizeInlineNodes(r.nodes), caret: r.caret ?? caret };
}

/** A mark's content as its plain text, where an escape or reference differs from the same text typed. */
function childPlain(n: InlineNode): string {
	if (!hasChildren(n)) return '';
	const key = (list: InlineNode[]): string => list.map((c) => (c.type === 'charRef' ? '\u0000' + c.text : hasChildren(c) ? key(c.children) : inlineNodesToPlainText([c]))).join('');
	return key(n.children);
}

export function draftInlineMergeFingerprint(nodes: InlineNode[]): string {
	return nodes
		.map((n) => {
			switch (n.type) {
				case 'text': return 't:' + n.text;
				case 'code': return 'c:' + n.text;
				case 'link': return `l:${n.href ?? ''}:${childPlain(n)}`;
				case 'image': return `i:${n.href ?? ''}:${childPlain(n)}`;
				case 'autolink': return 'a:' + n.href;
				case 'wikiLink': return `w:${n.target}:${n.label}`;
				case 'mention': return `m:${n.kind}:${n.name}`;
				case 'icon': return n.href !== undefined ? 'iconUrl:' + n.href : `icon:${n.prefix}:${n.name}`;
				case 'highlight': return `highlight:${n.color ?? ''}:${childPlain(n)}`;
				case 'htmlTag': return 'h:' + n.text;
				case 'charRef': return 'r:' + n.text;
				default: return `${n.type}:${childPlain(n)}`;
			}
		})
		.join('|');
}
