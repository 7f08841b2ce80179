// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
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
});
