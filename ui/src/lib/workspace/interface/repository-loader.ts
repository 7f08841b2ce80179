// The Workspace Folders' repository is code a plain folder never runs: it loads with the first
// Workspace Folder a pane meets, or after the first rows, and is made once its code is in.
import { onDemand } from '$lib/core/on-demand';
import type { WorkspaceEventBus } from './workspace-events';
import type { WorkspaceRepository } from './workspace-repository.svelte';

type RepositoryModule = typeof import('./workspace-repository.svelte');

const code = onDemand<RepositoryModule>(() => import('./workspace-repository.svelte'));

/**
 * Loads the repository's code once (a failed load is tried again) with what `alongside` loads, and
 * then fills `slot.repository` with what `make` builds: a repository there means both are in. The
 * repository hears the renames announced on `slot.events`, as one made at the start would.
 */
export function repositoryLoader(
	slot: { repository?: WorkspaceRepository; events?: WorkspaceEventBus },
	make: (module: RepositoryModule) => WorkspaceRepository,
	alongside?: () => Promise<unknown>
): () => Promise<WorkspaceRepository> {
	return async () => {
		if (slot.repository) return slot.repository;
		const [module] = await Promise.all([code.load(), alongside?.()]);
		if (slot.repository) return slot.repository;
		const made = make(module);
		if (slot.events) made.hearMemberMoves(slot.events);
		return (slot.repository = made);
	};
}
