import { describe, expect, it } from 'vitest';
import { isSafeHtmlAttribute, pairInlineHtmlForRender, sanitizeHtmlFragment, type RenderHtmlNode } from './html-policy';
import { buildDetachedInlines } from '../inline/build-inlines';

const hostile: [string, string][] = [
	['script', '<script>window.__pwned = 1</script>'],
	['onerror', '<img src="a.png" onerror="window.__pwned = 1">'],
	['javascript: plain', '<a href="javascript:alert(1)">x</a>'],
	['javascript: encoded', '<a href="&#106;avascript:alert(1)">x</a>'],
	['javascript: space-led', '<a href="  javascript:alert(1)">x</a>'],
	['data:text/html', '<a href="data:text/html,<script>alert(1)</script>">x</a>'],
	['data:image in href', '<a href="data:image/png;base64,AAAA">x</a>'],
	['srcset', '<img src="a.png" srcset="ok.png 1x, javascript:alert(1) 2x">'],
	['srcset data:text', '<img src="a.png" srcset="data:text/html;base64,AAAA 2x">'],
	['svg', '<svg><script>alert(1)</script><circle onload="x()"/></svg>'],
	['math', '<math><mi>x</mi></math>'],
	['style attribute', '<p style="background:url(x)">x</p>'],
	['style element', '<style>body{}</style>'],
	['iframe', '<iframe src="https://x.example"></iframe>'],
	['form', '<form action="/x"><input name="a"><button>go</button></form>']
];

const flat = (nodes: RenderHtmlNode[]): string =>
	nodes
		.map((n) =>
			n.kind === 'text' ? n.text : n.kind === 'node' ? ('text' in n.node ? n.node.text : '') : `{${n.name} ${n.attrs.map((a) => a.join('=')).join(' ')}}${flat(n.children)}{/${n.name}}`
		)
		.join('');

describe('block HTML', () => {
	it.each(hostile)('%s is cleaned and reported', (_name, html) => {
		const { html: clean, stripped } = sanitizeHtmlFragment(html);
		expect(stripped).toBe(true);
		expect(clean).not.toMatch(/script|onerror|onload|javascript|data:text|<svg|<math|style|iframe|<form|<input|<button/i);
	});

	it('keeps what the policy allows and does not count mere re-serialising', () => {
		expect(sanitizeHtmlFragment('<div data-x="1" aria-label="a" class="c">a<br/></div>')).toEqual({
			html: '<div data-x="1" aria-label="a" class="c">a<br></div>',
			stripped: false
		});
		expect(sanitizeHtmlFragment('<img src="data:image/png;base64,AAAA" srcset="a.png 1x, b.png 2x" alt="x">').stripped).toBe(false);
	});

	it.each([
		['img', 'src', 'data:image/png;base64,AA', true],
		['a', 'href', 'data:image/png;base64,AA', false],
		['source', 'srcset', 'data:image/webp;base64,AA 1x', true],
		['img', 'srcset', 'a.png 1x,javascript:x 2x', false],
		['a', 'href', 'file:///etc/passwd', false],
		['a', 'onclick', 'x', false],
		['a', 'style', 'x', false],
		['div', 'data-on', 'x', true]
	])('%s %s=%j safe: %s', (tag, name, value, safe) => expect(isSafeHtmlAttribute(tag, name, value)).toBe(safe));
});

describe('inline HTML pairing', () => {
	it('pairs allowed tags into elements and never yields active attributes', () => {
		const out = pairInlineHtmlForRender(buildDetachedInlines('a <b class="k" onclick="x()">bold</b> <img src="p.png" onerror="x()"> <script>s</script>'));
		expect(flat(out)).toBe('a {b class=k}bold{/b} {img src=p.png}{/img} <script>s</script>');
	});

	it.each(hostile)('%s yields no active content', (_name, html) => {
		const text = flat(pairInlineHtmlForRender(buildDetachedInlines(html)));
		expect(text).not.toMatch(/\{[^}]*(onerror|onload|javascript|style=|data:text)/i);
		expect(text).not.toMatch(/\{(script|svg|math|iframe|form|input|button|style)\b/);
	});

	it('unwinds an unmatched close and an unclosed open as literal text', () => {
		const out = pairInlineHtmlForRender(buildDetachedInlines('<b>x</i>'));
		expect(out.map((n) => n.kind)).toEqual(['text', 'node', 'text']);
		expect(flat(out)).toBe('<b>x</i>');
	});
});

describe('inline HTML pairing for editing', () => {
	it('keeps plain offsets, pairs allowed tags and leaves the rest as markers', async () => {
		const { pairInlineHtmlForEdit } = await import('./html-policy');
		const { inlineNodesToPlainText } = await import('../inline/plain');
		const nodes = buildDetachedInlines('a<b>x</b><br><script>y</script>');
		const out = pairInlineHtmlForEdit(nodes, 10, (n) => inlineNodesToPlainText([n]).length);
		expect(out.map((n) => [n.kind, n.kind === 'element' ? [n.openOffset, n.closeOffset] : n.offset])).toEqual([
			['node', 10],
			['element', [11, 15]],
			['marker', 19],
			['marker', 23],
			['node', 31],
			['marker', 32]
		]);
	});
});
