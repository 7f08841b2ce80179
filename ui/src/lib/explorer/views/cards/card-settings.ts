// Reading card-view options through the pane and the configuration rows they share.
import type { MenuItem } from 'brenmoor-ui';
import type { ViewOptionAccess } from '../details/details-settings';

export type { ViewOptionAccess };

export interface SettingsFieldSpec {
	key: string;
	type: 'boolean' | 'select';
	default: boolean | string;
	label: string;
	description: string;
	options?: { value: string; label: string }[];
}

export type OptionReader = { viewOption<T>(pluginId: string, key: string, fallback: T): T };

/** A stored value of the wrong kind, or not one of a select's values, reads as the default. */
export function readField<T extends boolean | string>(pane: OptionReader, pluginId: string, field: SettingsFieldSpec): T {
	const value = pane.viewOption<unknown>(pluginId, field.key, field.default);
	if (field.type === 'boolean') return (typeof value === 'boolean' ? value : field.default) as T;
	return (field.options?.some((o) => o.value === value) ? value : field.default) as T;
}

/** The card views' colored-groups setting, the same in each. */
export const COLORED_GROUPS_FIELD = {
	key: 'showColoredGroupBackgrounds',
	type: 'boolean',
	default: false,
	label: 'Colored groups',
	description: 'Use colored backgrounds and indicators when grouping files.'
} satisfies SettingsFieldSpec;

export const PREVIEW_OPTIONS = [
	{ value: 'thumbnail', label: 'Thumbnail' },
	{ value: 'note', label: 'Note content' },
	{ value: 'none', label: 'None' }
];

export const ORIENTATION_OPTIONS = [
	{ value: 'landscape', label: 'Landscape' },
	{ value: 'square', label: 'Square' },
	{ value: 'portrait', label: 'Portrait' }
];

export function previewSubmenu(options: ViewOptionAccess, field: SettingsFieldSpec, inWorkspace: boolean): MenuItem {
	const current = options.get<string>(field.key, field.default as string);
	return {
		type: 'submenu',
		id: 'card-preview',
		label: 'Preview',
		items: (field.options ?? []).map(
			(o): MenuItem => ({
				type: 'action',
				id: `card-preview-${o.value}`,
				label: o.label,
				selected: current === o.value,
				disabled: o.value === 'note' && !inWorkspace,
				preventClose: true,
				action: () => void options.set(field.key, o.value)
			})
		)
	} as MenuItem;
}

export function orientationGroup(options: ViewOptionAccess, field: SettingsFieldSpec): MenuItem {
	const current = options.get<string>(field.key, field.default as string);
	return {
		type: 'group',
		id: 'thumbnail-orientation',
		label: 'Thumbnail orientation',
		items: ORIENTATION_OPTIONS.map(
			(o): MenuItem => ({
				type: 'action',
				id: `thumbnail-orientation-${o.value}`,
				label: o.label,
				icon: `brenmoor-mono:${o.value}`,
				selected: current === o.value,
				preventClose: true,
				action: () => void options.set(field.key, o.value)
			})
		)
	} as MenuItem;
}

export function booleanRow(options: ViewOptionAccess, field: SettingsFieldSpec, id: string): MenuItem {
	return {
		type: 'boolean',
		id,
		label: field.label,
		value: options.get<boolean>(field.key, field.default as boolean) === true,
		preventClose: true,
		onchange: (value: boolean) => void options.set(field.key, value)
	} as MenuItem;
}
