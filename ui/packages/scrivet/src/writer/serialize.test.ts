import { describe, expect, it } from 'vitest';
import { readDocument } from '../reparse/coordinator';
import {
	normalizeBlockSliceReplacement,
	serializeEditorBlock,
	serializeInlineNodes,
	serializeMarkdownDocument,
	serializeMarkdownDocumentPreserving
} from './serialize';
import type { EditorBlock, InlineNode } from '../model/types';
import { serializeRowInlineNodes } from './inline-writer';

const R = { start: -1, end: -1, startLine: -1, endLine: -1, synthetic: true };
const text = (t: string): InlineNode => ({ type: 'text', text: t, sourceRange: R });
const canonical = (s: string) => serializeMarkdownDocument(readDocument(s));
type Shape = string | [string, Shape[]];
const shape = (nodes: InlineNode[]): Shape[] => nodes.map((n) => ('children' in n ? [n.type, shape(n.children)] : n.type));
const inlineShapes = (s: string) => readDocument(s).blocks.map((b) => shape(b.inlines ?? []));
const kindsOf = (s: string) => readDocument(s).blocks.map((b) => b.type);

describe('inline writer', () => {
	it.each<[string, InlineNode[], string]>([
		['text unchanged', [text('*a*')], '*a*'],
		['code with a backtick', [{ type: 'code', text: 'a`b', sourceRange: R }], '``a`b``'],
		['code starting with a backtick', [{ type: 'code', text: '``', sourceRange: R }], '` `` `'],
		['link without href', [{ type: 'link', children: [text('L')], href: null, title: null, sourceRange: R }], 'L'],
		['image without href', [{ type: 'image', children: [text('A')], href: null, title: null, displayWidth: null, floatAlign: null, sourceRange: R }], 'A'],
		['wiki label = target', [{ type: 'wikiLink', target: 'T', label: 'T', sourceRange: R }], '[[T]]'],
		['collapsed reference', [{ type: 'link', children: [text('Foo  Bar')], href: '/x', title: null, referenceLabel: 'foo bar', sourceRange: R }], '[Foo  Bar]'],
		['escaped title', [{ type: 'link', children: [text('a')], href: '/x', title: 'say "hi" \\', sourceRange: R }], '[a](/x "say \\"hi\\" \\\\")'],
		['address with a space keeps brackets', [{ type: 'link', children: [text('a')], href: 'my file.md', title: null, sourceRange: R }], '[a](<my file.md>)'],
		['image layout', [{ type: 'image', children: [text('c')], href: 'c.png', title: null, displayWidth: 200, floatAlign: 'right', sourceRange: R }], '![c|200:](c.png)']
	])('%s', (_n, nodes, out) => expect(serializeInlineNodes(nodes)).toBe(out));

	// The editor reads no emphasis or link over a line break: a mark over one is written per line.
	it.each<[string, InlineNode[], string]>([
		['a link', [{ type: 'link', children: [text('one  \ntwo')], href: '/u', title: null, sourceRange: R }], '[one](/u)  \n[two](/u)'],
		['a highlight, a later line\'s blanks outside it', [{ type: 'highlight', color: null, children: [text('one  \n  # two')], sourceRange: R }], '==one==  \n  ==# two=='],
		['code', [text('a '), { type: 'code', text: 'one  \n# two', sourceRange: R }], 'a `one`  \n`# two`'],
		['emphasis in bold', [{ type: 'strong', children: [text('a '), { type: 'emphasis', children: [text('b  \nc')], sourceRange: R }], sourceRange: R }], '**a *b***  \n***c***']
	])('writes %s over a line break line by line', (_n, nodes, out) => {
		expect(serializeRowInlineNodes(nodes, 'paragraph')).toBe(out);
		expect(canonical(out)).toBe(out);
	});

	it('reads back an angle-bracket address with a space or parenthesis', () => {
		for (const src of ['[a](<my file.md>)', '[a](<x(1).md>)']) {
			const doc = readDocument(src);
			expect(canonical(src)).toBe(src);
			expect(doc.blocks[0].inlines![0].type).toBe('link');
		}
	});
});

describe('canonical forms', () => {
	it.each([
		['a list keeps the bullet it is written with', '* a\n+ b', '* a\n* b'],
		['lists have no blank lines', '1. a\n- b', '1. a\n- b'],
		['heading then paragraph', '# H\n\np', '# H\n\np'],
		['closing hashes dropped', '  ## T ##', '## T'],
		['stars rule', '***', '---'],
		['empty paragraph', ' ', ' '],
		['indented empty paragraph', '\t ', '\t '],
		['soft break', 'a  \nb', 'a  \nb'],
		['task states', '- [X] a\n- [/] b\n- [ab] c', '- [x] a\n- [/] b\n- [ab] c'],
		['table', '|a|b|\n|:---:|---:|\n|1|', '| a | b |\n| :---: | ---: |\n| 1 |  |'],
		['quote with continuation and body paragraph', '> a\n> b\n>\n> c', '> a\n> b\n>\n> c'],
		['nested quote', '> a\n> > n', '> a\n>\n> > n'],
		['toggle, nested toggle fence longer', '+++ T\n++++++ I\nx\n++++++\n+++', '+++ T\n++++ I\nx\n++++\n+++'],
		['columns shares', '<columns>\n<column width="1">\na\n</column>\n<column width="3">\n</column>\n</columns>', '<columns>\n\t<column width="0.25">\n\ta\n\t</column>\n\t<column width="0.75">\n\t \n\t</column>\n</columns>'],
		['fence with info words', '```python extra\nx\n```', '```python\nx\n```'],
		['empty fence', '```\n```', '```\n\n```'],
		['bookmark attribute order', '<bookmark title="T &amp; &quot;q&quot;" url="https://a.example/" />', '<bookmark url="https://a.example/" title="T &amp; &quot;q&quot;" />']
	])('%s', (_n, src, out) => expect(canonical(src)).toBe(out));

	it('writes code holding a backtick line with a longer fence, so it reads back unchanged', () => {
		const src = '````\n```\ninner\n```\n````';
		const out = canonical(src);
		expect(out).toBe(src);
		const block: EditorBlock = { type: 'codeFence', id: 'x', sourceRange: R, data: { kind: 'fenced', language: null, code: '`````\nz', startLine: 0 } };
		const written = serializeEditorBlock(block);
		expect(readDocument(written).blocks[0].data.code).toBe('`````\nz');
	});

	it('writes every admitted child of a callout and a toggle', () => {
		const bm = '<bookmark url="https://x.example/" />';
		expect(canonical(`> [!note] N\n> ${bm}`)).toBe(`> [!note] N\n> ${bm}`);
		expect(canonical(`+++ T\n${bm}\n+++`)).toBe(`+++ T\n${bm}\n+++`);
	});

	it('keeps the later lines of a soft-broken quote paragraph and a container body line of an unclosed fence', () => {
		expect(canonical('> one  \n> two')).toBe('> one  \n> two');
		expect(canonical('> [!note]\n> ```\n> kept')).toBe('> [!note]\n> \\```\n> kept');
		expect(kindsOf(canonical('> [!note]\n> ```\n> kept'))).toEqual(['callout']);
	});
});

describe('canonical form is a fixed point', () => {
	it.each([
		'_a_*b*',
		'**a** *b* ~~c~~ ==d== `e` [f](g) ![h](i) [[j|k]] @[l] @m <https://n.example> :mdi:home:',
		'# H\n\n- a\n    - b\n    cont\n1. c\n\n> q\n> r\n>\n> s\n\n> [!tip] T\n> - x\n> - y\n>\n> p\n\n+++- T\n++++ I\nz\n++++\n+++',
		'| a | b \\| c |\n| --- | --- |\n| `|` | x |',
		'<columns>\n\t<column width="0.5">\n\t- a\n\t- b\n\n\tp\n\t</column>\n\t<column width="0.5">\n\t \n\t</column>\n</columns>'
	])('%j', (src) => {
		const once = canonical(src);
		expect(canonical(once)).toBe(once);
		expect(kindsOf(once)).toEqual(kindsOf(src));
		expect(inlineShapes(once)).toEqual(inlineShapes(src));
	});
});

describe('preserving writer', () => {
	const fixture = '---\r\ntitle: x\r\n---\r\n# Head\r\n\r\n* star item\r\n- [ ] task\r\n\r\nline\r\rlone CR\r\n\tindented 😀 中文\r\n\r\n| a | b |\r\n| --- | --- |\r\n| 1 | 2 |\r\n\r\n> [!note] N\r\n> body\r\n\r\n+++ T\r\nx\r\n+++\r\n\r\n````\r\n```\r\n````\r\n';

	it('gives the input back byte for byte when nothing is dirty', () => {
		for (const src of [fixture, '', '\n\n', 'x', '  lead\n\n\ntrail\n\n\n']) {
			expect(serializeMarkdownDocumentPreserving(readDocument(src), new Set())).toBe(src);
		}
	});

	it('with one block dirty changes only that block and keeps its line break', () => {
		const doc = readDocument(fixture);
		doc.blocks.forEach((b, i) => {
			const out = serializeMarkdownDocumentPreserving(doc, new Set([b.id]));
			const before = fixture.slice(0, b.sourceRange.start);
			const after = fixture.slice(b.sourceRange.end);
			expect(out.startsWith(before), `block ${i} ${b.type}`).toBe(true);
			expect(out.endsWith(after), `block ${i} ${b.type}`).toBe(true);
			expect(readDocument(out).blocks.map((x) => x.type), `block ${i}`).toEqual(doc.blocks.map((x) => x.type));
		});
	});

	it('rewrites a list item together with its nested lines, not beside them', () => {
		const src = '- a\n    - b\n- c\n';
		const doc = readDocument(src);
		expect(serializeMarkdownDocumentPreserving(doc, new Set([doc.blocks[0].id]))).toBe(src);
	});

	it('adds the line feed a rewritten slice needs', () => {
		expect(normalizeBlockSliceReplacement('# a\n\nb', 0, 4, '## b')).toBe('## b\n');
		expect(normalizeBlockSliceReplacement('# a', 0, 3, '## b')).toBe('## b');
		expect(normalizeBlockSliceReplacement('* a\r\nb', 0, 5, '- a')).toBe('- a\r\n');
	});
});
