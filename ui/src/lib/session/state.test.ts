// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { StateManager, type StateManagerHost } from './state.svelte';
import { MALFORMED_COLOR_LIBRARY, MALFORMED_CUSTOM_COLOR, migrateSessionRecord, type FavoriteItem } from './session-record';
import { addColorLibraryPreset, emptyColorLibrary, recordRecentColor } from './color-library';
import { mergeWorkspaceFolderPresentation, type WorkspaceFolderSummary } from './known-workspaces';

const PATH = '/home/u/.quorex/state/session.json';

/** The core's side: one shared store file per path, as every window of the process sees it. */
function fakeCore(initial: Record<string, unknown> | string | null = null) {
	const file = { text: initial === null ? null : typeof initial === 'string' ? initial : JSON.stringify(initial) };
	let data: Record<string, unknown> | null = null;
	const saves: Record<string, unknown>[] = [];
	const backups: string[] = [];
	const invoke = vi.fn(async (name: string) => {
		if (name === 'get_state_file_path_cmd') return PATH;
		if (name === 'backup_session_state_cmd') {
			backups.push(file.text ?? '');
			return '/home/u/.quorex/state/session-layout-recovery-1.json';
		}
		throw `Command ${name} not found`;
	});
	const invokePlugin = vi.fn(async (plugin: string, command: string, args: Record<string, unknown> = {}) => {
		expect(plugin).toBe('store');
		if (command === 'load') {
			if (data === null) data = file.text === null ? {} : JSON.parse(file.text);
			return 1;
		}
		if (data === null) throw 'No store with resource id 1';
		if (command === 'get') return [data[args.key as string] ?? null, (args.key as string) in data];
		if (command === 'get_many') return (args.keys as string[]).map((k) => [data![k] ?? null, k in data!]);
		if (command === 'set') data[args.key as string] = structuredClone(args.value);
		if (command === 'delete') delete data[args.key as string];
		if (command === 'save') {
			file.text = JSON.stringify(data);
			saves.push(JSON.parse(file.text));
		}
		return null;
	});
	const host = (extra: Partial<StateManagerHost> = {}): StateManagerHost => ({
		invoke: invoke as StateManagerHost['invoke'],
		invokePlugin: invokePlugin as StateManagerHost['invokePlugin'],
		...extra
	});
	const stored = () => (file.text === null ? null : JSON.parse(file.text).state);
	return { host, saves, backups, stored, invoke };
}

afterEach(() => vi.useRealTimers());

/** A tab's own storage, as the page's `sessionStorage` is. */
function tabStorage() {
	const tab = new Map<string, string>();
	const pendingChanges = { getItem: (k: string) => tab.get(k) ?? null, setItem: (k: string, v: string) => void tab.set(k, v), removeItem: (k: string) => void tab.delete(k) };
	return { tab, pendingChanges };
}

/** A window's session manager, told when its page goes, once it has read the file. */
async function openPage(host: StateManagerHost): Promise<{ page: EventTarget; state: StateManager }> {
	const page = new EventTarget();
	const state = new StateManager(host);
	state.flushOnPageHide(page as unknown as Window);
	await state.ready();
	return { page, state };
}

const PINNED = { id: 'custom-1', kind: 'location' as const, label: 'p', path: '/p', parentId: null, order: 6 };

describe('session record migration', () => {
	it('turns version 4 legacy context-menu commands into entry keys and drops the legacy member', () => {
		const { record, needsRewrite, problems } = migrateSessionRecord({
			sessionVersion: 4,
			hiddenContextMenuCommands: ['core.folder.flatten', 'core.tab.close', 'core.folder.flattenMulti'],
			customThing: { keep: true }
		});
		expect(record.hiddenContextMenuEntryKeys).toEqual(['submenu:utilities', 'command:core.tab.close']);
		expect(record).not.toHaveProperty('hiddenContextMenuCommands');
		expect(record.sessionVersion).toBe(5);
		expect(record.customThing).toEqual({ keep: true });
		expect(needsRewrite).toBe(true);
		expect(problems).toEqual([]);
	});

	it.each([
		['red', { kind: 'theme', token: 'red' }, true, []],
		[{ r: 1, g: 2, b: 3 }, { kind: 'rgb', r: 1, g: 2, b: 3 }, true, []],
		[{ kind: 'theme', token: 'blue' }, { kind: 'theme', token: 'blue' }, false, []],
		['crimson', undefined, true, [MALFORMED_CUSTOM_COLOR]]
	])('iconColor %j loads as %j', (iconColor, expected, rewrite, problems) => {
		const favorite = { id: 'f', kind: 'location', label: 'F', path: '/f', parentId: null, order: 0, iconColor };
		const result = migrateSessionRecord({ sessionVersion: 5, savedViewActiveByPaneScope: {}, favoritesItems: [favorite] });
		expect(result.record.favoritesItems[0].iconColor).toEqual(expected);
		expect(result.record.favoritesItems[0].label).toBe('F');
		expect(result.needsRewrite).toBe(rewrite);
		expect(result.problems).toEqual(problems);
	});

	it('resets a malformed colour library or a member of the wrong kind, keeping the rest', () => {
		const result = migrateSessionRecord({
			sessionVersion: 5,
			savedViewActiveByPaneScope: {},
			colorLibrary: { presets: [{ id: 1 }], recentColors: [] },
			recentCommands: 'core.x',
			lastExplorerPath: '/work'
		});
		expect(result.record.colorLibrary).toEqual(emptyColorLibrary());
		expect(result.record.recentCommands).toEqual([]);
		expect(result.record.lastExplorerPath).toBe('/work');
		expect(result.problems).toEqual([MALFORMED_COLOR_LIBRARY, 'Session member recentCommands is malformed']);
	});
});

describe('StateManager', () => {
	it('starts from defaults without a file and writes nothing until a change', async () => {
		const core = fakeCore();
		const state = new StateManager(core.host());
		await state.ready();
		expect(state.favoritesItems.map((f) => f.id)).toEqual([
			'sys-home',
			'sys-desktop',
			'sys-documents',
			'sys-downloads',
			'sys-pictures',
			'sys-videos'
		]);
		expect(state.knownCollections).toEqual([]);
		expect(core.saves).toHaveLength(0);
		await state.setLastExplorerPath('/tmp');
		expect(core.stored().lastExplorerPath).toBe('/tmp');
	});

	it('reads several generic keys in one call, a missing one as null like a single read', async () => {
		const core = fakeCore({ 'plugin:a': { size: 3 }, 'plugin:b': false });
		const state = new StateManager(core.host());
		expect(await state.getMany(['plugin:b', 'plugin:none', 'plugin:a'])).toEqual([false, null, { size: 3 }]);
		expect(await state.get('plugin:none')).toBeNull();
	});

	it('rewrites a migrated record at load', async () => {
		const core = fakeCore({ state: { sessionVersion: 4, hiddenContextMenuCommands: ['core.tab.close'] } });
		await new StateManager(core.host()).ready();
		expect(core.stored()).toMatchObject({ sessionVersion: 5, hiddenContextMenuEntryKeys: ['command:core.tab.close'] });
		expect(core.stored()).not.toHaveProperty('hiddenContextMenuCommands');
	});

	it('backs up a record with a bad colour, resets that colour, and tells the user', async () => {
		const bad = {
			state: {
				sessionVersion: 5,
				savedViewActiveByPaneScope: {},
				lastExplorerPath: '/kept',
				knownCollections: [{ path: '/w', name: 'W', lastOpened: 1, iconColor: 'crimson' }]
			}
		};
		const core = fakeCore(bad);
		const reportRecovery = vi.fn();
		const state = new StateManager(core.host({ reportRecovery }));
		await state.ready();
		expect(core.backups).toEqual([JSON.stringify(bad)]);
		expect(reportRecovery).toHaveBeenCalledWith(
			expect.stringContaining(MALFORMED_CUSTOM_COLOR),
			'/home/u/.quorex/state/session-layout-recovery-1.json'
		);
		expect(state.lastExplorerPath).toBe('/kept');
		expect(core.stored().knownCollections).toEqual([{ path: '/w', name: 'W', lastOpened: 1 }]);
	});

	it('starts from defaults and leaves an unparseable file alone', async () => {
		const core = fakeCore('{ not json');
		const reportRecovery = vi.fn();
		const host = core.host({
			reportRecovery,
			invokePlugin: async (_p: string, command: string) => {
				if (command === 'load') throw `Failed to parse store ${PATH}: syntax error`;
				throw 'unexpected';
			}
		});
		const state = new StateManager(host);
		await state.ready();
		expect(core.backups).toEqual(['{ not json']);
		expect(reportRecovery).toHaveBeenCalledOnce();
		await state.setLastExplorerPath('/x');
		expect(state.lastExplorerPath).toBe('/x');
	});

	it('writes only its own changed members, so two windows keep each other’s', async () => {
		const core = fakeCore({ state: { sessionVersion: 5, savedViewActiveByPaneScope: {} } });
		const a = new StateManager(core.host());
		const b = new StateManager(core.host());
		await Promise.all([a.ready(), b.ready()]);
		await a.addRecentCommand('core.tab.close');
		await b.setLastExplorerPath('/from-b');
		await a.setSearchDisplayInExplorer(true);
		expect(core.stored()).toMatchObject({
			recentCommands: ['core.tab.close'],
			lastExplorerPath: '/from-b',
			searchDisplayInExplorer: true
		});
	});

	it('applies a favourites change to the list as stored, so one window keeps another’s pin', async () => {
		const core = fakeCore({ state: { sessionVersion: 5, savedViewActiveByPaneScope: {} } });
		const a = new StateManager(core.host());
		const b = new StateManager(core.host());
		await Promise.all([a.ready(), b.ready()]);
		const pin = (path: string) => (list: FavoriteItem[]) => [...list, { id: path, kind: 'location', label: path, path, parentId: null, order: list.length }];
		await a.updateFavoritesItems(pin('/a'));
		const written = await b.updateFavoritesItems(pin('/b'));
		expect(written.slice(-2).map((f) => f.path)).toEqual(['/a', '/b']);
		expect((core.stored().favoritesItems as FavoriteItem[]).slice(-2).map((f) => f.path)).toEqual(['/a', '/b']);
		expect(b.favoritesItems.slice(-2).map((f) => f.path)).toEqual(['/a', '/b']);
	});

	it('sends a change still waiting to be written in a call that outlives the page as it goes', async () => {
		const core = fakeCore({ state: { sessionVersion: 5, savedViewActiveByPaneScope: {}, lastExplorerPath: '/kept' } });
		const keepalive: string[] = [];
		let stall = false;
		const plain = core.host();
		const host = core.host({
			invoke: (async (name: string, args?: Record<string, unknown>, options?: { keepalive?: boolean }) => {
				const plugin = /^plugin:store\|(.*)$/.exec(name);
				if (!plugin) return plain.invoke(name, args);
				if (options?.keepalive) keepalive.push(plugin[1]);
				return plain.invokePlugin('store', plugin[1], args);
			}) as StateManagerHost['invoke'],
			// The page's own reads hang, as a busy core's would while the person reloads.
			invokePlugin: (async (plugin: string, command: string, args?: Record<string, unknown>) =>
				stall ? new Promise(() => {}) : plain.invokePlugin(plugin, command, args)) as StateManagerHost['invokePlugin']
		});
		const { page, state } = await openPage(host);
		stall = true;
		void state.updateFavoritesItems((list) => [...list, PINNED]);
		expect(state.favoritesItems.at(-1)?.path).toBe('/p');
		expect(core.stored().favoritesItems).toBeUndefined();

		page.dispatchEvent(new Event('pagehide'));
		await vi.waitFor(() => expect(core.stored().favoritesItems?.at(-1)?.path).toBe('/p'));
		expect(keepalive).toContain('set');
		expect(core.stored().lastExplorerPath).toBe('/kept');
		const next = new StateManager(core.host());
		await next.ready();
		expect(next.favoritesItems.at(-1)?.path).toBe('/p');
	});

	it('writes at the next page a change whose call as the page went lost its race with that page', async () => {
		const core = fakeCore({ state: { sessionVersion: 5, savedViewActiveByPaneScope: {}, lastExplorerPath: '/kept' } });
		const plain = core.host();
		const { tab, pendingChanges } = tabStorage();
		let stall = false;
		const host = core.host({
			// The calls sent as the page goes arrive after the next page has read the file.
			invoke: (async (name: string, args?: Record<string, unknown>, options?: { keepalive?: boolean }) =>
				options?.keepalive ? undefined : plain.invoke(name, args)) as StateManagerHost['invoke'],
			invokePlugin: (async (plugin: string, command: string, args?: Record<string, unknown>) =>
				stall ? new Promise(() => {}) : plain.invokePlugin(plugin, command, args)) as StateManagerHost['invokePlugin'],
			pendingChanges
		});
		const { page, state } = await openPage(host);
		stall = true;
		void state.updateFavoritesItems((list) => [...list, PINNED]);
		page.dispatchEvent(new Event('pagehide'));
		expect(core.stored().favoritesItems).toBeUndefined();

		const next = new StateManager(core.host({ pendingChanges }));
		await next.ready();
		expect(next.favoritesItems.at(-1)?.path).toBe('/p');
		await vi.waitFor(() => expect(core.stored().favoritesItems?.at(-1)?.path).toBe('/p'));
		expect(core.stored().lastExplorerPath).toBe('/kept');
		expect(tab.size).toBe(0);
		// A later page of the tab has nothing left to write.
		const third = new StateManager(core.host({ pendingChanges }));
		await third.ready();
		expect(third.favoritesItems.at(-1)?.path).toBe('/p');
	});

	it('keeps a change made while the file is read again, and sends it as the page goes', async () => {
		const core = fakeCore({ state: { sessionVersion: 5, savedViewActiveByPaneScope: {}, lastExplorerPath: '/kept' } });
		const plain = core.host();
		const { tab, pendingChanges } = tabStorage();
		let release: (() => void) | null = null;
		let gateReads = false;
		const host = core.host({
			// The read made for another window's preferences answers only when released.
			invokePlugin: (async (plugin: string, command: string, args?: Record<string, unknown>) => {
				if (command === 'get' && release === null && gateReads) await new Promise<void>((r) => (release = r));
				return plain.invokePlugin(plugin, command, args);
			}) as StateManagerHost['invokePlugin'],
			pendingChanges
		});
		const { page, state } = await openPage(host);
		gateReads = true;
		const reread = state.reload();
		await vi.waitFor(() => expect(release).not.toBeNull());
		void state.updateFavoritesItems((list) => [...list, PINNED]);
		release!();
		await reread;
		expect(state.favoritesItems.at(-1)?.path).toBe('/p');

		page.dispatchEvent(new Event('pagehide'));
		expect(JSON.parse([...tab.values()][0]!).favoritesItems.at(-1).path).toBe('/p');
		await vi.waitFor(() => expect(core.stored().favoritesItems?.at(-1)?.path).toBe('/p'));
		expect(core.stored().lastExplorerPath).toBe('/kept');
	});

	it('forgets what it kept for the next page once a page that only hid has written it', async () => {
		const core = fakeCore();
		const { tab, pendingChanges } = tabStorage();
		const page = new EventTarget();
		const state = new StateManager(core.host({ pendingChanges }));
		state.flushOnPageHide(page as unknown as Window);
		await state.ready();
		const written = state.setLastExplorerPath('/hidden');
		page.dispatchEvent(new Event('pagehide'));
		expect(tab.size).toBe(1);
		await written;
		await vi.waitFor(() => expect(tab.size).toBe(0));
	});

	it('keeps the most recent 20 commands without duplicates', async () => {
		const state = new StateManager(fakeCore().host());
		await state.ready();
		for (let i = 0; i < 20; i++) await state.addRecentCommand(`c${i}`);
		await state.addRecentCommand('c14');
		expect(state.recentCommands.slice(0, 2)).toEqual(['c14', 'c19']);
		expect(state.recentCommands.filter((c) => c === 'c14')).toHaveLength(1);
		await state.addRecentCommand('new');
		expect(state.recentCommands).toHaveLength(20);
		expect(state.recentCommands).not.toContain('c0');
	});

	it('coalesces selection writes into one, 400 ms after the last change', async () => {
		vi.useFakeTimers();
		const core = fakeCore();
		const state = new StateManager(core.host());
		await state.ready();
		await vi.runAllTimersAsync();
		const before = core.saves.length;
		for (let i = 0; i < 10; i++) {
			state.setLastSelectedPath(`/p${i}`);
			await vi.advanceTimersByTimeAsync(100);
		}
		expect(state.lastSelectedPath).toBe('/p9');
		expect(core.saves.length).toBe(before);
		await vi.advanceTimersByTimeAsync(300);
		expect(core.saves.length).toBe(before + 1);
		expect(core.stored().lastSelectedPath).toBe('/p9');
	});

	it('announces known workspaces after saving them', async () => {
		const emit = vi.fn();
		const core = fakeCore();
		const state = new StateManager(core.host({ emit }));
		await state.ready();
		await state.setKnownWorkspaces([
			{ path: '/a', name: 'A', lastOpened: 1 },
			{ path: '/b', name: 'B', lastOpened: 2 }
		]);
		await state.reorderKnownWorkspaces(0, 5);
		await state.reorderKnownWorkspaces(1, 0);
		expect(emit).toHaveBeenCalledTimes(2);
		expect(emit).toHaveBeenLastCalledWith('core.known-workspaces.changed', { paths: ['/b', '/a'] });
	});

	it('writes the known workspaces a summary refresh finds only when they changed', async () => {
		const core = fakeCore();
		let summaries = [{ workspaceId: 'a', rootPath: '/a', name: 'A', status: 'active' }];
		core.invoke.mockImplementation((async (name: string) => (name === 'get_state_file_path_cmd' ? PATH : summaries)) as never);
		const state = new StateManager(core.host());
		await state.ready();
		await state.refreshWorkspaceFolderSummaries();
		await state.refreshWorkspaceFolderSummaries();
		expect(core.saves).toHaveLength(1);
		summaries = [...summaries, { workspaceId: 'b', rootPath: '/b', name: 'B', status: 'active' }];
		await state.refreshWorkspaceFolderSummaries();
		expect(core.saves).toHaveLength(2);
		expect(core.stored().knownCollections.map((e: { path: string }) => e.path)).toEqual(['/a', '/b']);
	});
});

describe('known workspaces merge', () => {
	const summary = (id: string, rootPath: string, extra: Partial<WorkspaceFolderSummary> = {}): WorkspaceFolderSummary => ({
		workspaceId: id,
		rootPath,
		name: rootPath.slice(1),
		status: 'active',
		developerHidden: false,
		...extra
	});

	it('keeps the stored order, matches by id or path, drops missing and hidden, appends new', () => {
		const merged = mergeWorkspaceFolderPresentation(
			[
				{ path: '/gone', name: 'gone', lastOpened: 1, workspaceId: 'g' },
				{ path: '/b', name: 'old b', lastOpened: 2 },
				{ path: '/moved-from', name: 'a', lastOpened: 3, workspaceId: 'a' },
				{ path: '/h', name: 'h', lastOpened: 4, workspaceId: 'h' }
			],
			[
				summary('a', '/a'),
				summary('c', '/c'),
				summary('b', '/b'),
				summary('g', '/gone', { status: 'missing' }),
				summary('h', '/h', { developerHidden: true })
			],
			99
		);
		expect(merged.map((e) => [e.workspaceId, e.path, e.name, e.lastOpened])).toEqual([
			['b', '/b', 'b', 2],
			['a', '/a', 'a', 3],
			['c', '/c', 'c', 99]
		]);
	});
});

describe('colour library', () => {
	it('names presets by hex and ignores a repeated colour', () => {
		const one = addColorLibraryPreset(emptyColorLibrary(), { r: 255, g: 0, b: 16 }, 'p1');
		expect(one.presets).toEqual([{ id: 'p1', name: '#ff0010', color: { kind: 'rgb', r: 255, g: 0, b: 16 } }]);
		expect(addColorLibraryPreset(one, { r: 255, g: 0, b: 16 })).toBe(one);
	});

	it('keeps ten recent colours, newest first, without repeats', () => {
		let lib = emptyColorLibrary();
		for (let i = 0; i < 12; i++) lib = recordRecentColor(lib, { r: i, g: 0, b: 0 });
		lib = recordRecentColor(lib, { r: 5, g: 0, b: 0 });
		expect(lib.recentColors.map((c) => c.r)).toEqual([5, 11, 10, 9, 8, 7, 6, 4, 3, 2]);
	});
});
