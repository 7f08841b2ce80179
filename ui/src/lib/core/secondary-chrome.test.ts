// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
	afterRowsDrawn,
	deferredChrome,
	firstRowsShown,
	holdSecondaryChrome,
	releaseSecondaryChrome,
	SECONDARY_CHROME_WAIT_LIMIT_MS,
	secondaryChromeShown
} from './secondary-chrome.svelte';

describe('secondary chrome', () => {
	afterEach(() => vi.useRealTimers());

	it('shows at once until held, and once released only in a later task after the reply in flight', async () => {
		expect(secondaryChromeShown()).toBe(true);
		vi.useFakeTimers();
		holdSecondaryChrome();
		let answer!: () => void;
		releaseSecondaryChrome(new Promise<void>((resolve) => (answer = resolve)));
		await vi.advanceTimersByTimeAsync(SECONDARY_CHROME_WAIT_LIMIT_MS / 2);
		expect(secondaryChromeShown()).toBe(false);
		answer();
		await Promise.resolve();
		await Promise.resolve();
		expect(secondaryChromeShown()).toBe(false);
		await vi.advanceTimersByTimeAsync(0);
		expect(secondaryChromeShown()).toBe(true);
	});

	it('shows after its limit when the reply never comes or fails', async () => {
		vi.useFakeTimers();
		for (const after of [() => new Promise(() => {}), () => Promise.reject(new Error('unreadable'))]) {
			holdSecondaryChrome();
			releaseSecondaryChrome(after());
			await vi.advanceTimersByTimeAsync(SECONDARY_CHROME_WAIT_LIMIT_MS + 1);
			expect(secondaryChromeShown()).toBe(true);
		}
	});

	it('holds the first rows until the task after the page around them, and never past the chrome', async () => {
		vi.useFakeTimers();
		holdSecondaryChrome();
		expect(firstRowsShown()).toBe(false);
		releaseSecondaryChrome(new Promise(() => {}));
		await Promise.resolve();
		expect(firstRowsShown()).toBe(false);
		await vi.advanceTimersByTimeAsync(0);
		expect(firstRowsShown()).toBe(true);
		expect(secondaryChromeShown()).toBe(false);
		// A start that never waits for a reply (an error, another window) shows both.
		holdSecondaryChrome();
		releaseSecondaryChrome();
		await vi.advanceTimersByTimeAsync(0);
		expect([firstRowsShown(), secondaryChromeShown()]).toEqual([true, true]);
	});

	it('runs what waits for a listing\'s rows after a frame, and while the first rows are held, only once they mount', async () => {
		vi.useFakeTimers();
		const ran: string[] = [];
		afterRowsDrawn(() => ran.push('free'));
		expect(ran).toEqual([]);
		await vi.advanceTimersByTimeAsync(0);
		expect(ran).toEqual(['free']);
		holdSecondaryChrome();
		afterRowsDrawn(() => ran.push(`held, rows shown: ${firstRowsShown()}`));
		await vi.advanceTimersByTimeAsync(1000);
		expect(ran).toEqual(['free']);
		releaseSecondaryChrome(new Promise(() => {}));
		// The rows mount in the release's task; the frame after them comes later.
		await vi.advanceTimersByTimeAsync(0);
		expect([firstRowsShown(), ran]).toEqual([true, ['free']]);
		await vi.advanceTimersByTimeAsync(1);
		expect(ran).toEqual(['free', 'held, rows shown: true']);
	});

	it('fetches a deferred piece\'s code only once the chrome is released, keeping its space until the code is in', async () => {
		vi.useFakeTimers();
		holdSecondaryChrome();
		const Bar = (() => {}) as never;
		let arrive!: () => void;
		const load = vi.fn(() => new Promise<{ default: never }>((resolve) => (arrive = () => resolve({ default: Bar }))));
		const piece = deferredChrome(load);
		expect(piece.shown()).toBe(false);
		releaseSecondaryChrome();
		await vi.advanceTimersByTimeAsync(0);
		expect(load).not.toHaveBeenCalled();
		await vi.advanceTimersByTimeAsync(0);
		// Released: the first ask starts the one load, and the space stays until it is in.
		expect([piece.shown(), piece.shown()]).toEqual([false, false]);
		expect(load).toHaveBeenCalledTimes(1);
		arrive();
		await vi.advanceTimersByTimeAsync(0);
		expect([piece.shown(), piece.component]).toEqual([true, Bar]);
	});

	it('asks again for a deferred piece whose code failed to load', async () => {
		const load = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue({ default: 'Bar' });
		const piece = deferredChrome(load as never);
		expect(piece.shown()).toBe(false);
		await Promise.resolve();
		await Promise.resolve();
		expect(piece.shown()).toBe(false);
		await piece.preload();
		expect([piece.shown(), load.mock.calls.length]).toEqual([true, 2]);
	});
});
