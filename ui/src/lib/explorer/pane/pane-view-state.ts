// The explorer's view manager as the pane's saved view state.
import type { PaneViewSource, PaneViewState } from '$lib/layout/center/pane-context.svelte';
import { normaliseFilterGroup } from '../view-model/filter-tree';
import type { SortCriteria } from '../view-model/sorting';
import type { ViewManager } from '../view-model/view-manager.svelte';
import type { BoardsViewState } from '../views/boards/boards-view-state.svelte';
import type { CalendarViewState } from '../views/calendar/calendar-view-state.svelte';

export function paneViewStateOf(vm: ViewManager): PaneViewSource {
	return {
		get viewMode() {
			return vm.viewMode;
		},
		set viewMode(mode) {
			vm.viewMode = mode;
		},
		get sortMode() {
			return vm.sortMode;
		},
		set sortMode(mode) {
			vm.sortMode = mode;
		},
		get sortOrder() {
			return vm.sortOrder;
		},
		set sortOrder(order) {
			vm.sortOrder = order;
		},
		get sortCriteria() {
			return vm.sort.criteria;
		},
		set sortCriteria(criteria) {
			vm.sort.criteria = criteria as SortCriteria[];
		},
		get filterGroup() {
			return vm.filter.filterGroup;
		},
		set filterGroup(group) {
			vm.filter.filterGroup = group;
		},
		get filterScope() {
			return vm.filterScope;
		},
		set filterScope(scope) {
			vm.filterScope = scope;
		},
		get showFiles() {
			return vm.filter.showFiles;
		},
		set showFiles(show) {
			vm.filter.showFiles = show;
		},
		get groupBy() {
			return vm.group.groupBy;
		},
		set groupBy(field) {
			vm.group.groupBy = field;
		},
		get groupDirection() {
			return vm.group.direction;
		},
		set groupDirection(direction) {
			vm.group.direction = direction;
		},
		get collapsedGroups() {
			return vm.group.collapsedGroups;
		},
		set collapsedGroups(ids) {
			vm.group.collapsedGroups = ids;
		},
		get selectedPaths() {
			return vm.selectedPaths;
		},
		get itemSize() {
			return vm.itemSize;
		},
		set itemSize(size) {
			vm.itemSize = size ?? null;
		},
		get compactRows() {
			return vm.compactRows;
		},
		set compactRows(compact) {
			vm.compactRows = compact === true;
		},
		get boardsColumnProperty() {
			return vm.existingViewState<BoardsViewState>('boards')?.columnProperty ?? null;
		},
		set boardsColumnProperty(id) {
			vm.viewState<BoardsViewState>('boards')?.restore(id ?? null);
		},
		get calendar() {
			const calendar = vm.existingViewState<CalendarViewState>('calendar');
			return calendar ? calendar.savedFields() : null;
		},
		/** A saved view's calendar fields; none puts the view's defaults back. */
		set calendar(fields) {
			const calendar = vm.viewState<CalendarViewState>('calendar');
			if (!calendar) return;
			calendar.applyTemplate(fields ?? {});
			calendar.applyState(fields ?? {});
		},
		set selectedPaths(paths) {
			vm.selectedPaths = paths;
		},
		restore(state: PaneViewState) {
			const criteria = state.sortCriteria.length > 0 ? state.sortCriteria : [{ property: state.sortMode, order: state.sortOrder }];
			vm.applyViewState({
				viewMode: state.viewMode,
				sortCriteria: criteria as SortCriteria[],
				filterGroup: normaliseFilterGroup(state.filterGroup),
				groupBy: state.groupBy,
				groupDirection: state.groupDirection,
				collapsedGroups: state.collapsedGroups,
				filterScope: state.filterScope,
				showFiles: state.showFiles
			});
			vm.selectedPaths = state.selectedPaths;
		}
	};
}
