// Rules of the General, Appearance, Markdown Editor, Visibility and Media pages.
import { PropertyIcons, SystemIcons, getToastManager, type RadioOption, type SelectOption } from 'brenmoor-ui';
import { CONFIG_VIEW_MODES, type SortCriterion } from '$lib/config';
import { errorMessage } from '$lib/app/error';

const VIEW_MODE_LABELS: Record<string, [label: string, icon: string]> = {
	details: ['Details', SystemIcons.viewDetails],
	thumbnails: ['Grid', SystemIcons.viewThumbnails],
	masonry: ['Masonry', SystemIcons.viewMasonry],
	column: ['Columns', SystemIcons.viewColumn],
	tree: ['Tree', SystemIcons.viewTree]
};

/** Only names config.toml takes: a view the core does not know would make the whole save fail. */
export const VIEW_MODE_OPTIONS: SelectOption<string>[] = CONFIG_VIEW_MODES.filter((mode) => mode in VIEW_MODE_LABELS).map(
	(mode) => ({ value: mode, label: VIEW_MODE_LABELS[mode][0], icon: VIEW_MODE_LABELS[mode][1] })
);

export const SORT_PROPERTY_OPTIONS: SelectOption<string>[] = [
	{ value: 'name', label: 'Name', icon: PropertyIcons.name },
	{ value: 'size', label: 'Size', icon: PropertyIcons.size },
	{ value: 'created', label: 'Created', icon: PropertyIcons.created },
	{ value: 'modified', label: 'Modified', icon: PropertyIcons.modified },
	{ value: 'extension', label: 'Extension', icon: PropertyIcons.extension },
	{ value: 'type', label: 'Kind', icon: PropertyIcons.type }
];

export const SORT_ORDER_OPTIONS: RadioOption<string>[] = [
	{ value: 'asc', label: 'Ascending', icon: SystemIcons.sortAsc },
	{ value: 'desc', label: 'Descending', icon: SystemIcons.sortDesc }
];

/** The empty value stands for "None". */
export const GROUP_BY_OPTIONS: SelectOption<string>[] = [
	{ value: '', label: 'None', icon: 'brenmoor-mono:close-circle' },
	{ value: 'extension', label: 'Extension', icon: PropertyIcons.extension },
	{ value: 'type', label: 'Kind', icon: PropertyIcons.type },
	{ value: 'size', label: 'Size', icon: PropertyIcons.size },
	{ value: 'created', label: 'Created', icon: PropertyIcons.created },
	{ value: 'modified', label: 'Modified', icon: PropertyIcons.modified }
];

export const NEW_TAB_OPTIONS: RadioOption<'default' | 'duplicate'>[] = [
	{ value: 'default', label: 'Use Default Directory', description: 'Open new tabs at the default directory' },
	{ value: 'duplicate', label: 'Duplicate Current Tab', description: 'Open new tabs at the current path' }
];

export const COLOR_SCHEME_OPTIONS: RadioOption<string>[] = [
	{ value: 'system', label: 'System', icon: SystemIcons.themeSystem },
	{ value: 'light', label: 'Light', icon: SystemIcons.themeLight },
	{ value: 'dark', label: 'Dark', icon: SystemIcons.themeDark }
];

export type ShownSort = { property: string; order: 'asc' | 'desc' };

/** The primary sort the page shows: the first default entry, else the plain sort mode and order. */
export function shownSort(criteria: readonly SortCriterion[], sortMode: string, sortOrder: string): ShownSort {
	const first = criteria[0];
	if (first) return { property: first.property, order: first.order };
	return { property: sortMode || 'name', order: sortOrder === 'desc' ? 'desc' : 'asc' };
}

/** The one-entry list a new property gives, keeping the shown order; null when the choice is empty. */
export function sortForProperty(shown: ShownSort, property: string): SortCriterion[] | null {
	if (!property) return null;
	return [{ property, order: shown.order }];
}

/** The one-entry list a new order gives, keeping the shown property; null for an order that is neither. */
export function sortForOrder(shown: ShownSort, order: string): SortCriterion[] | null {
	if (order !== 'asc' && order !== 'desc') return null;
	return [{ property: shown.property, order }];
}

/** "None" (the empty value) is stored as null. */
export const groupByFromChoice = (choice: string): string | null => (choice === '' ? null : choice);

/** The text area's lines; the manager trims them and drops empty lines and repeats. */
export const globsFromText = (text: string): string[] => text.split(/\r?\n/);

export type ThemeMode = 'light' | 'dark';

export function effectiveMode(colorScheme: string, systemPrefersDark: boolean): ThemeMode {
	if (colorScheme === 'light' || colorScheme === 'dark') return colorScheme;
	return systemPrefersDark ? 'dark' : 'light';
}

export function themeRowDescription(mode: ThemeMode, effective: ThemeMode): string {
	return `Theme used in ${mode} mode.${mode === effective ? ' (Active)' : ''}`;
}

const FALLBACK_PREVIEW = ['#171717', '#e5e5e5', '#3b82f6'] as const;

export function themeDots(preview?: { background: string; foreground: string; accent: string }): readonly string[] {
	return preview ? [preview.background, preview.foreground, preview.accent] : FALLBACK_PREVIEW;
}

export type SaveFailureNotify = (title: string, message: string) => void;

/** Lets a control go on at once while its save runs; a refused save is told, with the core's message. */
export function preferenceSaver(notify: SaveFailureNotify): (save: Promise<unknown> | void) => void {
	return (save) => {
		void Promise.resolve(save).catch((err) => notify('Could not save the preferences', errorMessage(err)));
	};
}

/** The saver the pages use: a refused save shows as an error toast. */
export function toastPreferenceSaver(): (save: Promise<unknown> | void) => void {
	return preferenceSaver((title, message) => void getToastManager().error(title, { description: message }));
}
