// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { afterFirstRowsAnd, FIRST_ROWS_WAIT_LIMIT_MS, holdUntilFirstRows, whenFirstRowsDrawn } from './first-rows';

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

	it('lets what waits for the first rows and other work go a task after both, or once the limit has passed since the rows', async () => {
		vi.useFakeTimers();
		try {
			let drawn!: () => void;
			holdUntilFirstRows(new Promise<void>((resolve) => (drawn = resolve)));
			let checked!: () => void;
			const work = new Promise<void>((resolve) => (checked = resolve));
			const seen: string[] = [];
			void afterFirstRowsAnd(() => (seen.push('asked'), work)).then(() => seen.push('after'));
			await vi.advanceTimersByTimeAsync(FIRST_ROWS_WAIT_LIMIT_MS / 2);
			expect(seen).toEqual([]);
			drawn();
			await vi.advanceTimersByTimeAsync(FIRST_ROWS_WAIT_LIMIT_MS - 1);
			expect(seen).toEqual(['asked']);
			checked();
			await Promise.resolve();
			await Promise.resolve();
			expect(seen).toEqual(['asked']);
			await vi.advanceTimersByTimeAsync(0);
			expect(seen).toEqual(['asked', 'after']);

			// Work that never ends holds nothing past the limit.
			const late: string[] = [];
			void afterFirstRowsAnd(() => new Promise(() => {})).then(() => late.push('after'));
			await vi.advanceTimersByTimeAsync(FIRST_ROWS_WAIT_LIMIT_MS - 1);
			expect(late).toEqual([]);
			await vi.advanceTimersByTimeAsync(FIRST_ROWS_WAIT_LIMIT_MS / 10);
			expect(late).toEqual(['after']);
		} finally {
			vi.useRealTimers();
			holdUntilFirstRows(Promise.resolve());
		}
	});
});
