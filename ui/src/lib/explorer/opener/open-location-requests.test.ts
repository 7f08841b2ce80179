// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { OPEN_LOCATION_EVENT, requestOpenLocation, startOpenLocationRequests } from './open-location-requests';

function host(center: { openExternalLocation: ReturnType<typeof vi.fn> } | null) {
	let handler: ((payload: unknown) => void) | null = null;
	const unlisten = vi.fn();
	const notifyError = vi.fn();
	const h = {
		listen: vi.fn(async (event: string, fn: (payload: unknown) => void) => {
			expect(event).toBe(OPEN_LOCATION_EVENT);
			handler = fn;
			return unlisten;
		}),
		center: () => center as never,
		notifyError
	};
	return { h, send: (payload: unknown) => handler?.(payload), unlisten, notifyError };
}

describe('locations another window asks this one to open', () => {
	it('opens well-formed requests with their disposition and passes over the rest', async () => {
		const open = vi.fn(async () => ({}));
		const { h, send, unlisten } = host({ openExternalLocation: open });
		const stop = startOpenLocationRequests(h);
		await Promise.resolve();
		send({ path: '/home/u/Shelf', disposition: 'current' });
		send({ path: '/home/u/Shelf', disposition: 'new-tab' });
		for (const bad of [null, 'x', { path: '' , disposition: 'current' }, { path: '/a', disposition: 'window' }, { disposition: 'current' }]) send(bad);
		expect(open.mock.calls).toEqual([
			['/home/u/Shelf', { disposition: 'current' }],
			['/home/u/Shelf', { disposition: 'new-tab' }]
		]);
		stop();
		expect(unlisten).toHaveBeenCalled();
	});

	it("shows the explorer's failure, and waits for nothing without an explorer", async () => {
		const open = vi.fn(async () => {
			throw new Error('Folder does not exist: /gone');
		});
		const { h, send, notifyError } = host({ openExternalLocation: open });
		startOpenLocationRequests(h);
		await Promise.resolve();
		send({ path: '/gone', disposition: 'current' });
		await vi.waitFor(() => expect(notifyError).toHaveBeenCalledWith('Folder does not exist: /gone'));
		const none = host(null);
		startOpenLocationRequests(none.h);
		await Promise.resolve();
		expect(() => none.send({ path: '/a', disposition: 'current' })).not.toThrow();
	});

	it('is sent to the main window only', async () => {
		const invokePlugin = vi.fn(async () => null);
		await requestOpenLocation(invokePlugin, { path: '/a', disposition: 'new-tab' });
		expect(invokePlugin).toHaveBeenCalledWith('event', 'emit_to', { target: 'main', event: OPEN_LOCATION_EVENT, payload: { path: '/a', disposition: 'new-tab' } });
	});
});
