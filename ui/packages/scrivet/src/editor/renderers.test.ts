import { cleanup, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import BlockRender from './BlockRender.svelte';
import type { EditorBlock } from '../model/types';

afterEach(cleanup);

const NOTE = [
	'## Plan',
	'',
	'Some **bold** and a [link](https://example.com)',
	'',
	'7. seventh',
	'- [x] shipped',
	'- [ab] odd',
	'',
	'| a | b |',
	'| :---: | ---: |',
	'| [site](https://x.test) | ![pic](p.png) |',
	'',
	'> first',
	'> second',
	'>> deeper',
	'',
	'> [!WARNING] Careful',
	'> inside',
	'',
	'+++- Folded',
	'hidden',
	'+++',
	'',
	'<columns>',
	'\t<column width="1">',
	'\tleft',
	'\t</column>',
	'\t<column width="3">',
	'\tright',
	'\t</column>',
	'</columns>',
	''
].join('\n');

describe('read-only rendering', () => {
	it('draws every kind by its renderer, with no editable surface; links open a new window', () => {
		const { container, getByRole, queryAllByRole } = render(ScrivetEditor, { value: NOTE, readonly: true });
		expect(queryAllByRole('textbox')).toEqual([]);
		expect(container.querySelector('[contenteditable="true"]')).toBe(null);
		expect([...container.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.target, a.rel])).toEqual([
			['https://example.com', '_blank', 'noopener noreferrer'],
			['https://x.test', '_blank', 'noopener noreferrer']
		]);
		expect([...container.querySelectorAll('img')].map((i) => [i.getAttribute('src'), i.alt, i.getAttribute('loading')])).toEqual([['p.png', 'pic', 'lazy']]);

		expect(getByRole('heading', { level: 2 }).textContent).toBe('Plan');
		const para = container.querySelector('[data-block-kind="paragraph"] p')!;
		expect(para.textContent).toBe('Some bold and a link');
		expect(para.querySelector('strong')?.textContent).toBe('bold');

		expect(container.querySelector('ol')?.getAttribute('start')).toBe('7');
		expect((getByRole('button', { name: 'Task: Done' }) as HTMLButtonElement).disabled).toBe(true);
		expect(getByRole('button', { name: 'Task: Other' }).textContent).toContain('ab');

		const cells = [...container.querySelectorAll('[data-block-kind="table"] th, [data-block-kind="table"] td')] as HTMLElement[];
		expect(cells.map((c) => [c.textContent, c.style.textAlign])).toEqual([
			['a', 'center'],
			['b', 'right'],
			['site', 'center'],
			['', 'right']
		]);

		// A further line of the same depth stays inside the bar; the deeper quote gets its own.
		const quotes = container.querySelectorAll('blockquote');
		expect(quotes).toHaveLength(2);
		expect(quotes[0].textContent).toContain('second');
		expect(quotes[1].textContent?.trim()).toBe('deeper');

		const callout = container.querySelector('[data-block-kind="callout"]')!;
		expect(callout.getAttribute('data-callout-type')).toBe('warning');
		expect(callout.querySelector('h6')?.textContent).toBe('Careful');
		expect(callout.textContent).toContain('inside');

		const toggle = container.querySelector('details')!;
		expect([toggle.open, toggle.querySelector('summary')?.textContent]).toEqual([false, 'Folded']);

		expect((container.querySelector('.md-r-columns') as HTMLElement).style.gridTemplateColumns).toBe('0.25fr 0.75fr');
		expect([...container.querySelectorAll('.md-r-column')].map((c) => c.textContent?.trim())).toEqual(['left', 'right']);
	});

	it('names a child a container cannot hold instead of drawing it', () => {
		const range = { start: 0, end: 0, startLine: 0, endLine: 0 };
		const child: EditorBlock = { type: 'table', id: 't', sourceRange: range, data: { headers: ['x'], aligns: [null], rows: [], startLineIndex: 0 } } as EditorBlock;
		const callout = { type: 'callout', id: 'c', sourceRange: range, data: { type: 'tip', title: '', lineIndex: 0 }, children: [child] } as EditorBlock;
		const { container } = render(BlockRender, { block: callout, source: '' });
		expect(container.textContent).toContain('Unsupported block in callout: table');
		expect(container.querySelector('h6')).toBe(null);
	});
});
