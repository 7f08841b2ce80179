import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AutosaveCoordinator, type AutosaveAttemptResult } from './autosave-coordinator.svelte';

type Result = AutosaveAttemptResult<string>;

function harness(answers: (Result | Error)[] = []) {
	let text = '';
	const writes: string[] = [];
	const saved: [string, string][] = [];
	const coordinator = new AutosaveCoordinator<string>({
		getSource: () => text,
		write: async (t) => {
			writes.push(t);
			const next = answers.shift() ?? { status: 'saved', value: `r${writes.length}` };
			if (next instanceof Error) throw next;
			return next;
		},
		onSaved: (t, v) => saved.push([t, v])
	});
	return {
		coordinator,
		writes,
		saved,
		change(t: string) {
			text = t;
			coordinator.schedule();
		}
	};
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('AutosaveCoordinator', () => {
	it('writes ten changes 100 ms apart once, 500 ms after the last', async () => {
		const h = harness();
		for (let i = 1; i <= 10; i++) {
			h.change(`v${i}`);
			await vi.advanceTimersByTimeAsync(100);
		}
		expect(h.writes).toEqual([]);
		await vi.advanceTimersByTimeAsync(399);
		expect(h.writes).toEqual([]);
		await vi.advanceTimersByTimeAsync(1);
		expect(h.writes).toEqual(['v10']);
		expect(h.saved).toEqual([['v10', 'r1']]);
		expect(h.coordinator.isPending).toBe(false);
	});

	it.each([
		{ name: 'two errors then saved', answers: [new Error('disk busy'), { status: 'error', message: 'again' }], writes: 3, reason: null, error: null },
		{
			name: 'three errors pause with reason "error"',
			answers: [new Error('a'), new Error('b'), { status: 'error', message: 'No space left' }],
			writes: 3,
			reason: 'error',
			error: 'No space left'
		},
		{ name: 'a conflict pauses at once', answers: [{ status: 'conflict', message: 'changed' }], writes: 1, reason: 'conflict', error: 'changed' },
		{ name: 'a missing file pauses at once', answers: [{ status: 'missing', message: 'gone' }], writes: 1, reason: 'missing', error: 'gone' }
	] as const)('$name', async ({ answers, writes, reason, error }) => {
		const h = harness([...answers] as (Result | Error)[]);
		h.change('text');
		const done = h.coordinator.flush();
		await vi.advanceTimersByTimeAsync(250 + 1000);
		expect(await done).toBe(reason === null);
		expect(h.writes).toHaveLength(writes);
		expect(h.coordinator.pauseReason).toBe(reason);
		expect(h.coordinator.error).toBe(error);
	});

	it('writes nothing while paused, and a retry with nothing pending still writes once', async () => {
		const h = harness([{ status: 'conflict', message: 'changed' }]);
		h.change('a');
		await vi.advanceTimersByTimeAsync(500);
		expect(h.coordinator.isPaused).toBe(true);
		h.change('b');
		await vi.advanceTimersByTimeAsync(2000);
		expect(h.writes).toEqual(['a']);
		expect(await h.coordinator.flush()).toBe(false);

		h.coordinator.discardPending();
		expect(h.coordinator.isPending).toBe(false);
		expect(h.coordinator.error).toBeNull();
		expect(await h.coordinator.retry()).toBe(true);
		expect(h.writes).toEqual(['a', 'b']);
	});

	it('a change during a write is written by the next pass of the same drain', async () => {
		let release!: () => void;
		let text = 'one';
		const writes: string[] = [];
		const c = new AutosaveCoordinator<string>({
			getSource: () => text,
			write: async (t) => {
				writes.push(t);
				if (writes.length === 1) await new Promise<void>((r) => (release = r));
				return { status: 'saved', value: t };
			},
			onSaved: () => {}
		});
		c.schedule();
		const first = c.flush();
		const joined = c.flush();
		expect(joined).toBe(first);
		await vi.advanceTimersByTimeAsync(0);
		text = 'two';
		c.schedule();
		release();
		expect(await first).toBe(true);
		expect(writes).toEqual(['one', 'two']);
		expect(c.isPending).toBe(false);
	});
});
