// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { FIRST_ROWS_WAIT_LIMIT_MS, holdUntilFirstRows, whenFirstRowsDrawn } from './first-rows';

describe('first rows gate', () => {
	it('is open until held, then waits for the hold to settle, failed or not', async () => {
		await whenFirstRowsDrawn();
		let fail!: (e: Error) => void;
		holdUntilFirstRows(new Promise((_, reject) => (fail = reject)));
		let passed = false;
		const waiting = whenFirstRowsDrawn().then(() => (passed = true));
		await new Promise((r) => setTimeout(r, 0));
		expect(passed).toBe(false);
		fail(new Error('no rows'));
		await waiting;
		expect(passed).toBe(true);
	});

	it('opens after its limit when the rows never come', async () => {
		vi.useFakeTimers();
		try {
			holdUntilFirstRows(new Promise(() => {}));
			let passed = false;
			const waiting = whenFirstRowsDrawn().then(() => (passed = true));
			await vi.advanceTimersByTimeAsync(FIRST_ROWS_WAIT_LIMIT_MS - 1);
			expect(passed).toBe(false);
			await vi.advanceTimersByTimeAsync(1);
			await waiting;
			expect(passed).toBe(true);
		} finally {
			vi.useRealTimers();
		}
	});
});
