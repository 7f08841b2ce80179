// @vitest-environment node
import { flushSync } from 'svelte';
import { BoardsViewState } from '../views/boards/boards-view-state.svelte';
import { CalendarViewState, type CalendarStateHost } from '../views/calendar/calendar-view-state.svelte';
import { describe, expect, it, vi } from 'vitest';
import type { FileEntry } from '../file-entry';
import { entry } from './test-entries';
import { explorerDefaultItemSize, explorerDefaults, ViewManager, type ExplorerPreferences, type ViewManagerPane } from './view-manager.svelte';
import { NO_METADATA, NO_WORKSPACE } from './workspace-fields';
import { ViewRegistry } from '$lib/plugins/view-registry.svelte';
import { PaneView } from '$lib/layout/center/pane-context.svelte';
import { applySavedViewToPane, patchSavedViewStateFromPane, type SavedView } from '$lib/layout/views/saved-view-state.svelte';
import { paneViewStateOf } from '../pane/pane-view-state';

function pane(over: Partial<ViewManagerPane> & { prefs?: ExplorerPreferences; listing?: FileEntry[]; path?: string } = {}) {
	const { prefs = {}, listing = [], path = '/t', ...rest } = over;
	const fake: ViewManagerPane = {
		id: 'pane-1',
		pickerMode: false,
		currentPath: () => path,
		shallowListing: () => listing,
		recursiveListing: () => null,
		search: () => ({ active: false, hits: [], basePath: '' }),
		workspace: () => NO_WORKSPACE,
		metadata: () => NO_METADATA,
		metadataColumns: () => [],
		allMetadataFields: () => [],
		preferences: () => prefs,
		applyColumnFactoryForMode: vi.fn(),
		closeSortFilterPanel: vi.fn(),
		requestActiveViewSemanticDemand: vi.fn(),
		saveAutomaticState: vi.fn(),
		setLastSelectedPath: vi.fn(),
		calendarDefaultDateSource: () => 'modified',
		openFileTab: vi.fn(),
		...rest
	};
	return fake;
}

const names = (files: FileEntry[]) => files.map((f) => f.name);
const listing = [entry('docs', { is_dir: true }), entry('b.jpg', { size: 9 }), entry('.hidden'), entry('a.txt', { size: 1 })];

describe('the sorted list', () => {
	it('hides dot files, puts folders first and shows the parent entry when asked, except at a root', () => {
		const vm = new ViewManager(pane({ listing, prefs: { show_parent_dir: true }, path: '/t/x' }));
		expect(names(vm.sortedFiles)).toEqual(['..', 'docs', 'a.txt', 'b.jpg']);
		expect(vm.sortedFiles[0].path).toBe('/t');
		const atRoot = new ViewManager(pane({ listing, prefs: { show_parent_dir: true }, path: '/' }));
		expect(names(atRoot.sortedFiles)).not.toContain('..');
	});

	it('filters the shallow listing in flatten mode while the recursive listing is missing, hiding folders', () => {
		const vm = new ViewManager(pane({ listing, prefs: { show_parent_dir: true } }));
		vm.filter.filterScope = 'flatten';
		vm.filter.addCondition('size', 'gte', 0);
		flushSync();
		expect(names(vm.sortedFiles)).toEqual(['b.jpg']);
	});

	it('an active search shows its visible hits and ignores the filter tree', () => {
		const hits = [entry('z.txt'), entry('.secret')];
		const vm = new ViewManager(pane({ listing, search: () => ({ active: true, hits, basePath: '/t' }) }));
		vm.filter.addCondition('name', 'contains', 'nothing-matches');
		expect(names(vm.sortedFiles)).toEqual(['z.txt']);
	});

	it('display order skips collapsed groups', () => {
		const vm = new ViewManager(pane({ listing }));
		vm.group.groupBy = 'type';
		vm.group.toggleCollapsed('folder');
		flushSync();
		expect(names(vm.displayOrderFiles)).toEqual(['b.jpg', 'a.txt']);
	});
});

describe('view mode and item sizes', () => {
	it('Grid to Masonry resets the size to Masonry M without a new column factory', () => {
		const p = pane();
		const vm = new ViewManager(p);
		vm.viewMode = 'thumbnails';
		expect(vm.effectiveItemSize).toBe(68);
		vm.itemSize = 80;
		expect(vm.effectiveItemSize).toBe(80);
		vm.viewMode = 'masonry';
		expect(vm.effectiveItemSize).toBe(92);
		expect(p.applyColumnFactoryForMode).toHaveBeenCalledTimes(1);
	});

	it('takes item size presets from the registered views and falls back when a workspace-only mode is not offered', () => {
		const views = new ViewRegistry();
		views.register({ type: 'view', id: 'details', name: 'Details', priority: 1 });
		views.register({ type: 'view', id: 'thumbnails', name: 'Grid', priority: 2, defaultItemSizePreset: 'xs' });
		views.register({ type: 'view', id: 'boards', name: 'Boards', priority: 7, collectionOnly: true, defaultItemSizePreset: 'sm' });
		views.register({ type: 'view', id: 'calendar', name: 'Calendar', priority: 8, defaultItemSizePreset: 'md' });
		let properties = [{ id: 'p' }];
		const p = pane({ views: () => views, workspace: () => ({ ...NO_WORKSPACE, isInWorkspace: true, properties }) as never });
		const vm = new ViewManager(p);
		vm.viewMode = 'thumbnails';
		expect(vm.effectiveItemSize).toBe(92);
		vm.viewMode = 'calendar';
		expect(vm.effectiveItemSize).toBe(256);
		vm.viewMode = 'boards';
		vm.ensureAvailableViewMode();
		expect([vm.viewMode, vm.effectiveItemSize]).toEqual(['boards', 200]);
		properties = [];
		vm.ensureAvailableViewMode();
		expect(vm.viewMode).toBe('details');
	});

	it('keeps each view mode\'s own state, made once per pane by its provider, apart from the shared state', () => {
		const views = new ViewRegistry();
		views.register({ type: 'view', id: 'details', name: 'Details', priority: 1 });
		views.register({ type: 'view', id: 'calendar', name: 'Calendar', priority: 8, createViewState: (host) => new CalendarViewState(host as CalendarStateHost) });
		views.register({ type: 'view', id: 'boards', name: 'Boards', priority: 7, createViewState: () => new BoardsViewState() });
		const p = pane({ views: () => views });
		const [one, two] = [new ViewManager(p), new ViewManager(p)];
		const calendar = one.viewState<CalendarViewState>('calendar')!;
		calendar.scope = 'week';
		calendar.anchorDate = new Date(2026, 3, 9, 15, 30).getTime();
		expect(one.viewState<CalendarViewState>('calendar')).toBe(calendar);
		expect([calendar.anchorDate, two.viewState<CalendarViewState>('calendar')!.scope]).toEqual([new Date(2026, 3, 9).getTime(), 'month']);
		one.viewState<BoardsViewState>('boards')!.applyTemplate({ boardsColumnProperty: 'stage' });
		expect(one.viewState<BoardsViewState>('boards')!.columnProperty).toBe('stage');
		expect(one.viewState('details')).toBeUndefined();
		expect('calendarScope' in one).toBe(false);
	});

	it('asks for the values a view places files by once its state is made, not again when it is read', () => {
		const views = new ViewRegistry();
		views.register({ type: 'view', id: 'calendar', name: 'Calendar', priority: 8, createViewState: (host) => new CalendarViewState(host as CalendarStateHost) });
		const p = pane({ views: () => views });
		const vm = new ViewManager(p);
		vm.viewState('calendar');
		vm.viewState('calendar');
		expect(p.requestActiveViewSemanticDemand).toHaveBeenCalledTimes(1);
	});

	it('keeps the calendar\'s source, scope, day and panel in the active saved view, and a view without them starts on the defaults', () => {
		const views = new ViewRegistry();
		views.register({ type: 'view', id: 'calendar', name: 'Calendar', priority: 8, createViewState: (host) => new CalendarViewState(host as CalendarStateHost) });
		const view = new PaneView();
		const vm = new ViewManager(pane({ views: () => views }));
		view.attach(paneViewStateOf(vm));
		expect(view.calendar).toBeNull();
		const saved: SavedView = { id: 'v', name: 'Plan', viewMode: 'calendar' };
		const april = new Date(2026, 3, 1).getTime();
		const calendar = vm.viewState<CalendarViewState>('calendar')!;
		calendar.dateSource = 'created';
		calendar.scope = 'week';
		calendar.anchorDate = april + 5 * 3600_000;
		calendar.unscheduledPanelOpen = false;
		const stored = patchSavedViewStateFromPane(saved, view);
		expect(stored).toMatchObject({ calendarDateSource: 'created', calendarScope: 'week', calendarAnchorDate: april, calendarUnscheduledPanelOpen: false });

		const other = new ViewManager(pane({ views: () => views }));
		const otherView = new PaneView();
		otherView.attach(paneViewStateOf(other));
		applySavedViewToPane(otherView, stored);
		const restored = other.viewState<CalendarViewState>('calendar')!;
		expect([restored.dateSource, restored.scope, restored.anchorDate, restored.unscheduledPanelOpen]).toEqual(['created', 'week', april, false]);
		applySavedViewToPane(otherView, saved);
		expect([restored.dateSource, restored.scope, restored.anchorDate, restored.unscheduledPanelOpen]).toEqual(['modified', 'month', new Date(new Date().setHours(0, 0, 0, 0)).getTime(), true]);
	});

	it('a picker pane stays in details', () => {
		const vm = new ViewManager(pane({ pickerMode: true }));
		vm.viewMode = 'thumbnails';
		expect(vm.viewMode).toBe('details');
	});

	it.each([
		[1000, 512],
		[10, 64],
		[100.6, 101],
		[undefined, 256]
	])('the default item size %s reads %i', (raw, size) => {
		expect(explorerDefaultItemSize({ default_view_item_size: raw })).toBe(size);
	});

	it('reads the explorer defaults from the preferences', () => {
		const state = explorerDefaults({ default_sort_criteria: [{ property: 'size', order: 'up' }], default_filter_scope: 'workspaceFlat', default_show_files: undefined });
		expect(state).toMatchObject({ sortCriteria: [{ property: 'size', order: 'asc' }], filterScope: 'current', showFiles: true, viewMode: 'details' });
	});
});

describe('selection pass-through', () => {
	it('records the focused path as the last selected path', () => {
		const p = pane({ listing });
		const vm = new ViewManager(p);
		vm.selectSingle(listing[1]);
		vm.clearSelection();
		expect(p.setLastSelectedPath).toHaveBeenNthCalledWith(1, '/t/b.jpg');
		expect(p.setLastSelectedPath).toHaveBeenLastCalledWith('');
	});

	it('a context menu on an unselected item selects it alone, on a selected one keeps the selection', () => {
		const vm = new ViewManager(pane({ listing }));
		vm.selectedPaths = [listing[1].path, listing[3].path];
		vm.selectForContextMenu(listing[3]);
		expect([vm.selectedPaths, vm.selectedFile?.name]).toEqual([[listing[1].path, listing[3].path], 'a.txt']);
		vm.selectForContextMenu(listing[0]);
		expect([vm.selectedPaths, vm.selectedFile?.name]).toEqual([[listing[0].path], 'docs']);
	});
});
