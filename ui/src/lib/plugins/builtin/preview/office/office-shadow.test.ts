import { describe, expect, it, vi } from 'vitest';

vi.mock('$lib/web-browser/web-browser-open', () => ({ openUserAuthoredUrl: vi.fn(async () => {}) }));
import { openUserAuthoredUrl } from '$lib/web-browser/web-browser-open';
import { cssValueIsLocal, fillShadow, routeLinks } from './office-shadow';

describe('rendered Office markup', () => {
	it('keeps styles and drops scripts, event attributes and javascript: links', () => {
		const host = document.createElement('div');
		const root = host.attachShadow({ mode: 'open' });
		fillShadow(
			root,
			'<style>.docx{color:red}</style><section class="docx" style="width:816px"><p onclick="alert(1)">Hi</p>' +
				'<a href="javascript:alert(2)">x</a><img src="x" onerror="alert(3)"><script>alert(4)</script><iframe srcdoc="<b>"></iframe></section>'
		);
		expect([...root.querySelectorAll('style')].map((s) => s.textContent).join('')).toContain('.docx');
		expect(root.querySelector('section')?.getAttribute('style')).toContain('816px');
		expect(root.innerHTML).not.toMatch(/onclick|onerror|javascript:|<script|<iframe/);
		expect(document.head.innerHTML).not.toContain('.docx{color:red}');
	});

	it.each([
		['https://example.org/', true],
		['mailto:a@b.c', true],
		['file:///etc/passwd', false],
		['steam://run/1', false]
	])('a click on %s opens it: %s', async (href, opens) => {
		vi.mocked(openUserAuthoredUrl).mockClear();
		const host = document.createElement('div');
		document.body.append(host);
		const root = host.attachShadow({ mode: 'open' });
		fillShadow(root, `<a id="link" href="${href}">link</a>`);
		const stop = routeLinks(root);
		(root.getElementById('link') as HTMLElement).click();
		await new Promise((r) => setTimeout(r, 50));
		expect(vi.mocked(openUserAuthoredUrl).mock.calls.map((c) => c[0])).toEqual(opens ? [href] : []);
		stop();
		host.remove();
	});
});

describe('rendered Office markup loads nothing from outside the app', () => {
	const PIXEL = 'data:image/png;base64,iVBORw0KGgo=';
	function render(html: string) {
		const host = document.createElement('div');
		const root = host.attachShadow({ mode: 'open' });
		fillShadow(root, html);
		return root;
	}
	// Every attribute and style text a browser would fetch from.
	const remote = (root: ShadowRoot) => {
		const found: string[] = [];
		for (const el of Array.from(root.querySelectorAll('*'))) {
			for (const { name, value } of Array.from(el.attributes)) {
				if (el.localName === 'a' && name === 'href') continue;
				if (/https?:|\/\/evil|\\75/i.test(value)) found.push(`${el.localName}[${name}]=${value}`);
			}
			if (el.localName === 'style' && /evil|@import/i.test(el.textContent ?? '')) found.push(`style: ${el.textContent}`);
		}
		return found;
	};

	it.each([
		['a linked picture', '<img src="http://evil.test/p.png" width="120" height="40">'],
		['a picture whose renderer left no source', '<img src="null">'],
		['a source set', `<img src="${PIXEL}" srcset="https://evil.test/a.png 2x">`],
		['a table background', '<table background="https://evil.test/b.png"><tr><td>x</td></tr></table>'],
		['a style attribute', '<p style="color:red;background-image:url(https://evil.test/c.png)">x</p>'],
		['a style sheet', '<style>@import url(https://evil.test/i.css); p { background: url("https://evil.test/d.png") } @font-face { font-family: F; src: url(https://evil.test/f.woff) }</style><p>x</p>'],
		['a media rule', '<style>@media screen { p { list-style-image: url(//evil.test/e.png) } }</style><p>x</p>'],
		['an SVG picture and reference', '<svg><image href="https://evil.test/g.png"/><use href="https://evil.test/s.svg#a"/><rect fill="url(https://evil.test/s.svg#p)"/></svg>'],
		['a video poster and source', '<video poster="https://evil.test/v.jpg" src="https://evil.test/v.mp4"></video>']
	])('%s is dropped', (_name, html) => {
		expect(remote(render(html))).toEqual([]);
	});

	it('shows a linked picture as a placeholder of its size and keeps embedded ones', () => {
		const root = render(`<img src="https://evil.test/p.png" width="120" height="40" style="position:absolute;left:5px"><img src="${PIXEL}">`);
		const box = root.querySelector('.office-blocked-image') as HTMLElement;
		expect(box.getAttribute('title')).toBe('External image not loaded');
		expect(box.style.width).toBe('120px');
		expect(box.style.left).toBe('5px');
		expect([...root.querySelectorAll('img')].map((i) => i.getAttribute('src'))).toEqual([PIXEL]);
	});

	it('keeps local styles, fonts and in-document references', () => {
		const root = render(
			`<style>p { color: red } @font-face { font-family: F; src: url(${PIXEL}) }</style><p style="background-image:url(${PIXEL})">x</p><svg><rect fill="url(#grad)"/></svg>`
		);
		const sheet = [...root.querySelectorAll('style')].map((s) => s.textContent).join('');
		expect(sheet).toContain('color: red');
		expect(root.querySelector('p')?.getAttribute('style')).toContain('data:image/png');
		expect(root.querySelector('rect')?.getAttribute('fill')).toBe('url(#grad)');
	});

	it.each([
		['url(https://evil.test/x)', false],
		['url( "HTTP://evil.test/x" )', false],
		["url('data:image/png;base64,AA')", true],
		['\\75 rl(https://evil.test/x)', false],
		['image-set("https://evil.test/x" 1x)', false],
		['url(#a) url(blob:http://127.0.0.1/b)', true],
		['rotate(45deg)', true]
	])('the CSS value %s is local: %s', (value, local) => {
		expect(cssValueIsLocal(value)).toBe(local);
	});
});
