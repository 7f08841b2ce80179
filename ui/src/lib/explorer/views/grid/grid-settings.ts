// Settings of the Grid view plug-in and its configuration rows.
import type { MenuItem } from 'brenmoor-ui';
import type { CardPreview, ThumbnailOrientation } from '../cards/card-geometry';
import { booleanRow, COLORED_GROUPS_FIELD, orientationGroup, ORIENTATION_OPTIONS, previewSubmenu, PREVIEW_OPTIONS, readField, type OptionReader, type SettingsFieldSpec, type ViewOptionAccess } from '../cards/card-settings';

export const GRID_PLUGIN_ID = 'quorex.view.grid';

const FIELDS = {
	cardPreview: { key: 'cardPreview', type: 'select', default: 'thumbnail', label: 'Preview', description: 'Show the file thumbnail, note content, or no preview above tile properties.', options: PREVIEW_OPTIONS },
	thumbnailOrientation: { key: 'thumbnailOrientation', type: 'select', default: 'square', label: 'Thumbnail orientation', description: 'Choose a landscape, square, or portrait frame for thumbnails in Grid view.', options: ORIENTATION_OPTIONS },
	compactProperties: { key: 'compactProperties', type: 'boolean', default: true, label: 'Compact properties', description: 'Show populated properties inline with their icons and wrap them across the thumbnail tile.' },
	propertiesOnHover: { key: 'propertiesOnHover', type: 'boolean', default: false, label: 'Properties on hover', description: 'Hide the filename and properties overlay until the card is hovered or focused (Preview Thumbnail or Note content only).' },
	showColoredGroupBackgrounds: COLORED_GROUPS_FIELD,
	displayAsCards: { key: 'displayAsCards', type: 'boolean', default: true, label: 'Show card chrome', description: 'Show tile backgrounds and borders with the wider card sizing.' }
} satisfies Record<string, SettingsFieldSpec>;

export const GRID_VIEW_SETTINGS = { title: 'Grid', fields: Object.values(FIELDS) };

export interface GridSettings {
	preview: CardPreview;
	orientation: ThumbnailOrientation;
	compact: boolean;
	propertiesOnHover: boolean;
	coloredGroups: boolean;
	chrome: boolean;
}

export function gridSettings(pane: OptionReader): GridSettings {
	return {
		preview: readField(pane, GRID_PLUGIN_ID, FIELDS.cardPreview),
		orientation: readField(pane, GRID_PLUGIN_ID, FIELDS.thumbnailOrientation),
		compact: readField(pane, GRID_PLUGIN_ID, FIELDS.compactProperties),
		propertiesOnHover: readField(pane, GRID_PLUGIN_ID, FIELDS.propertiesOnHover),
		coloredGroups: readField(pane, GRID_PLUGIN_ID, FIELDS.showColoredGroupBackgrounds),
		chrome: readField(pane, GRID_PLUGIN_ID, FIELDS.displayAsCards)
	};
}

type WorkspacePane = { workspace(): { isInWorkspace: boolean } };

export function gridConfigurationItems(pane: WorkspacePane, options: ViewOptionAccess): MenuItem[] {
	return [
		previewSubmenu(options, FIELDS.cardPreview, pane.workspace().isInWorkspace),
		orientationGroup(options, FIELDS.thumbnailOrientation),
		{ type: 'separator' },
		booleanRow(options, FIELDS.compactProperties, 'compact-properties'),
		booleanRow(options, FIELDS.propertiesOnHover, 'properties-on-hover'),
		booleanRow(options, FIELDS.showColoredGroupBackgrounds, 'show-colored-group-backgrounds'),
		booleanRow(options, FIELDS.displayAsCards, 'display-as-cards')
	];
}
