// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { makeFileEntry } from '../../file-entry';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';
import { detailsRowGestures } from './details-row-interaction';

describe('a double click on a Details row', () => {
	it.each([
		['the name', '<span class="details__name-text">a.txt</span>', true],
		['a cell shown as text', '<span class="plain">12</span>', true],
		['a text field in place', '<span class="inline-cell">x</span>', false],
		['an option or date panel trigger', '<button class="popover-cell">Urgent</button>', false],
		["a Relation cell's picker trigger", '<span class="relation-cell"><span class="chip">b.txt</span></span>', false],
		["an editor trigger's cell padding", '<span class="relation-cell"></span>', false]
	])('on %s opens the file: %s', (what, html, opens) => {
		const cell = document.createElement('div');
		cell.setAttribute('role', 'gridcell');
		cell.innerHTML = html;
		const target = what.includes('padding') ? cell : (cell.querySelector('.chip') ?? cell.firstElementChild!);
		const activateEntry = vi.fn(async () => {});
		const pane = { viewManager: { controller: { doubleClick: vi.fn() } }, activateEntry } as unknown as ExplorerPane;
		const file = makeFileEntry('a.txt', '/d/a.txt');
		const event = new MouseEvent('dblclick');
		Object.defineProperty(event, 'target', { value: target });
		detailsRowGestures(() => pane).doubleClick(event, file);
		expect(activateEntry).toHaveBeenCalledTimes(opens ? 1 : 0);
	});
});
