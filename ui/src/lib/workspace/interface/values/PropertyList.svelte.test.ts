// A property list shows dates and option lists as their value; a click opens the editor floating
// below the value, on the page's body; a choice writes and shows, Escape or a press outside closes.
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import type { PropertyDef } from '../../model/workspace-fields';
import type { WorkspaceChannel, WorkspaceOpenSnapshot } from '../../model/workspace-types';
import { WorkspaceManager } from '../workspace-manager.svelte';
import { WorkspaceRepository } from '../workspace-repository.svelte';
import PropertyList from './PropertyList.svelte';

afterEach(cleanup);

const due: PropertyDef = { id: 'due', name: 'due', displayName: 'Due', type: 'date', sortOrder: 0, config: { displayAs: 'date-iso' } };
const status: PropertyDef = {
	id: 'st',
	name: 'st',
	displayName: 'Status',
	type: 'status',
	sortOrder: 1,
	options: [
		{ id: 'todo', value: 'To do', sortOrder: 0 },
		{ id: 'done', value: 'Done', sortOrder: 1 }
	]
} as PropertyDef;

async function mounted(properties: PropertyDef[] = [due, status]) {
	const writes: Record<string, unknown>[] = [];
	const snapshot: WorkspaceOpenSnapshot = {
		descriptor: { workspaceId: 'w1', rootPath: '/ws' },
		schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
		properties,
		files: [{ id: 'f1', path: '/ws/a.txt', filename: 'a.txt' }]
	};
	const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
		inspect_portable_workspace_cmd: () => ({ hasPortableBundle: false }),
		queue_workspace_reconcile_cmd: () => null,
		get_workspace_open_snapshot_cmd: () => snapshot,
		get_workspace_cells_cmd: () => ({ cells: [] }),
		set_file_property_value_cmd: (args) => {
			writes.push(args);
			return { cell: { fileId: 'f1', propertyId: args.propertyId, value: args.value } };
		}
	};
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => handlers[name]?.(args) ?? null) as WorkspaceChannel['invoke']
	};
	const workspace = new WorkspaceManager({ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details' }, { channel, repository: new WorkspaceRepository(channel) });
	await workspace.loadWorkspace('/ws');
	const view = render(PropertyList, { file: { path: '/ws/a.txt', name: 'a.txt' }, workspace, toastError: vi.fn() });
	const settle = async () => {
		for (let i = 0; i < 4; i++) {
			await tick();
			await Promise.resolve();
		}
	};
	await settle();
	return { view, writes, settle };
}

const trigger = (view: { getByRole: (role: string, options: { name: string }) => HTMLElement }, name: string) => view.getByRole('button', { name }) as HTMLButtonElement;
const panel = (name: string) => document.body.querySelector<HTMLElement>(`.floating-panel[aria-label="${name}"]`);

it('shows a date as its value, opens the picker floating below it, and writes the day chosen', async () => {
	const { view, writes, settle } = await mounted();
	const button = trigger(view, 'Due');
	expect(button.textContent?.trim()).toBe('Empty');
	// Nothing of the picker is drawn in place.
	expect(document.querySelector('.date-picker-advanced')).toBeNull();

	button.getBoundingClientRect = () => ({ left: 120, top: 40, right: 420, bottom: 62, width: 300, height: 22, x: 120, y: 40, toJSON: () => ({}) });
	await fireEvent.click(button);
	await settle();
	const open = panel('Due');
	expect(open?.parentElement).toBe(document.body);
	expect(open?.querySelector('.date-picker-advanced')).not.toBeNull();
	expect(view.container.contains(open!)).toBe(false);
	expect(open?.style.top).toBe('66px');
	expect(open?.style.left).toBe('120px');
	expect(open?.style.minWidth).toBe('220px');
	expect(button.getAttribute('aria-expanded')).toBe('true');

	const day = open!.querySelector<HTMLButtonElement>('[data-date$="/15"]:not(.date-picker-advanced__day--outside)')!;
	const [y, m, d] = day.dataset.date!.split('/').map(Number);
	await fireEvent.click(day);
	await settle();
	expect(writes.map((w) => [w.propertyId, (w.value as { valueDate?: number }).valueDate])).toEqual([['due', new Date(y, m - 1, d).getTime()]]);
	expect(button.textContent?.trim()).toBe(day.dataset.date!.replaceAll('/', '-'));
	// A date stays open for an end date or a time; Escape closes it.
	expect(panel('Due')).not.toBeNull();
	await fireEvent.keyDown(window, { key: 'Escape' });
	await settle();
	expect(panel('Due')).toBeNull();
});

it('opens an option list floating, closes it on a single choice and shows the chip; a press outside closes it unchosen', async () => {
	const { view, writes, settle } = await mounted();
	const button = trigger(view, 'Status');
	button.getBoundingClientRect = () => ({ left: 120, top: 40, right: 420, bottom: 62, width: 300, height: 22, x: 120, y: 40, toJSON: () => ({}) });
	await fireEvent.click(button);
	await settle();
	expect(panel('Status')?.querySelector('.option-list')).not.toBeNull();
	// An option list is as wide as its value.
	expect(panel('Status')?.style.minWidth).toBe('300px');
	await fireEvent.pointerDown(document.body);
	await settle();
	expect(panel('Status')).toBeNull();
	expect(writes).toEqual([]);

	await fireEvent.click(button);
	await settle();
	const done = [...panel('Status')!.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Done')!;
	await fireEvent.click(done);
	await settle();
	expect(writes.map((w) => w.value)).toEqual([{ valueText: 'done' }]);
	expect(panel('Status')).toBeNull();
	expect(button.querySelector('[data-option-chip="Done"]')).not.toBeNull();

	// The trigger's own click closes an open list instead of opening it again.
	await fireEvent.click(button);
	await settle();
	await fireEvent.pointerDown(button);
	await fireEvent.click(button);
	await settle();
	expect(panel('Status')).toBeNull();
});

it('mounts as many rows as the window holds first, without laying the page out, and the rest after the paint', async () => {
	const rect = vi.spyOn(Element.prototype, 'getBoundingClientRect');
	const height = window.innerHeight;
	// A window 100 px high holds at most five rows.
	Object.defineProperty(window, 'innerHeight', { configurable: true, value: 100 });
	try {
		const many = Array.from({ length: 30 }, (_, i) => ({ id: `p${i}`, name: `p${i}`, displayName: `P${i}`, type: 'text', sortOrder: i }) as PropertyDef);
		const { view } = await mounted(many);
		const names = () => [...view.container.querySelectorAll('.property-list__name')].map((n) => n.textContent);
		expect(names()).toEqual(['P0', 'P1', 'P2', 'P3', 'P4']);
		expect(rect).not.toHaveBeenCalled();
		await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
		await tick();
		expect(names()).toEqual(many.map((p) => p.displayName));
	} finally {
		Object.defineProperty(window, 'innerHeight', { configurable: true, value: height });
		rect.mockRestore();
	}
});
