// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { NavigationManager, type NavigationPane } from './navigation-manager.svelte';

function deferred() {
	let resolve!: () => void;
	const promise = new Promise<void>((r) => (resolve = r));
	return { promise, resolve };
}

function fakePane(overrides: Partial<NavigationPane> = {}) {
	const emit = vi.fn();
	const setLastExplorerPath = vi.fn();
	const steps: string[] = [];
	const pane: NavigationPane = {
		id: 'pane-1',
		redirectPinnedNavigation: () => false,
		closeNavigationPanels: () => steps.push('close panels'),
		beginPendingListing: () => steps.push('pending'),
		prefetchListing: (p) => void steps.push(`ahead ${p}`),
		bindSavedViews: (p) => void steps.push(`views ${p}`),
		loadListing: vi.fn((p: string) => void steps.push(`load ${p}`)),
		ensureWatch: (p) => steps.push(`watch ${p}`),
		clearSelection: () => steps.push('clear selection'),
		events: { emit },
		session: { lastExplorerPath: '', lastSelectedPath: '', setLastExplorerPath },
		...overrides
	};
	return { pane, emit, setLastExplorerPath, steps, nav: new NavigationManager(pane) };
}

const state = (nav: NavigationManager) => ({ current: nav.currentPath, history: [...nav.history], index: nav.historyIndex });

describe('NavigationManager history', () => {
	it('A, B, C, back twice, then D leaves A, D with D current and no forward', async () => {
		const { nav } = fakePane();
		for (const p of ['/A', '/B', '/C']) await nav.navigateTo(p);
		await nav.back();
		await nav.back();
		expect([nav.currentPath, nav.canBack, nav.canForward]).toEqual(['/A', false, true]);
		await nav.navigateTo('/D');
		expect(state(nav)).toEqual({ current: '/D', history: ['/A', '/D'], index: 1 });
		expect([nav.canBack, nav.canForward]).toEqual([true, false]);
		await nav.back();
		await nav.forward();
		expect(nav.currentPath).toBe('/D');
	});

	it('navigating to the current folder again adds a second entry', async () => {
		const { nav, emit } = fakePane();
		await nav.navigateTo('/A');
		await nav.navigateTo('/A/');
		expect(state(nav)).toEqual({ current: '/A', history: ['/A', '/A'], index: 1 });
		expect(emit).toHaveBeenCalledTimes(2);
	});

	it.each<[string, string[], number, number]>([
		['index 7 of 3 entries starts at the third', ['/a', '/b', '/c'], 7, 2],
		['a negative index starts at the first', ['/a', '/b'], -3, 0],
		['a fractional index is truncated', ['/a', '/b', '/c'], 1.7, 1],
		['an empty stack stays at 0', [], 4, 0]
	])('restoring: %s', async (_, stack, index, expected) => {
		const { nav, pane } = fakePane();
		await nav.restoreState('/c', stack, index, false);
		expect(nav.historyIndex).toBe(expected);
		expect(nav.initialized).toBe(true);
		expect(pane.loadListing).not.toHaveBeenCalled();
	});

	it('restoring keeps only text entries and normalises them', async () => {
		const { nav } = fakePane();
		await nav.restoreState('/a/b/', ['/a/./b', 7, '/a/x/../y'] as unknown as string[], 1, true);
		expect(state(nav)).toEqual({ current: '/a/b', history: ['/a/b', '/a/y'], index: 1 });
	});

	it.each([
		['/home/u/./docs/../music/', '/home/u/music'],
		['/', '/'],
		['C:\\Users\\me\\', 'C:\\Users\\me'],
		['C:\\', 'C:\\'],
		['  /srv/x  ', '/srv/x']
	])('normalises %j to %j', async (typed, stored) => {
		const { nav, emit } = fakePane();
		await nav.navigateTo(typed);
		expect(nav.currentPath).toBe(stored);
		expect(emit).toHaveBeenCalledWith('core.navigation.changed', { path: stored, paneId: 'pane-1' });
	});

	it('ignores values that are not text, and blank text', async () => {
		const { nav, pane } = fakePane();
		await nav.navigateTo(undefined);
		await nav.navigateTo(42);
		await nav.navigateTo('   ');
		expect(state(nav)).toEqual({ current: '', history: [], index: -1 });
		expect(pane.loadListing).not.toHaveBeenCalled();
	});

	it('a pinned pane hands the path on and changes nothing', async () => {
		const { nav, pane, emit } = fakePane({ redirectPinnedNavigation: (p) => p !== '/pinned' });
		await nav.navigateTo('/pinned');
		await nav.navigateTo('/elsewhere');
		expect(state(nav)).toEqual({ current: '/pinned', history: ['/pinned'], index: 0 });
		expect(pane.loadListing).toHaveBeenCalledTimes(1);
		expect(emit).toHaveBeenCalledTimes(1);
	});

	it('up goes to the parent and stops at a root', async () => {
		const { nav } = fakePane();
		await nav.navigateTo('/srv/a');
		await nav.up();
		await nav.up();
		expect(nav.currentPath).toBe('/');
		expect(nav.canUp).toBe(false);
		await nav.up();
		expect(nav.history).toEqual(['/srv/a', '/srv', '/']);
	});

	it('runs the steps in order, asking for the rows before the saved views, and stores the last explorer path', async () => {
		const { nav, steps, setLastExplorerPath } = fakePane();
		await nav.navigateTo('/srv');
		expect(steps).toEqual(['close panels', 'pending', 'ahead /srv', 'views /srv', 'load /srv', 'watch /srv', 'clear selection']);
		expect(setLastExplorerPath).toHaveBeenCalledWith('/srv');
	});

	it('a superseded run keeps its history change but stops and emits nothing', async () => {
		const slow = deferred();
		const started = deferred();
		const loads: string[] = [];
		const { nav, emit, setLastExplorerPath } = fakePane({
			loadListing: (p) => {
				loads.push(p);
				if (p !== '/slow') return undefined;
				started.resolve();
				return slow.promise;
			}
		});
		const first = nav.navigateTo('/slow');
		await started.promise;
		await nav.navigateTo('/fast');
		slow.resolve();
		await first;
		expect(state(nav)).toEqual({ current: '/fast', history: ['/slow', '/fast'], index: 1 });
		expect(emit.mock.calls.map((c) => c[1].path)).toEqual(['/fast']);
		expect(setLastExplorerPath.mock.calls).toEqual([['/fast']]);
		expect(loads).toEqual(['/slow', '/fast']);
	});

	it('a back superseded while binding saved views loads nothing', async () => {
		const gate = deferred();
		const { nav, emit, pane } = fakePane({ bindSavedViews: (p) => (p === '/a' ? gate.promise : undefined) });
		await nav.restoreState('/b', ['/a', '/b'], 1, false);
		const back = nav.back();
		await nav.navigateTo('/c');
		gate.resolve();
		await back;
		expect(vi.mocked(pane.loadListing).mock.calls).toEqual([['/c']]);
		expect(emit).toHaveBeenCalledTimes(1);
	});
});

describe('NavigationManager.initialize', () => {
	it.each<[string, string, string | undefined, string]>([
		['the last explorer path', '/last/seen/', '/home/u', '/last/seen'],
		['the home folder without one', '', '/home/u', '/home/u'],
		['"/" without either', '', undefined, '/']
	])('starts at %s, once, without the event', async (_, last, home, start) => {
		const selectIfListed = vi.fn();
		const ready = vi.fn(async () => {});
		const { nav, emit } = fakePane({
			session: { ready, lastExplorerPath: last, lastSelectedPath: '/last/seen/a.txt', setLastExplorerPath: vi.fn() },
			homePath: () => home,
			selectIfListed
		});
		await nav.initialize();
		await nav.initialize();
		expect(ready).toHaveBeenCalledOnce();
		expect(state(nav)).toEqual({ current: start, history: [start], index: 0 });
		expect(emit).not.toHaveBeenCalled();
		expect(selectIfListed).toHaveBeenCalledWith('/last/seen/a.txt');
	});

	it('splitCloneToPath starts a history of its own', async () => {
		const { nav } = fakePane();
		await nav.navigateTo('/a');
		await nav.splitCloneToPath('/b/');
		expect(state(nav)).toEqual({ current: '/b', history: ['/b'], index: 0 });
	});
});
