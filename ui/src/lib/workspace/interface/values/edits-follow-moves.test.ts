// @vitest-environment node
// Every editing surface's write, against every way a member's path changes, at every moment of
// the edit: the value lands on the member (never at its old path) and reads back in the record.
import { describe, expect, it, vi } from 'vitest';
import type { PropertyDef, PropertyValue, RelationTarget } from '../../model/workspace-fields';
import type { WorkspaceChannel, WorkspaceOpenSnapshot } from '../../model/workspace-types';
import { repositoryLoader } from '../repository-loader';
import type { WorkspaceEventBus } from '../workspace-events';
import { WorkspaceManager } from '../workspace-manager.svelte';
import { WorkspaceRepository } from '../workspace-repository.svelte';
import { clearPropertyValue, getFileRelations, setFileRelations, setPropertyValue, setPropertyValuesAtomic } from '../workspace-mutations';
import { writeCell } from './cell-write';
import { EditPropertyFlow } from './edit-property-flow.svelte';

const title: PropertyDef = { id: 'ti', name: 'ti', displayName: 'Title', type: 'text', sortOrder: 0 };
const links: PropertyDef = { id: 'ln', name: 'ln', displayName: 'Links', type: 'relation', sortOrder: 1, config: { targetCollection: '/ws' } };
const link: RelationTarget = { fileId: 'c', filename: 'c', path: '/ws/c', workspacePath: '/ws', targetWorkspaceId: 'w1' } as RelationTarget;

/**
 * A core holding members by id: a write names its member by path, as the real one does, and a path
 * no member holds is refused the way a file gone from there is. `hold` keeps the next write waiting.
 */
function fakeCore(
	members = new Map([
		['a', '/ws/a'],
		['b', '/ws/b'],
		['c', '/ws/c']
	])
) {
	const values = new Map<string, PropertyValue | null>();
	// Files there that are no members yet.
	const disk = new Set<string>();
	let version = 0;
	let hold: { release(): void; reached: Promise<void>; reach(): void; gate: Promise<void> } | null = null;
	const memberAt = (path: unknown) => {
		for (const [id, p] of members) if (p === path) return id;
		throw new Error(`File does not exist: ${String(path)}`);
	};
	const files = () => [...members].map(([id, path]) => ({ id, path, filename: path.slice(path.lastIndexOf('/') + 1) }));
	const wait = async () => {
		const h = hold;
		hold = null;
		if (!h) return;
		h.reach();
		await h.gate;
	};
	const holdNextWrite = () => {
		let release!: () => void;
		let reach!: () => void;
		const gate = new Promise<void>((r) => (release = r));
		const reached = new Promise<void>((r) => (reach = r));
		hold = { release, reach, reached, gate };
		return hold;
	};
	const cell = (fileId: string, propertyId: string, value: PropertyValue | null) => {
		values.set(`${fileId}/${propertyId}`, value);
		return { workspaceId: 'w1', fileId, propertyId, operation: value ? 'set' : 'clear', value, mutationVersion: ++version };
	};
	const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
		inspect_portable_workspace_cmd: () => ({ hasPortableBundle: false }),
		queue_workspace_reconcile_cmd: () => null,
		get_workspace_cells_cmd: () => ({ cells: [] }),
		get_workspace_open_snapshot_cmd: (): WorkspaceOpenSnapshot => ({
			descriptor: { workspaceId: 'w1', rootPath: '/ws' },
			schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
			properties: [title, links],
			files: files()
		}),
		get_workspace_files_cmd: () => files(),
		add_file_to_workspace_cmd: (args) => {
			const path = String(args.filePath);
			if (!disk.has(path)) return memberAt(path);
			members.set(`new${members.size}`, path);
			disk.delete(path);
			return `new${members.size - 1}`;
		},
		set_file_property_value_cmd: async (args) => {
			const id = memberAt(args.filePath);
			await wait();
			return { cell: cell(id, String(args.propertyId), args.value as PropertyValue), dependentDeltas: [] };
		},
		set_file_property_values_atomic_cmd: async (args) => {
			const id = memberAt(args.filePath);
			await wait();
			return { cells: (args.mutations as { propertyId: string; value: PropertyValue }[]).map((m) => cell(id, m.propertyId, m.value)), dependentDeltas: [] };
		},
		clear_file_property_value_cmd: async (args) => {
			const id = memberAt(args.filePath);
			await wait();
			return { cell: cell(id, String(args.propertyId), null), dependentDeltas: [] };
		},
		set_file_relations_cmd: async (args) => {
			const id = memberAt(args.filePath);
			await wait();
			return { cell: cell(id, String(args.propertyId), { relations: args.targets as RelationTarget[] }), dependentDeltas: [] };
		},
		get_file_relations_cmd: (args) => values.get(`${memberAt(args.filePath)}/${args.propertyId}`)?.relations ?? []
	};
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			if (!handlers[name]) throw new Error(`no handler for ${name}`);
			return handlers[name](args);
		}) as WorkspaceChannel['invoke']
	};
	return {
		channel,
		members,
		disk,
		stored: (id: string, propertyId: string) => values.get(`${id}/${propertyId}`),
		holdNextWrite
	};
}

async function opened() {
	const core = fakeCore();
	const repository = new WorkspaceRepository(core.channel);
	const manager = new WorkspaceManager({ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details' }, { channel: core.channel, repository });
	await manager.loadWorkspace('/ws');
	const pane = { workspaceManager: manager, toastError: vi.fn() };
	return { core, repository, manager, pane };
}

type Opened = Awaited<ReturnType<typeof opened>>;

/** How a member's path changes: the core's members move, and the record hears of it now or later. */
const pathChanges: { how: string; moves: Record<string, string>; recordHears: boolean }[] = [
	{ how: 'renamed in the program (F2)', moves: { a: '/ws/a2' }, recordHears: true },
	{ how: 'renamed by another program, the record not told yet', moves: { a: '/ws/a2' }, recordHears: false },
	{ how: 'moved to another folder of the Workspace', moves: { a: '/ws/sub/a' }, recordHears: true },
	{ how: 'bulk renamed with its neighbour', moves: { a: '/ws/x-a', b: '/ws/x-b' }, recordHears: true }
];

async function changePath(o: Opened, change: (typeof pathChanges)[number]) {
	for (const [id, path] of Object.entries(change.moves)) o.core.members.set(id, path);
	if (change.recordHears) await o.repository.refresh(o.manager.record!);
}

/**
 * What each surface writes once its edit is committed: the file as the editor saw it at its start,
 * and the value it reads back for the member afterwards.
 */
const surfaces: { surface: string; write(o: Opened, seen: { path: string; name: string }): Promise<unknown>; expected: PropertyValue | null; propertyId: string }[] = [
	{
		surface: 'a Details cell, the Page and the File panel (one cell write)',
		write: (o, seen) => writeCell(o.pane, seen, title, { valueText: 'typed' }),
		expected: { valueText: 'typed' },
		propertyId: 'ti'
	},
	{
		surface: 'a Board card dropped in a column',
		write: (o, seen) => setPropertyValue(o.manager, seen.path, seen.name, 'ti', { valueText: 'column' }),
		expected: { valueText: 'column' },
		propertyId: 'ti'
	},
	{
		surface: 'a Board card moved with its order',
		write: (o, seen) => setPropertyValuesAtomic(o.manager, seen.path, seen.name, [{ propertyId: 'ti', value: { valueText: 'moved' } }]),
		expected: { valueText: 'moved' },
		propertyId: 'ti'
	},
	{
		surface: 'a Calendar entry cleared',
		write: (o, seen) => clearPropertyValue(o.manager, seen.path, 'ti'),
		expected: null,
		propertyId: 'ti'
	},
	{
		surface: "a Relation cell's picker",
		write: (o, seen) => setFileRelations(o.manager, seen.path, seen.name, 'ln', [link]),
		expected: { relations: [link] },
		propertyId: 'ln'
	}
];

const timings = ['pending: typed at the old path, committed after the change', 'in flight: committed before the change, sent after it'] as const;

describe('a value edited around a rename or move', () => {
	const cases = surfaces.flatMap((s) => pathChanges.flatMap((c) => timings.map((t) => ({ ...s, ...c, timing: t }))));
	it.each(cases)('$surface, $how, $timing', async (c) => {
		const o = await opened();
		const seen = { path: '/ws/a', name: 'a' };
		// A value there before, so that a clear has something to clear.
		await writeCell(o.pane, seen, title, { valueText: 'before' });
		let written: Promise<unknown>;
		if (c.timing.startsWith('pending')) {
			await changePath(o, c);
			written = c.write(o, seen);
		} else {
			// An earlier write of the same cell is under way: this one is sent after it, once the path changed.
			const held = o.core.holdNextWrite();
			const earlier = c.propertyId === 'ln' ? setFileRelations(o.manager, seen.path, seen.name, 'ln', []) : writeCell(o.pane, seen, title, { valueText: 'earlier' });
			await held.reached;
			written = c.write(o, seen);
			await changePath(o, c);
			held.release();
			await earlier;
		}
		expect(await written).toBe(true);
		expect(o.pane.toastError).not.toHaveBeenCalled();
		expect(o.core.stored('a', c.propertyId) ?? null).toEqual(c.expected);
		// No member was made at the old path, and the record reads the value at the member.
		expect([...o.core.members.values()]).not.toContain('/ws/a');
		if (!c.recordHears) await o.repository.refresh(o.manager.record!);
		expect(o.manager.getPropertyValueByFileId('a', c.propertyId) ?? null).toEqual(c.expected);
	});

	it.each(pathChanges)('the Edit Property popover opened on two files writes both and shows the value, $how', async (c) => {
		const o = await opened();
		const flow = new EditPropertyFlow();
		flow.openValueEditor(o.pane, title, [
			{ path: '/ws/a', name: 'a' },
			{ path: '/ws/b', name: 'b' }
		], { x: 0, y: 0 });
		await changePath(o, c);
		// Another file now has a's old name: the popover still edits the file it was opened on.
		o.core.disk.add('/ws/a');
		await flow.applyValueReplace({ valueText: 'both' });
		expect(o.pane.toastError).not.toHaveBeenCalled();
		expect([o.core.stored('a', 'ti'), o.core.stored('b', 'ti')]).toEqual([{ valueText: 'both' }, { valueText: 'both' }]);
		expect(flow.session?.value).toEqual({ valueText: 'both' });
		expect([...o.core.members.values()]).not.toContain('/ws/a');
	});

	it('a new file given a renamed member\'s old name is a member of its own: its value does not reach the renamed one', async () => {
		const o = await opened();
		await changePath(o, pathChanges[0]);
		o.core.disk.add('/ws/a');
		expect(await writeCell(o.pane, { path: '/ws/a', name: 'a' }, title, { valueText: 'new file' })).toBe(true);
		const made = [...o.core.members].find(([, path]) => path === '/ws/a')?.[0];
		expect(made).toBeDefined();
		expect(o.core.stored(made!, 'ti')).toEqual({ valueText: 'new file' });
		expect(o.core.stored('a', 'ti')).toBeUndefined();
	});

	it('the Edit Property popover\'s Relation picker keeps the links there before a rename', async () => {
		const o = await opened();
		await setFileRelations(o.manager, '/ws/a', 'a', 'ln', [link]);
		await changePath(o, pathChanges[0]);
		// The picker reads the member's links by the path it was opened at.
		expect(await getFileRelations(o.manager, '/ws/a', 'ln')).toEqual([link]);
	});
});

describe('a repository made on demand', () => {
	const bus = (): WorkspaceEventBus => {
		const handlers = new Map<string, Set<(payload: unknown) => void>>();
		return {
			emit: (id, payload) => handlers.get(id)?.forEach((h) => h(payload)),
			on: <T>(id: string, handler: (payload: T) => void) => {
				const set = handlers.get(id) ?? new Set();
				handlers.set(id, set);
				set.add(handler as (payload: unknown) => void);
				return { unsubscribe: () => set.delete(handler as (payload: unknown) => void) };
			}
		};
	};

	it.each([
		{ event: 'core.file.renamed', oldPath: '/ws/a', newPath: '/ws/a2', moves: { a: '/ws/a2' } },
		{ event: 'core.directory.renamed', oldPath: '/ws/sub', newPath: '/ws/dir', moves: { sub: '/ws/dir', s: '/ws/dir/s' } }
	])('hears $event from the window and reads the moved members at once', async ({ event, oldPath, newPath, moves }) => {
		const core = fakeCore(
			new Map([
				['a', '/ws/a'],
				['sub', '/ws/sub'],
				['s', '/ws/sub/s']
			])
		);
		const events = bus();
		const env: ConstructorParameters<typeof WorkspaceManager>[1] = { channel: core.channel, events };
		env.loadRepository = repositoryLoader(env, (module) => new module.WorkspaceRepository(core.channel));
		const manager = new WorkspaceManager({ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details' }, env);
		await manager.loadWorkspace('/ws');
		for (const [id, path] of Object.entries(moves)) core.members.set(id, path);
		events.emit(event, { oldPath, newPath });
		await vi.waitFor(() => expect(Object.keys(moves).map((id) => manager.pathForFileId(id))).toEqual(Object.values(moves)));
	});
});
