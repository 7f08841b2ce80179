// The one HTML policy of block and inline HTML. The sanitiser is the only DOM this package touches.
import createDOMPurify, { type Config, type DOMPurify } from 'dompurify';
import { ALLOWED_TAGS, FORBIDDEN_BLOCK_TAGS, parseHtmlTagToken, type HtmlTagToken } from './html-tokens';
import type { InlineNode } from './types';

const SAFE_ATTRS = new Set([
	'href', 'src', 'class', 'id', 'title', 'lang', 'dir', 'role', 'align', 'colspan', 'rowspan', 'headers', 'scope',
	'datetime', 'cite', 'open', 'width', 'height', 'start', 'reversed', 'type', 'value', 'srcset', 'sizes', 'alt',
	'loading', 'decoding'
]);

const DATA_IMAGE = /^data:image\/(?:png|jpg|jpeg|gif|webp|svg\+xml);/i;

/** An address for `href` or `src`; a picture `data:` address only where a picture is loaded (`src` of `img`, `source`). */
export function isSafeHtmlUrl(value: string, allowDataImage: boolean): boolean {
	const v = value.trim();
	if (v === '') return false;
	const lower = v.toLowerCase();
	if (lower.startsWith('data:')) return allowDataImage && DATA_IMAGE.test(v);
	return !(lower.startsWith('javascript:') || lower.startsWith('vbscript:') || lower.startsWith('file:'));
}

function isSafeSrcset(value: string, allowDataImage: boolean): boolean {
	// Candidates are "address [descriptor]" separated by commas; an address runs to white space
	// (a data: address holds commas itself), a trailing comma ends it.
	const urls: string[] = [];
	let i = 0;
	const v = value;
	while (i < v.length) {
		while (i < v.length && (/\s/.test(v[i]) || v[i] === ',')) i++;
		if (i >= v.length) break;
		let j = i;
		while (j < v.length && !/\s/.test(v[j])) j++;
		let url = v.slice(i, j);
		if (url.endsWith(',')) {
			url = url.replace(/,+$/, '');
			i = j;
		} else {
			const comma = v.indexOf(',', j);
			i = comma < 0 ? v.length : comma + 1;
		}
		urls.push(url);
	}
	return urls.length > 0 && urls.every((u) => isSafeHtmlUrl(u, allowDataImage));
}

export function isSafeHtmlAttribute(tag: string, name: string, value: string): boolean {
	const n = name.toLowerCase();
	if (n.startsWith('on')) return false;
	if (!(n.startsWith('aria-') || n.startsWith('data-') || SAFE_ATTRS.has(n))) return false;
	const pictureSrc = tag === 'img' || tag === 'source';
	if (n === 'href') return isSafeHtmlUrl(value, false);
	if (n === 'src') return isSafeHtmlUrl(value, pictureSrc);
	if (n === 'srcset') return isSafeSrcset(value, pictureSrc);
	return true;
}

const CONFIG: Config = {
	USE_PROFILES: { html: true },
	FORBID_TAGS: FORBIDDEN_BLOCK_TAGS,
	FORBID_ATTR: ['style'],
	ALLOW_DATA_ATTR: true,
	ALLOW_ARIA_ATTR: true
};

let purifier: DOMPurify | null = null;

function instance(): DOMPurify {
	if (purifier) return purifier;
	const p = createDOMPurify(window);
	p.addHook('uponSanitizeAttribute', (node, data) => {
		if (!isSafeHtmlAttribute(node.nodeName.toLowerCase(), data.attrName, data.attrValue)) data.keepAttr = false;
	});
	purifier = p;
	return p;
}

function collapse(s: string): string {
	return s.replace(/\s+/g, ' ').trim().toLowerCase();
}

/** The raw HTML parsed and written again by the browser, so mere re-serialisation does not count as removal. */
function reserialize(raw: string): string {
	const t = document.createElement('template');
	t.innerHTML = raw;
	return t.innerHTML;
}

export interface SanitizedHtml {
	html: string;
	stripped: boolean;
}

export function sanitizeHtmlFragment(raw: string): SanitizedHtml {
	const p = instance();
	const html = p.sanitize(raw, CONFIG) as unknown as string;
	const removed = p.removed.length > 0;
	return { html, stripped: removed || collapse(html) !== collapse(reserialize(raw)) };
}

/** The attributes of one tag that both the safe list and the sanitiser keep. */
function keptAttributes(token: Extract<HtmlTagToken, { attrs: unknown }>): [string, string][] {
	const safe = token.attrs.filter(([n, v]) => isSafeHtmlAttribute(token.name, n, v));
	if (safe.length === 0) return [];
	const el = document.createElement(token.name);
	for (const [n, v] of safe) {
		try {
			el.setAttribute(n, v);
		} catch {
			// A name the DOM refuses is dropped.
		}
	}
	const clean = instance().sanitize(el.outerHTML, { ...CONFIG, RETURN_DOM_FRAGMENT: true }) as unknown as DocumentFragment;
	const first = clean.firstElementChild;
	if (!first || first.nodeName.toLowerCase() !== token.name) return [];
	return safe.filter(([n]) => first.hasAttribute(n)).map(([n]) => [n, first.getAttribute(n) ?? '']);
}

export type RenderHtmlNode =
	| { kind: 'node'; node: InlineNode }
	| { kind: 'text'; text: string }
	| { kind: 'element'; name: string; attrs: [string, string][]; children: RenderHtmlNode[]; void: boolean };

export function isAllowedInlineTag(name: string): boolean {
	return ALLOWED_TAGS.has(name.toLowerCase());
}

/** Pairs raw inline tags into element records for display; never HTML text. */
export function pairInlineHtmlForRender(nodes: InlineNode[]): RenderHtmlNode[] {
	return pairForRender(nodes, null);
}

/** The tags of a node list that the display leaves as their raw text (unmatched, or not allowed). */
export function literalInlineTags(nodes: InlineNode[]): Set<InlineNode> {
	const literal = new Set<InlineNode>();
	pairForRender(nodes, literal);
	return literal;
}

function pairForRender(nodes: InlineNode[], literal: Set<InlineNode> | null): RenderHtmlNode[] {
	// Collecting the literal tags needs no attributes (and no sanitiser).
	const attrsOf = (tok: Extract<HtmlTagToken, { attrs: unknown }>): [string, string][] => (literal ? [] : keptAttributes(tok));
	type Frame = { name: string; raw: string; node: InlineNode; attrs: [string, string][]; children: RenderHtmlNode[] };
	const top: RenderHtmlNode[] = [];
	const stack: Frame[] = [];
	const target = () => (stack.length ? stack[stack.length - 1].children : top);
	const asText = (n: InlineNode, raw: string) => {
		literal?.add(n);
		target().push({ kind: 'text', text: raw });
	};
	const unwind = (f: Frame) => {
		asText(f.node, f.raw);
		target().push(...f.children);
	};
	for (const n of nodes) {
		if (n.type !== 'htmlTag') {
			target().push({ kind: 'node', node: n });
			continue;
		}
		const tok = parseHtmlTagToken(n.text);
		if (!tok || tok.kind === 'comment') continue;
		if (tok.kind === 'close') {
			let idx = -1;
			for (let i = stack.length - 1; i >= 0; i--) if (stack[i].name === tok.name) { idx = i; break; }
			if (idx < 0) {
				asText(n, tok.raw);
				continue;
			}
			while (stack.length - 1 > idx) unwind(stack.pop()!);
			const f = stack.pop()!;
			target().push({ kind: 'element', name: f.name, attrs: f.attrs, children: f.children, void: false });
			continue;
		}
		if (!isAllowedInlineTag(tok.name)) {
			asText(n, tok.raw);
			continue;
		}
		if (tok.kind === 'void') target().push({ kind: 'element', name: tok.name, attrs: attrsOf(tok), children: [], void: true });
		else stack.push({ name: tok.name, raw: tok.raw, node: n, attrs: attrsOf(tok), children: [] });
	}
	while (stack.length) unwind(stack.pop()!);
	return top;
}

export type EditHtmlNode =
	| { kind: 'node'; node: InlineNode; offset: number }
	| { kind: 'marker'; raw: string; offset: number }
	| {
			kind: 'element';
			name: string;
			attrs: [string, string][];
			openRaw: string;
			openOffset: number;
			closeRaw: string;
			closeOffset: number;
			children: EditHtmlNode[];
	  };

/** The same pairing for editing: every node keeps its plain offset; what does not pair stays a marker. */
export function pairInlineHtmlForEdit(nodes: InlineNode[], startOffset = 0, plainLength: (n: InlineNode) => number): EditHtmlNode[] {
	type Frame = { name: string; raw: string; offset: number; attrs: [string, string][]; children: EditHtmlNode[] };
	const top: EditHtmlNode[] = [];
	const stack: Frame[] = [];
	const target = () => (stack.length ? stack[stack.length - 1].children : top);
	const unwind = (f: Frame) => target().push({ kind: 'marker', raw: f.raw, offset: f.offset }, ...f.children);
	let offset = startOffset;
	for (const n of nodes) {
		if (n.type !== 'htmlTag') {
			target().push({ kind: 'node', node: n, offset });
			offset += plainLength(n);
			continue;
		}
		const at = offset;
		offset += n.text.length;
		const tok = parseHtmlTagToken(n.text);
		if (!tok || tok.kind === 'comment' || tok.kind === 'void' || !isAllowedInlineTag(tok.name)) {
			if (tok?.kind !== 'close') {
				target().push({ kind: 'marker', raw: n.text, offset: at });
				continue;
			}
		}
		if (tok!.kind === 'close') {
			let idx = -1;
			for (let i = stack.length - 1; i >= 0; i--) if (stack[i].name === tok!.name) { idx = i; break; }
			if (idx < 0) {
				target().push({ kind: 'marker', raw: n.text, offset: at });
				continue;
			}
			while (stack.length - 1 > idx) unwind(stack.pop()!);
			const f = stack.pop()!;
			target().push({ kind: 'element', name: f.name, attrs: f.attrs, openRaw: f.raw, openOffset: f.offset, closeRaw: n.text, closeOffset: at, children: f.children });
			continue;
		}
		const open = tok as Extract<HtmlTagToken, { attrs: unknown }>;
		stack.push({ name: open.name, raw: n.text, offset: at, attrs: keptAttributes(open), children: [] });
	}
	while (stack.length) unwind(stack.pop()!);
	return top;
}
