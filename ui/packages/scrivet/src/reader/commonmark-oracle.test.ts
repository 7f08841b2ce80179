// The dialect against the CommonMark examples: where it agrees, and where it differs on purpose.
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { parseMarkdownDocument } from './parse-document';
import { buildRichInlinesForRange } from '../inline/build-inlines';
import { createRichInlineContext } from '../inline/context';
import { applyInlineSecondPass } from '../inline/second-pass';
import type { InlineNode } from '../model/types';

const { tests } = createRequire(import.meta.url)('commonmark-spec') as { tests: { markdown: string; html: string; number: number }[] };
const example = (n: number) => tests.find((t) => t.number === n)!;

function collapse(kinds: string[]): string[] {
	return kinds.filter((k, i) => !(i > 0 && (k === 'paragraph' || k === 'list') && kinds[i - 1] === k));
}

const OURS: Record<string, string> = {
	paragraph: 'paragraph', heading: 'heading', listItem: 'list', horizontalRule: 'hr', codeFence: 'code', blockquote: 'quote', htmlBlock: 'html'
};
const THEIRS: Record<string, string> = { p: 'paragraph', ul: 'list', ol: 'list', hr: 'hr', pre: 'code', blockquote: 'quote' };

const ourKinds = (md: string) => collapse(parseMarkdownDocument(md).blocks.map((b) => OURS[b.type] ?? b.type));
function theirKinds(html: string): string[] {
	const body = new DOMParser().parseFromString(html, 'text/html').body;
	return collapse([...body.children].map((e) => { const t = e.tagName.toLowerCase(); return /^h[1-6]$/.test(t) ? 'heading' : THEIRS[t] ?? t; }));
}

const range = (a: number, b: number) => Array.from({ length: b - a + 1 }, (_, i) => a + i);

describe('top-level kinds', () => {
	const agree = [...range(42, 47), ...range(50, 58), 60, ...range(61, 68), ...range(71, 78), 119, 121, 122, 124, ...range(128, 138), 140, 142, 144, 145, 147, ...range(219, 224), 226, 227];
	it.each(agree)('example %i agrees', (n) => {
		const e = example(n);
		expect(ourKinds(e.markdown)).toEqual(theirKinds(e.html));
	});

	const differ: [number[], string][] = [
		[[48, 69, 225], 'no indented code'],
		[[49, 70], 'no continuation lines'],
		[[59, 141], 'no setext headings'],
		[[79], '"#" alone is no heading'],
		[[120, 123, 125, 139, 143, 146], 'no tilde fences'],
		[[126, 127], 'fences must close']
	];
	it.each(differ.flatMap(([ns, why]) => ns.map((n) => [n, why] as const)))('example %i differs: %s', (n) => {
		const e = example(n);
		expect(ourKinds(e.markdown)).not.toEqual(theirKinds(e.html));
	});
});

type Tree = string | { k: string; c: Tree[] };
function ourTree(nodes: InlineNode[]): Tree[] {
	const out: Tree[] = [];
	for (const n of nodes) {
		if (n.type === 'emphasis' || n.type === 'strong') out.push({ k: n.type, c: ourTree(n.children) });
		else if ('text' in n) {
			if (typeof out[out.length - 1] === 'string') out[out.length - 1] += n.text;
			else out.push(n.text);
		}
	}
	return out;
}
function theirTree(node: Node): Tree[] {
	const out: Tree[] = [];
	for (const c of node.childNodes) {
		if (c.nodeType === 3) {
			if (typeof out[out.length - 1] === 'string') out[out.length - 1] += c.textContent ?? '';
			else out.push(c.textContent ?? '');
		} else if (c.nodeName === 'EM' || c.nodeName === 'STRONG') out.push({ k: c.nodeName === 'EM' ? 'emphasis' : 'strong', c: theirTree(c) });
	}
	return out;
}
const inlineOf = (s: string) => buildRichInlinesForRange(s, 0, s.length, createRichInlineContext(s));
const theirInline = (html: string) => theirTree(new DOMParser().parseFromString(html, 'text/html').body.firstElementChild ?? document.createElement('p'));

describe('inline reader', () => {
	const plain = tests.filter(
		(t) => t.number >= 350 && t.number <= 481 && !/[[\]`<&\\]/.test(t.markdown) && t.markdown.trimEnd().split('\n').length === 1
	);
	it('has the one-line emphasis examples', () => expect(plain.length).toBe(108));
	it.each(plain.map((t) => [t.number, t] as const))('emphasis example %i gives the same tree', (_n, t) => {
		const md = t.markdown.replace(/\n$/, '');
		expect(ourTree(inlineOf(md))).toEqual(theirInline(t.html));
	});

	// Code spans are read through the document, where every line is a paragraph of its own.
	const codeOf = (md: string) =>
		applyInlineSecondPass(parseMarkdownDocument(md)).blocks.flatMap((b) => (b.inlines ?? []).filter((n) => n.type === 'code').map((n) => (n as { text: string }).text));
	const theirCode = (html: string) => [...new DOMParser().parseFromString(html, 'text/html').querySelectorAll('code')].map((c) => c.textContent);
	it.each([...range(328, 333), ...range(338, 341), 343, 345, 347, 348, 349])('code span example %i agrees', (n) => {
		const e = example(n);
		expect(codeOf(e.markdown)).toEqual(theirCode(e.html));
	});
	it.each([334, 335, 336, 337, 342, 344])('code span example %i differs', (n) => {
		const e = example(n);
		expect(codeOf(e.markdown)).not.toEqual(theirCode(e.html));
	});
});
