import { describe, expect, it } from 'vitest';
import type { PaneView } from '../center/pane-context.svelte';
import { applySavedViewToPane, patchSavedViewStateFromPane, type SavedView } from './saved-view-state.svelte';

const pane = (boardsColumnProperty: string | null) =>
	({
		viewMode: 'boards',
		itemSize: null,
		compactRows: false,
		collapsedGroups: [],
		columnConfig: undefined,
		boardsColumnProperty,
		sortCriteria: [],
		filterGroup: null,
		groupBy: null,
		groupDirection: 'asc',
		filterScope: 'current',
		showFiles: true
	}) as unknown as PaneView;

describe('a board column property in a saved view', () => {
	it('is saved with the automatic state, and a default board stores none', () => {
		const saved: SavedView = { id: 'v', name: 'Board', viewMode: 'boards', boardsColumnProperty: 'old' };
		expect(patchSavedViewStateFromPane(saved, pane('stage')).boardsColumnProperty).toBe('stage');
		expect('boardsColumnProperty' in patchSavedViewStateFromPane(saved, pane(null))).toBe(false);
	});

	it('comes back when the view is applied', () => {
		const view = pane(null);
		applySavedViewToPane(view, { id: 'v', name: 'Board', viewMode: 'boards', boardsColumnProperty: 'stage' });
		expect(view.boardsColumnProperty).toBe('stage');
		applySavedViewToPane(view, { id: 'w', name: 'Other', viewMode: 'boards' });
		expect(view.boardsColumnProperty).toBeNull();
	});
});
