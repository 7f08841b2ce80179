// Settings of the Details view plug-in, read through the pane's view options.
import type { MenuItem } from 'brenmoor-ui';
import type { RowChromeSettings } from './details-layout';

export const DETAILS_PLUGIN_ID = 'quorex.view.details';

export const DETAILS_VIEW_SETTINGS = {
	title: 'Details View',
	fields: [
		{
			key: 'alternateRowBackground',
			type: 'boolean',
			default: true,
			label: 'Alternating background',
			description: 'Apply alternating background colors to rows for better readability.'
		},
		{
			key: 'showColoredGroupBackgrounds',
			type: 'boolean',
			default: false,
			label: 'Colored groups',
			description: 'Use colored backgrounds and indicators when grouping files.'
		},
		{
			key: 'showColumnBorders',
			type: 'boolean',
			default: false,
			label: 'Show column borders',
			description: 'Show vertical dividers between name and property columns on file rows.'
		},
		{
			key: 'showRowBorders',
			type: 'boolean',
			default: false,
			label: 'Show row borders',
			description: 'Show horizontal dividers between file rows in the listing body.'
		}
	]
} as const;

export interface DetailsSettings extends RowChromeSettings {
	columnBorders: boolean;
}

type OptionReader = { viewOption<T>(pluginId: string, key: string, fallback: T): T };

const flag = (pane: OptionReader, key: (typeof DETAILS_VIEW_SETTINGS.fields)[number]['key']) => {
	const field = DETAILS_VIEW_SETTINGS.fields.find((f) => f.key === key)!;
	const value = pane.viewOption<unknown>(DETAILS_PLUGIN_ID, key, field.default);
	return typeof value === 'boolean' ? value : field.default;
};

export function detailsSettings(pane: OptionReader): DetailsSettings {
	return {
		alternate: flag(pane, 'alternateRowBackground'),
		coloredGroups: flag(pane, 'showColoredGroupBackgrounds'),
		columnBorders: flag(pane, 'showColumnBorders'),
		rowBorders: flag(pane, 'showRowBorders')
	};
}

/** How configuration rows read and write a view option (the saved view's override or the global setting). */
export interface ViewOptionAccess {
	get<T>(key: string, fallback: T): T;
	set(key: string, value: unknown): void | Promise<void>;
}

interface ConfigurablePane {
	viewManager: { compactRows: boolean };
	columns: { calculationRowVisible: boolean; setCalculationRowVisible(visible: boolean): void };
}

const SETTING_ROW_IDS: Record<(typeof DETAILS_VIEW_SETTINGS.fields)[number]['key'], string> = {
	alternateRowBackground: 'alternate-row-background',
	showColoredGroupBackgrounds: 'show-colored-group-backgrounds',
	showColumnBorders: 'show-column-borders',
	showRowBorders: 'show-row-borders'
};

/** The view's rows in the pane's view configuration panel; they keep the menu open. */
export function detailsConfigurationItems(pane: ConfigurablePane, options: ViewOptionAccess): MenuItem[] {
	return [
		{
			type: 'boolean',
			id: 'compact-rows',
			label: 'Compact rows',
			value: pane.viewManager.compactRows,
			preventClose: true,
			onchange: (value) => void (pane.viewManager.compactRows = value)
		},
		{
			type: 'boolean',
			id: 'calculation-row',
			label: 'Calculation row',
			value: pane.columns.calculationRowVisible,
			preventClose: true,
			onchange: (value) => pane.columns.setCalculationRowVisible(value)
		},
		{ type: 'separator' },
		...DETAILS_VIEW_SETTINGS.fields.map(
			(field): MenuItem => ({
				type: 'boolean',
				id: SETTING_ROW_IDS[field.key],
				label: field.label,
				value: options.get<boolean>(field.key, field.default) === true,
				preventClose: true,
				onchange: (value) => options.set(field.key, value)
			})
		)
	];
}
