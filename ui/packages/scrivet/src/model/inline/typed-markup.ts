// Marks read from typed text keep the delimiters they were typed with. The draft reads such marks
// again together with the text around them (so `**bold*` followed by `*` becomes bold), and the
// writer writes them back as typed (`__under__` stays `__under__`).
import type { InlineNode, TypedMarkup } from '../types';
import { buildRichInlinesForRange, withSyntheticRanges } from '../../inline/build-inlines';
import { createRichInlineContext } from '../../inline/context';
import { inlineNodesToPlainText } from '../../inline/plain';

type Marked = Extract<InlineNode, { markup?: TypedMarkup }>;

function isMarked(n: InlineNode): n is Marked {
	return n.type === 'code' || n.type === 'emphasis' || n.type === 'strong' || n.type === 'strikethrough' || n.type === 'highlight' || n.type === 'link';
}

function shapeOfList(list: InlineNode[]): string {
	const parts: string[] = [];
	let text = '';
	for (const n of list) {
		if (n.type === 'text') text += n.text;
		else {
			if (text) parts.push('t' + JSON.stringify(text));
			text = '';
			parts.push(shapeOf(n));
		}
	}
	if (text) parts.push('t' + JSON.stringify(text));
	return parts.join(',');
}

/** What a node reads as, without its ranges and delimiters. */
function shapeOf(n: InlineNode): string {
	switch (n.type) {
		case 'text':
		case 'code':
		case 'htmlTag': return n.type[0] + JSON.stringify(n.text);
		case 'charRef': return 'r' + JSON.stringify(n.text);
		case 'emphasis':
		case 'strong':
		case 'strikethrough': return `${n.type}(${shapeOfList(n.children)})`;
		case 'highlight': return `highlight:${n.color ?? ''}(${shapeOfList(n.children)})`;
		case 'link': return `link:${JSON.stringify([n.href, n.title, n.referenceLabel ?? null])}(${shapeOfList(n.children)})`;
		case 'image': return `image:${JSON.stringify([n.href, n.title, n.displayWidth, n.floatAlign])}(${shapeOfList(n.children)})`;
		default: {
			const { sourceRange: _r, ...rest } = n;
			return JSON.stringify(rest);
		}
	}
}

function readRun(run: string): InlineNode[] {
	return buildRichInlinesForRange(run, 0, run.length, createRichInlineContext(run), { allowLinksAndWiki: true });
}

function readsAs(raw: string, n: InlineNode): boolean {
	const read = readRun(raw);
	return read.length === 1 && shapeOf(read[0]) === shapeOf(n);
}

/**
 * The node's typed delimiters when they still read back as this node around its present content
 * (written by `writeChildren`); null when it has none or they no longer fit (a link given a new target).
 */
export function heldMarkup(n: InlineNode, writeChildren: (nodes: InlineNode[]) => string): TypedMarkup | null {
	if (!isMarked(n) || !n.markup) return null;
	const inner = n.type === 'code' ? n.text : writeChildren(n.children);
	return readsAs(n.markup.open + inner + n.markup.close, n) ? n.markup : null;
}

/** The typed text a node was read from: a text, or a typed mark over typed content; null otherwise. */
function rawOf(n: InlineNode): string | null {
	if (n.type === 'text' || n.type === 'charRef') return n.text;
	// A mention shows as it is typed: what is typed beside it is read with it ("@a" and "na", one "@ana").
	if (n.type === 'mention') return inlineNodesToPlainText([n]);
	if (!isMarked(n) || !n.markup) return null;
	let inner: string;
	if (n.type === 'code') inner = n.text;
	else {
		const parts = n.children.map(rawOf);
		if (parts.some((p) => p === null)) return null;
		inner = parts.join('');
	}
	const raw = n.markup.open + inner + n.markup.close;
	return readsAs(raw, n) ? raw : null;
}

function plainLen(n: InlineNode): number {
	return inlineNodesToPlainText([n]).length;
}

/** Where a plain offset inside a typed node falls in its typed text; its end lies after the closer. */
function rawOffsetIn(n: InlineNode, raw: string, c: number): number {
	if (n.type === 'text' || n.type === 'charRef' || n.type === 'mention') return c;
	const len = plainLen(n);
	if (c <= 0) return 0;
	if (c >= len) return raw.length;
	const m = (n as Marked).markup!;
	if (n.type === 'code') return m.open.length + c;
	let plain = 0;
	let at = m.open.length;
	for (const child of (n as Extract<InlineNode, { children: InlineNode[] }>).children) {
		const childRaw = rawOf(child)!;
		const l = plainLen(child);
		if (c <= plain + l) return at + rawOffsetIn(child, childRaw, c - plain);
		plain += l;
		at += childRaw.length;
	}
	return at;
}

/** The plain offset of a position in the run, over nodes that still carry their ranges in it. */
function plainOffsetOfRaw(nodes: InlineNode[], r: number): number {
	let p = 0;
	for (const n of nodes) {
		const { start: s, end: e } = n.sourceRange;
		const len = plainLen(n);
		if (r <= s) return p;
		if (r >= e) {
			p += len;
			continue;
		}
		if ('children' in n) return p + plainOffsetOfRaw(n.children, r);
		if (n.type === 'text') return p + (r - s);
		if (n.type === 'code') return p + Math.max(0, Math.min(len, r - s - (n.markup?.open.length ?? 1)));
		return p + len;
	}
	return p;
}

/** A mark with nothing to show: no content, or only blanks (`====`, `~~ ~~`, `[](u)`). */
function showsNothing(n: InlineNode): boolean {
	if (n.type === 'text') return n.text.trim() === '';
	if (!isMarked(n)) return false;
	if (n.type === 'code') return n.text === '';
	return n.children.every(showsNothing);
}

function firstShowingNothing(nodes: InlineNode[]): InlineNode | null {
	for (const n of nodes) {
		if (isMarked(n) && showsNothing(n)) return n;
		const inner = 'children' in n ? firstShowingNothing(n.children) : null;
		if (inner) return inner;
	}
	return null;
}

/**
 * A text as written so that it reads back as itself where the reader would take part of it for a
 * mark with nothing to show: that mark's first delimiter is escaped, a bracket as `&#91;` (the reader
 * takes an escaped bracket before a link's target for the link).
 */
export function textWithoutEmptyMarks(text: string): string {
	if (!/==|~~|\[\s*\]/.test(text)) return text;
	let out = text;
	for (let i = 0; i < text.length; i++) {
		const mark = firstShowingNothing(readRun(out));
		if (!mark) break;
		const at = mark.sourceRange.start;
		out = out.slice(0, at) + (out[at] === '[' ? '&#91;' : '\\' + out[at]) + out.slice(at + 1);
	}
	return out;
}

/**
 * Gives the marks read from the run the delimiters they were typed with. A mark with nothing to show
 * stays the characters typed (the delimiters would vanish from the row).
 */
function withTypedMarkup(nodes: InlineNode[], run: string): InlineNode[] {
	return nodes.map((n) => {
		if (!isMarked(n)) return n;
		const { start: s, end: e } = n.sourceRange;
		const raw = run.slice(s, e);
		if (showsNothing(n)) return { type: 'text', text: raw, sourceRange: n.sourceRange };
		let markup: TypedMarkup | null = null;
		let out: InlineNode = n;
		if (n.type === 'code') {
			const fence = /^`+/.exec(raw)?.[0] ?? '';
			const content = raw.slice(fence.length, raw.length - fence.length);
			if (content === n.text) markup = { open: fence, close: fence };
			else if (content.length >= 2 && content.slice(1, -1) === n.text) markup = { open: fence + content[0], close: content[content.length - 1] + fence };
		} else if (n.children.length) {
			const first = n.children[0].sourceRange.start;
			const last = n.children[n.children.length - 1].sourceRange.end;
			if (first >= s && last <= e) markup = { open: run.slice(s, first), close: run.slice(last, e) };
			out = { ...n, children: withTypedMarkup(n.children, run) } as InlineNode;
		}
		if (markup && (markup.open !== '' || markup.close !== '') && readsAs(raw, n)) out = { ...out, markup } as InlineNode;
		return out;
	});
}

/**
 * Reads the draft's typed text again: runs of text and of marks typed in this draft (with their
 * delimiters) are read as one Markdown text; every other node stays as it is. The caret (a plain
 * offset) is carried over: after a closer it stays after the closer.
 */
export function mergeTypedDraft(draft: InlineNode[], caret: number | null): { nodes: InlineNode[]; caret: number | null } {
	const out: InlineNode[] = [];
	let run = '';
	let runCaret: number | null = null;
	let outCaret: number | null = null;
	let plain = 0;
	const flush = () => {
		if (run === '') return;
		const read = withTypedMarkup(readRun(run), run);
		const base = inlineNodesToPlainText(out).length;
		if (runCaret !== null) outCaret = base + plainOffsetOfRaw(read, runCaret);
		out.push(...withSyntheticRanges(read));
		run = '';
		runCaret = null;
	};
	for (const n of draft) {
		const len = plainLen(n);
		const raw = rawOf(n);
		const holds = caret !== null && outCaret === null && runCaret === null && caret >= plain && caret <= plain + len;
		if (raw !== null) {
			if (holds) runCaret = run.length + rawOffsetIn(n, raw, caret - plain);
			run += raw;
		} else {
			flush();
			if (holds) outCaret = inlineNodesToPlainText(out).length + (caret - plain);
			out.push(...withSyntheticRanges([n]));
		}
		plain += len;
	}
	flush();
	if (caret !== null && outCaret === null) outCaret = inlineNodesToPlainText(out).length;
	return { nodes: out, caret: outCaret };
}

/** A mark whose closer was typed: the caret at its end lies after the closer, outside it. */
export function isClosedTypedMark(n: InlineNode): boolean {
	return isMarked(n) && !!n.markup && n.markup.close !== '' && rawOf(n) !== null;
}
