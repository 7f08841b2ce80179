// The Workspace Folders' repository is code a plain folder never runs: it loads with the first
// Workspace Folder a pane meets, or after the first rows, and is made once its code is in.
import { onDemand } from '$lib/core/on-demand';
import type { WorkspaceRepository } from './workspace-repository.svelte';

type RepositoryModule = typeof import('./workspace-repository.svelte');

const code = onDemand<RepositoryModule>(() => import('./workspace-repository.svelte'));

/**
 * Loads the repository's code once (a failed load is tried again) with what `alongside` loads, and
 * then fills `slot.repository` with what `make` builds: a repository there means both are in.
 */
export function repositoryLoader(
	slot: { repository?: WorkspaceRepository },
	make: (module: RepositoryModule) => WorkspaceRepository,
	alongside?: () => Promise<unknown>
): () => Promise<WorkspaceRepository> {
	return async () => {
		if (slot.repository) return slot.repository;
		const [module] = await Promise.all([code.load(), alongside?.()]);
		return (slot.repository ??= make(module));
	};
}
