// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { KnownWorkspaceFolderEntry } from '$lib/session/session-record';
import type { WorkspaceChannel, WorkspaceOpenSnapshot } from '../model/workspace-types';
import { WorkspaceTagIndexService } from '../tags/workspace-tag-index.svelte';
import { withKnownWorkspace } from './known-workspaces';
import { OPEN_AS_COPY_PROMPT, OPEN_UNKNOWN_PROMPT } from './portable-binding';
import { propertyChangeMessage, startWorkspaceWindowRelay, WINDOW_RELAY_EVENT } from './window-relay';
import { WORKSPACE_EVENTS, type WorkspaceEventBus } from './workspace-events';
import { WorkspaceManager, boardsColumnProperty, loadWorkspaceBinding, type WorkspaceEnvironment } from './workspace-manager.svelte';
import { RatingsAndTags, createProperty, deleteProperty, setPropertyValue } from './workspace-mutations';
import { WorkspaceRepository } from './workspace-repository.svelte';
import { recordWorkspaceRuntimeMetric } from '$lib/app/debug/perf-metrics';
import { ColumnService } from '$lib/explorer/view-model/column-service.svelte';
import { FolderPresentationIndex } from '$lib/app/folder-presentation';
import { FolderReadAhead } from '$lib/explorer/saved-views/folder-read-ahead';

// A development build, whose runtime metrics the tests read.
vi.mock('$lib/app/build-flags', async (original) => ({ ...(await original<object>()), isDevelopmentBuild: true }));
vi.mock('$lib/app/debug/perf-metrics', () => ({ recordWorkspaceRuntimeMetric: vi.fn() }));

type Handler = (args: Record<string, unknown>) => unknown;

function channelOf(handlers: Record<string, Handler>) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			calls.push({ name, args });
			const h = handlers[name];
			if (!h) throw new Error(`no handler for ${name}`);
			return h(args);
		}) as WorkspaceChannel['invoke']
	};
	return { channel, calls, names: () => calls.map((c) => c.name) };
}

function bus(): WorkspaceEventBus & { emitted: { id: string; payload: unknown }[] } {
	const handlers = new Map<string, Set<(p: unknown) => void>>();
	const emitted: { id: string; payload: unknown }[] = [];
	return {
		emitted,
		emit: (id, payload) => {
			emitted.push({ id, payload });
			for (const h of [...(handlers.get(id) ?? [])]) h(payload);
		},
		on: <T>(id: string, handler: (p: T) => void) => {
			const set = handlers.get(id) ?? new Set();
			set.add(handler as (p: unknown) => void);
			handlers.set(id, set);
			return { unsubscribe: () => set.delete(handler as (p: unknown) => void) };
		}
	};
}

const snapshot = (id: string, root: string, files: string[] = ['a']): WorkspaceOpenSnapshot => ({
	descriptor: { workspaceId: id, rootPath: root },
	schema: { version: 7, name: 'Shelf', properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
	properties: [
		{ id: 'rating', name: 'rating', displayName: 'Stars', type: 'rating' },
		{ id: 'p', name: 'p', displayName: 'Price', type: 'number' }
	],
	files: files.map((f) => ({ id: `${id}-${f}`, path: `${root}/${f}`, filename: f, status: 'active' })),
	storageMode: 'local'
});

const noPortable = () => ({ hasPortableBundle: false, folderId: null, hasCollision: false, alreadyRegistered: false });

function pane(id: string, path = '/ws') {
	return { id, currentPath: () => path, viewMode: () => 'details', propertiesChanged: vi.fn(), cellChanged: vi.fn(), leftWorkspace: vi.fn() };
}

function managerWith(handlers: Record<string, Handler>, extra: Partial<WorkspaceEnvironment> = {}, paneId = 'pane-1') {
	const { channel, calls, names } = channelOf({ inspect_portable_workspace_cmd: noPortable, queue_workspace_reconcile_cmd: () => null, ...handlers });
	const repository = extra.repository ?? new WorkspaceRepository(channel);
	const manager = new WorkspaceManager(pane(paneId), { channel, repository, ...extra });
	manager.init();
	return { manager, repository, calls, names, channel };
}

const deferred = <T>() => {
	let resolve!: (v: T) => void;
	const promise = new Promise<T>((r) => (resolve = r));
	return { promise, resolve };
};

describe("workspace manager: the binding's code", () => {
	afterEach(() => {
		vi.doUnmock('./workspace-manager-binding');
		vi.resetModules();
	});

	// A manager module of its own, whose binding's code is not in yet; `evaluated` counts its loads.
	async function freshManager(handlers: Record<string, Handler>, folderPresentation?: WorkspaceEnvironment['folderPresentation']) {
		vi.resetModules();
		const evaluated = { count: 0 };
		vi.doMock('./workspace-manager-binding', async (original) => {
			evaluated.count++;
			return original();
		});
		const { WorkspaceManager: Manager } = await import('./workspace-manager.svelte');
		const { WorkspaceRepository: Repository } = await import('./workspace-repository.svelte');
		const { channel } = channelOf({ inspect_portable_workspace_cmd: noPortable, queue_workspace_reconcile_cmd: () => null, ...handlers });
		const manager = new Manager(pane('pane-1'), { channel, repository: new Repository(channel), ...(folderPresentation ? { folderPresentation } : {}) });
		manager.init();
		return { manager, evaluated };
	}

	it.each([
		['a plain folder loads none of it', '/ws', false, undefined, 0, false],
		['a Workspace Folder found before it is in is bound once it is', '/ws', true, undefined, 1, true],
		['a folder below a Workspace Folder the index knows is bound once it is', '/ws/sub', false, '/ws', 1, true]
	])('%s', async (_, folder, answer, containingRoot, loads, bound) => {
		const presentation = { folderId: 'w1', rootPath: '/ws', name: 'Shelf', savedViews: [] };
		const lookup = {
			getByPath: () => undefined,
			discover: async () => undefined,
			containing: () => (containingRoot ? presentation : undefined)
		};
		const { manager, evaluated } = await freshManager(
			{ is_workspace_cmd: () => answer, reconcile_workspace_cmd: () => null, get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws') },
			containingRoot ? lookup : undefined
		);
		await manager.checkAndLoadWorkspace(folder, { reconcile: 'foreground' });
		expect(evaluated.count).toBe(loads);
		expect(manager.isInWorkspace).toBe(bound);
		if (bound) expect(manager.workspacePath).toBe('/ws');
	});
});

describe('a property list set before the binding\'s code is in', () => {
	afterEach(() => {
		vi.doUnmock('./workspace-manager-binding');
		vi.resetModules();
	});

	it('is set once the code comes, each list in the order it was given, the Page configuration a plain folder\'s until then', async () => {
		vi.resetModules();
		const code = deferred<void>();
		vi.doMock('./workspace-manager-binding', async (original) => {
			await code.promise;
			return original();
		});
		const { WorkspaceManager: Manager } = await import('./workspace-manager.svelte');
		const { channel } = channelOf({});
		const owner = pane('pane-1');
		const manager = new Manager(owner, { channel });
		const [stars, price] = snapshot('w1', '/ws').properties;
		manager.setPropertyList([stars]);
		manager.commitPropertyList([stars, price]);
		manager.setPropertyList([price]);
		await new Promise((r) => setTimeout(r, 0));
		expect(manager.properties).toEqual([]);
		expect(manager.pageConfig).toEqual({ propertyOrder: [], propertyVisibility: {}, compactProperties: false, fullWidth: false });
		expect(owner.propertiesChanged).not.toHaveBeenCalled();
		code.resolve();
		await vi.waitFor(() => expect(owner.propertiesChanged).toHaveBeenCalledTimes(3));
		expect(manager.properties).toEqual([price]);
		expect(manager.pageConfig.propertyOrder).toEqual(['p']);
		// Once the code is in, a list is set at once.
		manager.setPropertyList([stars, price]);
		expect(manager.properties).toEqual([stars, price]);
	});
});

describe('workspace manager: binding', () => {
	it('releases a snapshot that arrives after the pane moved on, and stays cleared', async () => {
		const late = deferred<WorkspaceOpenSnapshot>();
		const { manager, repository } = managerWith({ get_workspace_open_snapshot_cmd: () => late.promise });
		const load = manager.loadWorkspace('/ws');
		await vi.waitFor(() => expect(manager.currentWorkspace?.loading).toBe(true));
		manager.clearWorkspace();
		late.resolve(snapshot('w1', '/ws'));
		await load;
		expect(manager.currentWorkspace).toBeNull();
		expect(manager.record).toBeNull();
		expect(repository.recordById('w1')).toBeUndefined();
	});

	it.each([
		['a colliding bundle refused', { hasPortableBundle: true, folderId: 'f', hasCollision: true, alreadyRegistered: false }, false, OPEN_AS_COPY_PROMPT, false],
		['an unknown bundle refused', { hasPortableBundle: true, folderId: 'f', hasCollision: false, alreadyRegistered: false }, false, OPEN_UNKNOWN_PROMPT, false],
		['an unknown bundle agreed to', { hasPortableBundle: true, folderId: 'f', hasCollision: false, alreadyRegistered: false }, true, OPEN_UNKNOWN_PROMPT, true],
		['a registered bundle', { hasPortableBundle: true, folderId: 'f', hasCollision: false, alreadyRegistered: true }, false, undefined, true]
	])('%s', async (_, inspection, agree, prompt, opened) => {
		const confirm = vi.fn(async () => agree);
		const { manager, names } = managerWith(
			{ inspect_portable_workspace_cmd: () => inspection, open_workspace_as_copy_cmd: () => ({}), get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws') },
			{ consent: { confirm } }
		);
		await manager.loadWorkspace('/ws');
		if (prompt) expect(confirm).toHaveBeenCalledWith(prompt);
		else expect(confirm).not.toHaveBeenCalled();
		expect(manager.isInWorkspace).toBe(opened);
		expect(names().includes('open_workspace_as_copy_cmd')).toBe(opened);
		expect(names().includes('get_workspace_open_snapshot_cmd')).toBe(opened);
	});

	it('leaves a plain folder when the snapshot cannot be read', async () => {
		const { manager } = managerWith({ get_workspace_open_snapshot_cmd: () => Promise.reject('database disk image is malformed') });
		await manager.loadWorkspace('/ws');
		expect(manager.isInWorkspace).toBe(false);
		expect(manager.properties).toEqual([]);
	});

	it('binds a known folder presentation without a command and opens the catalog on demand', async () => {
		const presentation = { folderId: 'w1', rootPath: '/ws', name: 'Shelf', savedViews: [] };
		const { manager, names } = managerWith(
			{ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws') },
			{ folderPresentation: { getByPath: () => presentation, discover: async () => undefined } }
		);
		await manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		expect(names()).toEqual([]);
		expect(manager.isInWorkspace).toBe(true);
		expect(manager.propertyDefsKnown).toBe(false);
		await manager.demandCatalog();
		expect(manager.propertyDefsKnown).toBe(true);
		expect(manager.properties.map((p) => p.name)).toEqual(['Stars', 'Price']);
	});

	it('opens the catalog with every member\'s values of the properties the view arranges by', async () => {
		const presentation = { folderId: 'w1', rootPath: '/ws', name: 'Shelf', savedViews: [] };
		const { manager, calls } = managerWith(
			{
				get_workspace_open_snapshot_cmd: (args) => ({
					...snapshot('w1', '/ws'),
					values: ((args.valuesOf as string[] | undefined) ?? []).map((propertyId) => ({ propertyId, cells: snapshot('w1', '/ws').files.map(() => ({ valueNumber: 3 })) }))
				})
			},
			{ folderPresentation: { getByPath: () => presentation, discover: async () => undefined } }
		);
		await manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		// Listing fields and metadata fields are no properties; a column id names its property.
		await manager.demandCatalog(['name', 'prop_p', 'meta:exif.iso', 'modified', 'p']);
		expect(calls.find((c) => c.name === 'get_workspace_open_snapshot_cmd')?.args).toEqual({ selector: { path: '/ws' }, valuesOf: ['p'] });
		expect(manager.getPropertyValue('/ws/a', 'p')).toEqual({ valueNumber: 3 });
		expect(manager.holdsValuesOf('p')).toBe(true);
	});

	it.each([
		// The view restored arranges by Price: its values come with the snapshot asked ahead, before the id answers.
		['no bundle', noPortable, ['prop_p'], ['p'], [{ selector: { path: '/ws' }, valuesOf: ['p'] }], true],
		// The catalog's load wants values the read ahead lacks: it asks again with its own.
		['no bundle, a later view by another property', noPortable, ['prop_p'], ['rating'], [{ selector: { path: '/ws' }, valuesOf: ['p'] }, { selector: { path: '/ws' }, valuesOf: ['rating'] }], true],
		// A view arranged by no property draws its first rows before the catalog: nothing is asked ahead.
		['no bundle, a view by name', noPortable, ['name'], [], [{ selector: { path: '/ws' } }], false],
		// A bundle is bound first: nothing of it is read before, and nothing is asked ahead.
		[
			'a registered bundle',
			() => ({ hasPortableBundle: true, folderId: 'f', hasCollision: false, alreadyRegistered: true }),
			['prop_p'],
			['p'],
			[{ selector: { path: '/ws' }, valuesOf: ['p'] }],
			false
		]
	])('a Workspace Folder met for the first time with %s: its snapshot asked as its saved views come in', async (_, inspect, keys, wanted, asked, ahead) => {
		const id = deferred<string>();
		const { channel, calls } = channelOf({
			is_workspace_cmd: () => true,
			inspect_portable_workspace_cmd: inspect,
			open_workspace_as_copy_cmd: () => ({}),
			get_saved_views_cmd: () => [{ id: 'v1', name: 'By price', viewMode: 'details' }],
			get_workspace_id_cmd: () => id.promise,
			get_workspace_open_snapshot_cmd: (args) => ({
				...snapshot('w1', '/ws'),
				values: ((args.valuesOf as string[] | undefined) ?? []).map((propertyId) => ({ propertyId, cells: [{ valueNumber: 3 }] }))
			})
		});
		const folderPresentation = new FolderPresentationIndex(channel.invoke as never);
		const arrangeKeysWith = vi.fn((path: string, views: readonly unknown[]) => (path === '/ws' && views.length === 1 ? keys : []));
		const manager = new WorkspaceManager({ ...pane('pane-1'), arrangeKeysWith }, { channel, repository: new WorkspaceRepository(channel), folderPresentation });
		const check = manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		await new Promise((r) => setTimeout(r, 0));
		const snapshots = () => calls.filter((c) => c.name === 'get_workspace_open_snapshot_cmd').map((c) => c.args);
		expect(snapshots().length).toBe(ahead ? 1 : 0);
		// Nothing of a bundle is read before it is bound.
		if (inspect !== noPortable) expect(calls.map((c) => c.name).slice(0, 3)).toEqual(['is_workspace_cmd', 'inspect_portable_workspace_cmd', 'open_workspace_as_copy_cmd']);
		id.resolve('w1');
		await check;
		expect(folderPresentation.getByPath('/ws')?.folderId).toBe('w1');
		await manager.demandCatalog(wanted);
		expect(snapshots()).toEqual(asked);
		if (wanted.length > 0) expect(manager.getPropertyValue('/ws/a', wanted[0])).toEqual({ valueNumber: 3 });
	});

	it("takes the start-up's reads of an unbundled Workspace Folder and asks its snapshot in the check's first task", async () => {
		// The start-up's check found the Workspace Folder and loaded the binding's code.
		await loadWorkspaceBinding();
		const { channel, calls, names } = channelOf({
			is_workspace_cmd: () => true,
			inspect_portable_workspace_cmd: noPortable,
			get_scope_saved_views_cmd: () => null,
			get_directory_column_layout_cmd: () => null,
			get_saved_views_cmd: () => [{ id: 'v1', name: 'By price', viewMode: 'details' }],
			get_workspace_id_cmd: () => 'w1',
			get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws')
		});
		const ahead = new FolderReadAhead(channel.invoke as never);
		ahead.start('/ws');
		await new Promise((r) => setTimeout(r, 0));
		const asked = calls.length;
		const folderPresentation = new FolderPresentationIndex(channel.invoke as never);
		const manager = new WorkspaceManager(
			{
				...pane('pane-1'),
				takeWorkspaceAnswer: () => ahead.invoke('is_workspace_cmd', { path: '/ws' }),
				readAhead: (name, args) => ahead.take(name, args),
				arrangeKeysWith: () => ['prop_p']
			},
			{ channel, repository: new WorkspaceRepository(channel), folderPresentation }
		);
		const check = manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		// Every answer is in already: the snapshot goes before any task of the page runs.
		await Promise.resolve().then().then().then().then();
		expect(names().slice(asked)).toEqual(['get_workspace_open_snapshot_cmd']);
		await check;
		expect(folderPresentation.getByPath('/ws')).toMatchObject({ folderId: 'w1', savedViews: [{ id: 'v1' }] });
		expect(names().filter((n) => n !== 'get_workspace_open_snapshot_cmd').sort()).toEqual(
			['get_directory_column_layout_cmd', 'get_saved_views_cmd', 'get_scope_saved_views_cmd', 'get_workspace_id_cmd', 'inspect_portable_workspace_cmd', 'is_workspace_cmd'].sort()
		);
	});

	it.each([
		["the restored view's values, as its first rows need them", ['p'], ['prop_p'], ['prop_p']],
		['the catalog alone, read once the first rows are drawn, for a view arranged by no property', [], ['name'], []]
	])('takes the snapshot the start-up asked for with %s, and asks for none of its own', async (_, values, keys, demanded) => {
		const { channel, calls, names } = channelOf({
			is_workspace_cmd: () => true,
			inspect_portable_workspace_cmd: noPortable,
			get_scope_saved_views_cmd: () => null,
			get_directory_column_layout_cmd: () => null,
			get_saved_views_cmd: () => [{ id: 'v1', name: 'By price', viewMode: 'details' }],
			get_workspace_id_cmd: () => 'w1',
			get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws')
		});
		const ahead = new FolderReadAhead(channel.invoke as never);
		ahead.start('/ws', () => values, () => (values.length === 0 ? Promise.resolve() : undefined));
		await new Promise((r) => setTimeout(r, 0));
		const asked = calls.length;
		const folderPresentation = new FolderPresentationIndex(channel.invoke as never);
		const manager = new WorkspaceManager(
			{
				...pane('pane-1'),
				takeWorkspaceAnswer: () => ahead.invoke('is_workspace_cmd', { path: '/ws' }),
				readAhead: (name, args) => ahead.take(name, args),
				arrangeKeysWith: () => keys,
				takeSnapshotAhead: (path, valuesOf) => ahead.takeSnapshot(path, valuesOf)
			},
			{ channel, repository: new WorkspaceRepository(channel), folderPresentation }
		);
		const check = manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		expect(names().slice(0, asked)).toContain('get_workspace_open_snapshot_cmd');
		await check;
		await manager.demandCatalog(demanded);
		expect(names().slice(asked)).toEqual([]);
		expect(manager.record?.workspaceId).toBe('w1');
		expect(folderPresentation.getByPath('/ws')).toMatchObject({ folderId: 'w1', savedViews: [{ id: 'v1' }] });
	});

	it('queues the background reconcile once the catalog is in, and at once when it already is', async () => {
		const presentation = { folderId: 'w1', rootPath: '/ws', name: 'Shelf', savedViews: [] };
		const { manager, names } = managerWith(
			{ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws') },
			{ folderPresentation: { getByPath: () => presentation, discover: async () => undefined } }
		);
		await manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		await manager.demandCatalog([], { reconcile: true });
		await manager.demandCatalog([], { reconcile: true });
		expect(names().filter((n) => n !== 'inspect_portable_workspace_cmd')).toEqual([
			'get_workspace_open_snapshot_cmd',
			'queue_workspace_reconcile_cmd',
			'queue_workspace_reconcile_cmd'
		]);
	});

	it('queues a reconcile of every other Workspace Folder its Relations link to, each once, along with its own', async () => {
		const relation = (id: string, config: Record<string, unknown>) => ({ id, name: id, displayName: id, type: 'relation' as const, config });
		const open = snapshot('w1', '/ws');
		open.properties = [
			...open.properties,
			relation('r1', { targetWorkspaceId: 'w2', targetCollection: '/authors' }),
			relation('r2', { targetWorkspaceId: 'w3', targetCollection: '/series' }),
			// The same target twice, and the folder itself.
			relation('r3', { targetWorkspaceId: 'w2', targetCollection: '/authors' }),
			relation('r4', { targetWorkspaceId: 'w1', targetCollection: '/ws' }),
			{ id: 't', name: 't', displayName: 'Note', type: 'text', config: { targetCollection: '/elsewhere' } }
		];
		const presentation = { folderId: 'w1', rootPath: '/ws', name: 'Shelf', savedViews: [] };
		const { manager, calls } = managerWith(
			{ get_workspace_open_snapshot_cmd: () => open },
			{ folderPresentation: { getByPath: () => presentation, discover: async () => undefined } }
		);
		await manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		await manager.demandCatalog([], { reconcile: true });
		expect(calls.filter((c) => c.name === 'queue_workspace_reconcile_cmd').map((c) => c.args.path)).toEqual(['/ws', '/authors', '/series']);
	});

	it('reconciles a linked folder for a picker and waits for the run: calls meanwhile share it, the open folder is not walked', async () => {
		const run = deferred<unknown>();
		const presentation = { folderId: 'w1', rootPath: '/ws', name: 'Shelf', savedViews: [] };
		const { manager, calls } = managerWith(
			{ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws'), reconcile_workspace_cmd: () => run.promise },
			{ folderPresentation: { getByPath: () => presentation, discover: async () => undefined } }
		);
		await manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		await manager.demandCatalog([], { reconcile: false });
		const reconciles = () => calls.filter((c) => c.name === 'reconcile_workspace_cmd').map((c) => c.args);
		let ended = 0;
		const first = manager.reconcileLinkedFolder('/authors').then(() => ended++);
		const second = manager.reconcileLinkedFolder('/authors/').then(() => ended++);
		await manager.reconcileLinkedFolder('/ws');
		await Promise.resolve();
		expect(ended).toBe(0);
		expect(reconciles()).toEqual([{ path: '/authors', allowHashRecovery: false }]);
		run.resolve({ active: 3 });
		await Promise.all([first, second]);
		expect(ended).toBe(2);
		// A later open walks it again; a failed run still lets the picker list.
		const failing = managerWith({ reconcile_workspace_cmd: () => Promise.reject(new Error('gone')) });
		await expect(failing.manager.reconcileLinkedFolder('/authors')).resolves.toBeUndefined();
		await manager.reconcileLinkedFolder('/authors');
		expect(reconciles()).toHaveLength(2);
	});

	it.each([
		['absent from the known list', [], true],
		['listed as missing', [{ workspaceId: 'w1', path: '/ws', name: 'Shelf', lastOpened: 1, status: 'missing' }], true],
		['listed', [{ workspaceId: 'w1', path: '/ws', name: 'Shelf', lastOpened: 1 }], false]
	])('a Workspace Folder %s is listed again when its catalog opens: %s', async (_, entries: KnownWorkspaceFolderEntry[], registered) => {
		const presentation = { folderId: 'w1', rootPath: '/ws', name: 'ws', savedViews: [] };
		const set = vi.fn(async () => {});
		const { manager } = managerWith(
			{ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws'), get_workspace_id_cmd: () => 'w1' },
			{
				folderPresentation: { getByPath: () => presentation, discover: async () => undefined },
				known: { list: () => entries, set, refreshSummaries: async () => {} }
			}
		);
		await manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		await manager.demandCatalog();
		await new Promise((r) => setTimeout(r, 20));
		expect(set.mock.calls.length > 0).toBe(registered);
		if (registered) expect(set.mock.calls[0]).toEqual([[expect.objectContaining({ workspaceId: 'w1', path: '/ws', name: 'Shelf' })]]);
	});

	it('a saved view of the next Workspace Folder, restored before it binds, keeps its property columns', async () => {
		// The navigation restores the folder's saved view while the pane still holds the one it left.
		const at = { path: '/a' };
		const presentations: Record<string, { folderId: string; rootPath: string; name: string; savedViews: unknown[] }> = {
			'/a': { folderId: 'wa', rootPath: '/a', name: 'A', savedViews: [] },
			'/b': { folderId: 'wb', rootPath: '/b', name: 'B', savedViews: [] }
		};
		const { channel } = channelOf({
			inspect_portable_workspace_cmd: noPortable,
			get_workspace_open_snapshot_cmd: (args) => {
				const root = (args.selector as { path: string }).path;
				const s = snapshot(root === '/a' ? 'wa' : 'wb', root);
				return { ...s, properties: [{ id: `note-${root.slice(1)}`, name: 'n', displayName: 'Note', type: 'text' }] };
			}
		});
		const manager = new WorkspaceManager(
			{ id: 'pane-1', currentPath: () => at.path, viewMode: () => 'details', propertiesChanged: () => columns.syncPropertyColumns() },
			{ channel, repository: new WorkspaceRepository(channel), folderPresentation: { getByPath: (p) => presentations[p], discover: async () => undefined } }
		);
		const columns = new ColumnService({
			viewMode: () => 'details',
			pickerMode: () => false,
			workspace: () => manager,
			metadataProviders: () => [],
			savedViewOwnsLayout: () => true,
			persist: vi.fn(),
			refreshWorkspaceDemand: vi.fn()
		});
		manager.init();
		columns.init();
		await manager.checkAndLoadWorkspace('/a', { reconcile: 'skip' });
		await manager.demandCatalog();
		expect(manager.propertyDefsKnown).toBe(true);
		for (const [path, known] of [['/a/sub', true], ['/b', false], ['/', false], ['/ab', false]] as const) {
			at.path = path;
			expect(manager.propertyDefsKnown, path).toBe(known);
		}
		at.path = '/b';
		columns.restoreConfig([
			{ id: 'name', visible: true, width: 200, order: 0, frozen: false },
			{ id: 'prop_note-b', visible: true, width: 160, order: 1, frozen: false }
		]);
		await manager.checkAndLoadWorkspace('/b', { reconcile: 'skip' });
		await manager.demandCatalog();
		expect(columns.visibleColumns.map((c) => [c.id, c.width])).toEqual([
			['name', 200],
			['prop_note-b', 160]
		]);
	});

	it('updates a known entry matched by id in place and drops another matched by path', () => {
		const entries: KnownWorkspaceFolderEntry[] = [
			{ path: '/old', name: 'Old', workspaceId: 'w1', lastOpened: 1, icon: 'star' },
			{ path: '/other', name: 'Other', lastOpened: 2 },
			{ path: '/ws', name: 'Stale', lastOpened: 3 }
		];
		expect(withKnownWorkspace(entries, { path: '/ws', name: 'Shelf', workspaceId: 'w1', lastOpened: 9 })).toEqual([
			{ path: '/ws', name: 'Shelf', workspaceId: 'w1', lastOpened: 9 },
			{ path: '/other', name: 'Other', lastOpened: 2 }
		]);
	});
});

describe('a pane before the Workspace code is in', () => {
	// The window's environment: no repository until its code has loaded.
	function lazyEnvironment(channel: WorkspaceChannel) {
		const code = deferred<void>();
		const env: WorkspaceEnvironment = { channel, folderPresentation: new FolderPresentationIndex(channel.invoke as never) };
		env.loadRepository = vi.fn(async () => {
			await code.promise;
			return (env.repository ??= new WorkspaceRepository(channel));
		});
		return { env, code };
	}

	it.each([
		['a plain folder', false],
		['a Workspace Folder', true]
	])("%s: the code is asked for only on the Workspace check's yes, and its values read once it is in", async (_, isWorkspace) => {
		const portable = deferred<ReturnType<typeof noPortable>>();
		const { channel, names } = channelOf({
			is_workspace_cmd: () => isWorkspace,
			inspect_portable_workspace_cmd: () => portable.promise,
			get_scope_saved_views_cmd: () => null,
			get_directory_column_layout_cmd: () => null,
			get_saved_views_cmd: () => [{ id: 'v1', name: 'By price', viewMode: 'details' }],
			get_workspace_id_cmd: () => 'w1',
			get_workspace_open_snapshot_cmd: (args) => ({
				...snapshot('w1', '/ws'),
				values: ((args.valuesOf as string[] | undefined) ?? []).map((propertyId) => ({ propertyId, cells: [{ valueNumber: 3 }] }))
			}),
			queue_workspace_reconcile_cmd: () => null
		});
		const { env, code } = lazyEnvironment(channel);
		const ahead = new FolderReadAhead(channel.invoke as never);
		ahead.start('/ws');
		const manager = new WorkspaceManager(
			{
				...pane('pane-1'),
				takeWorkspaceAnswer: () => ahead.invoke('is_workspace_cmd', { path: '/ws' }),
				readAhead: (name, args) => ahead.take(name, args),
				arrangeKeysWith: () => ['prop_p']
			},
			env
		);
		const check = manager.checkAndLoadWorkspace('/ws', { reconcile: 'skip' });
		await vi.waitFor(() => expect(names()).toContain('is_workspace_cmd'));
		await new Promise((r) => setTimeout(r, 0));
		// The load starts beside the portable check, before its answer.
		expect(env.loadRepository).toHaveBeenCalledTimes(isWorkspace ? 1 : 0);
		portable.resolve(noPortable());
		await check;
		if (!isWorkspace) {
			expect(manager.isInWorkspace).toBe(false);
			expect(env.repository).toBeUndefined();
			return;
		}
		// The restored view's values are asked for without waiting for the code.
		expect(names().filter((n) => n === 'get_workspace_open_snapshot_cmd')).toHaveLength(1);
		const catalog = manager.demandCatalog(['prop_p']);
		await new Promise((r) => setTimeout(r, 0));
		expect(manager.record).toBeNull();
		code.resolve();
		await catalog;
		expect(manager.properties.map((p) => p.name)).toEqual(['Stars', 'Price']);
		expect(manager.getPropertyValue('/ws/a', 'p')).toEqual({ valueNumber: 3 });
		expect(names().filter((n) => n === 'get_workspace_open_snapshot_cmd')).toHaveLength(1);
	});
});

describe('a Page bound beside a pane on the same folder', () => {
	const [t1, t2] = ['t1', 't2'].map((id) => ({ id, value: id, color: 'blue' }) as never);
	it.each([
		// The pane wrote the list with the catalog merged: the Page takes it as it is.
		['the same catalog', [t1], [t1], false],
		// A tag added since: the list is written again, with it.
		['a tag added since', [t1], [t1, t2], true]
	])('with %s leaves the shared list alone unless it changed', async (_, before, after, written) => {
		let tags: unknown[] = before;
		const globalTags = () => ({ tags: tags as never, ready: async () => {} });
		const withTags = (): WorkspaceOpenSnapshot => ({ ...snapshot('w1', '/ws'), properties: [...snapshot('w1', '/ws').properties, { id: 'tags', name: 'tags', displayName: 'Tags', type: 'tags' }] });
		const { manager: explorer, repository, channel } = managerWith({ get_workspace_open_snapshot_cmd: withTags }, { globalTags });
		await explorer.loadWorkspace('/ws');
		const record = explorer.record!;
		const shared = record.snapshot;
		tags = after;
		const page = new WorkspaceManager({ ...pane('page-1'), viewMode: () => 'page' }, { channel, repository, globalTags });
		page.init();
		await page.bindPageWorkspace('/ws');
		expect(page.record).toBe(record);
		expect(record.snapshot === shared).toBe(!written);
		expect(explorer.properties === shared.properties).toBe(!written);
		expect(page.getProperty('tags')?.options).toEqual(after);
	});
});

describe('workspace manager: navigation steps', () => {
	const traced = () => {
		const steps: { name: string; metadata?: Record<string, unknown> }[] = [];
		const trace = { logStep: (name: string, _ms: number, metadata?: Record<string, unknown>) => void steps.push({ name, metadata }) };
		return { steps, trace, names: () => steps.map((s) => s.name) };
	};

	it('times the Workspace steps a navigation runs into its trace, in and out of a Workspace Folder', async () => {
		const { steps, trace, names } = traced();
		const presentation = { folderId: 'w1', rootPath: '/ws', name: 'Shelf', savedViews: [] };
		let shown: typeof presentation | undefined = presentation;
		const { channel } = channelOf({
			inspect_portable_workspace_cmd: noPortable,
			reconcile_workspace_cmd: () => ({ active: 3, indexed: 2, missing: 4, recovered: 0 }),
			get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws')
		});
		const owner = { ...pane('pane-1'), navigationTrace: () => trace as never };
		const manager = new WorkspaceManager(owner, {
			channel,
			repository: new WorkspaceRepository(channel),
			folderPresentation: { getByPath: () => shown, discover: async () => undefined }
		});
		manager.init();
		await manager.checkAndLoadWorkspace('/ws', { reconcile: 'foreground' });
		await vi.waitFor(() => expect(names()).toContain('workspace-register-known'));
		expect(names()).toEqual(['workspace-bind-views', 'workspace-reconcile', 'workspace-merge-tags', 'workspace-sync-columns', 'workspace-register-known']);
		expect(recordWorkspaceRuntimeMetric).toHaveBeenCalledWith(
			expect.objectContaining({ metric: 'workspace-reconcile', workspaceId: 'w1', entriesWalked: 5, bytesHashed: 0 })
		);

		steps.length = 0;
		shown = undefined;
		await manager.checkAndLoadWorkspace('/plain');
		expect(names()).toEqual(['workspace-clear', 'workspace-view-fallback']);
		expect(owner.leftWorkspace).toHaveBeenCalledOnce();
	});

	it('records a failed reconcile as an errored step', async () => {
		const { steps, trace } = traced();
		const { channel } = channelOf({ inspect_portable_workspace_cmd: noPortable, reconcile_workspace_cmd: () => Promise.reject(new Error('disk gone')) });
		const manager = new WorkspaceManager({ ...pane('pane-1'), navigationTrace: () => trace as never }, { channel, repository: new WorkspaceRepository(channel) });
		manager.init();
		await manager.loadWorkspace('/ws', { reconcile: 'foreground' });
		expect(steps[0]).toEqual({ name: 'workspace-reconcile', metadata: { status: 'error', error: 'disk gone' } });
	});
});

describe('workspace manager: events and windows', () => {
	const delta = (workspaceId: string, version: number, valueNumber: number) => ({
		workspaceId,
		workspacePath: workspaceId === 'w1' ? '/ws' : '/other',
		fileId: `${workspaceId}-a`,
		filePath: `/ws/a`,
		propertyId: 'p',
		operation: 'set',
		value: { valueNumber },
		mutationVersion: version
	});

	it('ignores its own value event, applies one of the same workspace from another pane, and ignores another workspace', async () => {
		const events = bus();
		const { channel } = channelOf({ inspect_portable_workspace_cmd: noPortable, queue_workspace_reconcile_cmd: () => null, get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws') });
		// Two repositories: as if each pane had its own copy, so an applied event is visible.
		const make = (id: string) => {
			const m = new WorkspaceManager(pane(id), { channel, repository: new WorkspaceRepository(channel), events });
			m.init();
			return m;
		};
		const [one, two] = [make('pane-1'), make('pane-2')];
		await Promise.all([one.loadWorkspace('/ws'), two.loadWorkspace('/ws')]);
		events.emit(WORKSPACE_EVENTS.values, { kind: 'delta', sourcePaneId: 'pane-1', cell: delta('w1', 1, 5), dependentDeltas: [] });
		expect(one.getPropertyValueByFileId('w1-a', 'p')).toBeUndefined();
		expect(two.getPropertyValueByFileId('w1-a', 'p')).toEqual({ valueNumber: 5 });
		events.emit(WORKSPACE_EVENTS.values, { kind: 'delta', sourcePaneId: 'pane-1', cell: { ...delta('w2', 2, 9), fileId: 'w1-a' }, dependentDeltas: [] });
		expect(two.getPropertyValueByFileId('w1-a', 'p')).toEqual({ valueNumber: 5 });
	});

	it('relays a committed write to another window, whose repository applies it once and re-announces it', async () => {
		const wire = new Set<(m: unknown) => void>();
		const bridge = { emit: (_: string, m: unknown) => wire.forEach((h) => h(m)), listen: async (_: string, h: (m: unknown) => void) => (wire.add(h), () => wire.delete(h)) };
		const handlers = {
			inspect_portable_workspace_cmd: noPortable,
			queue_workspace_reconcile_cmd: () => null,
			get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws'),
			get_workspace_cells_cmd: () => ({ cells: [] }),
			set_file_property_value_cmd: () => ({ cell: delta('w1', 3, 42), dependentDeltas: [] })
		};
		const windows = [0, 1].map(() => {
			const { channel } = channelOf(handlers);
			const events = bus();
			const repository = new WorkspaceRepository(channel);
			return { events, repository, manager: new WorkspaceManager(pane('p'), { channel, repository, events }) };
		});
		for (const w of windows) {
			w.manager.init();
			await startWorkspaceWindowRelay({ bridge: bridge as never, bus: w.events, repository: () => w.repository });
			await w.manager.loadWorkspace('/ws');
		}
		expect(await setPropertyValue(windows[0].manager, '/ws/a', 'a', 'p', { valueNumber: 42 })).toBe(true);
		expect(windows[1].manager.getPropertyValueByFileId('w1-a', 'p')).toEqual({ valueNumber: 42 });
		expect(windows[1].events.emitted.filter((e) => e.id === WORKSPACE_EVENTS.values)).toHaveLength(1);
		// The sender's own message comes back over the wire and is dropped.
		expect(windows[0].events.emitted.filter((e) => e.id === WORKSPACE_EVENTS.values)).toHaveLength(1);
		void WINDOW_RELAY_EVENT;
	});
});

describe('schema changes across windows', () => {
	// Two windows on one workspace, joined by the relay; `change` is the core's schema change.
	async function twoWindows(handlers: Record<string, Handler>, current: () => ReturnType<typeof snapshot>['properties']) {
		const wire = new Set<(m: unknown) => void>();
		const bridge = { emit: (_: string, m: unknown) => wire.forEach((h) => h(m)), listen: async (_: string, h: (m: unknown) => void) => (wire.add(h), () => wire.delete(h)) };
		const all = {
			inspect_portable_workspace_cmd: noPortable,
			queue_workspace_reconcile_cmd: () => null,
			get_workspace_open_snapshot_cmd: () => ({ ...snapshot('w1', '/ws'), properties: current() }),
			invalidate_derived_for_property_cmd: () => [],
			...handlers
		};
		const windows = ['one', 'two'].map((windowId) => {
			const { channel } = channelOf(all);
			const events = bus();
			const repository = new WorkspaceRepository(channel);
			const announcePropertyChange = (workspaceId: string, sourcePaneId: string) => bridge.emit(WINDOW_RELAY_EVENT, propertyChangeMessage(windowId, workspaceId, sourcePaneId));
			// Both windows restored one layout: their panes carry one id.
			const p = { ...pane('p'), showPropertyColumn: vi.fn() };
			return { windowId, events, repository, pane: p, manager: new WorkspaceManager(p, { channel, repository, events, announcePropertyChange }) };
		});
		for (const w of windows) {
			w.manager.init();
			await startWorkspaceWindowRelay({ bridge: bridge as never, bus: w.events, repository: () => w.repository, windowId: w.windowId });
			await w.manager.loadWorkspace('/ws');
		}
		return windows;
	}

	it('a property deleted in one window leaves the pane of the other window without it', async () => {
		let properties = snapshot('w1', '/ws').properties;
		const windows = await twoWindows(
			{
				delete_property_cmd: () => {
					properties = properties.filter((p) => p.id !== 'p');
					return null;
				}
			},
			() => properties
		);
		expect(await deleteProperty(windows[0].manager, 'p')).toBe(true);
		await vi.waitFor(() => expect(windows[1].manager.properties.map((p) => p.id)).toEqual(['rating']));
		expect(windows[1].pane.propertiesChanged).toHaveBeenCalled();
		expect(windows[1].pane.showPropertyColumn).not.toHaveBeenCalled();
	});

	it('a property added in one window shows as a column in the other, whose layout is not saved for it', async () => {
		let properties = snapshot('w1', '/ws').properties;
		const windows = await twoWindows(
			{
				create_property_cmd: (args) => {
					const created = { id: String(args.propertyId), name: String(args.propertyId), displayName: String(args.displayName), type: String(args.propertyType) };
					properties = [...properties, created];
					return created;
				},
				get_workspace_cells_cmd: () => ({ cells: [] })
			},
			() => properties
		);
		const created = await createProperty(windows[0].manager, 'Notes', 'text');
		await vi.waitFor(() => expect(windows[1].pane.showPropertyColumn).toHaveBeenCalledWith(created?.id, false));
		expect(windows[1].manager.getProperty(created!.id)?.displayName).toBe('Notes');
		expect(windows[1].pane.showPropertyColumn).toHaveBeenCalledTimes(1);
	});
});

describe('ratings and tags of a rename', () => {
	it('carries the rating to the new path and never clears the moved member through its old path', async () => {
		// The core has moved the member already: the record still maps the old path to its id.
		let files = [{ id: 'w1-a', path: '/ws/a', filename: 'a', status: 'active' }];
		const writes: Record<string, unknown>[] = [];
		const { manager } = managerWith({
			get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws'),
			get_workspace_files_cmd: () => files,
			get_workspace_cells_cmd: (args) => ({
				cells: (args.request as { cells: { fileId: string; propertyId: string }[] }).cells.map((c) => ({ ...c, value: { valueNumber: 4 } }))
			}),
			set_file_property_value_cmd: (args) => {
				writes.push(args);
				return { cell: { workspaceId: 'w1', fileId: 'w1-a', propertyId: 'rating', operation: 'set', value: args.value, mutationVersion: writes.length }, dependentDeltas: [] };
			}
		});
		await manager.loadWorkspace('/ws');
		const carry = new RatingsAndTags(() => manager);
		const rating = await carry.getRating('/ws/a');
		files = [{ id: 'w1-a', path: '/ws/b', filename: 'b', status: 'active' }];
		await carry.setRating('/ws/b', rating);
		await carry.setRating('/ws/a', 0);
		expect(writes.map((w) => [w.filePath, w.value])).toEqual([['/ws/b', { valueNumber: 4 }]]);
		expect(manager.getPropertyValueByFileId('w1-a', 'rating')).toEqual({ valueNumber: 4 });
	});
});

describe('cross-workspace tag index', () => {
	afterEach(() => vi.useRealTimers());

	it('reads one snapshot for five stale marks within 50 ms', async () => {
		vi.useFakeTimers();
		const { channel, calls } = channelOf({ get_property_browser_projection_cmd: () => ({ tagsByPath: {}, files: [], options: [], optionLabels: ['Work'] }) });
		const index = new WorkspaceTagIndexService(channel);
		for (let i = 0; i < 5; i++) {
			index.invalidateAllWorkspacesTagIndex();
			await vi.advanceTimersByTimeAsync(10);
		}
		await vi.advanceTimersByTimeAsync(60);
		expect(calls.filter((c) => c.name === 'get_property_browser_projection_cmd')).toHaveLength(1);
		expect(index.tagFilterChipValues).toEqual(['Work']);
	});
});

describe('active view demand', () => {
	const props = [
		{ id: 'tg', name: 'tags', type: 'tags' },
		{ id: 'sel', name: 'Kind', type: 'select' },
		{ id: 'st', name: 'State', type: 'status' },
		{ id: 'n', name: 'Price', type: 'number' }
	];

	it.each([
		{ what: 'the first status property without a stored one', stored: null, types: props, expected: 'st' },
		{ what: 'the stored select property', stored: 'sel', types: props, expected: 'sel' },
		{ what: 'the first status when the stored one is a number', stored: 'n', types: props, expected: 'st' },
		{ what: 'select before tags without a status', stored: null, types: [props[0], props[1], props[3]], expected: 'sel' },
		{ what: 'nothing without a fitting property', stored: null, types: [props[3]], expected: undefined }
	])('boards: $what', ({ stored, types, expected }) => {
		expect(boardsColumnProperty(types, stored)?.id).toBe(expected);
	});

	it('demands the boards column, the sort keys and the summed columns of every listed member', async () => {
		const { channel } = channelOf({
			inspect_portable_workspace_cmd: noPortable,
			queue_workspace_reconcile_cmd: () => null,
			get_workspace_open_snapshot_cmd: () => ({ ...snapshot('w1', '/ws', ['a', 'b']), properties: props }),
			get_workspace_cells_cmd: () => ({ cells: [] })
		});
		const files = ['a', 'b', 'c'].map((n) => ({ name: n, path: `/ws/${n}` })) as never;
		const repository = new WorkspaceRepository(channel);
		const manager = new WorkspaceManager(
			{ id: 'pane', currentPath: () => '/ws', viewMode: () => 'boards', activeView: () => ({ files, fieldIds: ['name', 'n', 'prop_sel', 'meta:camera'], boardsColumnProperty: null }) },
			{ channel, repository }
		);
		await manager.loadWorkspace('/ws');
		await manager.requestActiveViewSemanticCells();
		const record = repository.recordById('w1')!;
		const demanded = ['n', 'sel', 'st', 'tg'].filter((p) => record.isDemanded('w1-a', p) && record.isDemanded('w1-b', p));
		expect(demanded).toEqual(['n', 'sel', 'st']);
	});

	it('a view arranged by no property walks no member for its demand', async () => {
		const { channel } = channelOf({
			inspect_portable_workspace_cmd: noPortable,
			queue_workspace_reconcile_cmd: () => null,
			get_workspace_open_snapshot_cmd: () => ({ ...snapshot('w1', '/ws', ['a', 'b']), properties: props }),
			get_workspace_cells_cmd: () => ({ cells: [] })
		});
		const files = ['a', 'b'].map((n) => ({ name: n, path: `/ws/${n}` })) as never;
		const repository = new WorkspaceRepository(channel);
		const manager = new WorkspaceManager(
			{ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details', activeView: () => ({ files, fieldIds: ['name', 'modified'], boardsColumnProperty: null }) },
			{ channel, repository }
		);
		await manager.loadWorkspace('/ws');
		const lookup = vi.spyOn(repository.recordById('w1')!, 'fileIdForPath');
		await manager.requestActiveViewSemanticCells();
		expect(lookup).not.toHaveBeenCalled();
	});

	// The demand is placed again only when what it asks changed or a demanded cell lost its value.
	it.each([
		{ what: 'the same view again', change: () => {}, placed: false },
		{ what: 'a filter over another property', change: (v: View) => v.fieldIds.push('sel'), placed: true },
		{ what: 'a member more in the listing', change: (v: View) => v.files.push({ name: 'c', path: '/ws/c' } as never), placed: true },
		{ what: 'one fewer member', change: (v: View) => v.files.pop(), placed: true },
		{ what: 'a demanded cell invalidated', change: (_v: View, r: CellRecord) => r.invalidate('w1-a', 'n'), placed: true, refetched: true },
		{ what: 'the demand let go', change: (_v: View, _r: CellRecord, m: WorkspaceManager) => m.releaseActiveViewSemanticDemand(), placed: true }
	])('places the active view demand again after $what: $placed', async ({ change, placed, refetched }) => {
		let reads = 0;
		const { channel } = channelOf({
			inspect_portable_workspace_cmd: noPortable,
			queue_workspace_reconcile_cmd: () => null,
			get_workspace_open_snapshot_cmd: () => ({ ...snapshot('w1', '/ws', ['a', 'b', 'c']), properties: props }),
			get_workspace_cells_cmd: (args) => {
				reads++;
				const cells = (args.request as { cells: { fileId: string; propertyId: string }[] }).cells;
				return { cells: cells.map((c) => ({ ...c, value: { valueNumber: 1 } })) };
			}
		});
		const view: View = { files: ['a', 'b'].map((n) => ({ name: n, path: `/ws/${n}` })) as never, fieldIds: ['n'], boardsColumnProperty: null };
		const repository = new WorkspaceRepository(channel);
		const manager = new WorkspaceManager(
			{ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details', activeView: () => ({ ...view, files: [...view.files] as never, fieldIds: [...view.fieldIds] }) },
			{ channel, repository }
		);
		await manager.loadWorkspace('/ws');
		await manager.requestActiveViewSemanticCells();
		const record = repository.recordById('w1')!;
		const replace = vi.spyOn(record, 'replaceDemand');
		const readsBefore = reads;
		change(view, record, manager);
		replace.mockClear();
		await manager.requestActiveViewSemanticCells();
		expect(replace.mock.calls.length > 0).toBe(placed);
		if (refetched) {
			expect(reads).toBe(readsBefore + 1);
			expect(record.state('w1-a', 'n').status).toBe('ready');
		}
		// Asked again unchanged, it is not placed again.
		replace.mockClear();
		await manager.requestActiveViewSemanticCells();
		expect(replace).not.toHaveBeenCalled();
	});
});

type View = { files: { name: string; path: string }[]; fieldIds: string[]; boardsColumnProperty: null };
type CellRecord = import('./workspace-repository.svelte').WorkspaceRepositoryRecord;
