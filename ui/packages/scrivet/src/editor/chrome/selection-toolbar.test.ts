import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PopoverOverlay, getPopoverManager } from 'brenmoor-ui';
import { MarkdownEditor } from '../markdown-editor.svelte';
import ScrivetEditor from '../ScrivetEditor.svelte';
import SelectionToolbar from './SelectionToolbar.svelte';
import { buildDetachedInlines } from '../../inline/build-inlines';
import { setPlainSelectionRange } from '../plain-offsets';
import { frames } from '../typed-keys';
import type { DocumentSelection } from '../../model/types';
import {
	activeWrapKindsForRange,
	highlightColorForRange,
	inlineChrome,
	inlineSelectionChromeOk,
	openLinkFromChrome,
	openableLinkAddress,
	selectionBoundingRect
} from './inline-chrome.svelte';

const NOTE = 'Plain words here\n\n```js\ncode here\n```\n\n<bookmark url="https://b.test" />\n\n::toc\n\n| a | b |\n| --- | --- |\n| cell | x |\n\n- item text\n\n> quoted text\n';

describe('when the selection toolbar may show', () => {
	const e = new MarkdownEditor();
	e.setSource(NOTE);
	const of = (type: string) => e.document.blocks.find((b) => b.type === type)!.id;
	const sel = (blockId: string, start: number, end: number, extra: Partial<DocumentSelection> = {}): DocumentSelection => ({ blockId, plain: { start, end }, ...extra });
	it.each<[string, () => DocumentSelection | null, boolean]>([
		['a range in a paragraph', () => sel(of('paragraph'), 0, 5), true],
		['a collapsed caret', () => sel(of('paragraph'), 3, 3), false],
		['no selection', () => null, false],
		['a code block', () => sel(of('codeFence'), 0, 4), false],
		['a bookmark', () => sel(of('bookmark'), 0, 2), false],
		['a table of contents', () => sel(of('toc'), 0, 2), false],
		['a table cell', () => sel(of('table'), 0, 2, { tableCell: { row: 0, col: 0 } }), true],
		['a table without a cell', () => sel(of('table'), 0, 2), false],
		['a list item', () => sel(of('listItem'), 0, 4), true],
		['a quote', () => sel(of('blockquote'), 0, 6), true],
		['a block that is gone', () => sel('gone', 0, 2), false]
	])('%s: %s', (_name, s, want) => {
		expect(inlineSelectionChromeOk(e, s())).toBe(want);
	});

	it.each<[string, string, number, number, string[]]>([
		['bold over part of a bold word', 'a **bold** c', 3, 5, ['strong']],
		['nothing in plain text', 'a **bold** c', 0, 1, []],
		['a link and emphasis', '*x* [y](https://y.test)', 0, 3, ['emphasis', 'link']],
		['code and strikethrough', '`c` ~~s~~', 0, 3, ['code', 'strikethrough']]
	])('active kinds: %s', (_name, md, start, end, kinds) => {
		expect([...activeWrapKindsForRange(buildDetachedInlines(md), start, end)].sort()).toEqual(kinds.sort());
	});

	it.each<[string, string, number, number, ReturnType<typeof highlightColorForRange>]>([
		['no highlight', 'plain', 0, 3, { kind: 'none' }],
		['the default colour', '==yes== no', 0, 3, { kind: 'uniform', color: null }],
		['one colour inside bold', '**==red:hot==**', 0, 3, { kind: 'uniform', color: 'red' }],
		['two colours', '==red:a== ==blue:b==', 0, 3, { kind: 'mixed' }]
	])('highlight colour: %s', (_name, md, start, end, want) => {
		expect(highlightColorForRange(buildDetachedInlines(md), start, end)).toEqual(want);
	});
});

describe('Open link', () => {
	it.each<[string, string | null]>([
		[' https://ok.test/a ', 'https://ok.test/a'],
		['mailto:me@ok.test', 'mailto:me@ok.test'],
		['javascript:alert(1)', null],
		['JavaScript:alert(1)', null],
		['data:text/html,x', null],
		['//evil.test', null],
		['notes/page.md', null],
		['file:///etc/passwd', null],
		['', null]
	])('%j opens %j', (raw, want) => {
		expect(openableLinkAddress(raw)).toBe(want);
		const e = new MarkdownEditor();
		const opened: string[] = [];
		e.setOpenExternalUrl((u) => opened.push(u));
		const win = { open: vi.fn() };
		expect(openLinkFromChrome(e, raw, win)).toBe(want !== null);
		expect(opened).toEqual(want ? [want] : []);
		expect(win.open).not.toHaveBeenCalled();
	});

	it('falls back to a new window without opener or referrer', () => {
		const win = { open: vi.fn() };
		expect(openLinkFromChrome(new MarkdownEditor(), 'https://ok.test', win)).toBe(true);
		expect(win.open).toHaveBeenCalledWith('https://ok.test', '_blank', 'noopener,noreferrer');
	});
});

describe('the toolbar on a selection', () => {
	beforeEach(() => {
		// The test page lays nothing out: every range gets one rectangle.
		Range.prototype.getClientRects = function () {
			return [{ left: 10, top: 10, right: 60, bottom: 24, width: 50, height: 14 }] as unknown as DOMRectList;
		};
	});
	afterEach(() => {
		cleanup();
		inlineChrome.reset();
	});

	async function selectIn(name: string, start: number, end: number, getByRole: (r: string, o: { name: string }) => HTMLElement) {
		const box = getByRole('textbox', { name });
		box.focus();
		await fireEvent.focus(box);
		setPlainSelectionRange(box, start, end);
		document.dispatchEvent(new Event('selectionchange'));
		await fireEvent.keyUp(box, { key: 'Shift' });
	}

	it('bolds a selected word, offers "https://" for a new link and none for a linked one', async () => {
		const popover = getPopoverManager();
		const changes: string[] = [];
		render(PopoverOverlay, { manager: popover });
		const { getByRole, findByRole } = render(ScrivetEditor, { value: 'one two [three](https://t.test)\n', onchange: (s: string) => changes.push(s) });
		void SelectionToolbar;
		await selectIn('Paragraph', 4, 7, getByRole);
		const bold = await findByRole('button', { name: 'Bold' });
		expect(getByRole('dialog', { name: 'Text formatting' })).toBeTruthy();
		await fireEvent.mouseDown(bold);
		await fireEvent.click(bold);
		await waitFor(() => expect(changes.at(-1)).toBe('one **two** [three](https://t.test)\n'));
		await fireEvent.click(getByRole('button', { name: 'Link' }));
		expect((getByRole('textbox', { name: 'Link address' }) as HTMLInputElement).value).toBe('https://');
	});

	const LANE = (...rows: string[]) => `<columns>\n\t<column width="0.5">\n\t${rows.join('\n\n\t')}\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>`;
	const TABLE = (cell: string) => `| a | b |\n| --- | --- |\n| ${cell} | x |`;
	const LINKED = '[two](https://t.test)';
	// The address is typed in the link field, which takes the focus from the row: the mark is made from the row's id.
	it.each<[string, (t: string) => string, string, number]>([
		['a paragraph', (t) => t, 'Paragraph', 0],
		['a callout line', (t) => `> [!note] Tip\n> ${t}`, 'Paragraph', 0],
		['a list item in a callout', (t) => `> [!note] Tip\n> - ${t}`, 'List item', 0],
		['a toggle line', (t) => `+++ More\n${t}\n+++`, 'Paragraph', 0],
		['a quote row', (t) => `> ${t}`, 'Blockquote', 0],
		['a quote’s second row', (t) => `> zero\n>\n> ${t}`, 'Blockquote', 1],
		['a column lane line', (t) => LANE(t), 'Paragraph', 0],
		['a table cell', (t) => TABLE(t), 'Table cell row 1 column 1', 0],
		['a table cell in a column lane', (t) => LANE(TABLE(t).replace(/\n/g, '\n\t')), 'Table cell row 1 column 1', 0]
	])('links a word of %s from an address typed in the link field', async (_name, note, label, index) => {
		const changes: string[] = [];
		render(PopoverOverlay, { manager: getPopoverManager() });
		const { getAllByRole, getByRole, findByRole } = render(ScrivetEditor, { value: `${note('one two')}\n`, onchange: (s: string) => changes.push(s) });
		await selectIn(label, 4, 7, (r, o) => getAllByRole(r, o)[index]);
		await fireEvent.click(await findByRole('button', { name: 'Link' }));
		const field = getByRole('textbox', { name: 'Link address' }) as HTMLInputElement;
		await waitFor(() => expect(document.activeElement).toBe(field));
		field.select();
		let typed = '';
		for (const k of 'https://t.test') {
			await fireEvent.keyDown(field, { key: k });
			typed += k;
			await fireEvent.input(field, { target: { value: typed } });
			await frames();
		}
		await fireEvent.keyDown(field, { key: 'Enter' });
		await waitFor(() => expect(changes.at(-1)).toBe(`${note(`one ${LINKED}`)}\n`));
	});

	it('starts the link field empty on a linked range and turns the block into a heading', async () => {
		const changes: string[] = [];
		render(PopoverOverlay, { manager: getPopoverManager() });
		const { getByRole, findByRole } = render(ScrivetEditor, { value: 'one [three](https://t.test)\n', onchange: (s: string) => changes.push(s) });
		await selectIn('Paragraph', 4, 9, getByRole);
		await fireEvent.click(await findByRole('button', { name: 'Link' }));
		expect((getByRole('textbox', { name: 'Link address' }) as HTMLInputElement).value).toBe('');
		await fireEvent.click(getByRole('button', { name: 'Back' }));
		await fireEvent.click(getByRole('button', { name: 'Turn into' }));
		await fireEvent.click(getByRole('menuitem', { name: 'Heading 1' }));
		await waitFor(() => expect(changes.at(-1)).toBe('# one [three](https://t.test)\n'));
	});

	it('closes on a press outside that still reaches the page, and goes when the link editor takes its place', async () => {
		const popover = getPopoverManager();
		render(PopoverOverlay, { manager: popover });
		const { getByRole, findByRole } = render(ScrivetEditor, { value: 'one two [three](https://t.test)\n' });
		await selectIn('Paragraph', 4, 7, getByRole);
		await findByRole('dialog', { name: 'Text formatting' });
		expect(inlineChrome.mode).toBe('selection');
		// The pointer over the link atom is the toolbar's link hover.
		await fireEvent.pointerOver(document.querySelector('.md-atom-link')!);
		expect(inlineChrome.linkHover).toBe(true);
		const outside = document.createElement('button');
		document.body.append(outside);
		const pressed = vi.fn();
		outside.addEventListener('pointerdown', pressed);
		await fireEvent.pointerDown(outside);
		expect(pressed).toHaveBeenCalledTimes(1);
		await waitFor(() => expect(popover.state).toBe(null));
		expect(inlineChrome.mode).toBe('closed');
		outside.remove();

		// Open again; another popover in its place runs the toolbar's close (its state resets).
		await selectIn('Paragraph', 0, 3, getByRole);
		await findByRole('dialog', { name: 'Text formatting' });
		expect(inlineChrome.mode).toBe('selection');
		popover.open({ anchor: { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 }, ariaLabel: 'Edit link' });
		await waitFor(() => expect(inlineChrome.mode).toBe('closed'));
		expect(popover.state?.ariaLabel).toBe('Edit link');
		popover.close();
	});
});

it('stands clear of every row a selection over rows covers, not only the row holding the caret', () => {
	document.body.innerHTML = '<div>first</div><div id="middle" data-vertical-covered>middle</div><div id="last">last</div>';
	const box = (top: number) => ({ left: 0, right: 100, top, bottom: top + 20, width: 100, height: 20, x: 0, y: top, toJSON: () => ({}) }) as DOMRect;
	document.getElementById('middle')!.getBoundingClientRect = () => box(20);
	const text = document.getElementById('last')!.firstChild!;
	const range = document.createRange();
	range.setStart(text, 0);
	range.setEnd(text, 4);
	range.getClientRects = () => [box(40)] as unknown as DOMRectList;
	const sel = document.getSelection()!;
	sel.removeAllRanges();
	sel.addRange(range);
	expect(selectionBoundingRect()).toMatchObject({ top: 20, bottom: 60 });
	document.getElementById('middle')!.removeAttribute('data-vertical-covered');
	expect(selectionBoundingRect()).toMatchObject({ top: 40, bottom: 60 });
	document.body.innerHTML = '';
});
