// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { runLayoutOperation } from './layout-dialogs';

describe('runLayoutOperation', () => {
	function layoutsWithPendingError(pending: boolean[]) {
		return {
			get hasPendingSaveError() {
				return pending[0] ?? false;
			},
			discardPendingChanges: vi.fn(() => pending.shift())
		};
	}

	it.each<[string, ('discard' | 'return' | 'retry')[], number, number]>([
		['stops on return', ['return'], 1, 0],
		['discards and runs again', ['discard'], 2, 1],
		['retries until the save works', ['retry', 'retry'], 3, 0]
	])('%s', async (_, actions, runs, discards) => {
		const layouts = layoutsWithPendingError([true, true, true]);
		let calls = 0;
		const operation = vi.fn(async () => {
			calls++;
			if (calls <= actions.length && layouts.hasPendingSaveError) throw 'disk full';
			return 'done';
		});
		const answers = [...actions];
		const prompt = vi.fn(async () => answers.shift()!);
		await runLayoutOperation(layouts, operation, prompt, () => {});
		expect(operation).toHaveBeenCalledTimes(runs);
		expect(layouts.discardPendingChanges).toHaveBeenCalledTimes(discards);
	});

	it('shows other failures as an error, except a cancelled switch', async () => {
		const layouts = layoutsWithPendingError([]);
		const showError = vi.fn();
		await runLayoutOperation(layouts, async () => Promise.reject(new Error('Layout switch cancelled')), vi.fn(), showError);
		await runLayoutOperation(layouts, async () => Promise.reject(new Error('Layout is no longer available')), vi.fn(), showError);
		expect(showError.mock.calls).toEqual([['Layout is no longer available']]);
	});
});
