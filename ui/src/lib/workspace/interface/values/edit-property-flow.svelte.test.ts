// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { PropertyDef } from '../../model/workspace-fields';
import type { WorkspaceChannel, WorkspaceOpenSnapshot } from '../../model/workspace-types';
import { WorkspaceManager } from '../workspace-manager.svelte';
import { WorkspaceRepository } from '../workspace-repository.svelte';
import { writeCell } from './cell-write';
import { EditPropertyFlow, buildEditPropertySubmenu } from './edit-property-flow.svelte';

const status: PropertyDef = { id: 'st', name: 'st', displayName: 'Status', type: 'status', sortOrder: 1 };
const title: PropertyDef = { id: 'ti', name: 'ti', displayName: 'Title', type: 'text', sortOrder: 0 };
const names = ['a', 'b', 'c', 'd', 'e'];

/** A loaded workspace of five files whose writes answer through `write`. */
async function workspace(write: (args: Record<string, unknown>) => unknown = (args) => ({ cell: { fileId: 'x', propertyId: args.propertyId, value: args.value } })) {
	const snapshot: WorkspaceOpenSnapshot = {
		descriptor: { workspaceId: 'w1', rootPath: '/ws' },
		schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
		properties: [status, title],
		files: names.map((n) => ({ id: n, path: `/ws/${n}`, filename: n }))
	};
	const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
		inspect_portable_workspace_cmd: () => ({ hasPortableBundle: false }),
		queue_workspace_reconcile_cmd: () => null,
		get_workspace_open_snapshot_cmd: () => snapshot,
		get_workspace_cells_cmd: () => ({ cells: [] }),
		set_file_property_value_cmd: write
	};
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			if (!handlers[name]) throw new Error(`no handler for ${name}`);
			return handlers[name](args);
		}) as WorkspaceChannel['invoke']
	};
	const manager = new WorkspaceManager({ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details' }, { channel, repository: new WorkspaceRepository(channel) });
	await manager.loadWorkspace('/ws');
	const pane = { workspaceManager: manager, toastError: vi.fn() };
	return { manager, pane };
}

const entries = (...ns: string[]) => ns.map((n) => ({ path: `/ws/${n}`, name: n }));

describe('a cell write', () => {
	it('shows the new value at once and keeps it when the core agrees', async () => {
		const { manager, pane } = await workspace();
		const written = writeCell(pane, entries('a')[0], title, { valueText: 'hello' });
		expect(manager.getPropertyValue('/ws/a', 'ti')?.valueText).toBe('hello');
		expect(await written).toBe(true);
		expect(pane.toastError).not.toHaveBeenCalled();
	});

	it('puts the old value back on failure and shows the core\u2019s text', async () => {
		const { manager, pane } = await workspace(() => {
			throw new Error('database is locked');
		});
		expect(await writeCell(pane, entries('a')[0], title, { valueText: 'hello' })).toBe(false);
		expect(manager.getPropertyValue('/ws/a', 'ti')?.valueText ?? null).toBeNull();
		expect(pane.toastError).toHaveBeenCalledWith('Could not save Title for a: database is locked');
	});
});

describe('Edit Property', () => {
	it('lists the properties by sort order for indexed targets, and nothing for an unindexed selection', async () => {
		const { pane } = await workspace();
		const menu = buildEditPropertySubmenu(pane, entries('a', 'b'), { x: 0, y: 0 });
		expect(menu?.type === 'submenu' && (menu.items as { id: string }[]).map((i) => i.id)).toEqual([
			'core.workspace.editProperty.ti',
			'core.workspace.editProperty.st'
		]);
		expect(buildEditPropertySubmenu(pane, [{ path: '/ws/new.txt', name: 'new.txt' }, { path: '/ws/..', name: '..' }], { x: 0, y: 0 })).toBeNull();
	});

	it('starts empty on three files whose Status differs, then writes the choice to all three', async () => {
		const { manager, pane } = await workspace();
		await writeCell(pane, entries('a')[0], status, { valueText: 'todo' });
		await writeCell(pane, entries('b')[0], status, { valueText: 'done' });
		const flow = new EditPropertyFlow();
		flow.openValueEditor(pane, status, entries('a', 'b', 'c'), { x: 10, y: 10 });
		expect(flow.session?.value).toEqual({ valueText: null });
		expect(flow.session?.targets.length).toBe(3);
		await flow.applyValueReplace({ valueText: 'done' });
		expect(names.slice(0, 3).map((n) => manager.getPropertyValue(`/ws/${n}`, 'st')?.valueText)).toEqual(['done', 'done', 'done']);
		expect(flow.session?.value).toEqual({ valueText: 'done' });
	});

	it('keeps going when one of five fails and says so once, with its path', async () => {
		const { manager, pane } = await workspace((args) => {
			if (args.filePath === '/ws/c') throw new Error('no');
			return { cell: { fileId: 'x', propertyId: args.propertyId, value: args.value } };
		});
		const flow = new EditPropertyFlow();
		flow.openValueEditor(pane, title, entries(...names), { x: 0, y: 0 });
		await flow.applyValueReplace({ valueText: 'x' });
		expect(pane.toastError).toHaveBeenCalledTimes(1);
		expect(pane.toastError).toHaveBeenCalledWith('Could not update Title on 1 item (e.g. /ws/c).');
		expect(names.map((n) => manager.getPropertyValue(`/ws/${n}`, 'ti')?.valueText ?? null)).toEqual(['x', 'x', null, 'x', 'x']);
		expect(flow.session?.value).toEqual({ valueText: null });
	});
});
