import { describe, expect, it, vi } from 'vitest';

vi.mock('$lib/web-browser/web-browser-open', () => ({ openUserAuthoredUrl: vi.fn(async () => {}) }));
import { openUserAuthoredUrl } from '$lib/web-browser/web-browser-open';
import { fillShadow, routeLinks } from './office-shadow';

describe('rendered Office markup', () => {
	it('keeps styles and drops scripts, event attributes and javascript: links', () => {
		const host = document.createElement('div');
		const root = host.attachShadow({ mode: 'open' });
		fillShadow(
			root,
			'<style>.docx{color:red}</style><section class="docx" style="width:816px"><p onclick="alert(1)">Hi</p>' +
				'<a href="javascript:alert(2)">x</a><img src="x" onerror="alert(3)"><script>alert(4)</script><iframe srcdoc="<b>"></iframe></section>'
		);
		expect(root.querySelector('style')?.textContent).toContain('.docx');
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
