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

	it('ignores listings of another folder', () => {
		const { p } = pane('/a');
		const fs = new FileSystemManager(p, { invoke: vi.fn() as never });
		fs.notifySharedListingUpdated([entry('x')], '/b', { loaded: true, isLoading: false, loadError: null });
		expect(fs.files).toEqual([]);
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
});
