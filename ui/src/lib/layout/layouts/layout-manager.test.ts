// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CenterOperations } from '../center/center-operations.svelte';
import type { CenterSnapshot } from '../center/center-manager.svelte';
import { fakeRegistry } from '../testing/fakes';
import type { ModuleInstance, ModuleProvider } from '../deps';
import {
	LayoutManager,
	type LayoutCommit,
	type LayoutHost,
	type LayoutIdentityRecord,
	type LayoutRecord
} from './layout-manager.svelte';
import { createDefaultCenterSnapshot } from '../center/center-operations.svelte';

/** An in-memory application database that answers the Layout commands. */
class FakeStore {
	rows = new Map<string, LayoutRecord>();
	activeLayoutId: string | null = null;
	commits: LayoutCommit[] = [];
	failures: unknown[] = [];

	catalog() {
		const layouts: LayoutIdentityRecord[] = [...this.rows.values()]
			.sort((a, b) => a.createdAtUnixMs - b.createdAtUnixMs || a.id.localeCompare(b.id))
			.map(({ snapshotJson: _, ...identity }) => identity);
		return { activeLayoutId: this.activeLayoutId, layouts };
	}

	keepalive: boolean[] = [];

	async commit(commit: LayoutCommit, options?: { keepalive?: boolean }) {
		this.commits.push(structuredClone(commit));
		this.keepalive.push(options?.keepalive === true);
		const failure = this.failures.shift();
		if (failure !== undefined) throw failure;
		if (commit.upsert) this.rows.set(commit.upsert.id, structuredClone(commit.upsert));
		if (commit.activeLayoutId) this.activeLayoutId = commit.activeLayoutId;
		if (commit.deleteId) this.rows.delete(commit.deleteId);
	}

	seed(id: string, name: string, snapshot: unknown, createdAt: number) {
		this.rows.set(id, {
			id,
			name,
			icon: null,
			colorJson: null,
			createdAtUnixMs: createdAt,
			updatedAtUnixMs: createdAt,
			snapshotJson: typeof snapshot === 'string' ? snapshot : JSON.stringify(snapshot)
		});
	}

	snapshotOf(id: string): CenterSnapshot {
		return JSON.parse(this.rows.get(id)!.snapshotJson);
	}
}

function explorerCenter(path: string, extraTabs: number = 0): CenterSnapshot {
	const snapshot = createDefaultCenterSnapshot(path);
	for (let i = 0; i < extraTabs; i++) {
		const extra = createDefaultCenterSnapshot(`${path}/${i}`);
		const root = snapshot.root as { tabIds: string[] };
		root.tabIds.push(extra.tabs[0].id);
		snapshot.tabs.push(extra.tabs[0]);
	}
	return snapshot;
}

function moduleCenter(instance: ModuleInstance): CenterSnapshot {
	return {
		version: 1,
		root: { kind: 'group', id: 'g-m', tabIds: ['t-m'], activeTabId: 't-m' },
		activeGroupId: 'g-m',
		tabs: [{ kind: 'module', id: 't-m', pinned: false, module: instance }]
	};
}

function setup(
	options: { providers?: ModuleProvider[]; docked?: ModuleInstance[]; document?: LayoutHost['document']; listed?: string[] } = {}
) {
	const store = new FakeStore();
	const docked = options.docked ?? [];
	const destroyTerminalModuleInstance = vi.fn();
	const ops = new CenterOperations({
		registry: fakeRegistry(options.providers ?? []),
		modules: {
			findModule: (id: string) => {
				const instance = docked.find((m) => m.id === id);
				return instance ? { instance, position: 'left', groupId: 'g', index: 0 } : undefined;
			},
			extractModule: () => undefined,
			adoptModule: () => false,
			adoptModuleInNewGroup: () => false
		} as never,
		systemPaths: () => ({ home: '/home/u' }),
		resources: { destroyTerminalModuleInstance },
		tabEnvironment: { pane: { loadDirectory: (_pane, path) => void options.listed?.push(path) } },
		requestFrame: () => 0,
		log: () => {}
	});
	const reportPersistenceError = vi.fn();
	const reportRestoreRecovery = vi.fn();
	const host: LayoutHost = {
		storageReady: async () => {},
		loadCatalog: async () => store.catalog(),
		loadSnapshot: async (id) => store.rows.get(id)?.snapshotJson ?? null,
		commit: (commit, options) => store.commit(commit, options),
		captureCenter: () => ops.center.toSnapshot(),
		createDefaultCenter: () => ops.createDefaultCenter(),
		replaceCenter: (snapshot, hooks) => ops.replaceCenterTree(snapshot, hooks),
		activeGroupId: () => ops.center.activeGroup.id,
		activeTabId: () => ops.center.activeGroup.activeTabId,
		backupStore: async () => '/backups/app-1.db',
		reportPersistenceError,
		reportRestoreRecovery,
		document: options.document
	};
	const layouts = new LayoutManager(host);
	return { store, ops, layouts, reportPersistenceError, reportRestoreRecovery, destroyTerminalModuleInstance };
}

const paths = (ops: CenterOperations) => ops.center.tabsArray.map((t) => t.pane?.currentPath ?? t.moduleInstance?.type);

afterEach(() => {
	vi.useRealTimers();
	vi.unstubAllGlobals();
});

describe('Layout catalog', () => {
	it('first start commits one Default Layout with one Explorer tab at home, in one commit', async () => {
		const { store, layouts, ops } = setup();
		expect(await layouts.restoreActive()).toBe(true);
		expect(layouts.layouts.map((l) => l.name)).toEqual(['Default']);
		expect(store.commits).toHaveLength(1);
		expect(store.commits[0].activeLayoutId).toBe(store.commits[0].upsert!.id);
		expect(paths(ops)).toEqual(['/home/u']);
	});

	it.each([
		['an Explorer tab', explorerCenter('/work/a', 1), { path: '/work/a', viewMode: 'details' }],
		['a module tab', moduleCenter({ id: 'm1', type: 'terminal' } as ModuleInstance), null]
	])("names the folder and view of the active Layout's active tab before the restore, which reads the snapshot once: %s", async (_case, center, pane) => {
		const { store, layouts } = setup();
		store.seed('a', 'A', center, 1);
		store.activeLayoutId = 'a';
		const reads = vi.spyOn(store.rows, 'get');
		expect(await layouts.activeExplorerPane()).toEqual(pane && expect.objectContaining(pane));
		await layouts.restoreActive();
		expect(reads.mock.calls.filter(([id]) => id === 'a')).toHaveLength(1);
	});

	it('first start restores the Default Layout without waiting for its commit, and keeps a failed one as the last save error', async () => {
		const { store, layouts } = setup();
		let answer!: () => void;
		const commit = store.commit.bind(store);
		store.commit = (c, o) => new Promise<void>((resolve) => (answer = resolve)).then(() => commit(c, o));
		expect(await layouts.restoreActive()).toBe(true);
		expect(store.commits).toHaveLength(0);
		store.failures.push('disk full');
		answer();
		await vi.waitFor(() => expect(layouts.lastSaveError).toBe('disk full'));
		expect(layouts.layouts.map((l) => l.name)).toEqual(['Default']);
	});

	it('makes loaded names unique and refuses taken or empty names', async () => {
		const { store, layouts } = setup();
		store.seed('a', 'Work', explorerCenter('/a'), 1);
		store.seed('b', 'work ', explorerCenter('/b'), 2);
		store.seed('c', '  ', explorerCenter('/c'), 3);
		await layouts.ready();
		expect(layouts.layouts.map((l) => l.name)).toEqual(['Work', 'work 2', 'Layout']);
		expect(layouts.activeLayoutId).toBe('a');
		await expect(layouts.create(' work')).rejects.toThrow('A Layout named "work" already exists');
		await expect(layouts.create('   ')).rejects.toThrow('Layout name is required');
		expect(store.commits).toEqual([]);
	});

	it('never deletes the active or the only Layout', async () => {
		const { store, layouts } = setup();
		store.seed('a', 'A', explorerCenter('/a'), 1);
		store.activeLayoutId = 'a';
		await layouts.restoreActive();
		expect(await layouts.delete('a')).toBe(false);
		store.seed('b', 'B', explorerCenter('/b'), 2);
		await layouts.switchTo('a');
		expect(await layouts.delete('zzz')).toBe(false);
		expect(store.commits).toEqual([]);
	});
});

describe('switching Layouts', () => {
	async function twoLayouts() {
		const env = setup();
		env.store.seed('a', 'A', explorerCenter('/a'), 1);
		env.store.seed('b', 'B', explorerCenter('/b', 1), 2);
		env.store.activeLayoutId = 'a';
		await env.layouts.restoreActive();
		return env;
	}

	it('saves the outgoing center first, then replaces the center whole', async () => {
		const { store, ops, layouts } = await twoLayouts();
		ops.createTab('/a/extra');
		layouts.scheduleSave();
		expect(await layouts.switchTo('b')).toBe(true);
		expect(paths(ops)).toEqual(['/b', '/b/0']);
		expect(store.activeLayoutId).toBe('b');
		expect(store.snapshotOf('a').tabs).toHaveLength(2);
		expect(layouts.get('a')!.snapshot).toBeUndefined();
		expect(layouts.activeLayout!.snapshot!.tabs).toHaveLength(2);
	});

	it('rolls the center and the catalog back when the active-id commit fails', async () => {
		const { store, ops, layouts } = await twoLayouts();
		const tabsBefore = ops.center.tabsArray;
		store.failures.push(undefined, 'database is locked');
		await expect(layouts.switchTo('b')).rejects.toBe('database is locked');
		expect(ops.center.tabsArray).toEqual(tabsBefore);
		expect(paths(ops)).toEqual(['/a']);
		expect(layouts.activeLayoutId).toBe('a');
		expect(store.activeLayoutId).toBe('a');
		expect(layouts.hasPendingSaveError).toBe(true);
	});

	it('a failed outgoing save blocks the switch until the changes are discarded', async () => {
		const { store, ops, layouts } = await twoLayouts();
		ops.createTab('/a/unsaved');
		store.failures.push('disk full');
		await expect(layouts.switchTo('b')).rejects.toBe('disk full');
		expect(paths(ops)).toEqual(['/a', '/a/unsaved']);
		layouts.discardPendingChanges();
		expect(await layouts.switchTo('b')).toBe(true);
		expect(store.snapshotOf('a').tabs).toHaveLength(1);
	});

	it('a refusing finalizer keeps the current center and does not flush', async () => {
		const finalizeCenterTab = vi.fn(async () => false);
		const env = setup({ providers: [{ id: 'quorex.module.page-tab', name: 'Page', allowedPositions: ['center'], finalizeCenterTab, allowMultiple: true }] });
		env.store.seed('a', 'A', moduleCenter({ id: 'i-1', type: 'page-tab', state: { path: '/x' } }), 1);
		env.store.seed('b', 'B', explorerCenter('/b'), 2);
		env.store.activeLayoutId = 'a';
		await env.layouts.restoreActive();
		const pageTab = env.ops.activeTab?.id;
		env.ops.createTab('/a');
		expect(env.ops.activeTab?.id).not.toBe(pageTab);
		expect(await env.layouts.switchTo('b')).toBe(false);
		expect(finalizeCenterTab).toHaveBeenCalled();
		expect(env.store.commits).toEqual([]);
		expect(paths(env.ops)).toEqual(['page-tab', '/a']);
		// The tab that kept the switch is shown, as a refused close shows it.
		expect(env.ops.activeTab?.id).toBe(pageTab);
		await expect(env.layouts.create('C')).rejects.toThrow('Layout switch cancelled');
	});

	it('refuses a Layout whose module is now hosted in a dock', async () => {
		const term = { id: 'term-1', type: 'terminal' };
		const env = setup({ docked: [term] });
		env.store.seed('a', 'A', explorerCenter('/a'), 1);
		env.store.seed('b', 'B', moduleCenter(term), 2);
		env.store.activeLayoutId = 'a';
		await env.layouts.restoreActive();
		expect(await env.layouts.switchTo('b')).toBe(false);
		expect(paths(env.ops)).toEqual(['/a']);
	});

	it('ends terminal sessions of replaced tabs only when the new center does not keep them', async () => {
		const env = setup();
		env.store.seed('a', 'A', moduleCenter({ id: 'term-1', type: 'terminal' }), 1);
		env.store.seed('b', 'B', explorerCenter('/b'), 2);
		env.store.activeLayoutId = 'a';
		await env.layouts.restoreActive();
		const copy = await env.layouts.duplicate('a', 'A Copy');
		expect(copy.name).toBe('A Copy');
		expect(env.layouts.layouts.map((l) => l.name)).toEqual(['A', 'A Copy', 'B']);
		const copied = env.ops.center.tabsArray[0];
		expect(copied.id).not.toBe('t-m');
		expect(copied.moduleInstance!.id).not.toBe('term-1');
		expect(env.destroyTerminalModuleInstance).toHaveBeenCalledWith('term-1');
		env.destroyTerminalModuleInstance.mockClear();
		await env.layouts.switchTo('b');
		expect(env.destroyTerminalModuleInstance).toHaveBeenCalledWith(copied.moduleInstance!.id);
	});
});

describe('restoring the active Layout', () => {
	it('falls back to another Layout after a backup and reports it', async () => {
		const { store, layouts, ops, reportRestoreRecovery } = setup();
		store.seed('a', 'Broken', '{"version":1,"root":{"kind":"group","id":"g","tabIds":["x"],"activeTabId":"x"},"activeGroupId":"g","tabs":[]}', 1);
		store.seed('b', 'Good', explorerCenter('/b'), 2);
		store.activeLayoutId = 'a';
		expect(await layouts.restoreActive()).toBe(true);
		expect(paths(ops)).toEqual(['/b']);
		expect(store.activeLayoutId).toBe('b');
		expect(reportRestoreRecovery).toHaveBeenCalledWith('Broken', 'Good', '/backups/app-1.db');
	});

	it('creates "Default 2" when nothing else restores', async () => {
		const { store, layouts, ops, reportRestoreRecovery } = setup();
		store.seed('a', 'Default', 'not json', 1);
		store.seed('b', 'Other', JSON.stringify({ version: 2 }), 2);
		store.activeLayoutId = 'a';
		expect(await layouts.restoreActive()).toBe(true);
		expect(layouts.activeLayout!.name).toBe('Default 2');
		expect(paths(ops)).toEqual(['/home/u']);
		expect(reportRestoreRecovery).toHaveBeenCalledWith('Default', 'Default 2', '/backups/app-1.db');
		expect([...store.rows.keys()]).toHaveLength(3);
	});

	it("lists the restored tab's folder once `loadsAfter` settles, and not at all when a folder opened first took the tab", async () => {
		const listed: string[] = [];
		const { store, layouts, ops } = setup({ listed });
		store.seed('a', 'A', explorerCenter('/work/a'), 1);
		store.activeLayoutId = 'a';
		let open!: () => void;
		expect(await layouts.restoreActive({ loadsAfter: new Promise<void>((r) => (open = r)) })).toBe(true);
		await new Promise((r) => setTimeout(r, 0));
		expect(listed).toEqual([]);
		const pane = ops.center.activeExplorerPane!;
		await pane.navigation.navigateTo('/work/b');
		open();
		await vi.waitFor(() => expect(pane.restoredLoadPending).toBe(false));
		await new Promise((r) => setTimeout(r, 0));
		expect(listed).toEqual(['/work/b']);
		expect(pane.navigation.history).toEqual(['/work/a', '/work/b']);

		// Nothing opened first: the restored folder is listed when the wait ends.
		const later: string[] = [];
		const again = setup({ listed: later });
		again.store.seed('c', 'C', explorerCenter('/work/c'), 1);
		again.store.activeLayoutId = 'c';
		let openC!: () => void;
		await again.layouts.restoreActive({ loadsAfter: new Promise<void>((r) => (openC = r)) });
		openC();
		await vi.waitFor(() => expect(later).toEqual(['/work/c']));
	});

	it('treats a drifted tree as malformed but repairs the tabs and panes inside a valid one', async () => {
		const { store, layouts, ops } = setup();
		const drifted = explorerCenter('/d');
		(drifted.root as { activeTabId: string }).activeTabId = 'gone';
		store.seed('a', 'Drifted', drifted, 1);
		const snapshot = explorerCenter('/a', 1);
		const [first, second] = snapshot.tabs;
		Object.assign(first, { pinned: true });
		Object.assign(first.kind === 'explorer' ? first.pane : {}, { historyStack: ['/x', 7, '/y', '/a'], historyIndex: 7 });
		Object.assign(second.kind === 'explorer' ? second.pane : {}, { path: 42, historyStack: 'nope', historyIndex: 'z' });
		snapshot.tabs.push({
			kind: 'module',
			id: 'page',
			pinned: false,
			module: { id: 'p1', type: 'quorex.module.page-tab', state: { path: '/a/n.md', pagePropertiesCollapsed: true, metadataSectionCollapsed: false } }
		});
		(snapshot.root as { tabIds: string[] }).tabIds.push('page');
		store.seed('b', 'Repaired', snapshot, 2);
		store.activeLayoutId = 'a';
		expect(await layouts.restoreActive()).toBe(true);
		expect(layouts.activeLayout!.name).toBe('Repaired');
		const [a, b, page] = ops.center.tabsArray;
		expect([a.pane!.navigation.history, a.pane!.navigation.historyIndex, a.pinnedLocation]).toEqual([['/x', '/y', '/a'], 2, '/a']);
		expect([b.pane!.currentPath, b.pane!.navigation.history, b.pane!.navigation.historyIndex]).toEqual(['', [], 0]);
		expect(page.moduleInstance!.state).toEqual({ path: '/a/n.md' });
	});
});

describe('saving the live center', () => {
	it('a tab switch saves only the patched active identity after 150 ms of quiet', async () => {
		vi.useFakeTimers();
		const { store, layouts, ops } = setup();
		store.seed('a', 'A', explorerCenter('/a', 1), 1);
		store.activeLayoutId = 'a';
		await layouts.restoreActive();
		const [first, second] = ops.center.tabsArray;
		ops.switchToTab(second.id);
		ops.switchToTab(first.id);
		ops.switchToTab(second.id);
		const capture = vi.spyOn(ops.center, 'toSnapshot');
		await vi.advanceTimersByTimeAsync(149);
		expect(store.commits).toEqual([]);
		layouts.scheduleActiveIdentitySave();
		await vi.advanceTimersByTimeAsync(150);
		expect(store.commits).toHaveLength(1);
		expect((store.snapshotOf('a').root as { activeTabId: string }).activeTabId).toBe(second.id);
		expect(capture).not.toHaveBeenCalled();
	});

	it('a burst of center changes is written once, whole and latest, after 150 ms of quiet', async () => {
		vi.useFakeTimers();
		const { store, layouts, ops } = setup();
		store.seed('a', 'A', explorerCenter('/a'), 1);
		store.activeLayoutId = 'a';
		await layouts.restoreActive();
		for (const path of ['/a/1', '/a/2', '/a/3']) {
			ops.createTab(path);
			layouts.scheduleSave();
			await vi.advanceTimersByTimeAsync(100);
		}
		// A tab switch inside the burst does not narrow the pending save to the identity.
		layouts.scheduleActiveIdentitySave();
		await vi.advanceTimersByTimeAsync(149);
		expect(store.commits).toEqual([]);
		await vi.advanceTimersByTimeAsync(1);
		expect(store.commits).toHaveLength(1);
		expect(store.snapshotOf('a').tabs).toHaveLength(4);
	});

	it('a save due while the page is busy waits for it to be idle; a change meanwhile starts the wait again, and leaving writes it', async () => {
		vi.useFakeTimers();
		const idle: (() => void)[] = [];
		vi.stubGlobal('requestIdleCallback', (run: () => void) => idle.push(run));
		vi.stubGlobal('cancelIdleCallback', (handle: number) => (idle[handle - 1] = () => {}));
		const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' as DocumentVisibilityState });
		const { store, layouts, ops } = setup({ document: doc });
		store.seed('a', 'A', explorerCenter('/a'), 1);
		store.activeLayoutId = 'a';
		await layouts.restoreActive();
		ops.createTab('/a/1');
		layouts.scheduleSave();
		await vi.advanceTimersByTimeAsync(1000);
		expect(store.commits).toEqual([]);
		// Another change before the page went idle: the first wait is dropped.
		ops.createTab('/a/2');
		layouts.scheduleSave();
		idle[0]();
		await vi.advanceTimersByTimeAsync(150);
		expect(store.commits).toEqual([]);
		idle[1]();
		await vi.advanceTimersByTimeAsync(0);
		expect(store.commits).toHaveLength(1);
		expect(store.snapshotOf('a').tabs).toHaveLength(3);
		// A save waiting for idle is written at once when the page is left, and only then.
		ops.createTab('/a/3');
		layouts.scheduleSave();
		await vi.advanceTimersByTimeAsync(150);
		doc.dispatchEvent(new Event('pagehide'));
		await vi.advanceTimersByTimeAsync(0);
		expect(store.commits).toHaveLength(2);
		expect(store.snapshotOf('a').tabs).toHaveLength(4);
		idle[2]();
		await vi.advanceTimersByTimeAsync(0);
		expect(store.commits).toHaveLength(2);
	});

	it('leaving the page writes a pending center save at once', async () => {
		vi.useFakeTimers();
		const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' as DocumentVisibilityState });
		const { store, layouts, ops } = setup({ document: doc });
		store.seed('a', 'A', explorerCenter('/a'), 1);
		store.activeLayoutId = 'a';
		await layouts.restoreActive();
		ops.createTab('/a/1');
		layouts.scheduleSave();
		doc.dispatchEvent(new Event('pagehide'));
		await vi.advanceTimersByTimeAsync(0);
		expect(store.commits).toHaveLength(1);
		// Sent so that it outlives the page.
		expect(store.keepalive).toEqual([true]);
		expect(store.snapshotOf('a').tabs).toHaveLength(2);
		await vi.advanceTimersByTimeAsync(1000);
		expect(store.commits).toHaveLength(1);
	});

	it('a failed background save is reported and kept until a later save succeeds', async () => {
		const { store, layouts, reportPersistenceError } = setup();
		store.seed('a', 'A', explorerCenter('/a'), 1);
		store.activeLayoutId = 'a';
		await layouts.restoreActive();
		store.failures.push('disk full');
		layouts.scheduleSave();
		await vi.waitFor(() => expect(reportPersistenceError).toHaveBeenCalledWith('disk full'));
		expect(layouts.hasPendingSaveError).toBe(true);
		await layouts.retryPendingSave();
		expect(layouts.hasPendingSaveError).toBe(false);
	});

	it('renames keep the stored snapshot and write the row whole', async () => {
		const { store, layouts } = setup();
		store.seed('a', 'A', explorerCenter('/a'), 1);
		store.seed('b', 'B', explorerCenter('/b'), 2);
		store.activeLayoutId = 'a';
		await layouts.restoreActive();
		const before = store.rows.get('b')!.snapshotJson;
		expect(await layouts.updateIdentity('b', { name: ' Beta ', color: { kind: 'theme', token: 'red' } })).toBe(true);
		expect(store.rows.get('b')).toMatchObject({ name: 'Beta', colorJson: '{"kind":"theme","token":"red"}', snapshotJson: before });
		expect(layouts.get('b')!.snapshot).toBeUndefined();
		await expect(layouts.updateIdentity('b', { name: 'a' })).rejects.toThrow('A Layout named "a" already exists');
		expect(await layouts.updateIdentity('nope', { name: 'x' })).toBe(false);
	});
});
