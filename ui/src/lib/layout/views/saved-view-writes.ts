// The saved-views service's writes over the core's commands. Loaded with the first one.
import { isCommandNotFound, type Invoke } from '../deps';
import { scopeViewsFromText } from './pane-saved-views.svelte';
import type { SavedView } from './saved-view-state.svelte';

type ViewRecord = SavedView & { columnConfig?: unknown[]; sortBy?: unknown; groupByProperty?: unknown };

/**
 * The core's saved-view record names its one-criterion sort `sortBy` and its grouping
 * `groupByProperty`, and keeps no other names: a Workspace view is written in those names.
 */
export const workspaceViewToRecord = (v: SavedView): ViewRecord => {
	const { columns, sortField, groupBy, ...rest } = v;
	const record: ViewRecord = { ...rest } as ViewRecord;
	if (Array.isArray(columns)) record.columnConfig = columns;
	if (sortField !== undefined) record.sortBy = sortField;
	if (groupBy !== undefined && groupBy !== null) record.groupByProperty = groupBy;
	return record;
};

export function saveView(invoke: Invoke, scope: string, view: SavedView, root: string | null): Promise<unknown> {
	return root === scope
		? invoke('save_workspace_view_cmd', { path: root, view: workspaceViewToRecord(view) })
		: invoke('upsert_scope_saved_view_cmd', { scopePath: scope, viewJson: JSON.stringify(view) });
}

export function deleteView(invoke: Invoke, scope: string, viewId: string, root: string | null): Promise<unknown> {
	return root === scope
		? invoke('delete_workspace_view_cmd', { path: root, viewId })
		: invoke('delete_scope_saved_view_cmd', { scopePath: scope, viewId });
}

export async function reorderViews(invoke: Invoke, scope: string, ids: string[], root: string | null): Promise<void> {
	if (root === scope) {
		await invoke('reorder_saved_views_cmd', { path: root, viewIds: ids });
		return;
	}
	let current: SavedView[];
	try {
		current = scopeViewsFromText(await invoke<string | null>('get_scope_saved_views_cmd', { scopePath: scope }));
	} catch (err) {
		if (!isCommandNotFound(err)) throw err;
		current = [];
	}
	const byId = new Map(current.map((v) => [v.id, v]));
	for (const id of ids) if (!byId.has(id)) throw new Error(`View with ID '${id}' not found`);
	if (ids.length !== byId.size) throw new Error('Reorder must include every saved view id');
	await invoke('set_scope_saved_views_cmd', {
		scopePath: scope,
		viewsJson: JSON.stringify(ids.map((id) => byId.get(id)))
	});
}
