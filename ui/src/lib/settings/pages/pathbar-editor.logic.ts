// Path Bar editor operations over the stored layout; each returns the next layout to save.
import {
	emptyPathBarConfig,
	isExcludedPathBarCommand,
	usedPathBarCommandIds,
	VIEW_MODE_COMMAND_ID,
	type CustomDropdownGroup,
	type PathBarConfigV3,
	type ToolbarCustomItemEntry,
	type ToolbarItemConfig
} from '$lib/app/toolbar/pathbar-config';

export const PALETTE_LIST = 'toolbar-palette';
export const ZONE_LIST = 'toolbar-pathbar';
export const groupListId = (groupId: string) => `group-commands-${groupId}`;
export const DROPDOWN_ICON = 'brenmoor-mono:chevron-down';

/** What the palette offers: a command, or one of the structural items. */
export type PaletteItem = { kind: 'command'; commandId: string } | { kind: 'separator' } | { kind: 'spacer' } | { kind: 'dropdown' };

export interface EditorCommand {
	id: string;
	label: string;
	description?: string;
	icon?: string;
	category?: string;
	children?: unknown[];
	defaultPlacements?: { area: string; showArrow?: boolean }[];
}

const clone = (layout: PathBarConfigV3): PathBarConfigV3 => structuredClone(layout);

/** The layout with these items and only the current groups one of their dropdowns names. */
export function cleanup(layout: PathBarConfigV3, items: ToolbarCustomItemEntry[]): PathBarConfigV3 {
	const named = new Set(items.flatMap((i) => (i.type === 'customDropdown' ? [i.groupId] : [])));
	return { version: 3, items, customGroups: layout.customGroups.filter((g) => named.has(g.id)) };
}

export function canZoneReceive(layout: PathBarConfigV3, item: PaletteItem | null, fromList: string): boolean {
	if (fromList === ZONE_LIST) return true;
	if (fromList !== PALETTE_LIST || !item) return false;
	if (item.kind !== 'command') return true;
	return !usedPathBarCommandIds(layout).has(item.commandId);
}

export function canGroupReceive(layout: PathBarConfigV3, item: PaletteItem | null, fromList: string): boolean {
	return fromList === PALETTE_LIST && item?.kind === 'command' && !usedPathBarCommandIds(layout).has(item.commandId);
}

/** Adds a palette item at an index; answers the layout and the new selection. */
export function addItem(layout: PathBarConfigV3, item: PaletteItem, index: number, newId: () => string): { layout: PathBarConfigV3; selected: number } {
	const next = clone(layout);
	let entry: ToolbarCustomItemEntry;
	if (item.kind === 'command') entry = { type: 'command', commandId: item.commandId };
	else if (item.kind === 'separator' || item.kind === 'spacer') entry = { type: item.kind };
	else {
		const group: CustomDropdownGroup = { type: 'dropdown', id: `dropdown-${newId()}`, label: 'New Dropdown', icon: DROPDOWN_ICON, commands: [] };
		next.customGroups.push(group);
		entry = { type: 'customDropdown', groupId: group.id };
	}
	const at = Math.max(0, Math.min(index, next.items.length));
	next.items.splice(at, 0, entry);
	return { layout: next, selected: at };
}

export function moveItem(layout: PathBarConfigV3, from: number, to: number): { layout: PathBarConfigV3; selected: number } {
	const items = [...clone(layout).items];
	const [moved] = items.splice(from, 1);
	if (!moved) return { layout, selected: from };
	const at = Math.max(0, Math.min(to, items.length));
	items.splice(at, 0, moved);
	return { layout: cleanup(layout, items), selected: at };
}

export function removeItem(layout: PathBarConfigV3, index: number): PathBarConfigV3 {
	const items = clone(layout).items;
	items.splice(index, 1);
	return cleanup(layout, items);
}

export const resetLayout = (): PathBarConfigV3 => emptyPathBarConfig();

/** Merges options into a command item's config; an option back at its default is removed. */
export function configureCommand(layout: PathBarConfigV3, index: number, patch: Partial<Record<keyof ToolbarItemConfig, unknown>>): PathBarConfigV3 {
	const next = clone(layout);
	const item = next.items[index];
	if (!item || item.type !== 'command') return layout;
	const config: Record<string, unknown> = { ...item.config };
	for (const [key, value] of Object.entries(patch)) {
		if (value === undefined || value === null || value === false && key === 'showLabel') delete config[key];
		else config[key] = value;
	}
	if (Object.keys(config).length > 0) item.config = config as ToolbarItemConfig;
	else delete item.config;
	return next;
}

/** The `customLabel` a typed label stores: none when blank or the command's own label. */
export function customLabelFor(typed: string, commandLabel: string): string | undefined {
	const trimmed = typed.trim();
	return trimmed === '' || trimmed === commandLabel ? undefined : trimmed;
}

/** The chevron shown: the item's setting, else the command's toolbar placement, else on. */
export function resolvedShowArrow(item: { config?: ToolbarItemConfig }, command: EditorCommand | undefined): boolean {
	if (typeof item.config?.showArrow === 'boolean') return item.config.showArrow;
	const placement = command?.defaultPlacements?.find((p) => p.area === 'toolbar');
	return typeof placement?.showArrow === 'boolean' ? placement.showArrow : true;
}

export function changeGroup(layout: PathBarConfigV3, groupId: string, patch: Partial<Omit<CustomDropdownGroup, 'type' | 'id'>>): PathBarConfigV3 {
	const next = clone(layout);
	const group = next.customGroups.find((g) => g.id === groupId);
	if (!group) return layout;
	for (const [key, value] of Object.entries(patch)) {
		if (value === undefined) delete (group as unknown as Record<string, unknown>)[key];
		else (group as unknown as Record<string, unknown>)[key] = value;
	}
	return next;
}

export function addGroupCommand(layout: PathBarConfigV3, groupId: string, commandId: string, index: number): PathBarConfigV3 {
	if (usedPathBarCommandIds(layout).has(commandId)) return layout;
	const group = layout.customGroups.find((g) => g.id === groupId);
	if (!group) return layout;
	const commands = [...group.commands];
	commands.splice(Math.max(0, Math.min(index, commands.length)), 0, commandId);
	return changeGroup(layout, groupId, { commands });
}

export function moveGroupCommand(layout: PathBarConfigV3, groupId: string, from: number, to: number): PathBarConfigV3 {
	const group = layout.customGroups.find((g) => g.id === groupId);
	if (!group) return layout;
	const commands = [...group.commands];
	const [moved] = commands.splice(from, 1);
	if (moved === undefined) return layout;
	commands.splice(Math.max(0, Math.min(to, commands.length)), 0, moved);
	return changeGroup(layout, groupId, { commands });
}

export function removeGroupCommand(layout: PathBarConfigV3, groupId: string, commandId: string): PathBarConfigV3 {
	const group = layout.customGroups.find((g) => g.id === groupId);
	if (!group) return layout;
	return changeGroup(layout, groupId, { commands: group.commands.filter((c) => c !== commandId) });
}

export interface PaletteCategory {
	name: string;
	commands: EditorCommand[];
}

/** The commands the palette offers, by category ("Other" last), in registration order within one. */
export function paletteCategories(commands: readonly EditorCommand[], layout: PathBarConfigV3, search: string): PaletteCategory[] {
	const used = usedPathBarCommandIds(layout);
	const needle = search.trim().toLowerCase();
	const byCategory = new Map<string, EditorCommand[]>();
	for (const c of commands) {
		if (isExcludedPathBarCommand(c.id) || used.has(c.id)) continue;
		if (needle && ![c.label, c.description ?? '', c.id].some((t) => t.toLowerCase().includes(needle))) continue;
		const name = c.category || 'Other';
		byCategory.set(name, [...(byCategory.get(name) ?? []), c]);
	}
	const names = [...byCategory.keys()].sort((a, b) => (a === 'Other' ? 1 : b === 'Other' ? -1 : a < b ? -1 : a > b ? 1 : 0));
	return names.map((name) => ({ name, commands: byCategory.get(name)! }));
}

export function paletteEmptyText(search: string): string {
	return search.trim() !== '' ? `No commands match “${search}”` : 'Every command is already in both toolbars';
}

export interface ItemView {
	label: string;
	icon: string;
	compact: boolean;
	badge: 'Menu' | 'Group' | null;
	title: string;
	kind: string;
}

const KIND_ICONS: Record<string, string> = {
	separator: 'mdi:drag-vertical-variant',
	spacer: 'mdi:arrow-expand-horizontal',
	builtinButtonGroup: 'brenmoor-mono:view-grid',
	unknown: 'brenmoor-mono:help'
};

/** How a zone chip and the detail panel draw an item. */
export function itemView(layout: PathBarConfigV3, item: ToolbarCustomItemEntry, command: (id: string) => EditorCommand | undefined): ItemView {
	switch (item.type) {
		case 'command': {
			const c = command(item.commandId);
			const custom = item.config?.customLabel?.trim();
			return {
				label: custom || c?.label || item.commandId,
				icon: item.config?.customIcon || c?.icon || KIND_ICONS.unknown,
				compact: item.config?.showLabel !== true,
				badge: null,
				title: c?.label ?? item.commandId,
				kind: 'Command'
			};
		}
		case 'customDropdown': {
			const group = layout.customGroups.find((g) => g.id === item.groupId);
			return {
				label: group?.label || 'Dropdown',
				icon: group?.icon || DROPDOWN_ICON,
				compact: false,
				badge: 'Menu',
				title: group?.label || 'Custom Dropdown',
				kind: 'Custom Group'
			};
		}
		case 'builtinButtonGroup':
			return { label: 'View mode', icon: KIND_ICONS.builtinButtonGroup, compact: false, badge: 'Group', title: 'View mode', kind: 'Button group' };
		case 'separator':
		case 'spacer': {
			const name = item.type === 'separator' ? 'Separator' : 'Spacer';
			return { label: name, icon: KIND_ICONS[item.type], compact: false, badge: null, title: name, kind: 'Structural' };
		}
		default:
			return { label: 'Unknown', icon: KIND_ICONS.unknown, compact: false, badge: null, title: 'Unknown', kind: 'Unknown' };
	}
}

export { VIEW_MODE_COMMAND_ID };
