// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { ModuleProvider } from '../deps';
import { fakeRegistry } from '../testing/fakes';
import { CenterLayoutManager } from './center-manager.svelte';
import { CenterOperations, hydrateWithConcurrency } from './center-operations.svelte';
import { TabContext } from './tab-context.svelte';
import { PaneContext } from './pane-context.svelte';

const explorer = (id: string) => new TabContext({ id });

function filled(ids: string[]) {
	const center = new CenterLayoutManager();
	for (const id of ids) center.addTab(explorer(id));
	return center;
}

describe('CenterLayoutManager', () => {
	it('closing the active tab activates the most recently activated tab of its group', () => {
		const center = filled(['a', 'b', 'c', 'd']);
		center.activateTab('b');
		center.activateTab('d');
		center.removeTab('d');
		expect(center.activeTab?.id).toBe('b');
		const fresh = new CenterLayoutManager();
		for (const id of ['a', 'b', 'c']) fresh.addTab(explorer(id), { activate: false });
		fresh.activateTab('b');
		fresh.removeTab('b');
		expect(fresh.activeTab?.id).toBe('c');
	});

	it('closing the last tab leaves one empty root group that cannot be closed', () => {
		const center = filled(['a']);
		const rootId = center.activeGroup.id;
		center.removeTab('a');
		expect(center.root).toEqual({ kind: 'group', id: rootId, tabIds: [] });
		expect(center.closeEmptyGroup(rootId)).toBe(false);
		expect(center.removeTab('a')).toBeUndefined();
	});

	it('a tab added without activation becomes the newest Explorer recency entry', () => {
		const center = filled(['a', 'b']);
		center.addTab(explorer('c'), { activate: false });
		expect(center.activeTab?.id).toBe('b');
		expect(center.explorerRecencyOldestFirst).toEqual(['a', 'b', 'c']);
		expect(center.inspectorExplorerPane).toBe(center.tabs.get('c')!.pane);
		expect(() => center.addTab(explorer('a'))).toThrow('Duplicate center tab id: a');
		expect(() => center.addTab(explorer('z'), { groupId: 'nope' })).toThrow('Unknown center tab group: nope');
	});

	it('refuses splits by size and by a group\'s sole tab', () => {
		const center = filled(['a', 'b']);
		const groupId = center.activeGroup.id;
		center.setGroupMeasuredSize(groupId, { width: 483, height: 600 });
		expect(center.moveTabToNewGroup('a', groupId, 'right')).toBeUndefined();
		expect(center.canSplitGroup(groupId, 'below')).toBe(true);
		const below = center.moveTabToNewGroup('a', groupId, 'below')!;
		expect(center.activeGroupId).toBe(below);
		expect(center.moveTabToNewGroup('a', below, 'below')).toBeUndefined();
	});

	it('committing a live reorder closes every empty group, cancelling restores the tree', () => {
		const center = filled(['a', 'b', 'c']);
		const first = center.activeGroup.id;
		const second = center.moveTabToNewGroup('c', first, 'right')!;
		center.moveTabToNewGroup('b', second, 'below');
		const third = center.activeGroup.id;
		const before = center.root;
		center.previewMoveTab('b', first, 0);
		expect(center.groups.map((g) => g.tabIds)).toEqual([['b', 'a'], ['c'], []]);
		expect(center.cancelLiveReorder()).toBe(true);
		expect(center.root).toBe(before);
		center.previewMoveTab('b', first, 0);
		center.previewReorderTab('b', 1);
		expect(center.commitLiveReorder()).toBe(true);
		expect(center.groups.map((g) => g.tabIds)).toEqual([['a', 'b'], ['c']]);
		expect(center.groups.some((g) => g.id === third)).toBe(false);
		expect(center.commitLiveReorder()).toBe(false);
	});

	it('restore checks the tabs against the snapshot', () => {
		const source = filled(['a', 'b', 'c']);
		const snapshot = source.toSnapshot();
		const target = new CenterLayoutManager();
		expect(() => target.restore(snapshot, [explorer('a'), explorer('b')])).toThrow(
			'Center tab registry does not match the snapshot'
		);
		expect(() => target.restore(snapshot, [explorer('a'), explorer('b'), explorer('x')])).toThrow(
			'Missing restored center tab: c'
		);
		target.restore(snapshot, [explorer('c'), explorer('b'), explorer('a')]);
		expect(target.tabsArray.map((t) => t.id)).toEqual(['a', 'b', 'c']);
		expect(target.activeTab?.id).toBe('c');
	});
});

describe('CenterTabRouter', () => {
	const providers: ModuleProvider[] = [
		{ id: 'quorex.module.help', name: 'Help', allowedPositions: ['center'] },
		{
			id: 'quorex.module.page-tab',
			name: 'Page',
			allowedPositions: ['center'],
			allowMultiple: true,
			getCenterTabIdentity: (s) => (s as { path: string }).path,
			canReplaceCenterTab: () => true
		}
	];

	function ops() {
		const frames: (() => void)[] = [];
		const o = new CenterOperations({
			registry: fakeRegistry(providers),
			modules: { findModule: () => undefined } as never,
			requestFrame: (step) => frames.push(step),
			cancelFrame: () => {}
		});
		return { o, frames };
	}

	it('focuses an equivalent tab in another group before replacing the active one', async () => {
		const { o } = ops();
		const a = o.createModuleTab('quorex.module.page-tab', { path: '/a' });
		const first = o.center.activeGroup.id;
		o.createModuleTab('quorex.module.page-tab', { path: '/b' });
		o.moveCenterTabToNewGroup(a.id, first, 'right');
		const outcome = vi.fn();
		const hit = await o.centerTabs.open('page-tab', { path: '/a' }, { sourceGroupId: first, onOutcome: outcome });
		expect(hit).toBe(a);
		expect(outcome).toHaveBeenCalledWith('focused');
		const replaced = await o.centerTabs.open('page-tab', { path: '/c' }, { sourceGroupId: first, onOutcome: outcome });
		expect(outcome).toHaveBeenLastCalledWith('replaced');
		expect(replaced.moduleInstance!.state).toEqual({ path: '/c' });
	});

	it('never replaces a pinned tab, keeps one singleton, and routes unknown types to creation', async () => {
		const { o } = ops();
		const page = o.createModuleTab('quorex.module.page-tab', { path: '/a' });
		o.pinTab(page.id);
		const created = await o.centerTabs.open('page-tab', { path: '/b' });
		expect(created).not.toBe(page);
		const help = await o.centerTabs.open('help', { page: 'x' });
		expect(await o.centerTabs.open('quorex.module.help', { page: 'y' })).toBe(help);
		const unknown = await o.centerTabs.open('acme.widget', { n: 1 });
		expect(unknown.moduleInstance!.type).toBe('acme.widget');
		expect(o.center.tabsArray).toHaveLength(4);
	});
});

describe('presented Explorer tabs', () => {
	it('a newly presented tab starts its watch one frame later, a hidden one stops at once', () => {
		const frames: (() => void)[] = [];
		const runtime = { setTabWatchActive: vi.fn(), catchUpTab: vi.fn(), destroyTab: vi.fn(), ensureWatch: vi.fn() };
		const o = new CenterOperations({
			registry: fakeRegistry([]),
			modules: { findModule: () => undefined } as never,
			tabEnvironment: { directoryRuntime: runtime },
			requestFrame: (step) => frames.push(step),
			cancelFrame: () => {}
		});
		const a = o.createTab('/a');
		const b = o.createTab('/b');
		expect(runtime.setTabWatchActive.mock.calls).toEqual([[a.id, false]]);
		frames.splice(0).forEach((f) => f());
		expect(runtime.setTabWatchActive.mock.calls).toEqual([
			[a.id, false],
			[b.id, true]
		]);
		o.switchToTab(a.id);
		expect(runtime.setTabWatchActive).toHaveBeenLastCalledWith(b.id, false);
		o.switchToTab(b.id);
		frames.splice(0).forEach((f) => f());
		expect(runtime.setTabWatchActive).toHaveBeenLastCalledWith(b.id, true);
		expect(runtime.setTabWatchActive.mock.calls.filter(([id, on]) => id === a.id && on)).toEqual([]);
	});
});

describe('tab and pane snapshots', () => {
	it('pins record the folder only when there is one and restore falls back to the pane folder', async () => {
		const tab = explorer('t');
		tab.pinned = true;
		expect(tab.pinnedLocation).toBeUndefined();
		expect(tab.isAwayFromPinnedLocation).toBe(false);
		const snap = tab.toCenterSnapshot();
		if (snap.kind !== 'explorer') throw new Error('explorer expected');
		snap.pane.path = '/docs';
		const restored = await TabContext.fromCenterSnapshot(snap, false);
		expect([restored.pinned, restored.pinnedLocation]).toEqual([true, '/docs']);
	});

	it.each<[unknown, number, number]>([
		[['/a', '/b', '/c'], 7, 2],
		[[], 7, 0],
		[['/a', 3, '/b'], -2, 0]
	])('history %j at index %s restores index %s', async (historyStack, historyIndex, expected) => {
		const pane = await PaneContext.fromSnapshot({ id: 'p', path: '/a', historyStack, historyIndex } as never, false);
		expect(pane.navigation.historyIndex).toBe(expected);
		expect(pane.navigation.history.every((p) => typeof p === 'string')).toBe(true);
	});

	it('the sub-toolbar field is written only once touched; null restores a closed, touched one', async () => {
		const untouched = await PaneContext.fromSnapshot({ id: 'p', path: '/a' } as never, false);
		expect('activeSubToolbarId' in untouched.toSnapshot()).toBe(false);
		const closed = await PaneContext.fromSnapshot({ id: 'p', path: '/a', activeSubToolbarId: null } as never, false);
		expect(closed.toSnapshot().activeSubToolbarId).toBeNull();
		const retired = await PaneContext.fromSnapshot({ id: 'p', path: '/a', activeSubToolbarId: 'core.view.sort' } as never, false);
		expect(retired.activeSubToolbarId).toBeNull();
	});

	it('side panels exclude each other; the sort panel refocuses a different section', () => {
		const pane = new PaneContext('p');
		pane.toggleSubToolbar('core.path.filter');
		pane.toggleSortFilterPanel('filter');
		expect([pane.activeSubToolbarId, pane.sortFilterPanelOpen, pane.sortFilterPanelSection]).toEqual([null, true, 'filter']);
		pane.toggleSortFilterPanel('sort');
		expect([pane.sortFilterPanelOpen, pane.sortFilterPanelSection]).toEqual([true, 'sort']);
		pane.openSearchPanel();
		expect([pane.sortFilterPanelOpen, pane.searchPanelOpen]).toEqual([false, true]);
		pane.toggleViewConfigurationPanel();
		expect([pane.searchPanelOpen, pane.viewConfigurationPanelOpen, pane.viewConfigurationPage]).toEqual([false, true, 'root']);
	});

	it('a restored Help tab saved under the short type is normalized like the full type', async () => {
		const normalizeHelpState = vi.fn((state: unknown) => ({ ...(state as object), normalized: true }));
		for (const type of ['help', 'quorex.module.help']) {
			const tab = await TabContext.fromCenterSnapshot(
				{ kind: 'module', id: 't', pinned: false, module: { id: 'i', type, state: { page: 'a' } } },
				true,
				{ normalizeHelpState }
			);
			expect(tab.moduleInstance!.state).toEqual({ page: 'a', normalized: true });
		}
	});
});

describe('hydrateWithConcurrency', () => {
	it('runs at most the given number at once and keeps going past failures', async () => {
		let running = 0;
		let peak = 0;
		const done: number[] = [];
		const failures = await hydrateWithConcurrency([1, 2, 3, 4, 5, 6, 7], async (n) => {
			running++;
			peak = Math.max(peak, running);
			await new Promise((r) => setTimeout(r, 1));
			running--;
			if (n === 2) throw new Error('unreadable');
			done.push(n);
		});
		expect(peak).toBe(3);
		expect(done.sort()).toEqual([1, 3, 4, 5, 6, 7]);
		expect(failures).toHaveLength(1);
	});
});

describe('creating folders and files from a pane', () => {
	it('a created file is announced and opened in a page tab; a cancelled dialog changes nothing', async () => {
		const emit = vi.fn();
		const openFileTab = vi.fn();
		const loadDirectory = vi.fn();
		const answers: (string | null)[] = [null, '/docs/notes.md'];
		const pane = new PaneContext('p', {
			documentFlow: true,
			environment: {
				loadDirectory,
				events: { emit },
				openFileTab,
				dialogs: { newFolder: async () => null, newFile: async () => answers.shift() ?? null }
			}
		});
		await pane.navigation.navigateTo('/docs');
		loadDirectory.mockClear();
		emit.mockClear();
		expect(await pane.openNewFolderModal()).toBeUndefined();
		expect(await pane.openNewFileModal('md', '', { openPageTab: true })).toBeUndefined();
		expect([loadDirectory.mock.calls.length, emit.mock.calls.length]).toEqual([0, 0]);

		expect(await pane.openNewFileModal('md', '', { openPageTab: true })).toBe('/docs/notes.md');
		expect(emit).toHaveBeenCalledWith('core.file.created', { path: '/docs/notes.md' });
		expect(pane.view.selectedPaths).toEqual(['/docs/notes.md']);
		expect(openFileTab).toHaveBeenCalledWith(
			pane,
			expect.objectContaining({ name: 'notes.md', is_file: true, size: 0 }),
			{ focusEditor: true, originatingPane: pane, skipReplacement: true }
		);
	});
});
