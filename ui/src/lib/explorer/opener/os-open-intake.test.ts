// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import {
	consumePendingOsOpen,
	osOpenBatchFailed,
	planOsOpen,
	startOsOpenIntake,
	takeOsOpenEarly,
	type OsOpenBatch,
	type OsOpenIntakeHost
} from './os-open-intake';

describe('planning operating-system opens', () => {
	it.each([
		[[], { files: [], folders: [], skipped: 0 }],
		[
			[{ path: '/a', kind: 'file' }, null, { path: '/d', kind: 'folder' }, { path: '/b', kind: 'file' }],
			{ files: ['/a', '/b'], folders: ['/d'], skipped: 1 }
		],
		[[null, null], { files: [], folders: [], skipped: 2 }]
	] as const)('plans %j', (resolved, plan) => expect(planOsOpen(resolved)).toEqual(plan));

	it.each([
		[{ files: [], folders: [], skipped: 2 }, 2, true],
		[{ files: [], folders: [], skipped: 0 }, 0, false],
		[{ files: [], folders: ['/d'], skipped: 1 }, 2, false],
		[{ files: ['/a'], folders: [], skipped: 0 }, 1, false]
	])('a plan %j of %i received paths failed: %s', (plan, received, failed) => expect(osOpenBatchFailed(plan, received)).toBe(failed));
});

type Entries = Record<string, { is_dir?: boolean; is_file?: boolean; symlink_broken?: boolean } | undefined>;

function host(entries: Entries, queue: string[][], ready = true) {
	const order: string[] = [];
	let lookupsInFlight = 0;
	let mostInFlight = 0;
	const h = {
		shellKind: 'main',
		startupError: null,
		isReady: ready,
		center: {
			openExternalLocation: vi.fn(async (path: string) => void order.push('folder ' + path)),
			openFileTab: vi.fn(async (path: string) => void order.push('file ' + path))
		},
		invoke: vi.fn(async (name: string, args?: Record<string, unknown>) => {
			if (name === 'take_pending_os_open_cmd') return (queue.shift() ?? []) as never;
			lookupsInFlight++;
			mostInFlight = Math.max(mostInFlight, lookupsInFlight);
			await new Promise((r) => setTimeout(r, 5));
			lookupsInFlight--;
			const entry = entries[args!.path as string];
			if (!entry) throw `Failed to read ${args!.path}: No such file or directory (os error 2)`;
			return entry as never;
		}),
		listen: vi.fn(async (_event: string, _handler: () => void) => () => {}),
		emit: vi.fn(),
		notifyError: vi.fn()
	} satisfies OsOpenIntakeHost;
	return { h, order, mostInFlight: () => mostInFlight };
}

describe('taking in operating-system opens', () => {
	const entries: Entries = { '/d': { is_dir: true }, '/f.txt': { is_file: true }, '/link': { symlink_broken: true }, '/fifo': {} };

	it('looks paths up together, opens folders then files, announcing each file', async () => {
		const { h, order, mostInFlight } = host(entries, [['/f.txt', '/gone', '/d']]);
		await consumePendingOsOpen(h);
		expect(mostInFlight()).toBe(3);
		expect(order).toEqual(['folder /d', 'file /f.txt']);
		expect(h.center.openFileTab).toHaveBeenCalledWith('/f.txt', { skipReplacement: true });
		expect(h.emit).toHaveBeenCalledWith('core.file.opened', { path: '/f.txt' });
		expect(h.notifyError).not.toHaveBeenCalled();
	});

	it.each([
		[['/gone'], 'Could not open that file'],
		[['/gone', '/link', '/fifo'], 'Could not open those files']
	])('reports a batch %j of which nothing opened', async (paths, message) => {
		const { h } = host(entries, [paths]);
		await consumePendingOsOpen(h);
		expect(h.notifyError).toHaveBeenCalledWith(message);
		expect(h.center.openFileTab).not.toHaveBeenCalled();
	});

	it('reports a batch whose every opening failed', async () => {
		const { h } = host(entries, [['/d']]);
		h.center.openExternalLocation.mockRejectedValueOnce(new Error('no tab'));
		await consumePendingOsOpen(h);
		expect(h.notifyError).toHaveBeenCalledWith('Could not open that file');
	});

	it('opens each path once when consumes overlap', async () => {
		const { h, order } = host(entries, [['/d', '/f.txt']]);
		await Promise.all([consumePendingOsOpen(h), consumePendingOsOpen(h), consumePendingOsOpen(h)]);
		expect(order).toEqual(['folder /d', 'file /f.txt']);
		expect(h.notifyError).not.toHaveBeenCalled();
	});

	it('leaves the paths queued until the main window is ready', async () => {
		const { h } = host(entries, [['/d']], false);
		await consumePendingOsOpen(h);
		expect(h.invoke).not.toHaveBeenCalled();
		const settings = host(entries, [['/d']]).h;
		await consumePendingOsOpen({ ...settings, shellKind: 'settings' });
		expect(settings.invoke).not.toHaveBeenCalled();
	});

	it('opens a batch taken while the window started once it is ready, once, before what came later', async () => {
		const { h, order } = host({ ...entries, '/later': { is_dir: true } }, [['/f.txt', '/d'], ['/later']], false);
		const early = await takeOsOpenEarly(h);
		expect(early?.plan).toEqual({ files: ['/f.txt'], folders: ['/d'], skipped: 0 });
		expect(order).toEqual([]);
		let held: Promise<OsOpenBatch | null> | null = Promise.resolve(early);
		const ready = {
			...h,
			isReady: true,
			takeHeldBatch: () => {
				const batch = held;
				held = null;
				return batch;
			}
		};
		await Promise.all([consumePendingOsOpen(ready), consumePendingOsOpen(ready)]);
		expect(order).toEqual(['folder /d', 'file /f.txt', 'folder /later']);
		expect(h.notifyError).not.toHaveBeenCalled();
	});

	it('takes nothing early outside the main window or after a start-up error', async () => {
		const { h } = host(entries, [['/d']], false);
		expect(await takeOsOpenEarly({ ...h, shellKind: 'settings' })).toBeNull();
		expect(await takeOsOpenEarly({ ...h, startupError: 'broken' })).toBeNull();
		expect(h.invoke).not.toHaveBeenCalled();
	});

	it('consumes at start and at every "os-open" until stopped', async () => {
		const { h, order } = host(entries, [['/d'], ['/f.txt']]);
		let fire = () => {};
		const off = vi.fn();
		h.listen.mockImplementation(async (_event: string, handler: () => void) => {
			fire = handler;
			return off;
		});
		const stop = startOsOpenIntake(h);
		await vi.waitFor(() => expect(order).toEqual(['folder /d']));
		expect(h.listen).toHaveBeenCalledWith('os-open', expect.any(Function));
		fire();
		await vi.waitFor(() => expect(order).toEqual(['folder /d', 'file /f.txt']));
		stop();
		expect(off).toHaveBeenCalled();
	});
});
