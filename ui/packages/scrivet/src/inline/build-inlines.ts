// One range of the source into inline nodes: collect candidate spans, keep a non-overlapping set, emit gaps as text.
import type { InlineNode, SourceRange } from '../model/types';
import { flanking, parseEmphasis } from '../inline-specs/emphasis';
import { parseHighlightColorPrefix } from '../inline-specs/highlight';
import { collectInlineIconSpans } from '../inline-specs/icons';
import { parseImageLabelLayout } from '../inline-specs/image-layout';
import { tryParseLinkImageAt, type LinkImageParse } from '../inline-specs/links';
import { INLINE_HTML_TOKEN } from '../model/html-tokens';
import { characterReferenceSpans } from '../inline-specs/text-display';
import { createRichInlineContext, lineOf, type RichInlineContext } from './context';

type Cand =
	| { k: 'code'; start: number; end: number; pri: number; text: string }
	| { k: 'link'; start: number; end: number; pri: number; p: LinkImageParse }
	| { k: 'wiki'; start: number; end: number; pri: number; target: string; label: string }
	| { k: 'autolink'; start: number; end: number; pri: number; href: string }
	| { k: 'mention'; start: number; end: number; pri: number; kind: 'page' | 'user'; name: string }
	| { k: 'html'; start: number; end: number; pri: number }
	| { k: 'icon'; start: number; end: number; pri: number; prefix: string; name: string; href?: string }
	| { k: 'strike' | 'highlight'; start: number; end: number; pri: number }
	| { k: 'emphasis' | 'strong'; start: number; end: number; pri: number };

export interface BuildOptions {
	allowLinksAndWiki?: boolean;
}

function range(ctx: RichInlineContext, start: number, end: number): SourceRange {
	const startLine = lineOf(ctx, start);
	return { start, end, startLine, endLine: end > start ? lineOf(ctx, end - 1) : startLine };
}

function normalizeCodeContent(s: string): string {
	if (s === '') return s;
	if (s.trim() === '' && /^[ \t\r\n]+$/.test(s)) return ' ';
	const edge = /[ \t\r\n]/;
	if (s.length >= 2 && edge.test(s[0]) && edge.test(s[s.length - 1])) return s.slice(1, -1);
	return s;
}

function codeSpans(t: string, a: number, b: number): Cand[] {
	const runs: { start: number; len: number; escaped: boolean }[] = [];
	for (let i = a; i < b; ) {
		if (t.charCodeAt(i) !== 96) {
			i++;
			continue;
		}
		let j = i;
		while (j < b && t.charCodeAt(j) === 96) j++;
		let bs = 0;
		while (i - 1 - bs >= a && t[i - 1 - bs] === '\\') bs++;
		runs.push({ start: i, len: j - i, escaped: bs % 2 === 1 });
		i = j;
	}
	if (runs.length < 2) return [];
	// Per length, the run indices in order, so each opener finds its closer without rescanning.
	const byLen = new Map<number, number[]>();
	runs.forEach((r, i) => {
		let l = byLen.get(r.len);
		if (!l) byLen.set(r.len, (l = []));
		l.push(i);
	});
	const ptr = new Map<number, number>();
	const out: Cand[] = [];
	for (let k = 0; k < runs.length; k++) {
		const r = runs[k];
		if (r.escaped) continue;
		const list = byLen.get(r.len)!;
		let p = ptr.get(r.len) ?? 0;
		while (p < list.length && list[p] <= k) p++;
		ptr.set(r.len, p);
		if (p >= list.length) continue;
		const c = runs[list[p]];
		out.push({ k: 'code', start: r.start, end: c.start + c.len, pri: 1000, text: normalizeCodeContent(t.slice(r.start + r.len, c.start)) });
		k = list[p];
	}
	return out;
}

/**
 * `~~` and `==` spans as other readers take them: a delimiter run opens when it is left-flanking and
 * closes when it is right-flanking, its pairs in turn (an odd run's first character is text), and a
 * closer takes the nearest opener of an earlier run. A run between spaces (`x ~~~~ y`) is text.
 */
function doubleDelimiterSpans(t: string, a: number, b: number, d: string, kind: 'strike' | 'highlight', pri: number): Cand[] {
	if (!t.slice(a, b).includes(d + d)) return [];
	const out: Cand[] = [];
	const openers: number[] = [];
	for (let i = a; i < b; ) {
		if (t[i] === '\\') {
			i += 2;
			continue;
		}
		if (t[i] !== d) {
			i++;
			continue;
		}
		let j = i;
		while (j < b && t[j] === d) j++;
		const { left, right } = flanking(i > a ? t[i - 1] : undefined, j < b ? t[j] : undefined);
		// A closer takes an opener from an earlier run only: `x~~~~y` is text.
		let before = openers.length;
		for (let at = i + ((j - i) % 2); at + 2 <= j; at += 2) {
			if (right && before > 0) out.push({ k: kind, start: openers.splice(--before, 1)[0], end: at + 2, pri });
			else if (left) openers.push(at);
		}
		i = j;
	}
	return out.sort((x, y) => x.start - y.start);
}

/** Whether the character at i follows an odd run of backslashes (from a on): it is text, as "\\<" is. */
function isBackslashEscaped(t: string, a: number, i: number): boolean {
	let n = 0;
	while (i - 1 - n >= a && t[i - 1 - n] === '\\') n++;
	return n % 2 === 1;
}

/** Binary search over the definition lines (in source order). */
function inExcluded(ex: { start: number; end: number }[], i: number): boolean {
	let lo = 0;
	let hi = ex.length - 1;
	while (lo <= hi) {
		const mid = (lo + hi) >> 1;
		if (ex[mid].end <= i) lo = mid + 1;
		else if (ex[mid].start > i) hi = mid - 1;
		else return true;
	}
	return false;
}

function overlapsAny(c: { start: number; end: number }, list: { start: number; end: number }[]): boolean {
	return list.some((o) => c.start < o.end && c.end > o.start);
}

/** Whether a span crosses a code span's edge; a code span wholly inside a mark is the mark's content. */
function crossesAny(c: { start: number; end: number }, list: { start: number; end: number }[]): boolean {
	return list.some((o) => c.start < o.end && c.end > o.start && !(c.start <= o.start && c.end >= o.end));
}

export function buildRichInlinesForRange(
	source: string,
	absStart: number,
	absEnd: number,
	ctx: RichInlineContext = createRichInlineContext(source),
	options: BuildOptions = {}
): InlineNode[] {
	if (absEnd <= absStart) return [];
	const allowLinks = options.allowLinksAndWiki !== false;
	const t = source;
	const slice = t.slice(absStart, absEnd);
	const cands: Cand[] = [];
	const code = codeSpans(t, absStart, absEnd);
	cands.push(...code);
	if (allowLinks) {
		if (slice.includes('[')) {
			for (let i = absStart; i < absEnd; i++) {
				const c = t[i];
				if (c !== '[' && !(c === '!' && t[i + 1] === '[')) continue;
				if (inExcluded(ctx.excluded, i)) continue;
				const p = tryParseLinkImageAt(t, i, absEnd, ctx.defs, ctx.bracketMemo);
				if (p && p.end <= absEnd) {
					cands.push({ k: 'link', start: p.start, end: p.end, pri: 700, p });
					i = p.end - 1;
				} else if (c === '!') i++;
			}
			for (const m of slice.matchAll(/\[\[([^[\]]+?)\]\]/g)) {
				const inner = m[1].trim();
				if (inner === '') continue;
				const bar = inner.indexOf('|');
				const target = (bar < 0 ? inner : inner.slice(0, bar)).trim();
				let label = bar < 0 ? target : inner.slice(bar + 1).trim();
				if (label === '') label = target;
				if (target === '' || target.toLowerCase() === 'toc') continue;
				const s = absStart + m.index!;
				cands.push({ k: 'wiki', start: s, end: s + m[0].length, pri: 650, target, label });
			}
		}
		if (slice.includes('<')) {
			for (const m of slice.matchAll(/<((https?:\/\/[^>\s]+)|(mailto:[^>\s]+))>/gi)) {
				const s = absStart + m.index!;
				if (isBackslashEscaped(t, absStart, s)) continue;
				cands.push({ k: 'autolink', start: s, end: s + m[0].length, pri: 600, href: m[1] });
			}
		}
		if (slice.includes('@')) {
			for (const m of slice.matchAll(/@\[([^\]\r\n]+)\]/g)) {
				const name = m[1].trim();
				if (name === '') continue;
				const s = absStart + m.index!;
				cands.push({ k: 'mention', start: s, end: s + m[0].length, pri: 550, kind: 'page', name });
			}
			for (const m of slice.matchAll(/(^|[^a-zA-Z0-9])@([a-zA-Z][a-zA-Z0-9_-]{0,63})/g)) {
				const s = absStart + m.index! + m[1].length;
				cands.push({ k: 'mention', start: s, end: s + 1 + m[2].length, pri: 540, kind: 'user', name: m[2] });
			}
		}
	}
	if (slice.includes('<')) {
		const re = new RegExp(INLINE_HTML_TOKEN.source, 'g');
		for (const m of slice.matchAll(re)) {
			const s = absStart + m.index!;
			const c = { start: s, end: s + m[0].length };
			if (!overlapsAny(c, code) && !isBackslashEscaped(t, absStart, s)) cands.push({ k: 'html', ...c, pri: 620 });
		}
	}
	for (const ic of collectInlineIconSpans(slice)) {
		cands.push({ k: 'icon', start: absStart + ic.start, end: absStart + ic.end, pri: 575, prefix: ic.prefix, name: ic.name, href: ic.href });
	}
	for (const c of doubleDelimiterSpans(t, absStart, absEnd, '~', 'strike', 400)) if (!crossesAny(c, code)) cands.push(c);
	for (const c of doubleDelimiterSpans(t, absStart, absEnd, '=', 'highlight', 390)) if (!crossesAny(c, code)) cands.push(c);
	for (const e of parseEmphasis(slice)) {
		const c = { start: absStart + e.start, end: absStart + e.end };
		if (!crossesAny(c, code)) cands.push({ k: e.kind, ...c, pri: e.kind === 'strong' ? 120 : 100 });
	}

	cands.sort((x, y) => x.start - y.start || y.end - y.start - (x.end - x.start) || y.pri - x.pri);
	const kept: Cand[] = [];
	let lastEnd = -1;
	for (const c of cands) {
		// Sorted by start, so a candidate overlaps a kept one only if it starts before the last kept end.
		if (c.start < lastEnd) continue;
		kept.push(c);
		lastEnd = c.end;
	}

	const out: InlineNode[] = [];
	let pos = absStart;
	const pushPlain = (s: number, e: number) => {
		if (e > s) out.push({ type: 'text', text: t.slice(s, e), sourceRange: range(ctx, s, e) });
	};
	// Escapes and character references are nodes of their own: shown as their character, kept as typed.
	const pushText = (s: number, e: number) => {
		if (e <= s) return;
		let at = s;
		for (const r of characterReferenceSpans(t.slice(s, e))) {
			pushPlain(at, s + r.start);
			out.push({ type: 'charRef', text: t.slice(s + r.start, s + r.end), sourceRange: range(ctx, s + r.start, s + r.end) });
			at = s + r.end;
		}
		pushPlain(at, e);
	};
	const inner = (s: number, e: number) => buildRichInlinesForRange(source, s, e, ctx, { allowLinksAndWiki: false });
	for (const c of kept) {
		const s = Math.max(c.start, absStart);
		const e = Math.min(c.end, absEnd);
		pushText(pos, s);
		const sr = range(ctx, s, e);
		switch (c.k) {
			case 'code': out.push({ type: 'code', text: c.text, sourceRange: sr }); break;
			case 'link': {
				const p = c.p;
				if (p.isImage) {
					let altEnd = p.labelEnd;
					let displayWidth: number | 'full' | null = null;
					let floatAlign: 'left' | 'center' | 'right' | null = null;
					if (p.inlineDestination) {
						const lay = parseImageLabelLayout(t.slice(p.labelStart, p.labelEnd)).layout;
						if (lay) {
							altEnd = p.labelStart + lay.altEnd;
							displayWidth = lay.displayWidth;
							floatAlign = lay.floatAlign;
						}
					}
					// The alt text is trimmed, so the parse runs over the trimmed span.
					let as = p.labelStart;
					let ae = altEnd;
					if (displayWidth !== null) {
						while (as < ae && /\s/.test(t[as])) as++;
						while (ae > as && /\s/.test(t[ae - 1])) ae--;
					}
					out.push({ type: 'image', children: inner(as, ae), href: p.href, title: p.title, displayWidth, floatAlign, sourceRange: sr });
				} else {
					const node: InlineNode = { type: 'link', children: inner(p.labelStart, p.labelEnd), href: p.href, title: p.title, sourceRange: sr };
					if (p.referenceLabel !== undefined) node.referenceLabel = p.referenceLabel;
					out.push(node);
				}
				break;
			}
			case 'wiki': out.push({ type: 'wikiLink', target: c.target, label: c.label, sourceRange: sr }); break;
			case 'autolink': out.push({ type: 'autolink', href: c.href, sourceRange: sr }); break;
			case 'mention': out.push({ type: 'mention', kind: c.kind, name: c.name, sourceRange: sr }); break;
			case 'html': out.push({ type: 'htmlTag', text: t.slice(c.start, c.end), sourceRange: sr }); break;
			case 'icon': {
				const node: InlineNode = { type: 'icon', prefix: c.prefix, name: c.name, sourceRange: sr };
				if (c.href !== undefined) node.href = c.href;
				out.push(node);
				break;
			}
			case 'strike': out.push({ type: 'strikethrough', children: inner(c.start + 2, c.end - 2), sourceRange: sr }); break;
			case 'highlight': {
				const insideStart = c.start + 2;
				const insideEnd = c.end - 2;
				const { color, bodyStart } = parseHighlightColorPrefix(t.slice(insideStart, insideEnd));
				const bs = insideStart + bodyStart;
				let children = inner(bs, insideEnd);
				if (children.length === 0) children = [{ type: 'text', text: t.slice(bs, insideEnd), sourceRange: range(ctx, bs, insideEnd) }];
				out.push({ type: 'highlight', color, children, sourceRange: sr });
				break;
			}
			case 'emphasis': out.push({ type: 'emphasis', children: inner(c.start + 1, c.end - 1), sourceRange: sr }); break;
			case 'strong': out.push({ type: 'strong', children: inner(c.start + 2, c.end - 2), sourceRange: sr }); break;
		}
		pos = e;
	}
	pushText(pos, absEnd);
	return out;
}

/** Reads a detached text (not at a source position); every node carries the synthetic range. */
export function buildDetachedInlines(text: string, options: BuildOptions = {}): InlineNode[] {
	return withSyntheticRanges(buildRichInlinesForRange(text, 0, text.length, createRichInlineContext(text), options));
}

export function withSyntheticRanges(nodes: InlineNode[]): InlineNode[] {
	return nodes.map((n) => {
		const c = { ...n, sourceRange: { start: -1, end: -1, startLine: -1, endLine: -1, synthetic: true } } as InlineNode;
		if ('children' in c) (c as { children: InlineNode[] }).children = withSyntheticRanges(c.children);
		return c;
	});
}
