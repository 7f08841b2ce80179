// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TimeStopwatches, type StopwatchTarget } from './time-stopwatches.svelte';

const target: StopwatchTarget = { workspaceId: 'w1', workspacePath: '/ws', filePath: '/ws/a', filename: 'a', propertyId: 't', propertyName: 'Spent' };

describe('stopwatches', () => {
	afterEach(() => vi.useRealTimers());

	it('counts from the shown duration, pauses with a save and runs no tick while paused', async () => {
		vi.useFakeTimers({ now: 1_000_000 });
		const invoke = vi.fn(async () => ({ cell: {}, dependentDeltas: [] }));
		const watches = new TimeStopwatches({ invoke: invoke as never });
		watches.start(target, 90);
		await vi.advanceTimersByTimeAsync(3500);
		const entry = watches.entryFor(target)!;
		expect(watches.elapsedSeconds(entry)).toBe(93);
		await watches.pause(entry.id);
		expect(invoke).toHaveBeenCalledWith('set_file_property_value_cmd', expect.objectContaining({ value: { valueNumber: 93 } }));
		expect(vi.getTimerCount()).toBe(0);
	});

	it('brings a stopwatch whose stop failed back paused at the stopped total, with the toast', async () => {
		vi.useFakeTimers({ now: 0 });
		const toastError = vi.fn();
		const watches = new TimeStopwatches({ invoke: async () => Promise.reject(new Error('read-only')), toastError });
		watches.start(target, 0);
		await vi.advanceTimersByTimeAsync(5000);
		await watches.stop(watches.entryFor(target)!.id);
		expect(toastError).toHaveBeenCalledWith('Could not save Spent for a.');
		expect(watches.entryFor(target)).toMatchObject({ baseSeconds: 5, startedAtMs: null });
	});

	it('shows the stopped total until the stored value catches up', async () => {
		vi.useFakeTimers({ now: 0 });
		const watches = new TimeStopwatches({ invoke: async () => ({ cell: {}, dependentDeltas: [] }) as never });
		watches.start(target, 10);
		await vi.advanceTimersByTimeAsync(2000);
		await watches.stop(watches.entryFor(target)!.id);
		expect(watches.displayedSecondsAfterStop(target, 10)).toBe(12);
		expect(watches.displayedSecondsAfterStop(target, 12)).toBeUndefined();
		expect(watches.displayedSecondsAfterStop(target, 10)).toBeUndefined();
	});
});
