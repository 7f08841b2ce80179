// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { entry } from '../view-model/test-entries';
import { DriveMonitorManager, FileSystemManager, type FileSystemPane } from './file-system-manager.svelte';

afterEach(() => vi.useRealTimers());

function pane(path = '/t') {
	const published: string[] = [];
	const p = {
		id: 'p',
		currentPath: () => path,
		notifySharedListingUpdated: () => {},
		checkWorkspace: async () => {},
		workspaceRoot: () => null,
		tabHost: () => ({ loadForPane: vi.fn(), ensureWatch: vi.fn(), unbindPane: vi.fn() }) as never,
		publishListing: (at: string) => published.push(at),
		requestActiveViewSemanticDemand: vi.fn()
	} satisfies FileSystemPane;
	return { p, published };
}

describe('FileSystemManager', () => {
	it('keeps stale rows while the next folder loads and shows the indicator after 100 ms', () => {
		vi.useFakeTimers();
		const { p, published } = pane();
		const fs = new FileSystemManager(p, { invoke: vi.fn() as never });
		fs.notifySharedListingUpdated([entry('old')], '/t', { loaded: true, isLoading: false, loadError: null });
		fs.beginPending();
		expect(fs.showLoadingChrome).toBe(false);
		fs.notifySharedListingUpdated([], '/t', { loaded: false, isLoading: true, loadError: null });
		expect(fs.files.map((f) => f.name)).toEqual(['old']);
		vi.advanceTimersByTime(100);
		expect(fs.showLoadingChrome).toBe(true);
		fs.notifySharedListingUpdated([entry('new')], '/t', { loaded: true, isLoading: false, loadError: null });
		expect([fs.isPending, fs.showLoadingChrome, fs.files[0].name]).toEqual([false, false, 'new']);
		expect(published).toEqual(['/t', '/t']);
	});

	it('publishes a listing pushed again once, and a new listing of the same folder again', () => {
		const { p, published } = pane();
		const fs = new FileSystemManager(p, { invoke: vi.fn() as never });
		const listing = [entry('a')];
		fs.notifySharedListingUpdated(listing, '/t', { loaded: true, isLoading: true, loadError: null });
		fs.notifySharedListingUpdated(listing, '/t', { loaded: true, isLoading: false, loadError: null });
		expect([published, fs.isLoading]).toEqual([['/t'], false]);
		fs.notifySharedListingUpdated([...listing], '/t', { loaded: true, isLoading: false, loadError: null });
		expect(published).toEqual(['/t', '/t']);
	});

	it('ignores listings of another folder', () => {
		const { p } = pane('/a');
		const fs = new FileSystemManager(p, { invoke: vi.fn() as never });
		fs.notifySharedListingUpdated([entry('x')], '/b', { loaded: true, isLoading: false, loadError: null });
		expect(fs.files).toEqual([]);
	});

	it('reads drives once for a pane that has them, and again when asked to reload', async () => {
		const { p } = pane();
		const invoke = vi.fn(async (name: string) => (name === 'get_drives_cmd' ? [{ path: '/' }] : []));
		const fs = new FileSystemManager(p, { invoke: invoke as never });
		const first = fs.loadDrives();
		await fs.ensureDrives();
		await first;
		await fs.ensureDrives();
		expect(invoke.mock.calls.map(([name]) => name).sort()).toEqual(['get_cloud_locations_cmd', 'get_drives_cmd']);
		expect(fs.drives).toEqual([{ path: '/' }]);
		await fs.loadDrives();
		expect(invoke).toHaveBeenCalledTimes(4);
	});
});

describe('DriveMonitorManager', () => {
	it('reloads drives once per burst and passes the last payload on', async () => {
		vi.useFakeTimers();
		let handler: (p: unknown) => void = () => {};
		const loadDrives = vi.fn(async () => {});
		const emitDrivesChanged = vi.fn();
		const monitor = new DriveMonitorManager({
			listen: async (_e, h) => {
				handler = h as never;
				return () => {};
			},
			managers: () => [{ loadDrives } as never],
			emitDrivesChanged
		});
		await monitor.init();
		handler({ n: 1 });
		vi.advanceTimersByTime(100);
		handler({ n: 2 });
		vi.advanceTimersByTime(100);
		handler({ n: 3 });
		await vi.advanceTimersByTimeAsync(500);
		expect(loadDrives).toHaveBeenCalledTimes(1);
		expect(emitDrivesChanged).toHaveBeenCalledWith({ n: 3 });
	});

	/** A core whose listen calls the test settles; `stopped` counts the unlistens. */
	function drivesCore() {
		const pending: { resolve(): void; reject(err: unknown): void }[] = [];
		const handlers: ((p: unknown) => void)[] = [];
		const state = { stopped: 0 };
		const loadDrives = vi.fn(async () => {});
		const monitor = new DriveMonitorManager({
			listen: (_e, h) =>
				new Promise((resolve, reject) =>
					pending.push({
						resolve: () => {
							handlers.push(h as never);
							resolve(() => state.stopped++);
						},
						reject
					})
				),
			managers: () => [{ loadDrives } as never],
			emitDrivesChanged: () => {}
		});
		return { monitor, pending, handlers, state, loadDrives };
	}

	it('registers once when init is called again while the first registration runs', async () => {
		const core = drivesCore();
		const both = Promise.all([core.monitor.init(), core.monitor.init()]);
		expect(core.pending).toHaveLength(1);
		core.pending[0].resolve();
		await both;
		await core.monitor.init();
		expect(core.pending).toHaveLength(1);
	});

	it('a registration that lands after destroy is undone and refreshes nothing', async () => {
		vi.useFakeTimers();
		const core = drivesCore();
		const init = core.monitor.init();
		core.monitor.destroy();
		core.pending[0].resolve();
		await init;
		expect(core.state.stopped).toBe(1);
		core.handlers[0]?.({});
		await vi.advanceTimersByTimeAsync(1_000);
		expect(core.loadDrives).not.toHaveBeenCalled();
	});

	it('a failing listen is logged, not thrown, and a later init tries again', async () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		const core = drivesCore();
		const init = core.monitor.init();
		core.pending[0].reject('event channel closed');
		await expect(init).resolves.toBeUndefined();
		expect(warn).toHaveBeenCalledWith('Could not watch drive changes:', 'event channel closed');
		void core.monitor.init();
		expect(core.pending).toHaveLength(2);
		warn.mockRestore();
	});
});
