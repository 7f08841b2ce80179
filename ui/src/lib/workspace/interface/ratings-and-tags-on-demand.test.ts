// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ratingsAndTagsOnDemand } from './ratings-and-tags-on-demand';
import type { WorkspaceManager } from './workspace-manager.svelte';

type Mutations = typeof import('./workspace-mutations');

// The writes' module as it arrives: its ratings and tags record what reached them.
function writesModule(calls: string[]) {
	class RatingsAndTags {
		async getRating(path: string) {
			calls.push(`getRating ${path}`);
			return 4;
		}
		async setRating(path: string, rating: number) {
			calls.push(`setRating ${path} ${rating}`);
		}
		async getTagNames(path: string) {
			calls.push(`getTagNames ${path}`);
			return ['red'];
		}
		async setTagNames(path: string, names: readonly string[]) {
			calls.push(`setTagNames ${path} ${names.join(',')}`);
		}
	}
	return { RatingsAndTags } as unknown as Mutations;
}

describe('ratings and tags before the Workspace writes are in', () => {
	it.each([
		['outside a Workspace Folder', false, [undefined, 0, undefined, []], []],
		['in a Workspace Folder', true, [undefined, 4, undefined, ['red']], ['setRating /ws/a 3', 'getRating /ws/a', 'setTagNames /ws/a red', 'getTagNames /ws/a']]
	])('%s: the calls made while the code loads reach it once, in order', async (_, inWorkspace, answers, delivered) => {
		const calls: string[] = [];
		let arrive!: () => void;
		const load = vi.fn(() => new Promise<Mutations>((resolve) => (arrive = () => resolve(writesModule(calls)))));
		const manager = { isInWorkspace: inWorkspace } as WorkspaceManager;
		const feature = ratingsAndTagsOnDemand(load, () => manager);
		const pending = [feature.setRating('/ws/a', 3), feature.getRating('/ws/a'), feature.setTagNames('/ws/a', ['red']), feature.getTagNames('/ws/a')];
		await Promise.resolve();
		expect(calls).toEqual([]);
		if (inWorkspace) arrive();
		expect(await Promise.all(pending)).toEqual(answers);
		expect(calls).toEqual(delivered);
		// One load for every call; none outside a Workspace Folder.
		expect(load).toHaveBeenCalledTimes(inWorkspace ? 1 : 0);
	});

	it('a failed load fails the calls waiting on it, and the next call loads again', async () => {
		const calls: string[] = [];
		const load = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(writesModule(calls));
		const feature = ratingsAndTagsOnDemand(load, () => ({ isInWorkspace: true }) as WorkspaceManager);
		await expect(feature.setRating('/ws/a', 2)).rejects.toThrow('offline');
		await feature.setRating('/ws/a', 2);
		expect(calls).toEqual(['setRating /ws/a 2']);
		expect(load).toHaveBeenCalledTimes(2);
	});
});
