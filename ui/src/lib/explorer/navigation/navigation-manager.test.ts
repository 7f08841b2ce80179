// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createPerf } from '$lib/app/debug/perf';
import { navigationTracePerf } from './navigation-trace';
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

	it('restoring a folder binds its saved views beside the listing load and ends when both have', async () => {
		const bind = deferred();
		const listing = deferred();
		const { nav, steps } = fakePane({
			bindRestoredFolder: (p) => {
				steps.push(`restored views ${p}`);
				return bind.promise;
			},
			loadListing: vi.fn((p: string) => {
				steps.push(`load ${p}`);
				return listing.promise;
			})
		});
		let done = false;
		const restoring = nav.restoreState('/a', ['/a'], 0, true).then(() => (done = true));
		await Promise.resolve();
		expect(steps).toEqual(['restored views /a', 'load /a']);
		listing.resolve();
		await new Promise((r) => setTimeout(r, 0));
		expect(done).toBe(false);
		bind.resolve();
		await restoring;
		expect(done).toBe(true);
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

describe('NavigationManager traces', () => {
	function tracedPane(loadListing: NavigationPane['loadListing']) {
		let clock = 0;
		const frames: (() => void)[] = [];
		const table = vi.fn();
		const marks = new Map<string, number>();
		const perf = createPerf(
			{ development: true, enabled: true, scopes: 'nav', detail: false, slowMs: '' },
			{
				now: () => clock,
				epochMs: () => 1,
				mark: (n) => void marks.set(n, clock),
				measure: (_, start) => clock - (marks.get(start) ?? clock),
				clear: (n) => void marks.delete(n),
				requestFrame: (cb) => void frames.push(cb),
				console: { groupCollapsed: vi.fn(), groupEnd: vi.fn(), log: vi.fn(), error: vi.fn(), table }
			}
		);
		const pane: NavigationPane = {
			id: 'p',
			redirectPinnedNavigation: () => false,
			bindSavedViews: () => void (clock += 2),
			loadListing: async (p) => {
				clock += 10;
				await loadListing(p);
			}
		};
		const nav = new NavigationManager(pane, navigationTracePerf(perf));
		return { nav, table, marks, paint: () => frames.splice(0).forEach((f) => f()) };
	}

	it('prints the steps in their order with their labels once two frames painted', async () => {
		const t = tracedPane(() => {});
		await t.nav.navigateTo('/a');
		expect(t.table).not.toHaveBeenCalled();
		t.paint();
		t.paint();
		expect(t.table).toHaveBeenCalledWith([
			{ '#': '1', step: 'Path commit', ms: 0, status: 'ok', notes: '' },
			{ '#': '3', step: 'Saved view bind', ms: 2, status: 'ok', notes: '' },
			{ '#': '4', step: 'Listing load', ms: 10, status: 'ok', notes: '' },
			{ '#': '6', step: 'Pane sync', ms: 0, status: 'ok', notes: '' },
			{ '#': '7', step: 'Paint wait', ms: 0, status: 'ok', notes: '' },
			{ '#': '8', step: 'Total', ms: 12, status: 'ok', notes: '' }
		]);
		expect(t.marks.size).toBe(0);
		expect(t.nav.trace).toBeNull();
	});

	it('a new navigation of the pane cancels the trace of the one before', async () => {
		let release!: () => void;
		const t = tracedPane((p) => (p === '/slow' ? new Promise<void>((r) => (release = r)) : undefined));
		const first = t.nav.navigateTo('/slow');
		await Promise.resolve();
		const slowTrace = t.nav.trace;
		await t.nav.up();
		release();
		await first;
		t.paint();
		t.paint();
		expect(slowTrace?.cancelled).toBe(true);
		expect(t.table).toHaveBeenCalledTimes(1);
	});

	it('a failed listing ends the trace with its error', async () => {
		const t = tracedPane(() => Promise.reject(new Error('Permission denied')));
		await t.nav.navigateTo('/locked');
		const rows = t.table.mock.calls[0][0] as { step: string; status: string; notes: string }[];
		expect(rows.find((r) => r.step === 'Listing load')).toMatchObject({ status: 'error', notes: 'Permission denied' });
		expect(rows.find((r) => r.step === 'Total')).toMatchObject({ status: 'error', notes: 'Permission denied' });
	});
});
