// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FOREGROUND_WAIT_LIMIT_MS, foregroundLoad, whenNoForegroundLoad } from './foreground-loads';

describe('foreground loads', () => {
	afterEach(() => vi.useRealTimers());

	it('lets waiters go once no load runs and a frame has been drawn after the last', async () => {
		vi.useFakeTimers();
		const order: string[] = [];
		await whenNoForegroundLoad().then(() => order.push('idle at once'));
		let finishA!: () => void;
		let finishB!: () => void;
		const a = foregroundLoad(() => new Promise<void>((r) => (finishA = r)));
		const b = foregroundLoad(() => new Promise<void>((r) => (finishB = r)));
		const waited = whenNoForegroundLoad().then(() => order.push('after both'));
		finishA();
		await a;
		await vi.advanceTimersByTimeAsync(100);
		expect(order).toEqual(['idle at once']);
		finishB();
		await b;
		// A load that starts before the frame keeps the waiter waiting.
		let finishC!: () => void;
		const c = foregroundLoad(() => new Promise<void>((r) => (finishC = r)));
		await vi.advanceTimersByTimeAsync(100);
		expect(order).toEqual(['idle at once']);
		finishC();
		await c;
		expect(order).toEqual(['idle at once']);
		await vi.advanceTimersByTimeAsync(100);
		await waited;
		expect(order).toEqual(['idle at once', 'after both']);
	});

	it('a failed load counts as ended', async () => {
		vi.useFakeTimers();
		await expect(foregroundLoad(() => Promise.reject(new Error('gone')))).rejects.toThrow('gone');
		const waited = whenNoForegroundLoad();
		await vi.advanceTimersByTimeAsync(100);
		await expect(waited).resolves.toBeUndefined();
	});

	it('a load that never ends holds a waiter back only up to the limit', async () => {
		vi.useFakeTimers();
		void foregroundLoad(() => new Promise<void>(() => {}));
		let released = false;
		const waited = whenNoForegroundLoad().then(() => (released = true));
		await vi.advanceTimersByTimeAsync(FOREGROUND_WAIT_LIMIT_MS - 1);
		expect(released).toBe(false);
		await vi.advanceTimersByTimeAsync(1);
		await waited;
		expect(released).toBe(true);
	});
});
