// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { buildRichInlinesForRange } from './build-inlines';
import { createRichInlineContext } from './context';
import { inlineNodesToPlainText } from './plain';
import type { InlineNode } from '../model/types';
import { safeHref } from '../inline-specs/safe-href';

const parse = (s: string) => buildRichInlinesForRange(s, 0, s.length, createRichInlineContext(s));
type Shape = string | [string, Shape[]];
const shape = (nodes: InlineNode[]): Shape[] => nodes.map((n) => ('children' in n ? [n.type, shape(n.children)] : n.type));

describe('candidates and choice', () => {
	it.each<[string, Shape[]]>([
		['`a` and `` ` ``', ['code', 'text', 'code']],
		['\\`a`', ['charRef', 'text']],
		['\\\\`a`', ['charRef', 'code']],
		['~~a **b** c~~', [['strikethrough', ['text', ['strong', ['text']], 'text']]]],
		['[l](http://a) [[T|L]] @[Page] @user <https://x.example>', [['link', ['text']], 'text', 'wikiLink', 'text', 'mention', 'text', 'mention', 'text', 'autolink']],
		['a@b', ['text']],
		['[[toc]]', ['text']],
		['[[   ]]', ['text']],
		['**[l](http://a)**', [['strong', ['text']]]],
		['==red:word==', [['highlight', ['text']]]],
		// A run between spaces (or a line's edges) opens and closes nothing, as other readers read it.
		['====', ['text']],
		['x ~~~~ y', ['text']],
		['a ~~ b ~~ c', ['text']],
		['a ~~b~~ c', ['text', ['strikethrough', ['text']], 'text']],
		['x ==~~~~== y', ['text', ['highlight', ['text']], 'text']],
		// A closer never takes an opener of its own run.
		['x~~~~y', ['text']],
		['x====y', ['text']],
		['a~~~~b~~c', ['text', ['strikethrough', ['text']], 'text']],
		['x~~a~~~~~~b~~y', ['text', ['strikethrough', ['text']], 'text', ['strikethrough', ['text']], 'text']],
		['*a*', [['emphasis', ['text']]]],
		['***a***', [['emphasis', [['strong', ['text']]]]]],
		['snake_case_name', ['text']],
		['*a\nb*', ['text']],
		['x :mdi:home: y', ['text', 'icon', 'text']],
		['x:mdi:home:', ['text']],
		['\\:mdi:home:', ['charRef', 'text']],
		['a &#38; &#x23;&#35; \\q &#; \\', ['text', 'charRef', 'text', 'charRef', 'charRef', 'text']],
		['**a\\*b**', [['strong', ['text', 'charRef', 'text']]]],
		['<b>x</i>', ['htmlTag', 'text', 'htmlTag']]
	])('%j', (src, expected) => expect(shape(parse(src))).toEqual(expected));

	it('fills node fields', () => {
		const [h] = parse('==red:word==') as Extract<InlineNode, { type: 'highlight' }>[];
		expect(h.color).toBe('red');
		expect(inlineNodesToPlainText(h.children)).toBe('word');
		const [nc] = parse('==a;b:c==') as Extract<InlineNode, { type: 'highlight' }>[];
		expect(nc.color).toBeNull();
		const [code] = parse('``  ` ``');
		expect(code).toMatchObject({ type: 'code', text: ' `' });
		const [img] = parse('![cat|:300:](c.png "T")') as Extract<InlineNode, { type: 'image' }>[];
		expect(img).toMatchObject({ href: 'c.png', title: 'T', displayWidth: 300, floatAlign: 'center' });
		const [bad] = parse('![cat|0](c.png)') as Extract<InlineNode, { type: 'image' }>[];
		expect(bad.displayWidth).toBeNull();
		expect(inlineNodesToPlainText(bad.children)).toBe('cat|0');
		const [js] = parse('[x](javascript:alert(1))') as Extract<InlineNode, { type: 'link' }>[];
		expect(js.href).toBeNull();
	});

	it('resolves reference links, the later definition winning', () => {
		const src = '[a][B]\n\n[b]: /one\n[b]: /two "t"';
		const nodes = buildRichInlinesForRange(src, 0, 6, createRichInlineContext(src));
		expect(nodes[0]).toMatchObject({ type: 'link', href: '/two', title: 't', referenceLabel: 'B' });
	});

	it('gives absolute ranges with line numbers', () => {
		const src = 'x\nab *c*';
		const nodes = buildRichInlinesForRange(src, 2, src.length, createRichInlineContext(src));
		expect(nodes[1].sourceRange).toEqual({ start: 5, end: 8, startLine: 1, endLine: 1 });
	});
});

describe('safeHref', () => {
	it.each([
		['https://a', 'https://a'],
		['  rel/path ', 'rel/path'],
		['#frag', '#frag'],
		['mailto:a@b', 'mailto:a@b'],
		['JavaScript:x', null],
		['data:image/png;base64,AA', null],
		['//evil.example', null],
		['ftp://x', null],
		['', null]
	])('%j', (href, expected) => expect(safeHref(href)).toBe(expected));
});

describe('pathological lines stay near-linear', () => {
	const time = (s: string) => {
		const t = performance.now();
		parse(s);
		return performance.now() - t;
	};
	it.each([
		['brackets', '['.repeat(100_000)],
		['growing backtick runs', Array.from({ length: 400 }, (_, i) => '`'.repeat(i + 1)).join('a')],
		['stars', '*a '.repeat(30_000)],
		['tildes', '~~a '.repeat(30_000)],
		['equals', '==a '.repeat(30_000)]
	])('%s', (_n, s) => expect(time(s)).toBeLessThan(2000));
});
