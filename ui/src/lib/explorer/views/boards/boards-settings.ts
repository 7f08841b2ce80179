// Settings of the Boards view plug-in and its configuration rows.
import type { MenuItem } from 'brenmoor-ui';
import type { PropertyDef } from '$lib/workspace/model/workspace-fields';
import type { CardPreview, ThumbnailOrientation } from '../cards/card-geometry';
import { booleanRow, orientationGroup, ORIENTATION_OPTIONS, previewSubmenu, PREVIEW_OPTIONS, readField, type OptionReader, type SettingsFieldSpec, type ViewOptionAccess } from '../cards/card-settings';
import { boardsColumnProperty } from '$lib/workspace/interface/workspace-manager.svelte';
import type { BoardsViewState } from './boards-view-state.svelte';

export const BOARDS_PLUGIN_ID = 'quorex.view.boards';

const FIELDS = {
	cardPreview: { key: 'cardPreview', type: 'select', default: 'none', label: 'Preview', description: 'Show the file thumbnail, note content, or no preview above Board card properties.', options: PREVIEW_OPTIONS },
	thumbnailOrientation: { key: 'thumbnailOrientation', type: 'select', default: 'square', label: 'Thumbnail orientation', description: 'Choose a landscape, square, or portrait frame for thumbnails on Board cards.', options: ORIENTATION_OPTIONS },
	compactProperties: { key: 'compactProperties', type: 'boolean', default: true, label: 'Compact properties', description: 'Show populated properties inline with their icons and wrap them across Board cards.' },
	showColoredBoardColumnBackgrounds: { key: 'showColoredBoardColumnBackgrounds', type: 'boolean', default: true, label: 'Colored columns', description: "Tint board columns and cards with each option's color." }
} satisfies Record<string, SettingsFieldSpec>;

export const BOARDS_VIEW_SETTINGS = { title: 'Boards View', fields: Object.values(FIELDS) };

export interface BoardsSettings {
	preview: CardPreview;
	orientation: ThumbnailOrientation;
	compact: boolean;
	coloredColumns: boolean;
}

export function boardsSettings(pane: OptionReader): BoardsSettings {
	return {
		preview: readField(pane, BOARDS_PLUGIN_ID, FIELDS.cardPreview),
		orientation: readField(pane, BOARDS_PLUGIN_ID, FIELDS.thumbnailOrientation),
		compact: readField(pane, BOARDS_PLUGIN_ID, FIELDS.compactProperties),
		coloredColumns: readField(pane, BOARDS_PLUGIN_ID, FIELDS.showColoredBoardColumnBackgrounds)
	};
}

export interface BoardsConfigurablePane {
	workspace(): { isInWorkspace: boolean; properties: readonly PropertyDef[] };
	viewManager: { viewState<T>(mode: string): T | undefined };
}

/** The "Board by" choices: one per eligible property, the effective one selected; choosing closes the menu. */
export function boardColumnsRow(pane: BoardsConfigurablePane): MenuItem | null {
	const properties = pane.workspace().properties.filter((p) => ['status', 'select', 'tags', 'multi-select'].includes(p.type));
	if (properties.length === 0) return null;
	const state = pane.viewManager.viewState<BoardsViewState>('boards');
	const effective = boardsColumnProperty(pane.workspace().properties, state?.columnProperty);
	return {
		type: 'submenu',
		id: 'board-columns',
		label: 'Board columns',
		items: properties.map(
			(p): MenuItem => ({
				type: 'action',
				id: `board-columns-${p.id}`,
				label: p.displayName || p.name,
				icon: p.icon ?? undefined,
				selected: effective?.id === p.id,
				action: () => {
					if (state) state.columnProperty = p.id;
				}
			})
		)
	};
}

export function boardsConfigurationItems(pane: BoardsConfigurablePane, options: ViewOptionAccess): MenuItem[] {
	const columns = boardColumnsRow(pane);
	return [
		...(columns ? [columns] : []),
		previewSubmenu(options, FIELDS.cardPreview, pane.workspace().isInWorkspace),
		orientationGroup(options, FIELDS.thumbnailOrientation),
		{ type: 'separator' },
		booleanRow(options, FIELDS.compactProperties, 'compact-properties'),
		booleanRow(options, FIELDS.showColoredBoardColumnBackgrounds, 'show-colored-board-column-backgrounds')
	];
}
