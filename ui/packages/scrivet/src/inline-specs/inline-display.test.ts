// What each inline kind shows, read only and in an editing surface.
import { cleanup, render, waitFor } from '@testing-library/svelte';
import ScrivetEditor from '../editor/ScrivetEditor.svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildDetachedInlines } from '../inline/build-inlines';
import { inlineNodesToPlainText } from '../inline/plain';
import { plainOffsets, plainTextOf, setPlainSelectionRange } from '../editor/plain-offsets';
import InlineNodes from './InlineNodes.svelte';
import { renderEditInlines, clearEditInlines } from './inline-render';
import type { WikiLinkHooks } from './wiki-links';
import { hrefForDisplay } from './display-address';

afterEach(cleanup);

const hooks = (navigate = vi.fn()): WikiLinkHooks => ({
	searchWikiLinkTargets: () => [],
	resolveWikiLinkTarget: (t) => (t === 'Known' || t === 'Plain' ? `/notes/${t}.md` : null),
	getWikiLinkDisplay: (t) => (t === 'Known' ? { tooltip: 'Known note, 3 links', icon: 'brenmoor-mono:text' } : null),
	onWikiLinkNavigate: navigate
});

describe('read-only inline display', () => {
	it.each([
		['javascript:', '[go](javascript:void0)'],
		['data:', '[go](data:text/html,x)'],
		['vbscript:', '[go](VBScript:x)'],
		['protocol-relative', '[go](//evil.test/x)'],
		['file:', '[go](file:///etc/passwd)']
	])('a %s link address shows its label as plain text', (_name, md) => {
		const { container } = render(InlineNodes, { nodes: buildDetachedInlines(md) });
		expect(container.querySelector('a')).toBe(null);
		expect(container.textContent).toBe('go');
	});

	it('an unsafe picture address shows its alt text in parentheses', () => {
		const { container } = render(InlineNodes, { nodes: buildDetachedInlines('![a cat](javascript:x)') });
		expect(container.querySelector('img')).toBe(null);
		expect(container.querySelector('em')?.textContent).toBe('(a cat)');
	});

	it('resolves relative addresses against the asset base, and leaves others', () => {
		expect(hrefForDisplay('img/a.png', 'http://127.0.0.1:9/assets')).toBe('http://127.0.0.1:9/assets/img/a.png');
		expect(hrefForDisplay('https://x.test/a', 'http://127.0.0.1:9/assets/')).toBe('https://x.test/a');
		expect(hrefForDisplay('javascript:x', 'http://127.0.0.1:9/')).toBe(null);
		// The host's asset base is origin-relative: the address is resolved against the page.
		expect(hrefForDisplay('img/a b.png', '/asset/home/notes')).toBe(`${location.origin}/asset/home/notes/img/a%20b.png`);
	});

	it.each([
		['a resolved link with the host display', 'Known', 'Known note, 3 links', false],
		['a resolved link without one', 'Plain', 'Plain', false],
		['an unresolved link', 'Gone', 'Gone - not found', true]
	])('wiki tooltips: %s', (_name, target, tooltip, missing) => {
		const { container } = render(InlineNodes, { nodes: buildDetachedInlines(`see [[${target}]]`), ctx: { wikiLink: hooks() } });
		const b = container.querySelector('button')!;
		expect([b.title, b.classList.contains('md-i-wiki-missing')]).toEqual([tooltip, missing]);
	});

	it('without hooks every wiki link counts as resolved', () => {
		const { container } = render(InlineNodes, { nodes: buildDetachedInlines('[[Any]]') });
		expect(container.querySelector('button')?.title).toBe('Any');
	});

	it.each([
		['glued before', 'a:brenmoor-mono:text:', false],
		['glued after', ':brenmoor-mono:text:b', false],
		['after a backslash', '\\:brenmoor-mono:text:', false],
		['on its own', 'x :brenmoor-mono:text: y', true]
	])('an icon %s is an icon: %s', (_name, md, icon) => {
		const nodes = buildDetachedInlines(md);
		expect(nodes.some((n) => n.type === 'icon')).toBe(icon);
	});

	it('an unknown named icon shows its token; a URL icon with an unsafe address draws no picture', () => {
		const { container } = render(InlineNodes, { nodes: buildDetachedInlines('x :nosuchset:thing: y :<javascript:x>: z') });
		expect(container.textContent).toContain(':nosuchset:thing:');
		expect(container.querySelector('img')).toBe(null);
	});
});

describe('inline display in an editing surface', () => {
	function surface(md: string, ctx: Parameters<typeof renderEditInlines>[2]) {
		const el = document.createElement('div');
		el.contentEditable = 'true';
		document.body.appendChild(el);
		const nodes = buildDetachedInlines(md);
		renderEditInlines(el, nodes, ctx);
		return { el, nodes };
	}

	it.each([
		['beside a note', '![](pic.png)', { readonly: false, assetBaseUrl: '/asset/n/' }, `${location.origin}/asset/n/pic.png`],
		['with empty alt text among words', 'a ![](pic.png)', { readonly: false }, 'pic.png']
	])('draws a picture %s', (_name, md, ctx, src) => {
		const { el } = surface(md, ctx);
		expect(el.querySelector('img')?.getAttribute('src')).toBe(src);
	});

	it('a paragraph of one picture without alt text draws it in the editor', async () => {
		const { container } = render(ScrivetEditor, { value: 'text\n\n![](pic.png)\n' });
		await waitFor(() => expect(container.querySelector('[role="textbox"] img')?.getAttribute('src')).toBe('pic.png'));
	});

	it('draws atoms whose plain text keeps the caret offsets, with edit buttons that report their range', () => {
		const editLink = vi.fn();
		const { el, nodes } = surface('Go **to** [the site](https://x.test) and ![pic](p.png) now', { readonly: false, actions: { editLink, editImage: vi.fn() } });
		const plain = inlineNodesToPlainText(nodes);
		expect(plain).toBe('Go to the site and pic now');
		expect(plainTextOf(el)).toBe(plain);
		// The end of the text is reachable at its plain offset, past both atoms.
		setPlainSelectionRange(el, plain.length, plain.length);
		expect(plainOffsets(el)).toEqual({ start: plain.length, end: plain.length });
		expect(el.querySelector('.md-atom-link')?.getAttribute('data-md-href')).toBe('https://x.test');
		(el.querySelector('[aria-label="Edit link"]') as HTMLButtonElement).click();
		expect(editLink.mock.calls[0].slice(0, 2)).toEqual([6, 14]);
		expect(el.querySelector('[aria-label="Edit image"]')).not.toBe(null);
		clearEditInlines(el);
		el.remove();
	});

	it('text and marks alone are drawn as elements with the same plain text', () => {
		const { el, nodes } = surface('a **b** `c` ==red:d== ~~e~~', { readonly: false });
		expect(plainTextOf(el)).toBe(inlineNodesToPlainText(nodes));
		expect([...el.children].map((c) => c.tagName)).toEqual(['STRONG', 'CODE', 'MARK', 'S']);
		expect((el.querySelector('mark') as HTMLElement).style.background).toContain('--option-red');
		clearEditInlines(el);
	});

	it('a read-only surface has no edit buttons, and its wiki links do not navigate', () => {
		const navigate = vi.fn();
		const { el } = surface('[x](https://x.test) [[Known]]', { readonly: true, wikiLink: hooks(navigate), actions: { editLink: vi.fn() } });
		expect(el.querySelector('[aria-label="Edit link"]')).toBe(null);
		(el.querySelector('.md-wiki') as HTMLButtonElement).click();
		expect(navigate).not.toHaveBeenCalled();
		clearEditInlines(el);
	});

	it('a resolved wiki link navigates through the host; an unresolved one does nothing', () => {
		const navigate = vi.fn();
		const { el } = surface('[[Known]] and [[Gone]] :nosuchset:thing:', { readonly: false, wikiLink: hooks(navigate) });
		expect(plainTextOf(el)).toBe('Known and Gone :nosuchset:thing:');
		const [known, gone] = [...el.querySelectorAll('.md-wiki')] as HTMLButtonElement[];
		gone.click();
		known.click();
		expect(navigate.mock.calls).toEqual([['Known']]);
		clearEditInlines(el);
	});
});
