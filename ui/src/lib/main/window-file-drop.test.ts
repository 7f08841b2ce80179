// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { ToastOptions } from 'brenmoor-ui';
import { WindowFileDrop, type DropPane, type WindowDragDropEvent } from './window-file-drop';

function fakeBridge(failCopy = false, rows: unknown[] = []) {
	const handlers = new Map<string, (payload: unknown) => void>();
	const calls: Array<[string, unknown]> = [];
	return {
		calls,
		handlers,
		emit: (event: string, payload: unknown) => handlers.get(event)?.(payload),
		listen: async <T>(event: string, handler: (payload: T) => void) => {
			handlers.set(event, handler as (payload: unknown) => void);
			return () => handlers.delete(event);
		},
		invoke: async <T>(name: string, args?: Record<string, unknown>): Promise<T> => {
			calls.push([name, args]);
			if (failCopy) throw 'Failed to copy';
			return rows as T;
		}
	};
}

function setup(options: { pane?: DropPane | null; claim?: (e: WindowDragDropEvent) => boolean; failCopy?: boolean; rows?: unknown[] } = {}) {
	const bridge = fakeBridge(options.failCopy, options.rows);
	const toasts: ToastOptions[] = [];
	const refresh = vi.fn(async () => {});
	const pane = options.pane === null ? undefined : (options.pane ?? { currentPath: '/home/ada/Inbox', navigation: { refresh } });
	const ring: boolean[] = [];
	const drops = new WindowFileDrop({
		listen: bridge.listen,
		invoke: bridge.invoke,
		activePane: () => pane,
		setRing: (on) => ring.push(on),
		dragService: options.claim ? { handleWindowDragDrop: options.claim } : undefined,
		toast: (t) => toasts.push(t)
	});
	return { bridge, drops, ring, refresh, toasts };
}

const drop = (paths: string[]): WindowDragDropEvent => ({ type: 'drop', paths, position: { x: 10, y: 20 } });

describe('files dropped from other programs', () => {
	it('copies the dropped paths into the active pane folder with rename, then refreshes it', async () => {
		const { bridge, drops, ring, refresh } = setup();
		const stop = drops.start();
		await Promise.resolve();
		bridge.emit('window-drag-enter', { type: 'enter', paths: ['/tmp/a.txt'], position: { x: 1, y: 2 } });
		bridge.emit('window-drag-over', { type: 'over', position: { x: 3, y: 4 } });
		bridge.emit('window-drag-drop', { type: 'drop', paths: ['/tmp/a.txt', '/tmp/b dir'], position: { x: 5, y: 6 } });
		await vi.waitFor(() => expect(refresh).toHaveBeenCalledOnce());
		expect(bridge.calls).toEqual([
			['copy_files_cmd', { sources: ['/tmp/a.txt', '/tmp/b dir'], destDir: '/home/ada/Inbox', conflictResolution: 'rename' }]
		]);
		expect(ring).toEqual([true, true, false]);
		stop();
		expect(bridge.handlers.size).toBe(0);
	});

	it.each([
		['no Explorer pane is active', { pane: null }],
		['the pane shows no folder', { pane: { currentPath: '', navigation: { refresh: async () => {} } } }]
	])('copies nothing when %s', async (_, options) => {
		const { bridge, drops, ring } = setup(options);
		await drops.handle(drop(['/tmp/a.txt']));
		expect(bridge.calls).toEqual([]);
		expect(ring).toEqual([false]);
	});

	it('hides the ring on leave and on a drop without paths, copying nothing', async () => {
		const { bridge, drops, ring } = setup();
		await drops.handle({ type: 'enter', paths: ['/x'], position: { x: 0, y: 0 } });
		await drops.handle({ type: 'leave' });
		await drops.handle(drop([]));
		expect(ring).toEqual([true, false, false]);
		expect(bridge.calls).toEqual([]);
	});

	it('leaves the events the drag service claims alone', async () => {
		const seen: string[] = [];
		const { bridge, drops, ring } = setup({ claim: (e) => (seen.push(e.type), true) });
		for (const e of [{ type: 'enter', paths: ['/x'], position: { x: 0, y: 0 } }, { type: 'leave' }, drop(['/x'])] as WindowDragDropEvent[]) {
			await drops.handle(e);
		}
		expect(seen).toEqual(['enter', 'leave', 'drop']);
		expect(ring).toEqual([]);
		expect(bridge.calls).toEqual([]);
	});

	it('a failed copy shows the core message in an error toast and refreshes nothing', async () => {
		const { drops, refresh, ring, toasts } = setup({ failCopy: true });
		await expect(drops.handle(drop(['/tmp/a.txt']))).resolves.toBeUndefined();
		expect(refresh).not.toHaveBeenCalled();
		expect(ring).toEqual([false]);
		expect(toasts).toMatchObject([{ message: 'Copy failed', description: 'Failed to copy', variant: 'error' }]);
	});

	it('counts failed rows as a paste does', async () => {
		const row = (source: string, error: string | null) => ({ source, destination: '', success: error === null, error, was_renamed: null });
		const { drops, refresh, toasts } = setup({ rows: [row('/a', null), row('/b', 'Permission denied (os error 13)')] });
		await drops.handle(drop(['/a', '/b']));
		expect(refresh).toHaveBeenCalledOnce();
		expect(toasts).toMatchObject([
			{ message: 'Copy completed with errors', description: '1 succeeded, 1 failed. Permission denied (os error 13)', variant: 'warning' }
		]);
	});

	it('ignores malformed payload fields', async () => {
		const { bridge, drops } = setup();
		drops.start();
		await Promise.resolve();
		bridge.emit('window-drag-drop', { paths: ['/ok', 7, '', null] });
		await vi.waitFor(() => expect(bridge.calls).toHaveLength(1));
		expect(bridge.calls[0][1]).toMatchObject({ sources: ['/ok'] });
	});
});
