// Settings of the Masonry view plug-in and its configuration rows.
import type { MenuItem } from 'brenmoor-ui';
import { booleanRow, COLORED_GROUPS_FIELD, previewSubmenu, PREVIEW_OPTIONS, readField, type OptionReader, type SettingsFieldSpec, type ViewOptionAccess } from '../cards/card-settings';

export const MASONRY_PLUGIN_ID = 'quorex.view.masonry';

const FIELDS = {
	cardPreview: { key: 'cardPreview', type: 'select', default: 'thumbnail', label: 'Preview', description: 'Show the file thumbnail or Workspace Folder note content.', options: PREVIEW_OPTIONS.slice(0, 2) },
	compactProperties: { key: 'compactProperties', type: 'boolean', default: true, label: 'Compact properties', description: 'Show populated properties inline with their icons and wrap them across the card.' },
	propertiesOnHover: { key: 'propertiesOnHover', type: 'boolean', default: true, label: 'Properties on hover', description: 'Hide the filename and properties overlay until the card is hovered or focused.' },
	showColoredGroupBackgrounds: COLORED_GROUPS_FIELD
} satisfies Record<string, SettingsFieldSpec>;

export const MASONRY_VIEW_SETTINGS = { title: 'Masonry', fields: Object.values(FIELDS) };

export interface MasonrySettings {
	preview: 'thumbnail' | 'note';
	compact: boolean;
	propertiesOnHover: boolean;
	coloredGroups: boolean;
}

export function masonrySettings(pane: OptionReader): MasonrySettings {
	return {
		preview: readField(pane, MASONRY_PLUGIN_ID, FIELDS.cardPreview),
		compact: readField(pane, MASONRY_PLUGIN_ID, FIELDS.compactProperties),
		propertiesOnHover: readField(pane, MASONRY_PLUGIN_ID, FIELDS.propertiesOnHover),
		coloredGroups: readField(pane, MASONRY_PLUGIN_ID, FIELDS.showColoredGroupBackgrounds)
	};
}

export function masonryConfigurationItems(pane: { workspace(): { isInWorkspace: boolean } }, options: ViewOptionAccess): MenuItem[] {
	return [
		previewSubmenu(options, FIELDS.cardPreview, pane.workspace().isInWorkspace),
		{ type: 'separator' },
		booleanRow(options, FIELDS.compactProperties, 'compact-properties'),
		booleanRow(options, FIELDS.propertiesOnHover, 'properties-on-hover'),
		booleanRow(options, FIELDS.showColoredGroupBackgrounds, 'show-colored-group-backgrounds')
	];
}
