// Ratings and tags as renames, flattening and trash carry them: outside a Workspace Folder there are
// none, and inside one the writes' code loads with the first call.
import type { WorkspaceManager } from './workspace-manager.svelte';

type Mutations = typeof import('./workspace-mutations');
type RatingsAndTags = InstanceType<Mutations['RatingsAndTags']>;

export function ratingsAndTagsOnDemand(load: () => Promise<Mutations>, manager: () => WorkspaceManager | undefined) {
	let made: Promise<RatingsAndTags> | null = null;
	const inWorkspace = () => !!manager()?.isInWorkspace;
	// One load for every call made while it runs; a failed one is tried again by the next call.
	const loaded = () => {
		if (!made) {
			made = load().then((module) => new module.RatingsAndTags(manager));
			made.catch(() => (made = null));
		}
		return made;
	};
	return {
		getRating: async (path: string): Promise<number> => (inWorkspace() ? (await loaded()).getRating(path) : 0),
		setRating: async (path: string, rating: number): Promise<void> => {
			if (inWorkspace()) await (await loaded()).setRating(path, rating);
		},
		getTagNames: async (path: string): Promise<string[]> => (inWorkspace() ? (await loaded()).getTagNames(path) : []),
		setTagNames: async (path: string, names: readonly string[]): Promise<void> => {
			if (inWorkspace()) await (await loaded()).setTagNames(path, names);
		}
	};
}
