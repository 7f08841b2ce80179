// Settings of the Gallery view plug-in and its configuration rows.
import type { MenuItem } from 'brenmoor-ui';
import { booleanRow, readField, type OptionReader, type SettingsFieldSpec, type ViewOptionAccess } from '../cards/card-settings';

export const GALLERY_PLUGIN_ID = 'quorex.view.gallery';
export type FilmstripSide = 'top' | 'bottom' | 'left' | 'right';

const SIDES: { value: FilmstripSide; label: string }[] = [
	{ value: 'top', label: 'Top' },
	{ value: 'bottom', label: 'Bottom' },
	{ value: 'left', label: 'Left' },
	{ value: 'right', label: 'Right' }
];

const FIELDS = {
	filmstripSide: { key: 'filmstripSide', type: 'select', default: 'bottom', label: 'Filmstrip side', description: 'Dock the Filmstrip to the top, bottom, left, or right of Gallery.', options: SIDES },
	showBorders: { key: 'showBorders', type: 'boolean', default: false, label: 'Show borders', description: 'Show borders between thumbnails in the gallery Filmstrip.' },
	showColoredGroupBackgrounds: { key: 'showColoredGroupBackgrounds', type: 'boolean', default: true, label: 'Colored Group Backgrounds', description: 'Use colored backgrounds and indicators when grouping files in the Filmstrip.' }
} satisfies Record<string, SettingsFieldSpec>;

export const GALLERY_VIEW_SETTINGS = { title: 'Gallery View', fields: Object.values(FIELDS) };

export interface GallerySettings {
	side: FilmstripSide;
	borders: boolean;
	coloredGroups: boolean;
}

export function gallerySettings(pane: OptionReader): GallerySettings {
	return {
		side: readField(pane, GALLERY_PLUGIN_ID, FIELDS.filmstripSide),
		borders: readField(pane, GALLERY_PLUGIN_ID, FIELDS.showBorders),
		coloredGroups: readField(pane, GALLERY_PLUGIN_ID, FIELDS.showColoredGroupBackgrounds)
	};
}

export function galleryConfigurationItems(_pane: unknown, options: ViewOptionAccess): MenuItem[] {
	const side = options.get<string>('filmstripSide', 'bottom');
	return [
		{
			type: 'submenu',
			id: 'filmstrip-side',
			label: 'Filmstrip side',
			items: SIDES.map(
				(s): MenuItem => ({
					type: 'action',
					id: `filmstrip-side-${s.value}`,
					label: s.label,
					icon: `brenmoor-mono:panel-${s.value}`,
					selected: side === s.value,
					preventClose: true,
					action: () => void options.set('filmstripSide', s.value)
				})
			)
		},
		booleanRow(options, FIELDS.showBorders, 'show-borders'),
		booleanRow(options, FIELDS.showColoredGroupBackgrounds, 'show-colored-group-backgrounds')
	];
}

/** The strip's files keep a selection: a selection outside them moves to the first strip file. */
export function keptSelection<F extends { path: string }>(strip: readonly F[], selectedPath: string | null): F | null {
	if (strip.length === 0) return null;
	return selectedPath && strip.some((f) => f.path === selectedPath) ? null : strip[0];
}
