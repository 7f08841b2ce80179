// A pane's edits of its saved views: making, saving, patching, renaming, deleting, copying and
// reordering them. Loaded with the first one.
import { randomId, type DefaultFolderViewState } from '../deps';
import type { PaneContext, PaneView } from '../center/pane-context.svelte';
import type { PaneSavedViews, SavedViewsEnvironment } from './pane-saved-views.svelte';
import { explicitBaselineFromSavedView, explicitFromPane, type SavedView } from './saved-view-state.svelte';

/** What the edits reach of their pane's saved views beyond its public face. */
export interface SavedViewEditHost {
	readonly views: PaneSavedViews;
	readonly pane: PaneContext;
	readonly env: SavedViewsEnvironment;
	defaults(): DefaultFolderViewState;
	workspaceRoot(): string | null;
	insideWorkspace(): boolean;
	refuseWhileUnreadable(): void;
	applyView(view: SavedView): void;
	saveAndReload(view: SavedView): Promise<void>;
	withStateFromPane(saved: SavedView): SavedView;
	activateResolved(): Promise<void>;
}

function patchSavedViewFromPane(saved: SavedView, view: PaneView): SavedView {
	const explicit = explicitFromPane(view);
	return {
		...structuredClone(saved),
		viewMode: explicit.viewMode,
		sortCriteria: explicit.sortCriteria,
		filterGroup: explicit.filterGroup,
		groupBy: explicit.groupBy,
		groupDirection: explicit.groupDirection,
		filterScope: explicit.filterScope,
		showFiles: explicit.showFiles
	};
}

function savedViewFromExplorerDefaults(
	name: string,
	defaults: DefaultFolderViewState,
	viewMode: string | undefined,
	columnSeed: unknown[] | undefined
): SavedView {
	const view: SavedView = {
		id: randomId(),
		name: name.trim(),
		viewMode: viewMode ?? defaults.viewMode,
		sortCriteria: structuredClone(defaults.sortCriteria),
		filterGroup: structuredClone(defaults.filterGroup),
		groupBy: defaults.groupBy,
		groupDirection: defaults.groupDirection,
		filterScope: defaults.filterScope,
		showFiles: defaults.showFiles,
		collapsedGroups: []
	};
	if (columnSeed) view.columns = structuredClone(columnSeed);
	return view;
}

/** The identity rule: a trimmed, non-empty name; an empty icon removes it. */
function withSavedViewIdentity(view: SavedView, patch: { name?: string; icon?: string }): SavedView | undefined {
	const next = structuredClone(view);
	if (patch.name !== undefined) {
		const name = patch.name.trim();
		if (!name) return undefined;
		next.name = name;
	}
	if (patch.icon !== undefined) {
		if (patch.icon === '') delete next.icon;
		else next.icon = patch.icon;
	}
	return next;
}

export async function createSavedView(host: SavedViewEditHost, name: string, viewMode?: string): Promise<SavedView | undefined> {
	const views = host.views;
	const scope = views.scope;
	if (!scope) return undefined;
	host.refuseWhileUnreadable();
	if (!name.trim()) throw new Error('View name is required');
	const mode = viewMode ?? host.defaults().viewMode;
	const view = savedViewFromExplorerDefaults(name, host.defaults(), mode, host.env.columnSeed?.(host.pane, mode));
	await host.env.service.saveView(scope, view, host.workspaceRoot());
	await views.reloadSavedViewDefinitions();
	await views.setActiveSavedViewId(view.id, false);
	const saved = views.savedViews.find((v) => v.id === view.id) ?? view;
	host.applyView(saved);
	return saved;
}

export async function saveExplicitToActiveView(host: SavedViewEditHost): Promise<void> {
	const views = host.views;
	const active = views.activeSavedView;
	if (views.isDirectorySaveSuppressed || !views.scope || !active) return;
	const next = host.withStateFromPane(patchSavedViewFromPane(active, host.pane.view));
	await host.saveAndReload(next);
	views.explicitBaseline = explicitBaselineFromSavedView(next);
	await views.persistColumnLayout();
}

export function setViewOptionOverride(host: SavedViewEditHost, pluginId: string, key: string, value: unknown): Promise<void> {
	return patchActive(host, (view) => {
		const all = { ...(view.viewOptionOverrides ?? {}) };
		all[pluginId] = { ...(all[pluginId] ?? {}), [key]: value };
		return { ...view, viewOptionOverrides: all };
	});
}

export function clearViewOptionOverrides(host: SavedViewEditHost, pluginId: string): Promise<void> {
	return patchActive(host, (view) => {
		const all = { ...(view.viewOptionOverrides ?? {}) };
		delete all[pluginId];
		return { ...view, viewOptionOverrides: all };
	});
}

export function setDisplayAsOverride(host: SavedViewEditHost, columnId: string, formatId: string): Promise<void> {
	return patchActive(host, (view) => ({
		...view,
		displayAsOverrides: { ...(view.displayAsOverrides ?? {}), [columnId]: formatId }
	}));
}

export function clearDisplayAsOverride(host: SavedViewEditHost, columnId: string): Promise<void> {
	return patchActive(host, (view) => {
		const all = { ...(view.displayAsOverrides ?? {}) };
		delete all[columnId];
		return { ...view, displayAsOverrides: all };
	});
}

export async function updateSavedViewIdentity(host: SavedViewEditHost, viewId: string, patch: { name?: string; icon?: string }): Promise<SavedView | undefined> {
	const views = host.views;
	const view = views.savedViews.find((v) => v.id === viewId);
	if (!view || !views.scope) return undefined;
	const next = withSavedViewIdentity(structuredClone($state.snapshot(view)) as SavedView, patch);
	if (!next) return undefined;
	await host.saveAndReload(next);
	return views.savedViews.find((v) => v.id === viewId) ?? next;
}

export async function deleteSavedView(host: SavedViewEditHost, viewId: string): Promise<void> {
	const views = host.views;
	const scope = views.scope;
	if (!scope) return;
	const view = views.savedViews.find((v) => v.id === viewId);
	const wasActive = views.activeSavedViewId === viewId;
	await host.env.service.deleteView(scope, viewId, host.workspaceRoot());
	await views.reloadSavedViewDefinitions();
	const folder = host.pane.currentPath;
	if (views.savedViews.length === 0 && wasActive && view?.columns && view.columns.length > 0 && !host.insideWorkspace() && folder)
		await host.env.columnLayouts.set(folder, {
			columns: structuredClone($state.snapshot(view.columns)) as unknown[],
			calculationRowVisible: view.calculationRowVisible
		});
	if (wasActive) await host.activateResolved();
}

export async function duplicateSavedView(host: SavedViewEditHost, source: SavedView, name: string): Promise<SavedView | undefined> {
	const views = host.views;
	if (!views.scope) return undefined;
	const copy: SavedView = { ...(structuredClone($state.snapshot(source)) as SavedView), id: randomId(), name: name.trim() };
	await host.saveAndReload(copy);
	return copy;
}

export async function reorderSavedViews(host: SavedViewEditHost, ids: string[]): Promise<boolean> {
	const views = host.views;
	const scope = views.scope;
	if (!scope || ids.length < 2) return false;
	try {
		await host.env.service.reorderViews(scope, ids, host.workspaceRoot());
	} catch {
		await views.reloadSavedViewDefinitions().catch(() => undefined);
		return false;
	}
	if (host.env.reloadPanesForScopes) host.env.reloadPanesForScopes([scope]);
	else await views.reloadSavedViewDefinitions();
	return true;
}

async function patchActive(host: SavedViewEditHost, patch: (view: SavedView) => SavedView): Promise<void> {
	const views = host.views;
	const active = views.activeSavedView;
	if (!views.scope || !active) return;
	await host.saveAndReload(patch(structuredClone($state.snapshot(active)) as SavedView));
}
