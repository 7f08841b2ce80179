// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { PaneContext } from '../center/pane-context.svelte';
import type { SavedView } from './saved-view-state.svelte';
import {
	commandColumnLayoutStore,
	commandSavedViewsService,
	normaliseSavedView,
	restoredViewArrangeKeys,
	restoredViewSortLead,
	savedViewArrangeKeys,
	type ColumnLayoutBundle,
	type SavedViewsEnvironment
} from './pane-saved-views.svelte';
import { workspaceViewToRecord } from './saved-view-writes';

const view = (id: string, extra: Partial<SavedView> = {}): SavedView => ({
	id,
	name: id,
	viewMode: 'details',
	sortCriteria: [{ property: 'name', order: 'asc' }],
	...extra
});

function setup(options: { views?: SavedView[]; remembered?: string | null; workspace?: boolean } = {}) {
	let stored = structuredClone(options.views ?? []);
	const folderLayouts = new Map<string, ColumnLayoutBundle>();
	const emit = vi.fn();
	const service = {
		listForScope: vi.fn(async (_scope: string, _root: string | null) => structuredClone(stored)),
		saveView: vi.fn(async (_s: string, v: SavedView) => {
			stored = stored.some((x) => x.id === v.id) ? stored.map((x) => (x.id === v.id ? v : x)) : [...stored, v];
		}),
		deleteView: vi.fn(async (_s: string, id: string) => {
			stored = stored.filter((x) => x.id !== id);
		}),
		reorderViews: vi.fn(async () => {}),
		getLastActive: vi.fn(() => options.remembered ?? null)
	};
	const columns = { get: vi.fn(async (f: string) => folderLayouts.get(f) ?? null), set: vi.fn(async (f: string, b: ColumnLayoutBundle) => void folderLayouts.set(f, b)) };
	const env: SavedViewsEnvironment = {
		service,
		columnLayouts: columns,
		events: { emit },
		isWorkspaceFolder: async () => options.workspace ?? false,
		currentColumns: (pane) => ({ columns: (pane.view.columnConfig as unknown[]) ?? [] })
	};
	return { env, service, columns, emit, folderLayouts };
}

describe('pane saved views', () => {
	it.each<[string, Partial<SavedView>, string[]]>([
		['sort criteria', { sortCriteria: [{ property: 'prop_a', order: 'asc' }, { property: 'size', order: 'desc' }] }, ['prop_a', 'size']],
		['a sort by its field alone', { sortCriteria: [], sortField: 'prop_b' }, ['prop_b']],
		[
			'nested filter conditions and the group',
			{
				sortCriteria: [],
				filterGroup: { logic: 'and', children: [{ type: 'condition', property: 'prop_c' }, { type: 'group', children: [{ type: 'condition', property: 'prop_d' }] }] },
				groupBy: 'prop_e'
			},
			['prop_c', 'prop_d', 'prop_e']
		]
	])('a saved view arranges by %s', (_label, extra, keys) => {
		expect(savedViewArrangeKeys(view('v', extra))).toEqual(keys);
	});

	// The start-up reads the views as the core stores them (a one-field sort as `sortBy`, the group
	// as `groupByProperty`); the pane reads them after its own read. Both pick the same view.
	it.each<[string, string | null, string | null, string[], string | null]>([
		["the pane's choice", 'v2', 'v3', ['prop_n'], 'prop_n'],
		['the remembered view when the choice is gone', 'gone', 'v3', ['prop_g'], null],
		['the first view otherwise', null, null, ['name'], 'name']
	])('the view restored is %s, with what it arranges by', (_label, choice, remembered, keys, lead) => {
		const stored = [view('v1'), { id: 'v2', name: 'v2', viewMode: 'details', sortBy: 'prop_n' }, { id: 'v3', name: 'v3', viewMode: 'details', groupByProperty: 'prop_g' }] as SavedView[];
		expect(restoredViewArrangeKeys(stored, choice, remembered)).toEqual(keys);
		const { env } = setup({ remembered });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		if (choice) pane.activeSavedViewsByScope = { '/ws': choice };
		expect(pane.views!.restoringViewKeys('/ws', stored)).toEqual(keys);
		// The field it sorts by first, which the listing is asked in the order of.
		expect(restoredViewSortLead(stored, choice, remembered)).toBe(lead);
		expect(pane.views!.restoringViewSortLead('/ws', stored)).toBe(lead);
	});

	it('the view a binding will restore is known from views read ahead, until the binding ends', async () => {
		const ahead = [view('v1'), view('v2', { sortCriteria: [{ property: 'prop_n', order: 'desc' }] })];
		const { env, service } = setup({ views: ahead, remembered: 'v2' });
		let answer: (views: SavedView[]) => void = () => {};
		service.listForScope.mockImplementationOnce(() => new Promise<SavedView[]>((resolve) => (answer = resolve)));
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		const binding = pane.views!.bindSavedViewsForNavigation('/ws');
		await vi.waitFor(() => expect(service.listForScope).toHaveBeenCalled());
		expect(pane.views!.restoringViewKeys('/ws', ahead)).toEqual(['prop_n']);
		expect(pane.views!.restoringViewKeys('/ws', [])).toEqual([]);
		answer(structuredClone(ahead));
		await binding;
		expect(pane.views!.activeSavedViewId).toBe('v2');
		expect(pane.views!.restoringViewKeys('/ws', ahead)).toEqual([]);
	});

	it('a folder with saved views always has one active: asking for none activates the first', async () => {
		const { env } = setup({ views: [view('v1', { viewMode: 'grid' }), view('v2')] });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/photos');
		expect(pane.views!.activeSavedViewId).toBe('v1');
		expect(pane.view.viewMode).toBe('grid');
		await pane.views!.setActiveSavedViewId(null);
		expect(pane.views!.activeSavedViewId).toBe('v1');
		expect(pane.activeSavedViewsByScope).toEqual({ '/photos': 'v1' });
	});

	it.each<[string | null, string]>([
		['v2', 'v2'],
		[null, 'v1']
	])('a restored choice that was deleted falls back to the remembered view (%s) or the first', async (remembered, expected) => {
		const { env, service } = setup({ views: [view('v1'), view('v2')], remembered });
		const pane = await PaneContext.fromSnapshot(
			{ id: 'p', path: '/photos', activeSavedViewsByScope: { '/photos': 'gone' } } as never,
			false,
			{ environment: { savedViews: env } }
		);
		await pane.views!.bindSavedViewsForNavigation('/photos');
		expect(service.getLastActive).toHaveBeenCalledWith('p', '/photos');
		expect(pane.views!.activeSavedViewId).toBe(expected);
	});

	it('column changes with unsaved sort edits store nothing until saved', async () => {
		const { env, service, columns, emit } = setup({ views: [view('v1')] });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/photos');
		service.saveView.mockClear();
		pane.view.sortCriteria = [{ property: 'size', order: 'desc' }];
		pane.view.columnConfig = [{ id: 'size' }];
		await pane.views!.persistColumnLayout();
		expect(service.saveView).not.toHaveBeenCalled();
		expect(columns.set).not.toHaveBeenCalled();
		expect(emit).not.toHaveBeenCalled();
		await pane.views!.saveExplicitToActiveView();
		expect(service.saveView).toHaveBeenCalled();
		expect(pane.views!.isDirectoryExplicitDirty).toBe(false);
		expect(pane.views!.activeSavedView?.columns).toEqual([{ id: 'size' }]);
	});

	it("a view keeps the column manager's columns, and a new one starts from its factory seed for the mode", async () => {
		const { env, service } = setup({ views: [view('v1')] });
		const held = { columns: [{ id: 'size', width: 140 }], calculationRowVisible: true };
		env.currentColumns = () => held;
		env.columnSeed = (_pane, mode) => [{ id: `${mode}-name` }];
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/photos');
		expect(pane.view.columnConfig).toBeUndefined();
		await pane.views!.saveAutoToActiveView();
		expect(service.saveView).toHaveBeenLastCalledWith('/photos', expect.objectContaining({ id: 'v1', ...held }), null);

		const created = await pane.views!.createSavedView(' Grid ', 'grid');
		expect(created).toMatchObject({ name: 'Grid', viewMode: 'grid', columns: [{ id: 'grid-name' }] });
	});

	it('a view read back with its keys in another order, and without the empty filter list the core leaves out, is not dirty', async () => {
		const stored = {
			id: 'v1',
			name: 'v1',
			viewMode: 'details',
			filterGroup: { logic: 'and' },
			sortCriteria: [{ property: 'size', order: 'asc' }]
		} as SavedView;
		// As the core answers it: every object's keys sorted.
		const sorted = JSON.parse(JSON.stringify(stored, (_k, v) => (v && typeof v === 'object' && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).sort()) : v)));
		const { env } = setup({ views: [sorted] });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/photos');
		pane.view.sortCriteria = [{ property: 'size', order: 'asc' }];
		pane.view.filterGroup = { logic: 'and', children: [] };
		expect(pane.views!.isDirectoryExplicitDirty).toBe(false);
		pane.view.sortCriteria = [{ property: 'size', order: 'desc' }];
		expect(pane.views!.isDirectoryExplicitDirty).toBe(true);
	});

	it('a Workspace Folder without views stores no columns but still tells other panes', async () => {
		const { env, columns, emit } = setup({ workspace: true });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/ws');
		pane.view.columnConfig = [{ id: 'status' }];
		await pane.views!.persistColumnLayout();
		expect(columns.set).not.toHaveBeenCalled();
		expect(emit).toHaveBeenCalledWith('core.columns.layout.changed', expect.objectContaining({ browsedPath: '/ws', sourcePaneId: 'p', savedViewsCount: 0 }));
	});

	it('a column change while a Workspace Folder is still being recognised stores nothing as a folder layout', async () => {
		const { env, columns } = setup();
		let recognised!: (yes: boolean) => void;
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/plain');
		env.isWorkspaceFolder = () => new Promise<boolean>((r) => (recognised = r));
		const going = pane.navigation.navigateTo('/ws');
		await vi.waitFor(() => expect(recognised).toBeDefined());
		pane.view.columnConfig = [{ id: 'status' }];
		await pane.views!.persistColumnLayout();
		expect(columns.set).not.toHaveBeenCalledWith('/ws', expect.anything());
		recognised(true);
		await going;
		await pane.views!.persistColumnLayout();
		expect(columns.set).not.toHaveBeenCalledWith('/ws', expect.anything());
	});

	it('deleting the last view of a plain folder keeps its columns as the folder layout', async () => {
		const { env, folderLayouts } = setup({ views: [view('v1', { columns: [{ id: 'name' }, { id: 'kind' }] })] });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/docs');
		await pane.views!.deleteSavedView('v1');
		expect(folderLayouts.get('/docs')).toEqual({ columns: [{ id: 'name' }, { id: 'kind' }], calculationRowVisible: undefined });
		expect(pane.views!.activeSavedViewId).toBeNull();
	});

	it('reordering a single id is refused without a store call', async () => {
		const { env, service } = setup({ views: [view('v1'), view('v2')] });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/docs');
		expect(await pane.views!.reorderSavedViews(['v1'])).toBe(false);
		expect(service.reorderViews).not.toHaveBeenCalled();
	});

	it('the pane sets and clears date format overrides on its active saved view, and without one does nothing', async () => {
		const { env, service } = setup({ views: [view('v1')] });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/photos');
		await pane.setDisplayAsOverride('modified', 'date-iso');
		expect(pane.activeSavedView?.displayAsOverrides).toEqual({ modified: 'date-iso' });
		await pane.clearDisplayAsOverride('modified');
		expect(pane.activeSavedView?.displayAsOverrides).toEqual({});

		const bare = new PaneContext('q');
		await bare.setDisplayAsOverride('modified', 'date-iso');
		expect(bare.activeSavedView).toBeNull();
		expect(service.saveView).toHaveBeenCalledTimes(2);
	});
});

describe("a navigation's reads", () => {
	// A channel that holds every answer until the test gives it.
	function heldChannel(answers: Record<string, unknown>) {
		const asked: { name: string; args: unknown; answer: () => void }[] = [];
		const invoke = vi.fn(
			(name: string, args?: Record<string, unknown>) =>
				new Promise((resolve) => asked.push({ name, args, answer: () => resolve(answers[name] ?? null) }))
		);
		const env: SavedViewsEnvironment = {
			service: commandSavedViewsService(invoke as never),
			columnLayouts: commandColumnLayoutStore(invoke as never),
			isWorkspaceFolder: (path) => invoke('is_workspace_cmd', { path }).then((a) => a === true),
			restoreColumns: vi.fn(),
			currentColumns: () => ({ columns: [] })
		};
		const names = () => asked.map((a) => a.name);
		// Gives every answer, and those of the reads the answers lead to, until nothing more is asked.
		const answerAll = async () => {
			let given = 0;
			do {
				while (given < asked.length) asked[given++].answer();
				await settle();
			} while (given < asked.length);
		};
		return { env, asked, names, answerAll, restoreColumns: env.restoreColumns as ReturnType<typeof vi.fn> };
	}
	const settle = () => new Promise((r) => setTimeout(r, 0));
	const layout = { columns: [{ id: 'size', width: 90 }], calculationRowVisible: false };

	it.each([
		['a navigation', (pane: PaneContext) => pane.navigation.navigateTo('/photos')],
		['a restored folder', (pane: PaneContext) => pane.views!.bindRestoredFolder('/photos')]
	])('%s asks whether it is a Workspace Folder, for its saved views and for its column layout before any answer', async (_, bind) => {
		const channel = heldChannel({ get_directory_column_layout_cmd: JSON.stringify(layout), is_workspace_cmd: false });
		const pane = await PaneContext.fromSnapshot({ id: 'p', path: '/photos' }, false, { environment: { savedViews: channel.env } });
		const done = bind(pane);
		await settle();
		expect(channel.names().sort()).toEqual(['get_directory_column_layout_cmd', 'get_scope_saved_views_cmd', 'is_workspace_cmd']);
		await channel.answerAll();
		await done;
		expect(channel.names()).toHaveLength(3);
		expect(channel.restoreColumns).toHaveBeenCalledWith(pane, layout);
	});

	it("a Workspace Folder's views are asked for from its schema once the answer is in, and its stored layout is not used", async () => {
		const channel = heldChannel({ is_workspace_cmd: true, get_saved_views_cmd: [], get_directory_column_layout_cmd: JSON.stringify(layout) });
		const pane = new PaneContext('p', { environment: { savedViews: channel.env } });
		const done = pane.navigation.navigateTo('/ws');
		await settle();
		expect(channel.names()).not.toContain('get_saved_views_cmd');
		await channel.answerAll();
		await done;
		expect(channel.asked.find((a) => a.name === 'get_saved_views_cmd')?.args).toEqual({ path: '/ws' });
		expect(channel.restoreColumns).toHaveBeenLastCalledWith(pane, null);
	});

	it('a column layout load after the navigation reads the stored layout again', async () => {
		const channel = heldChannel({ is_workspace_cmd: false, get_directory_column_layout_cmd: JSON.stringify(layout) });
		const pane = new PaneContext('p', { environment: { savedViews: channel.env } });
		const done = pane.navigation.navigateTo('/photos');
		await channel.answerAll();
		await done;
		const before = channel.names().filter((n) => n === 'get_directory_column_layout_cmd').length;
		const again = pane.views!.setActiveSavedViewId(null);
		await channel.answerAll();
		await again;
		expect(channel.names().filter((n) => n === 'get_directory_column_layout_cmd')).toHaveLength(before + 1);
	});
});

describe('overtaken reads', () => {
	it("a folder's list that answers after a later navigation's, or a reload that answers after one, is not shown", async () => {
		const { env, service } = setup();
		const lists: Record<string, SavedView[]> = { '/a': [view('a1')], '/b': [view('b1'), view('b2')] };
		const held: (() => void)[] = [];
		service.listForScope.mockImplementation(
			(scope: string) => new Promise<SavedView[]>((resolve) => held.push(() => resolve(structuredClone(lists[scope] ?? []))))
		);
		const settle = () => new Promise((r) => setTimeout(r, 0));
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		const toA = pane.views!.bindRestoredFolder('/a');
		await settle();
		const toB = pane.views!.bindRestoredFolder('/b');
		await settle();
		held[1]();
		await toB;
		held[0]();
		await toA;
		expect(pane.views!.scope).toBe('/b');
		expect(pane.views!.savedViews.map((v) => v.id)).toEqual(['b1', 'b2']);

		const reload = pane.views!.reloadSavedViewDefinitions();
		await settle();
		const toA2 = pane.views!.bindRestoredFolder('/a');
		await settle();
		held[3]();
		await toA2;
		held[2]();
		await reload;
		expect(pane.views!.savedViews.map((v) => v.id)).toEqual(['a1']);
	});
});

describe('command-backed stores', () => {
	const notFound = async (name: string) => {
		throw `Command ${name} not found`;
	};

	it('treat commands that do not exist yet as no views and no column layout', async () => {
		const service = commandSavedViewsService(notFound as never);
		expect(await service.listForScope('/a', null)).toEqual([]);
		expect(await service.listForScope('/ws', '/ws')).toEqual([]);
		expect(await commandColumnLayoutStore(notFound as never).get('/a')).toBeNull();
		const failing = async () => {
			throw 'Failed to read /a: Permission denied (os error 13)';
		};
		await expect(commandSavedViewsService(failing as never).listForScope('/a', null)).rejects.toBe(
			'Failed to read /a: Permission denied (os error 13)'
		);
	});

	it('a folder-store reorder must name every view', async () => {
		const invoke = vi.fn(async (name: string) =>
			name === 'get_scope_saved_views_cmd' ? JSON.stringify([view('v1'), view('v2')]) : null
		);
		const service = commandSavedViewsService(invoke as never);
		await expect(service.reorderViews('/a', ['v2'], null)).rejects.toThrow('Reorder must include every saved view id');
		await expect(service.reorderViews('/a', ['v2', 'zz'], null)).rejects.toThrow("View with ID 'zz' not found");
		await service.reorderViews('/a', ['v2', 'v1'], null);
		expect(invoke).toHaveBeenLastCalledWith('set_scope_saved_views_cmd', {
			scopePath: '/a',
			viewsJson: JSON.stringify([view('v2'), view('v1')])
		});
	});

	it('a Workspace Folder\'s views go to the workspace commands under "path"', async () => {
		const invoke = vi.fn(async (name: string) => (name === 'get_saved_views_cmd' ? [view('v1')] : null));
		const service = commandSavedViewsService(invoke as never);
		expect(await service.listForScope('/ws', '/ws')).toEqual([view('v1')]);
		expect(invoke).toHaveBeenLastCalledWith('get_saved_views_cmd', { path: '/ws' });
		await service.saveView('/ws', view('v2'), '/ws');
		expect(invoke).toHaveBeenLastCalledWith('save_workspace_view_cmd', { path: '/ws', view: view('v2') });
		await service.deleteView('/ws', 'v2', '/ws');
		expect(invoke).toHaveBeenLastCalledWith('delete_workspace_view_cmd', { path: '/ws', viewId: 'v2' });
		await service.reorderViews('/ws', ['v1'], '/ws');
		expect(invoke).toHaveBeenLastCalledWith('reorder_saved_views_cmd', { path: '/ws', viewIds: ['v1'] });
	});

	it('send the argument names and JSON texts the core binds, and parse the texts it answers', async () => {
		const layout = { columns: [{ id: 'size', visible: true, width: 90, order: 1, calculation: 'none' }], calculationRowVisible: true };
		const replies: Record<string, string | null> = {
			get_scope_saved_views_cmd: JSON.stringify([view('v1'), 7, { name: 'no id' }]),
			get_directory_column_layout_cmd: JSON.stringify(layout)
		};
		const invoke = vi.fn(async (name: string) => replies[name] ?? null);
		const service = commandSavedViewsService(invoke as never);
		const store = commandColumnLayoutStore(invoke as never);

		expect(await service.listForScope('/a', null)).toEqual([view('v1')]);
		expect(invoke).toHaveBeenLastCalledWith('get_scope_saved_views_cmd', { scopePath: '/a' });
		await service.saveView('/a', view('v2'), null);
		expect(invoke).toHaveBeenLastCalledWith('upsert_scope_saved_view_cmd', {
			scopePath: '/a',
			viewJson: JSON.stringify(view('v2'))
		});
		await service.deleteView('/a', 'v2', null);
		expect(invoke).toHaveBeenLastCalledWith('delete_scope_saved_view_cmd', { scopePath: '/a', viewId: 'v2' });

		expect(await store.get('/a')).toEqual(layout);
		expect(invoke).toHaveBeenLastCalledWith('get_directory_column_layout_cmd', { directoryPath: '/a' });
		await store.set('/a', layout);
		expect(invoke).toHaveBeenLastCalledWith('set_directory_column_layout_cmd', {
			directoryPath: '/a',
			columnConfigJson: JSON.stringify(layout)
		});
		invoke.mockClear();
		expect(await store.get('')).toBeNull();
		await store.set('', layout);
		expect(invoke).not.toHaveBeenCalled();
	});

	it.each([
		['null reply', null, null],
		['a bundle', '{"columns":[{"id":"a"}]}', { columns: [{ id: 'a' }], calculationRowVisible: false }],
		['an older bare list', '[{"id":"a"}]', { columns: [{ id: 'a' }], calculationRowVisible: false }],
		['anything else', '{"width":3}', null],
		['a number', '5', null]
	])('reads a stored column layout: %s', async (_why, reply, expected) => {
		const store = commandColumnLayoutStore((async () => reply) as never);
		expect(await store.get('/a')).toEqual(expected);
	});

	it('normalises every view it reads: record names, the filter tree and older metadata date ids', async () => {
		const stored = {
			id: 'v1',
			name: 'Old',
			viewMode: 'details',
			sortBy: 'meta:exif:createdFormatted',
			groupByProperty: 'type',
			sortCriteria: [{ property: 'meta:exif:modifiedFormatted', order: 'desc' }],
			filterGroup: { conditions: [{ id: 'c1', property: 'meta:exif:createdFormatted', operator: 'is_after', value: 5 }] },
			columnConfig: [{ id: 'meta:exif:createdFormatted', visible: true }],
			displayAsOverrides: { 'meta:exif:modifiedFormatted': 'relative' }
		};
		const invoke = vi.fn(async () => [stored]);
		const [read] = await commandSavedViewsService(invoke as never).listForScope('/ws', '/ws');
		expect(read).toEqual({
			id: 'v1',
			name: 'Old',
			viewMode: 'details',
			sortField: 'meta:exif:created',
			groupBy: 'type',
			sortCriteria: [{ property: 'meta:exif:modified', order: 'desc' }],
			filterGroup: { logic: 'and', children: [{ type: 'condition', id: 'c1', property: 'meta:exif:created', operator: 'is_after', value: 5 }] },
			columns: [{ id: 'meta:exif:created', visible: true }],
			displayAsOverrides: { 'meta:exif:modified': 'relative' }
		});
		// A Workspace view is written in the names the core's record keeps.
		expect(workspaceViewToRecord(read)).toMatchObject({ sortBy: 'meta:exif:created', groupByProperty: 'type', columnConfig: [{ id: 'meta:exif:created', visible: true }] });
		expect(normaliseSavedView(view('plain'))).toEqual(view('plain'));
	});

	it.each([
		['an unparsable list', '[{"id":', "The folder's saved views cannot be read:"],
		['a list that is not one', '{"id":"v1"}', "The folder's saved views cannot be read: not a list"],
		['a failed Workspace schema read', null, 'Invalid Structured Folder saved views: missing field `viewMode`']
	])('%s shows its error and no pills, and nothing is written over it', async (_why, text, message) => {
		const workspace = text === null;
		const invoke = vi.fn(async (name: string) => {
			if (name === 'get_scope_saved_views_cmd') return text;
			if (name === 'get_saved_views_cmd') throw 'Invalid Structured Folder saved views: missing field `viewMode`';
			return null;
		});
		const env: SavedViewsEnvironment = {
			service: commandSavedViewsService(invoke as never),
			columnLayouts: { get: async () => null, set: async () => {} },
			isWorkspaceFolder: async () => workspace
		};
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/a');
		expect(pane.views!.savedViews).toEqual([]);
		expect(pane.views!.loadError).toContain(message);
		await expect(pane.views!.createSavedView('New')).rejects.toThrow(message);
		expect(invoke).not.toHaveBeenCalledWith('upsert_scope_saved_view_cmd', expect.anything());
		expect(invoke).not.toHaveBeenCalledWith('save_workspace_view_cmd', expect.anything());
	});

	it('a failing automatic save tells the user once per pane and scope, until one works again', async () => {
		const { env, service } = setup({ views: [view('v1')] });
		const toastError = vi.fn();
		env.toastError = toastError;
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		await pane.navigation.navigateTo('/a');
		service.saveView.mockRejectedValue(new Error('disk full'));
		await pane.views!.saveAutoToActiveView();
		await pane.views!.saveAutoToActiveView();
		expect(toastError).toHaveBeenCalledTimes(1);
		expect(toastError).toHaveBeenCalledWith('Could not save the view "v1": disk full');
		service.saveView.mockResolvedValue(undefined);
		await pane.views!.saveAutoToActiveView();
		service.saveView.mockRejectedValue(new Error('disk full'));
		await pane.views!.saveAutoToActiveView();
		expect(toastError).toHaveBeenCalledTimes(2);
	});

	it('a remembered view that vanished falls back to the first', async () => {
		const { env } = setup({ views: [view('v1'), view('v2')], remembered: 'gone' });
		const pane = new PaneContext('p', { environment: { savedViews: env } });
		pane.activeSavedViewsByScope = { '/a': 'also-gone' };
		await pane.navigation.navigateTo('/a');
		expect(pane.views!.activeSavedViewId).toBe('v1');
	});
});
