// The views the explorer ships with, each an ordinary plug-in. Every view but Details loads its
// code when a pane first shows it.
import type { Component } from 'svelte';
import type { FileBrowserViewProvider, PluginSettingsSchema, QuorexPlugin, ViewStateHost } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import DetailsView from './details/DetailsView.svelte';
import { DETAILS_PLUGIN_ID, DETAILS_VIEW_SETTINGS, detailsConfigurationItems } from './details/details-settings';
import { GRID_VIEW_SETTINGS } from './grid/grid-settings';
import { MASONRY_VIEW_SETTINGS } from './masonry/masonry-settings';
import { GALLERY_VIEW_SETTINGS } from './gallery/gallery-settings';
import { BOARDS_VIEW_SETTINGS } from './boards/boards-settings';
import { BoardsViewState } from './boards/boards-view-state.svelte';
import { LazyModule } from './lazy-module.svelte';
import { CalendarViewState, type CalendarStateHost } from './calendar/calendar-view-state.svelte';
import { CALENDAR_COMPACT_FIELD } from './calendar/calendar-settings';
import { booleanRow, type ViewOptionAccess } from './cards/card-settings';

// The card views and their configuration rows load together, with the first one drawn or configured.
const options = new LazyModule(() => import('./card-view-options'));
type CardKind = 'grid' | 'masonry' | 'gallery' | 'boards';
const rowsOf =
	(kind: CardKind): NonNullable<FileBrowserViewProvider['getConfigurationItems']> =>
	(pane, view) =>
		(options.get()?.[kind] as ((p: unknown, v: unknown) => unknown[]) | undefined)?.(pane, view) ?? [];
const view = (name: CardView) =>
	lazyComponent(() => options.load().then((m) => ({ default: m[name] })) as Promise<{ default: Component<{ explorer: unknown }> }>);

export { DETAILS_PLUGIN_ID };

export const DETAILS_VIEW_PROVIDER: FileBrowserViewProvider = Object.freeze({
	type: 'view',
	id: 'details',
	name: 'Details',
	priority: 1,
	icon: 'brenmoor-mono:view-details',
	component: DetailsView,
	getConfigurationItems: detailsConfigurationItems,
	renamesInPlace: true
});

type CardView = 'GridView' | 'MasonryView' | 'GalleryView' | 'BoardsView';
const cardProvider = (id: string, name: string, priority: number, icon: string, preset: 'sm' | 'md', kind: CardKind, extra: Partial<FileBrowserViewProvider> = {}): FileBrowserViewProvider =>
	Object.freeze({
		type: 'view',
		id,
		name,
		priority,
		icon: `brenmoor-mono:${icon}`,
		defaultItemSizePreset: preset,
		component: view(`${kind[0].toUpperCase()}${kind.slice(1)}View` as CardView),
		getConfigurationItems: rowsOf(kind),
		...extra
	});

export const GRID_VIEW_PROVIDER = cardProvider('thumbnails', 'Grid', 2, 'view-grid', 'md', 'grid', { renamesInPlace: true });
export const MASONRY_VIEW_PROVIDER = cardProvider('masonry', 'Masonry', 3, 'view-masonry', 'md', 'masonry', { renamesInPlace: true });
export const GALLERY_VIEW_PROVIDER = cardProvider('gallery', 'Gallery', 4, 'view-gallery', 'sm', 'gallery');
export const BOARDS_VIEW_PROVIDER = cardProvider('boards', 'Boards', 7, 'view-board', 'md', 'boards', {
	collectionOnly: true,
	createViewState: (host: ViewStateHost) => new BoardsViewState(host)
});

export const COLUMN_VIEW_PROVIDER: FileBrowserViewProvider = Object.freeze({
	type: 'view',
	id: 'column',
	name: 'Columns',
	priority: 5,
	icon: 'brenmoor-mono:view-columns',
	component: lazyComponent(() => import('./column/ColumnView.svelte') as Promise<{ default: Component<{ explorer: unknown }> }>),
	renamesInPlace: true
});

export const CALENDAR_VIEW_PROVIDER: FileBrowserViewProvider = Object.freeze({
	type: 'view',
	id: 'calendar',
	name: 'Calendar',
	priority: 8,
	icon: 'brenmoor-mono:calendar',
	component: lazyComponent(() => import('./calendar/CalendarView.svelte') as Promise<{ default: Component<{ explorer: unknown }> }>),
	createViewState: (host: ViewStateHost) => new CalendarViewState(host as CalendarStateHost),
	getConfigurationItems: (_pane: unknown, options: unknown) => [booleanRow(options as ViewOptionAccess, CALENDAR_COMPACT_FIELD, 'compact-properties')]
});

// The tree view is described but not built: it is registered nowhere, so no pane or command selects it.
export const TREE_VIEW_DESCRIPTOR = Object.freeze({
	type: 'view',
	id: 'tree',
	name: 'Tree',
	pluginId: 'quorex.view.tree',
	pluginName: 'Tree View',
	priority: 6,
	icon: 'brenmoor-mono:view-tree'
} as const);

// A view reads and writes its options as settings of its plug-in, so each plug-in declares them.
const viewPlugin = (id: string, name: string, provider: FileBrowserViewProvider, settings?: PluginSettingsSchema): QuorexPlugin => ({
	id,
	name,
	version: '1.0.0',
	icons: provider.icon ? [provider.icon] : [],
	providers: [provider],
	...(settings ? { settings } : {})
});

export const CALENDAR_PLUGIN_ID = 'quorex.view.calendar';
const CALENDAR_SETTINGS: PluginSettingsSchema = {
	title: 'Calendar',
	fields: [
		CALENDAR_COMPACT_FIELD,
		{
			key: 'dayCutoffStartHour',
			type: 'number',
			default: 7,
			min: 0,
			max: 23,
			step: 1,
			label: 'Day starts at',
			description: 'Hour (0–23, local time) when the expanded time grid begins. Files before this appear in the early off-hours band.'
		},
		{
			key: 'dayCutoffEndHour',
			type: 'number',
			default: 21,
			min: 0,
			max: 23,
			step: 1,
			label: 'Day ends at',
			description: 'Hour (0–23, local time) when the expanded time grid ends. Files after this appear in the late off-hours band.'
		}
	]
};

/** In registration order: details, grid, masonry, column, boards, gallery, calendar (as each exists). */
export function builtinViewPlugins(): QuorexPlugin[] {
	return [
		viewPlugin(DETAILS_PLUGIN_ID, 'Details View', DETAILS_VIEW_PROVIDER, DETAILS_VIEW_SETTINGS as unknown as PluginSettingsSchema),
		...(
			[
				['grid', GRID_VIEW_PROVIDER, GRID_VIEW_SETTINGS],
				['masonry', MASONRY_VIEW_PROVIDER, MASONRY_VIEW_SETTINGS],
				['column', COLUMN_VIEW_PROVIDER, undefined],
				['boards', BOARDS_VIEW_PROVIDER, BOARDS_VIEW_SETTINGS],
				['gallery', GALLERY_VIEW_PROVIDER, GALLERY_VIEW_SETTINGS],
				['calendar', CALENDAR_VIEW_PROVIDER, CALENDAR_SETTINGS]
			] as const
		).map(([id, provider, settings]) => viewPlugin(`quorex.view.${id}`, `${provider.name} View`, provider, settings as PluginSettingsSchema | undefined))
	];
}
