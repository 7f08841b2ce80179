// Menu items of the Details header and calculation row, as kit menu records.
import type { MenuItem } from 'brenmoor-ui';
import type { ColumnCalculationKind } from '../../view-model/calculations';
import { canSortColumn, type ColumnDefinition } from '../../view-model/columns';
import { columnIsDateTyped, listDateDisplayAsOptions } from '$lib/workspace/formatting/date-display';
import { calculationMenu } from './details-calculations';

export interface MenuColumn {
	id: string;
	definition: ColumnDefinition;
	wrap?: boolean;
	frozen?: boolean;
}

export interface ColumnMenuHost {
	sortBy(column: MenuColumn, order: 'asc' | 'desc'): void;
	setWrapped(column: MenuColumn, wrap: boolean): void;
	setFrozen(column: MenuColumn, frozen: boolean): void;
	hide(column: MenuColumn): void;
	/** The active saved view's date format overrides, or nothing without an active view. */
	displayAsOverrides(): Readonly<Record<string, string>> | null;
	setDisplayAs(column: MenuColumn, formatId: string): void;
	clearDisplayAs(column: MenuColumn): void;
	/** The preference's per-field date formats. */
	metadataDisplayAs: { get(): Readonly<Record<string, string>>; set(fieldId: string, formatId: string | null): void };
	/** The Workspace's items for a property column (identity, options, display…), and its footer. */
	fieldItems?(column: MenuColumn): MenuItem[];
	footerItems?(column: MenuColumn): MenuItem[];
	nowMs?(): number;
}

const FIELD_DISPLAY_AS_ID = 'field-display-as';

function dateFormatItems(
	prefix: string,
	includeTime: boolean,
	selectedId: string | undefined,
	choose: (id: string) => void,
	nowMs?: number
): MenuItem[] {
	return listDateDisplayAsOptions({ includeTime, nowMs }).map((o) => ({
		type: 'action' as const,
		id: `${prefix}-${o.id}`,
		label: o.label,
		description: o.description,
		selected: o.id === selectedId,
		action: () => choose(o.id)
	}));
}

/** For a date metadata field: its default format of the preferences. */
function metadataFieldItems(column: MenuColumn, host: ColumnMenuHost): MenuItem[] {
	if (column.definition.metadata?.fieldType !== 'date') return [];
	const stored = host.metadataDisplayAs.get()[column.id];
	return [
		{
			type: 'submenu',
			id: FIELD_DISPLAY_AS_ID,
			label: 'Display as',
			items: [
				{ type: 'action', id: `${FIELD_DISPLAY_AS_ID}-default`, label: 'Default', selected: stored === undefined, action: () => host.metadataDisplayAs.set(column.id, null) },
				{ type: 'separator' },
				...dateFormatItems(FIELD_DISPLAY_AS_ID, true, stored, (id) => host.metadataDisplayAs.set(column.id, id), host.nowMs?.())
			]
		}
	];
}

function columnItems(column: MenuColumn, host: ColumnMenuHost): MenuItem[] {
	const items: MenuItem[] = [];
	const overrides = host.displayAsOverrides();
	if (overrides && columnIsDateTyped(column.definition)) {
		const override = overrides[column.id];
		items.push(
			{
				type: 'submenu',
				id: 'display-as',
				label: 'Display as',
				items: [
					{
						type: 'action',
						id: 'display-as-default',
						label: column.definition.property ? 'Property default' : 'Default',
						selected: override === undefined,
						action: () => host.clearDisplayAs(column)
					},
					{ type: 'separator' },
					...dateFormatItems('display-as', !column.definition.property, override, (id) => host.setDisplayAs(column, id), host.nowMs?.())
				]
			},
			{ type: 'separator' }
		);
	}
	const sortable = canSortColumn(column.definition);
	items.push(
		{ type: 'action', id: 'sort-asc', label: 'Sort Ascending', disabled: !sortable, action: () => host.sortBy(column, 'asc') },
		{ type: 'action', id: 'sort-desc', label: 'Sort Descending', disabled: !sortable, action: () => host.sortBy(column, 'desc') },
		{ type: 'separator' },
		{ type: 'boolean', id: 'wrap', label: 'Wrap column', value: !!column.wrap, onchange: (wrap) => host.setWrapped(column, wrap) },
		{
			type: 'action',
			id: 'freeze',
			label: column.frozen ? 'Unfreeze Column' : 'Freeze Column',
			action: () => host.setFrozen(column, !column.frozen)
		},
		{ type: 'action', id: 'hide', label: 'Hide', disabled: column.id === 'name', action: () => host.hide(column) }
	);
	return items;
}

/** Field items, column items, field footer: each non-empty section after a separator. */
export function columnMenuItems(column: MenuColumn, host: ColumnMenuHost): MenuItem[] {
	const own = columnItems(column, host);
	const ownDisplayAs = own.some((i) => i.type === 'submenu' && i.id === 'display-as');
	let field = column.definition.property ? (host.fieldItems?.(column) ?? []) : metadataFieldItems(column, host);
	// One "Display as" is enough: the saved view's one wins over the field's own.
	if (ownDisplayAs) field = field.filter((i) => !(i.type === 'submenu' && (i.id === FIELD_DISPLAY_AS_ID || i.label === 'Display as')));
	const footer = column.definition.property ? (host.footerItems?.(column) ?? []) : [];
	const out: MenuItem[] = [];
	for (const section of [field, own, footer]) {
		if (section.length === 0) continue;
		if (out.length > 0) out.push({ type: 'separator' });
		out.push(...section);
	}
	return out;
}

/** "None", then one submenu per category holding allowed kinds; the current kind is ticked. */
export function calculationMenuItems(column: ColumnDefinition, current: ColumnCalculationKind, choose: (kind: ColumnCalculationKind) => void): MenuItem[] {
	return [
		{ type: 'action', id: `calc-${column.id}-none`, label: 'None', selected: current === 'none', action: () => choose('none') },
		...calculationMenu(column).map(
			(category): MenuItem => ({
				type: 'submenu',
				id: category.id,
				label: category.label,
				items: category.items.map((item) => ({
					type: 'action' as const,
					id: item.id,
					label: item.label,
					selected: item.kind === current,
					action: () => choose(item.kind)
				}))
			})
		)
	];
}
