// Saved views as a pane sees them: which part of the view state a view owns explicitly and
// which part it follows automatically, and how the two are copied between view and pane.
import type { DefaultFolderViewState, SortCriterion } from '../deps';
import type { PaneView } from '../center/pane-context.svelte';

export interface SavedView {
	id: string;
	name: string;
	icon?: string;
	viewMode: string;
	sortCriteria?: SortCriterion[];
	sortField?: string;
	sortDirection?: 'asc' | 'desc';
	filterGroup?: unknown;
	groupBy?: string | null;
	groupDirection?: 'asc' | 'desc';
	filterScope?: string;
	showFiles?: boolean;
	collapsedGroups?: string[];
	columns?: unknown[];
	calculationRowVisible?: boolean;
	viewOptionOverrides?: Record<string, Record<string, unknown>>;
	displayAsOverrides?: Record<string, string>;
	[key: string]: unknown;
}

/** The part of a view state that changes only by an explicit save. */
export interface ExplicitViewState {
	viewMode: string;
	sortCriteria: SortCriterion[];
	filterGroup: unknown;
	groupBy: string | null;
	groupDirection: 'asc' | 'desc';
	filterScope: 'current' | 'flatten';
	showFiles: boolean;
}

export function explicitFromPane(view: PaneView): ExplicitViewState {
	return {
		viewMode: view.viewMode,
		sortCriteria: structuredClone($state.snapshot(view.sortCriteria)) as SortCriterion[],
		filterGroup: structuredClone($state.snapshot(view.filterGroup)),
		groupBy: view.groupBy,
		groupDirection: view.groupDirection,
		filterScope: view.filterScope,
		showFiles: view.showFiles
	};
}

export function explicitDefaultsFromDirectoryState(defaults: DefaultFolderViewState): ExplicitViewState {
	return {
		viewMode: defaults.viewMode,
		sortCriteria: structuredClone(defaults.sortCriteria),
		filterGroup: structuredClone(defaults.filterGroup),
		groupBy: defaults.groupBy,
		groupDirection: defaults.groupDirection,
		filterScope: defaults.filterScope === 'flatten' ? 'flatten' : 'current',
		showFiles: defaults.showFiles
	};
}

export function explicitBaselineFromSavedView(view: SavedView): ExplicitViewState {
	const criteria =
		view.sortCriteria && view.sortCriteria.length > 0
			? structuredClone(view.sortCriteria)
			: view.sortField
				? [{ property: view.sortField, order: view.sortDirection === 'desc' ? 'desc' : 'asc' } as SortCriterion]
				: [];
	return {
		viewMode: view.viewMode,
		sortCriteria: criteria,
		filterGroup: structuredClone(view.filterGroup ?? null),
		groupBy: view.groupBy ?? null,
		groupDirection: view.groupDirection === 'desc' ? 'desc' : 'asc',
		filterScope: view.filterScope === 'flatten' ? 'flatten' : 'current',
		showFiles: view.showFiles !== false
	};
}

// JSON text with every object's keys in one order: a view read back from the core has its keys
// sorted, the pane's state has them in the order they were written.
function canonicalJson(value: unknown): string {
	return JSON.stringify(value, (_key, v: unknown) =>
		v && typeof v === 'object' && !Array.isArray(v)
			? Object.fromEntries(Object.entries(v as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
			: v
	);
}

type FilterShape = { logic?: unknown; children?: unknown; type?: unknown };
const isShape = (v: unknown): v is FilterShape => !!v && typeof v === 'object' && !Array.isArray(v);

// The core leaves an empty `children` list out and the pane writes it: both are the same tree.
function filterTreeShape(group: unknown): unknown {
	if (!isShape(group)) return { logic: 'and', children: [] };
	const node = (n: unknown): unknown => (isShape(n) && n.type === 'group' ? filterTreeShape(n) : n);
	return { ...group, logic: group.logic === 'or' ? 'or' : 'and', children: Array.isArray(group.children) ? group.children.map(node) : [] };
}

export function explicitStatesEqual(a: ExplicitViewState, b: ExplicitViewState): boolean {
	const norm = (s: ExplicitViewState) => canonicalJson({ ...s, filterGroup: filterTreeShape(s.filterGroup), groupDirection: s.groupDirection ?? 'asc' });
	return norm(a) === norm(b);
}

export function applyExplicitToPane(view: PaneView, state: ExplicitViewState): void {
	view.viewMode = state.viewMode;
	view.sortCriteria = structuredClone(state.sortCriteria);
	if (state.sortCriteria[0]) {
		view.sortMode = state.sortCriteria[0].property;
		view.sortOrder = state.sortCriteria[0].order;
	}
	view.filterGroup = structuredClone(state.filterGroup);
	view.groupBy = state.groupBy;
	view.groupDirection = state.groupDirection;
	view.filterScope = state.filterScope;
	view.showFiles = state.showFiles;
}

export function applySavedViewToPane(view: PaneView, saved: SavedView): void {
	applyExplicitToPane(view, explicitBaselineFromSavedView(saved));
	view.collapsedGroups = [...(saved.collapsedGroups ?? [])];
	view.compactRows = saved.compactRows === true;
	// Details has no item size; other modes take the view's, else their default (null).
	view.itemSize = saved.viewMode === 'details' || typeof saved.itemSize !== 'number' ? null : saved.itemSize;
	if (saved.columns !== undefined) view.columnConfig = structuredClone(saved.columns);
	view.boardsColumnProperty = typeof saved.boardsColumnProperty === 'string' ? saved.boardsColumnProperty : null;
	view.calendar = {
		calendarDateSource: typeof saved.calendarDateSource === 'string' ? saved.calendarDateSource : null,
		calendarScope: typeof saved.calendarScope === 'string' ? saved.calendarScope : null,
		calendarAnchorDate: typeof saved.calendarAnchorDate === 'number' && Number.isFinite(saved.calendarAnchorDate) ? saved.calendarAnchorDate : null,
		calendarUnscheduledPanelOpen: typeof saved.calendarUnscheduledPanelOpen === 'boolean' ? saved.calendarUnscheduledPanelOpen : null
	};
}

export function patchSavedViewStateFromPane(saved: SavedView, view: PaneView): SavedView {
	const next: SavedView = { ...structuredClone(saved), collapsedGroups: [...view.collapsedGroups] };
	next.itemSize = view.viewMode === 'details' ? null : view.itemSize;
	if (view.compactRows) next.compactRows = true;
	else delete next.compactRows;
	if (view.columnConfig !== undefined) next.columns = structuredClone($state.snapshot(view.columnConfig)) as unknown[];
	if (view.boardsColumnProperty) next.boardsColumnProperty = view.boardsColumnProperty;
	else delete next.boardsColumnProperty;
	const calendar = view.calendar;
	if (calendar) {
		for (const [key, value] of Object.entries(calendar)) {
			if (value === null || value === undefined) delete next[key];
			else next[key] = value;
		}
	}
	return next;
}

