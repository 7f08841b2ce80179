// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { PropertyDef, PropertyOption } from '../model/workspace-fields';
import type { WorkspaceChannel, WorkspaceFile, WorkspaceOpenSnapshot } from '../model/workspace-types';
import { WorkspaceManager } from './workspace-manager.svelte';
import { WORKSPACE_EVENTS } from './workspace-events';
import {
	addPropertyOption,
	addTypedPropertyOption,
	changePropertyValues,
	changeTwoWayRelation,
	convertRelationToTwoWay,
	copyDatePropertyValuesToCalendar,
	createProperty,
	createRelationProperty,
	deleteProperty,
	deletePropertyOption,
	reorderPropertyOptions,
	setFileRelations,
	setPropertyValue,
	setPropertyValuesAtomic,
	RatingsAndTags,
	updateProperty,
	updatePropertyOption
} from './workspace-mutations';
import { WorkspaceRepository } from './workspace-repository.svelte';

const formula: PropertyDef = { id: 'f', name: 'f', type: 'formula', config: { formula: { ast: { kind: 'literal', id: 'formula.root', span: { start: 0, end: 1 }, value: 1 }, dependencies: [], outputType: { kind: 'number' } } } };

async function loaded(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const snapshot: WorkspaceOpenSnapshot = {
		descriptor: { workspaceId: 'w1', rootPath: '/ws' },
		schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
		properties: [{ id: 'tags', name: 'tags', type: 'tags' }, formula],
		files: [{ id: 'a', path: '/ws/a', filename: 'a' }]
	};
	const all: Record<string, (args: Record<string, unknown>) => unknown> = {
		inspect_portable_workspace_cmd: () => ({ hasPortableBundle: false }),
		queue_workspace_reconcile_cmd: () => null,
		get_workspace_open_snapshot_cmd: () => snapshot,
		...handlers
	};
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			calls.push({ name, args });
			if (!all[name]) throw new Error(`no handler for ${name}`);
			return all[name](args);
		}) as WorkspaceChannel['invoke']
	};
	const manager = new WorkspaceManager({ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details' }, { channel, repository: new WorkspaceRepository(channel) });
	await manager.loadWorkspace('/ws');
	return { manager, calls };
}

describe('schema changes', () => {
	it('refuses a second Tags property with the toast and no command', async () => {
		const { manager, calls } = await loaded({});
		const toastError = vi.fn();
		expect(await createProperty(manager, 'Labels', 'tags', null, { toastError })).toBeUndefined();
		expect(toastError).toHaveBeenCalledWith('This Workspace Folder already has a Tags property.');
		expect(calls.some((c) => c.name === 'create_property_cmd')).toBe(false);
	});

	it('asks again for the cells of a new Formula that were asked for while it was only optimistic', async () => {
		const created: PropertyDef = { id: 'n', name: 'n', displayName: 'Double', type: 'formula', config: formula.config };
		const { manager } = await loaded({ create_property_cmd: () => created });
		const invalidate = vi.spyOn(manager.record!, 'invalidateDerivedCells');
		expect((await createProperty(manager, 'Double', 'formula', formula.config))?.id).toBe('n');
		expect(invalidate).toHaveBeenCalledWith({ allPropertyIds: new Set(['n']), filePropertyIds: new Map() });
		expect(manager.getProperty('n')?.outputKind).toBe('number');
	});

	it('removes the optimistic definition again when the create fails, with the core message', async () => {
		const { manager } = await loaded({ create_property_cmd: () => Promise.reject('Property name is taken') });
		expect(await createProperty(manager, 'Price', 'number')).toBeUndefined();
		expect(manager.properties.map((p) => p.id)).toEqual(['tags', 'f']);
		expect(manager.lastPropertyMutationError).toBe('Property name is taken');
	});

	it('saves a Formula edit alone; a retype repairs the saved views that sorted by it and says which ids changed', async () => {
		const { manager, calls } = await loaded({ update_formula_property_cmd: () => ({ semanticChanged: false }) });
		const saved: unknown[] = [];
		manager.env.saveWorkspaceView = async (_root, view) => void saved.push(view);
		manager.patchSchemaSavedViews([{ id: 'v', name: 'By f', sortCriteria: [{ property: 'f', order: 'desc' }] }]);
		const config = { ...formula.config, displayAs: 'number-currency-usd' };
		expect(await updateProperty(manager, 'f', { config })).toBe(true);
		expect(calls.find((c) => c.name === 'update_formula_property_cmd')?.args.formulaConfigs).toEqual({ f: config });
		expect(manager.getProperty('f')?.config?.displayAs).toBe('number-currency-usd');
		expect(saved).toEqual([]);
		const listed = { formula: { ...formula.config!.formula!, outputType: { kind: 'list' as const, element: { kind: 'number' as const } } } };
		expect(await updateProperty(manager, 'f', { config: listed })).toBe(true);
		expect(manager.savedViews).toEqual([{ id: 'v', name: 'By f', sortCriteria: [{ property: 'name', order: 'asc' }] }]);
		// Sorting, grouping and totals read the kind at the top of the property.
		expect(manager.getProperty('f')?.outputKind).toBe('list');
		expect(saved).toEqual(manager.savedViews);
	});

	it('refuses a retype that breaks a dependent Formula, naming it, and sends nothing', async () => {
		const reader: PropertyDef = {
			id: 'g',
			name: 'g',
			displayName: 'Reader',
			type: 'formula',
			config: {
				formula: {
					ast: { kind: 'binary', id: 'formula.root', span: { start: 0, end: 9 }, operator: 'multiply', left: { kind: 'property', id: 'formula.root.left', span: { start: 0, end: 7 }, propertyId: 'f', propertyName: 'f' }, right: { kind: 'literal', id: 'formula.root.right', span: { start: 8, end: 9 }, value: 2 } },
					dependencies: ['f'],
					outputType: { kind: 'number' }
				}
			}
		};
		const { manager, calls } = await loaded({});
		manager.setPropertyList([...manager.properties, reader]);
		const text = { formula: { ...formula.config!.formula!, outputType: { kind: 'text' as const } } };
		expect(await updateProperty(manager, 'f', { config: text })).toBe(false);
		expect(manager.lastPropertyMutationError).toMatch(/^Dependent Formula “Reader” would become invalid: \* expects number/);
		expect(calls.some((c) => c.name === 'update_formula_property_cmd')).toBe(false);
	});

	it('keeps the shared name of a global property and sends nothing', async () => {
		const { manager, calls } = await loaded({});
		expect(await updateProperty(manager, 'tags', { displayName: 'Labels' })).toBe(false);
		expect(manager.lastPropertyMutationError).toBe('Tags is shared by every Workspace Folder and keeps its name.');
		expect(manager.getProperty('tags')?.name).toBe('tags');
		expect(calls.some((c) => c.name === 'update_property_cmd')).toBe(false);
	});

	it('sends one mutation per property, the last value at the place of its first mention', async () => {
		const { manager, calls } = await loaded({ set_file_property_values_atomic_cmd: () => ({ cells: [], dependentDeltas: [] }) });
		const mutations = [
			{ propertyId: 'x', value: { valueNumber: 1 } },
			{ propertyId: 'y', value: { valueNumber: 2 } },
			{ propertyId: 'x', value: { valueNumber: 3 } }
		];
		expect(await setPropertyValuesAtomic(manager, '/ws/a', 'a', mutations)).toBe(true);
		expect(calls.find((c) => c.name === 'set_file_property_values_atomic_cmd')?.args.mutations).toEqual([
			{ propertyId: 'x', value: { valueNumber: 3 } },
			{ propertyId: 'y', value: { valueNumber: 2 } }
		]);
	});
});

// A loaded pane with its own hooks, optionally sharing a repository and bus with another pane.
async function paneOn(
	handlers: Record<string, (args: Record<string, unknown>) => unknown>,
	options: { properties?: PropertyDef[]; savedViews?: Record<string, unknown>[]; shared?: { repository: WorkspaceRepository; channel: WorkspaceChannel }; id?: string; extra?: Record<string, unknown> } = {}
) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const snapshot: WorkspaceOpenSnapshot = {
		descriptor: { workspaceId: 'w1', rootPath: '/ws' },
		schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: (options.savedViews ?? []) as never },
		properties: options.properties ?? [],
		files: [
			{ id: 'a', path: '/ws/a', filename: 'a', status: 'active' },
			{ id: 'b', path: '/ws/b', filename: 'b', status: 'active' }
		]
	};
	const all: Record<string, (args: Record<string, unknown>) => unknown> = {
		inspect_portable_workspace_cmd: () => ({ hasPortableBundle: false }),
		queue_workspace_reconcile_cmd: () => null,
		get_workspace_open_snapshot_cmd: () => snapshot,
		invalidate_derived_for_property_cmd: () => [],
		get_workspace_cells_cmd: () => ({ cells: [] }),
		...handlers
	};
	const channel: WorkspaceChannel = options.shared?.channel ?? {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			calls.push({ name, args });
			if (!all[name]) throw new Error(`no handler for ${name}`);
			return all[name](args);
		}) as WorkspaceChannel['invoke']
	};
	const repository = options.shared?.repository ?? new WorkspaceRepository(channel);
	const hooks = { propertiesChanged: vi.fn(), showPropertyColumn: vi.fn(), resetCalendarDateSource: vi.fn(), savedViewsStored: vi.fn(), normalizeLiveView: vi.fn() };
	const emitted: { id: string; payload: unknown }[] = [];
	const saved: { root: string; view: unknown }[] = [];
	const manager = new WorkspaceManager(
		{ id: options.id ?? 'pane', currentPath: () => '/ws', viewMode: () => 'details', ...hooks },
		{
			channel,
			repository,
			events: { emit: (id, payload) => emitted.push({ id, payload }), on: () => ({ unsubscribe: () => {} }) },
			saveWorkspaceView: async (root, view) => void saved.push({ root, view }),
			...options.extra
		}
	);
	await manager.loadWorkspace('/ws');
	return { manager, calls, hooks, emitted, saved, repository, channel };
}

describe('the cross-workspace index', () => {
	const properties: PropertyDef[] = [
		{ id: 'tags', name: 'tags', type: 'tags' },
		{ id: 'rating', name: 'rating', type: 'rating' },
		{ id: 'calendar', name: 'calendar', type: 'calendar' },
		{ id: 't', name: 't', type: 'text' }
	];
	it.each([
		['tags', 1, { selectedOptions: ['x'] }],
		['rating', 1, { valueNumber: 4 }],
		['calendar', 1, { valueDate: 0 }],
		['t', 0, { valueText: 'x' }]
	])('a written %s value marks the index stale %i time(s)', async (propertyId, times, value) => {
		const invalidateAllWorkspacesTagIndex = vi.fn();
		const { manager } = await paneOn(
			{ set_file_property_value_cmd: () => ({ cell: { fileId: 'a', propertyId, operation: 'set', value, mutationVersion: 1 }, dependentDeltas: [] }) },
			{ properties, extra: { tagIndex: () => ({ invalidateAllWorkspacesTagIndex }) } }
		);
		expect(await setPropertyValue(manager, '/ws/a', 'a', propertyId, value)).toBe(true);
		expect(invalidateAllWorkspacesTagIndex).toHaveBeenCalledTimes(times);
	});
});

describe('deleting properties', () => {
	const calendar: PropertyDef = { id: 'calendar', name: 'calendar', type: 'calendar' };
	const price: PropertyDef = { id: 'p', name: 'Price', type: 'number' };

	it('places every view of a deleted Calendar by modified date, drops its cells, and the other pane of the workspace loses the column', async () => {
		const views = [
			{ id: 'v1', name: 'Agenda', viewMode: 'calendar', calendarDateSource: 'calendar' },
			{ id: 'v2', name: 'List', viewMode: 'details', calendarDateSource: 'modified' }
		];
		const handlers = { delete_property_cmd: () => null, get_workspace_cells_cmd: () => ({ cells: [{ fileId: 'a', propertyId: 'calendar', value: { valueDate: 1 } }] }) };
		const first = await paneOn(handlers, { properties: [calendar, price], savedViews: views });
		const second = await paneOn(handlers, { shared: first, id: 'other' });
		await first.manager.requestSemanticCells(['a'], ['calendar']);
		expect(first.manager.getPropertyValueByFileId('a', 'calendar')).toEqual({ valueDate: 1 });

		expect(await deleteProperty(first.manager, 'calendar')).toBe(true);
		expect(first.calls.find((c) => c.name === 'delete_property_cmd')?.args).toEqual({ workspacePath: '/ws', propertyId: 'calendar' });
		expect(first.saved).toEqual([{ root: '/ws', view: { ...views[0], calendarDateSource: 'modified' } }]);
		expect((first.manager.savedViews as { calendarDateSource: string }[]).map((v) => v.calendarDateSource)).toEqual(['modified', 'modified']);
		expect(first.hooks.resetCalendarDateSource).toHaveBeenCalledWith('calendar');
		expect(first.hooks.savedViewsStored).toHaveBeenCalled();
		expect(first.manager.getPropertyValueStateByFileId('a', 'calendar').status).toBe('unknown');
		expect(second.manager.properties.map((p) => p.id)).toEqual(['p']);
		expect(second.hooks.propertiesChanged).toHaveBeenCalled();
	});

	it('answers false and keeps the property when the core refuses', async () => {
		const { manager } = await paneOn({ delete_property_cmd: () => Promise.reject('locked') }, { properties: [price] });
		expect(await deleteProperty(manager, 'p')).toBe(false);
		expect(manager.properties.map((p) => p.id)).toEqual(['p']);
	});
});

describe('options', () => {
	const state: PropertyDef = { id: 's', name: 'State', type: 'select', options: [{ id: 'o1', value: 'Read', color: 'red', icon: 'book' }, { id: 'o2', value: 'Unread' }] };
	const tags: PropertyDef = { id: 'tags', name: 'tags', type: 'tags' };

	it.each([
		{
			what: 'adding',
			run: (m: WorkspaceManager) => addPropertyOption(m, 's', 'Later'),
			command: ['add_property_option_cmd', { workspacePath: '/ws', propertyId: 's', value: 'Later' }],
			options: ['Read', 'Unread', 'Later']
		},
		{
			what: 'renaming keeps the colour and icon',
			run: (m: WorkspaceManager) => updatePropertyOption(m, 'o1', 'Done'),
			command: ['update_property_option_cmd', { workspacePath: '/ws', optionId: 'o1', value: 'Done', color: 'red', icon: 'book' }],
			options: ['Done', 'Unread']
		},
		{
			what: 'a null icon is cleared',
			run: (m: WorkspaceManager) => updatePropertyOption(m, 'o1', 'Read', undefined, null),
			command: ['update_property_option_cmd', { workspacePath: '/ws', optionId: 'o1', value: 'Read', color: 'red', icon: null }],
			options: ['Read', 'Unread']
		},
		{
			what: 'deleting',
			run: (m: WorkspaceManager) => deletePropertyOption(m, 'o1'),
			command: ['delete_property_option_cmd', { workspacePath: '/ws', optionId: 'o1' }],
			options: ['Unread']
		},
		{
			what: 'reordering keeps only the named ids',
			run: (m: WorkspaceManager) => reorderPropertyOptions(m, 's', ['o2']),
			command: ['reorder_property_options_cmd', { workspacePath: '/ws', propertyId: 's', optionIds: ['o2'] }],
			options: ['Unread']
		}
	])('$what', async ({ run, command, options }) => {
		const { manager, calls } = await paneOn(
			{
				add_property_option_cmd: () => ({ id: 'o3', value: 'Later' }),
				update_property_option_cmd: () => null,
				delete_property_option_cmd: () => null,
				reorder_property_options_cmd: () => null
			},
			{ properties: [state] }
		);
		expect(await run(manager)).toBeTruthy();
		const [name, args] = command as [string, Record<string, unknown>];
		expect(calls.find((c) => c.name === name)?.args).toEqual(args);
		expect(manager.getProperty('s')?.options?.map((o) => o.value)).toEqual(options);
		expect(calls.some((c) => c.name === 'invalidate_derived_for_property_cmd' && c.args.propertyId === 's')).toBe(true);
	});

	it('a typed option the core refuses is told with its message and adds nothing', async () => {
		const { manager } = await paneOn(
			{
				add_property_option_cmd: () => {
					throw new Error('Option "Later" already exists');
				}
			},
			{ properties: [state] }
		);
		const toastError = vi.fn();
		expect(await addTypedPropertyOption(manager, 's', 'Later', undefined, { toastError })).toBeUndefined();
		expect(toastError).toHaveBeenCalledWith('Option "Later" already exists');
		expect(manager.getProperty('s')?.options?.map((o) => o.value)).toEqual(['Read', 'Unread']);
	});

	it('keeps the options of the tags property in the profile catalog, with no workspace command', async () => {
		const catalog: PropertyOption[] = [{ id: 't1', value: 'Work' }];
		const globalTags = {
			get tags() {
				return catalog;
			},
			ready: async () => {},
			upsertOption: vi.fn(async (o: { id: string; value: string }) => {
				const entry = { id: o.id, value: o.value };
				catalog.splice(0, catalog.length, ...catalog.filter((c) => c.id !== o.id), entry);
				return entry;
			}),
			retireTag: vi.fn(async (id: string) => {
				catalog.splice(0, catalog.length, ...catalog.filter((c) => c.id !== id));
				return true;
			})
		};
		const { manager, calls } = await paneOn({}, { properties: [tags], extra: { globalTags: () => globalTags } });
		const added = await addPropertyOption(manager, 'tags', 'Home', undefined, 't2');
		expect(added).toEqual({ id: 't2', value: 'Home' });
		expect(manager.getProperty('tags')?.options?.map((o) => o.value)).toEqual(['Work', 'Home']);
		expect(await deletePropertyOption(manager, 't1')).toBe(true);
		expect(globalTags.retireTag).toHaveBeenCalledWith('t1');
		expect(manager.getProperty('tags')?.options?.map((o) => o.value)).toEqual(['Home']);
		expect(calls.some((c) => c.name.includes('property_option'))).toBe(false);
	});

	it('a tag name set by path that no option has yet becomes an option of the property before the value is written', async () => {
		const catalog: PropertyOption[] = [{ id: 't1', value: 'Work' }];
		const globalTags = {
			get tags() {
				return catalog;
			},
			ready: async () => {},
			upsertOption: vi.fn(async (o: { id: string; value: string; color?: unknown }) => {
				const entry = { id: o.id, value: o.value, color: o.color };
				catalog.push(entry as PropertyOption);
				return entry;
			})
		};
		let written: unknown;
		const { manager } = await paneOn(
			{
				get_workspace_files_cmd: () => [{ id: 'a', path: '/ws/a', filename: 'a', status: 'active' }],
				set_file_property_value_cmd: (args) => {
					written = args.value;
					return { cell: { fileId: 'a', propertyId: 'tags', value: args.value }, dependentDeltas: [] };
				}
			},
			{ properties: [tags], extra: { globalTags: () => globalTags } }
		);
		await new RatingsAndTags(() => manager).setTagNames('/ws/a', ['Work', 'work ', '', ' Home']);
		expect(globalTags.upsertOption).toHaveBeenCalledTimes(1);
		expect(globalTags.upsertOption.mock.calls[0][0]).toMatchObject({ value: 'Home', color: { kind: 'theme', token: 'gray' } });
		const home = catalog.find((o) => o.value === 'Home')!;
		expect(written).toEqual({ selectedOptions: ['t1', home.id] });
		expect(manager.getProperty('tags')?.options?.map((o) => o.value)).toEqual(['Work', 'Home']);
	});
});

describe('relations', () => {
	const relation: PropertyDef = { id: 'r', name: 'Authors', type: 'relation', config: { targetWorkspaceId: 'w2' } };

	it('announces a new two-way Relation to both workspaces and shows its column', async () => {
		const { manager, emitted, hooks, calls } = await paneOn({ create_relation_property_cmd: () => ({ property: relation, counterpartWorkspaceId: 'w2' }) });
		const created = await createRelationProperty(manager, { displayName: 'Authors', targetWorkspacePath: '/people', direction: 'two-way', counterpartDisplayName: 'Books' });
		expect(created?.id).toBe('r');
		expect(calls.find((c) => c.name === 'create_relation_property_cmd')?.args).toEqual({
			workspacePath: '/ws',
			targetWorkspacePath: '/people',
			displayName: 'Authors',
			counterpartDisplayName: 'Books',
			direction: 'two-way'
		});
		expect(hooks.showPropertyColumn).toHaveBeenCalledWith('r', true);
		expect(emitted.find((e) => e.id === WORKSPACE_EVENTS.properties)?.payload).toEqual({ workspaceIds: ['w1', 'w2'], sourcePaneId: 'pane' });
	});

	it('a two-way Relation within one workspace brings its counterpart into the pane that made it', async () => {
		const to: PropertyDef = { id: 'to', name: 'Related to', type: 'relation', config: { targetWorkspaceId: 'w1', relationDirection: 'two-way', relationCounterpartPropertyId: 'from', relationCounterpartWorkspaceId: 'w1' } };
		const from: PropertyDef = { ...to, id: 'from', name: 'Related from', config: { ...to.config, relationCounterpartPropertyId: 'to' } };
		let stored: PropertyDef[] = [];
		const { manager, hooks } = await paneOn({
			create_relation_property_cmd: () => {
				stored = [to, from];
				return { property: to, counterpartWorkspaceId: 'w1' };
			},
			get_workspace_open_snapshot_cmd: () => ({ descriptor: { workspaceId: 'w1', rootPath: '/ws' }, schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] }, properties: stored, files: [] })
		});
		await createRelationProperty(manager, { displayName: 'Related to', targetWorkspacePath: '/ws', targetWorkspaceId: 'w1', direction: 'two-way', counterpartDisplayName: 'Related from' });
		expect(manager.properties.map((p) => p.id)).toEqual(['to', 'from']);
		expect(hooks.showPropertyColumn).toHaveBeenCalledWith('from', true);
	});

	it.each([
		{ keep: 'this' as const, reply: { property: { ...relation, name: 'Kept' }, affectedWorkspaceIds: ['w1', 'w2'] }, ids: ['r'] },
		{ keep: 'none' as const, reply: { affectedWorkspaceIds: ['w1', 'w2'] }, ids: [] },
		{ keep: 'counterpart' as const, reply: { property: relation, affectedWorkspaceIds: ['w2'] }, ids: [] }
	])('dissolving a pair keeping $keep', async ({ keep, reply, ids }) => {
		const { manager, emitted } = await paneOn({ change_two_way_relation_cmd: () => reply }, { properties: [relation] });
		expect(await changeTwoWayRelation(manager, 'r', keep)).toBe(true);
		expect(manager.properties.map((p) => p.id)).toEqual(ids);
		expect(emitted.find((e) => e.id === WORKSPACE_EVENTS.properties)?.payload).toEqual({ workspaceIds: reply.affectedWorkspaceIds, sourcePaneId: 'pane' });
	});

	it('keeps the core text of a failed conversion, and the fallback without one', async () => {
		const { manager } = await paneOn({ convert_relation_to_two_way_cmd: () => Promise.reject(new Error('  ')) }, { properties: [relation] });
		expect(await convertRelationToTwoWay(manager, 'r', 'Books')).toBe(false);
		expect(manager.lastPropertyMutationError).toBe('Could not convert the Relation Property.');
	});

	it('writes each related member once, the first mention kept', async () => {
		const target = (fileId: string, extra = {}) => ({ workspacePath: '/people', targetWorkspaceId: 'w2', fileId, ...extra });
		const { manager, calls } = await paneOn(
			{ set_file_relations_cmd: (args) => ({ cell: { workspaceId: 'w1', fileId: 'a', propertyId: 'r', operation: 'set', value: { relations: args.targets }, mutationVersion: 1 }, dependentDeltas: [] }) },
			{ properties: [relation] }
		);
		const targets = [target('x', { filename: 'first' }), target('y'), target('x', { filename: 'again' }), { workspacePath: '/PEOPLE', fileId: 'x' }];
		expect(await setFileRelations(manager, '/ws/a', 'a', 'r', targets)).toBe(true);
		expect(calls.find((c) => c.name === 'set_file_relations_cmd')?.args.targets).toEqual([targets[0], targets[1], targets[3]]);
	});

	it('a Rollup reading the written Relation is fetched again in the pane that wrote it, and a refused write names the cause', async () => {
		const rollup: PropertyDef = { id: 'count', name: 'Authors count', type: 'rollup', config: { rollupRelationPropertyId: 'r' } };
		let refuse = false;
		const { manager, calls } = await paneOn(
			{
				get_workspace_cells_cmd: () => ({ cells: [{ fileId: 'a', propertyId: 'count', value: { valueNumber: 0 } }] }),
				set_file_relations_cmd: (args) => {
					if (refuse) throw new Error('Relation target belongs to another Workspace Folder');
					return { cell: { workspaceId: 'w1', fileId: 'a', propertyId: 'r', operation: 'set', value: { relations: args.targets }, mutationVersion: 2 }, dependentDeltas: [] };
				}
			},
			{ properties: [relation, rollup] }
		);
		await manager.requestSemanticCells(['a'], ['count']);
		const fetches = () => calls.filter((c) => c.name === 'get_workspace_cells_cmd').length;
		const before = fetches();
		expect(await setFileRelations(manager, '/ws/a', 'a', 'r', [{ workspacePath: '/people', targetWorkspaceId: 'w2', fileId: 'x' }])).toBe(true);
		// The demanded cell is dropped and asked for again.
		await vi.waitFor(() => expect(fetches()).toBe(before + 1));
		expect(calls.at(-1)?.args).toMatchObject({ request: { cells: [expect.objectContaining({ fileId: 'a', propertyId: 'count' })] } });

		refuse = true;
		const onError = vi.fn();
		expect(await setFileRelations(manager, '/ws/a', 'a', 'r', [], onError)).toBe(false);
		expect(onError).toHaveBeenCalledWith('Relation target belongs to another Workspace Folder');
		expect(manager.getPropertyValueByFileId('a', 'r')?.relations).toHaveLength(1);
	});

	it('a Rollup given another calculation reads its new output type at once', async () => {
		const rollup: PropertyDef = { id: 'c', name: 'Names', type: 'rollup', config: { rollupRelationPropertyId: 'r', rollupCalculation: 'show-values', rollupOutputType: 'list' } };
		const { manager } = await paneOn({ update_property_cmd: () => null }, { properties: [relation, rollup] });
		expect(manager.getProperty('c')?.rollupOutputType).toBe('list');
		expect(await updateProperty(manager, 'c', { config: { ...rollup.config, rollupCalculation: 'count-related', rollupOutputType: 'number' } })).toBe(true);
		expect(manager.getProperty('c')?.rollupOutputType).toBe('number');
	});
});

describe('seeding a Calendar from a Date property', () => {
	it('writes all-day values as the civil day and timed ones unchanged, counting successes, and releases its demand', async () => {
		const localMidnight = new Date(2026, 2, 7).getTime();
		const timed = Date.UTC(2026, 2, 7, 15, 30);
		const { manager, calls, repository } = await paneOn(
			{
				get_workspace_cells_cmd: () => ({
					cells: [
						{ fileId: 'a', propertyId: 'd', value: { valueDate: localMidnight } },
						{ fileId: 'b', propertyId: 'd', value: { valueDate: timed, valueDateIncludeTime: true } }
					]
				}),
				set_file_property_value_cmd: (args) => {
					if (args.filePath === '/ws/b') return Promise.reject('locked');
					return { cell: { workspaceId: 'w1', fileId: 'a', propertyId: 'calendar', operation: 'set', value: args.value, mutationVersion: 1 }, dependentDeltas: [] };
				}
			},
			{ properties: [{ id: 'd', name: 'Due', type: 'date' }, { id: 'calendar', name: 'calendar', type: 'calendar' }] }
		);
		expect(await copyDatePropertyValuesToCalendar(manager, 'd', 'calendar')).toBe(1);
		const writes = calls.filter((c) => c.name === 'set_file_property_value_cmd').map((c) => [c.args.filePath, c.args.value]);
		expect(writes).toEqual([
			['/ws/a', { valueDate: Date.UTC(2026, 2, 7), valueDateEnd: null, valueDateIncludeTime: null }],
			['/ws/b', { valueDate: timed, valueDateEnd: null, valueDateIncludeTime: true }]
		]);
		expect(repository.recordById('w1')?.isDemanded('a', 'd')).toBe(false);
		expect(await copyDatePropertyValuesToCalendar(manager, 'calendar', 'd')).toBe(0);
	});
});

describe('values worked out from the stored ones', () => {
	// A card dragged from its column, or a date moved, names the path the view listed; the record may
	// already hold the member under its new name (moved in the program, or by another one), or not
	// have read the cell yet. The change starts from the member's stored value either way.
	const stored = ['red', 'blue'];
	const cases: [string, { moved: boolean; read: boolean }][] = [
		['the member moved and its cell read', { moved: true, read: true }],
		['the member moved and its cell not yet read', { moved: true, read: false }],
		['the cell not yet read', { moved: false, read: false }]
	];
	it.each(cases)('%s', async (_name, { moved, read }) => {
		const written: unknown[] = [];
		const { manager, calls } = await loaded({
			get_workspace_cells_cmd: ({ request }) => ({
				cells: (request as { cells: { fileId: string; propertyId: string }[] }).cells.map((c) => ({ ...c, value: { options: stored } }))
			}),
			set_file_property_values_atomic_cmd: (args) => {
				written.push(args);
				return { cells: [{ fileId: 'a', propertyId: 'labels', operation: 'set' }], dependentDeltas: [] };
			}
		});
		if (read) await manager.record!.request([{ fileId: 'a', propertyId: 'labels' }], 'semantic');
		if (moved) manager.record!.updateFiles([{ id: 'a', path: '/ws/b', filename: 'b' } as WorkspaceFile]);
		const seen: unknown[] = [];
		const ok = await changePropertyValues(manager, '/ws/a', 'a', ['labels'], (now) => {
			seen.push(now('labels'));
			const options = (now('labels') as { options: string[] } | null)?.options ?? [];
			return [{ propertyId: 'labels', value: { options: [...options.filter((o) => o !== 'red'), 'green'] } as never }];
		});
		expect(ok).toBe(true);
		expect(seen).toEqual([{ options: stored }]);
		expect(written).toEqual([expect.objectContaining({ filePath: moved ? '/ws/b' : '/ws/a', mutations: [{ propertyId: 'labels', value: { options: ['blue', 'green'] } }] })]);
		expect(calls.filter((c) => c.name === 'get_workspace_cells_cmd')).toHaveLength(1);
	});

	it('writes nothing when the stored value cannot be read, and says why', async () => {
		vi.useFakeTimers();
		try {
			const { manager, calls } = await loaded({ get_workspace_cells_cmd: () => Promise.reject('The Workspace is busy') });
			const onError = vi.fn();
			const change = vi.fn(() => [{ propertyId: 'tags', value: null }]);
			const answer = changePropertyValues(manager, '/ws/a', 'a', ['tags'], change, onError);
			await vi.runAllTimersAsync();
			expect(await answer).toBe(false);
			expect(change).not.toHaveBeenCalled();
			expect(onError).toHaveBeenCalledWith('The Workspace is busy');
			expect(calls.some((c) => c.name === 'set_file_property_values_atomic_cmd')).toBe(false);
		} finally {
			vi.useRealTimers();
		}
	});
});
