import { afterEach, describe, expect, it } from 'vitest';
import { renderMarkdown } from './markdown';
import { markdownInlineText, markdownPlainTextExcerpt } from './markdown-text';
import { configureKitPlatform, resetKitPlatform } from './platform';

afterEach(() => resetKitPlatform());

function dom(html: string): HTMLElement {
	const div = document.createElement('div');
	div.innerHTML = html;
	return div;
}

describe('renderMarkdown', () => {
	it('gives the empty text for empty input', async () => {
		expect(await renderMarkdown('')).toBe('');
	});

	it('resolves a relative image against the file folder through the asset URL', async () => {
		configureKitPlatform({ convertFileSrc: (p) => `asset://localhost/${encodeURIComponent(p)}` });
		const html = dom(await renderMarkdown('![A cat](cat.png)\n\n<img src="img/dog.png">', 'C:\\docs\\note.md'));
		const [cat, dog] = html.querySelectorAll('img');
		expect(cat.getAttribute('src')).toBe('asset://localhost/' + encodeURIComponent('C:\\docs\\cat.png'));
		expect(cat.getAttribute('alt')).toBe('A cat');
		expect(dog.getAttribute('src')).toBe('asset://localhost/' + encodeURIComponent('C:\\docs\\img\\dog.png'));
	});

	it('keeps sources with a scheme or an absolute path, and leaves sources alone without a file', async () => {
		configureKitPlatform({ convertFileSrc: (p) => `asset://x/${p}` });
		const withFile = dom(await renderMarkdown('![](https://e.org/a.png) ![](/abs/b.png)', '/notes/n.md'));
		expect([...withFile.querySelectorAll('img')].map((i) => i.getAttribute('src'))).toEqual([
			'https://e.org/a.png',
			'asset://x//abs/b.png'
		]);
		const without = dom(await renderMarkdown('![](cat.png)'));
		expect(without.querySelector('img')?.getAttribute('src')).toBe('cat.png');
	});

	it('renders task items as disabled check boxes, ticked for x in either case', async () => {
		const html = dom(await renderMarkdown('- [x] done\n- [ ] open\n- [X] also'));
		const boxes = [...html.querySelectorAll('input[type=checkbox]')] as HTMLInputElement[];
		expect(boxes.map((b) => [b.disabled, b.checked])).toEqual([
			[true, true],
			[true, false],
			[true, true]
		]);
	});

	it('removes scripts, event handlers and script URLs', async () => {
		const html = await renderMarkdown(
			'<script>alert(1)</script><img src="x.png" onerror="alert(2)">\n\n[go](javascript:alert(3)) <a href="javascript:alert(4)">x</a><style>*{}</style>'
		);
		expect(html).not.toMatch(/script|onerror|alert|<style/i);
		expect(dom(html).querySelector('img')).not.toBeNull();
	});

	it('opens links in a new window without an opener', async () => {
		const a = dom(await renderMarkdown('[site](https://example.org)')).querySelector('a')!;
		expect(a.getAttribute('target')).toBe('_blank');
		expect(a.getAttribute('rel')).toContain('noopener');
	});

	it('puts front matter first as escaped rows and drops rows without a value', async () => {
		const html = dom(await renderMarkdown('---\ntitle: "<b>Hi</b>"\nempty:\n: nokey\n---\n# Head'));
		const rows = html.querySelectorAll('.md-frontmatter__row');
		expect(rows).toHaveLength(1);
		expect(rows[0].textContent).toBe('title: <b>Hi</b>');
		expect(html.firstElementChild?.className).toBe('md-frontmatter');
		expect(html.querySelector('h1')?.textContent).toBe('Head');
	});

	it('joins a table split by blank lines and keeps column alignment', async () => {
		const html = dom(await renderMarkdown('| a | b | c |\n|:-:|--:|---|\n\n| 1 | 2 | 3 |'));
		expect(html.querySelector('.md-table-wrap > table')).not.toBeNull();
		const cells = [...html.querySelectorAll('tbody td')];
		expect(cells.map((c) => c.textContent)).toEqual(['1', '2', '3']);
		expect(cells.map((c) => c.getAttribute('align'))).toEqual(['center', 'right', null]);
	});

	it('hands mermaid blocks to the diagram renderer as escaped text', async () => {
		const html = dom(await renderMarkdown('```mermaid\ngraph TD; A-->B<script>\n```'));
		const pre = html.querySelector('.mermaid-container > pre.mermaid')!;
		expect(pre.textContent).toBe('graph TD; A-->B<script>');
		expect(pre.querySelector('script')).toBeNull();
	});

	it('colours known languages with the CSS-variable theme and leaves unknown ones plain', async () => {
		const html = dom(await renderMarkdown('```ts\nconst a = 1;\n```\n\n```zzz\n<b>x</b>\n```\n\n`a<b>`'));
		const shiki = html.querySelector('.md-code-block pre.shiki')!;
		expect(shiki.className).toContain('quorex-theme');
		expect(shiki.innerHTML).toContain('--shiki-token-keyword');
		expect(html.querySelector('pre.md-code-plain code')?.textContent).toBe('<b>x</b>');
		expect(html.querySelector('code.md-inline-code')?.textContent).toBe('a<b>');
	});

	it('renders display maths with KaTeX', async () => {
		const html = dom(await renderMarkdown('$$\nx^2\n$$'));
		expect(html.querySelector('.md-math .katex')).not.toBeNull();
	});

	it('turns single line feeds into line breaks and strikes ~~text~~', async () => {
		const html = dom(await renderMarkdown('one\ntwo ~~gone~~'));
		expect(html.querySelector('p br')).not.toBeNull();
		expect(html.querySelector('del')?.textContent).toBe('gone');
	});
});

describe('plain text', () => {
	it('cuts long excerpts to max − 1 characters plus an ellipsis', () => {
		const out = markdownPlainTextExcerpt('word '.repeat(400), 10);
		expect(out).toBe('word word…');
		expect(markdownPlainTextExcerpt('a'.repeat(2000), 10)).toBe('a'.repeat(9) + '…');
	});

	it('strips structure but keeps code and list bullets', () => {
		const md = '---\ntitle: x\n---\n# Title\n\n> quoted **bold**\n\n1. first\n- item with [link](http://x) and ![alt](a.png)\n\n\n\n```js\ncode()\n```';
		expect(markdownPlainTextExcerpt(md)).toBe('Title\n\nquoted bold\n\nfirst\n• item with link and alt\n\ncode()');
	});

	it.each([
		['  ', ''],
		['a  \t b', 'a b'],
		['<span>x</span> `y`', 'x y'],
		['my_var_name and _it_', 'my_var_name and it']
	])('markdownInlineText(%j) is %j', (md, expected) => {
		expect(markdownInlineText(md)).toBe(expected);
	});

	it('blank input gives the empty excerpt', () => {
		expect(markdownPlainTextExcerpt('   \n ')).toBe('');
	});
});
