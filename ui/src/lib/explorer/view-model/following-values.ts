// Readers of every listed file's value at once (a sort, a filter, a grouping) follow each read
// property's one values revision and read the values themselves untracked: a signal per cell
// costs more than the pass over the listing.
import { untrack } from 'svelte';
import type { PropertyValue, WorkspaceFields } from './workspace-fields';

/** Set while a pass reads when a value it read was still being fetched. */
export interface LoadingWatch {
	seen: boolean;
}

/**
 * A view of `workspace` for one pass over the listing: reading it follows the values revision of
 * each of `propertyIds` that is a property here (read now), and no cell. Unchanged when the
 * workspace keeps no revisions or none of the ids is a property.
 */
export function followingValues(workspace: WorkspaceFields, propertyIds: Iterable<string>): { workspace: WorkspaceFields; loading: LoadingWatch | null } {
	if (!workspace.isInWorkspace || !workspace.valuesRevision) return { workspace, loading: null };
	let followed = 0;
	for (const id of propertyIds) {
		if (!workspace.getProperty(id)) continue;
		workspace.valuesRevision(id);
		followed++;
	}
	if (followed === 0) return { workspace, loading: null };
	const stateOf = workspace.getPropertyValueStateByFileId?.bind(workspace);
	const loading: LoadingWatch = { seen: false };
	const untracked: WorkspaceFields = {
		get isInWorkspace() {
			return workspace.isInWorkspace;
		},
		get properties() {
			return workspace.properties;
		},
		getProperty: (id) => workspace.getProperty(id),
		fileIdForPath: (path) => workspace.fileIdForPath(path),
		getPropertyValueByFileId: (fileId, id) =>
			untrack(() => {
				if (!stateOf) return workspace.getPropertyValueByFileId(fileId, id);
				const state = stateOf(fileId, id) as { status: string; value?: PropertyValue | null } | undefined;
				if (state?.status === 'loading') loading.seen = true;
				return state?.status === 'ready' ? (state.value ?? undefined) : undefined;
			}),
		getPropertyValue: (path, id) => untrack(() => workspace.getPropertyValue(path, id)),
		valuesRevision: (id) => workspace.valuesRevision?.(id) ?? 0
	};
	if (stateOf) untracked.getPropertyValueStateByFileId = (fileId, id) => untrack(() => stateOf(fileId, id));
	const reader = workspace.valueReader?.bind(workspace);
	if (reader) untracked.valueReader = () => reader(() => (loading.seen = true));
	return { workspace: untracked, loading };
}
