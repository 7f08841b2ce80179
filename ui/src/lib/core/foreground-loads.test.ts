// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FOREGROUND_WAIT_LIMIT_MS } from './foreground-loads';

// Each test starts with the module as a page finds it: no load running, none drawn yet (a test's
// load that never ends would otherwise hold every test after it).
let fresh: typeof import('./foreground-loads');
const foregroundLoad: (typeof fresh)['foregroundLoad'] = (load) => fresh.foregroundLoad(load);
const holdForeground = (limitMs: number) => fresh.holdForeground(limitMs);
const whenNoForegroundLoad = () => fresh.whenNoForegroundLoad();

describe('foreground loads', () => {
	beforeEach(async () => {
		vi.resetModules();
		fresh = await import('./foreground-loads');
	});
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

	it.each([
		['released', 300, 'after release'],
		['never released', 2000, 'after limit']
	])('a hold %s lets waiters go %d ms on (and the frame after)', async (_, at, how) => {
		vi.useFakeTimers();
		const release = holdForeground(2000);
		let went = false;
		const waited = whenNoForegroundLoad().then(() => (went = true));
		if (how === 'after release') setTimeout(release, at);
		await vi.advanceTimersByTimeAsync(at - 1);
		expect(went).toBe(false);
		await vi.advanceTimersByTimeAsync(100);
		await waited;
		expect(went).toBe(true);
		release();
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

	it('a wait for a drawn listing holds until a load has ended and been drawn, even before one starts', async () => {
		vi.useFakeTimers();
		let released = false;
		const waited = fresh.whenForegroundLoadDrawn().then(() => (released = true));
		await vi.advanceTimersByTimeAsync(100);
		expect(released).toBe(false);
		let finish!: () => void;
		const load = fresh.foregroundLoad(() => new Promise<void>((r) => (finish = r)));
		await vi.advanceTimersByTimeAsync(100);
		expect(released).toBe(false);
		finish();
		await load;
		await vi.advanceTimersByTimeAsync(100);
		await waited;
		expect(released).toBe(true);
		// Once one has been drawn, it waits only for loads in flight.
		await expect(fresh.whenForegroundLoadDrawn()).resolves.toBeUndefined();
	});

	it('a wait for a drawn listing in a window that reads none ends at the limit', async () => {
		vi.useFakeTimers();
		let released = false;
		const waited = fresh.whenForegroundLoadDrawn().then(() => (released = true));
		await vi.advanceTimersByTimeAsync(FOREGROUND_WAIT_LIMIT_MS - 1);
		expect(released).toBe(false);
		await vi.advanceTimersByTimeAsync(1);
		await waited;
		expect(released).toBe(true);
	});
});
