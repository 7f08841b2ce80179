// The stored path-bar layout (preferences value `pathbar`) and the rules every read of it goes through.

export interface ToolbarItemConfig {
	showLabel?: boolean;
	showArrow?: boolean;
	customIcon?: string;
	customLabel?: string;
	customTooltip?: string;
}

export type ToolbarCustomItemEntry =
	| { type: 'command'; commandId: string; alternate?: string; config?: ToolbarItemConfig }
	| { type: 'separator' }
	| { type: 'spacer' }
	| { type: 'customDropdown'; groupId: string }
	| { type: 'builtinButtonGroup'; preset: 'viewMode'; alternate?: string };

/** An entry of the bar as drawn: the stored kinds plus the breadcrumb the bar places itself. */
export type ToolbarItemEntry = ToolbarCustomItemEntry | { type: 'breadcrumb' };

export interface CustomDropdownGroup {
	type: 'dropdown';
	id: string;
	label: string;
	icon: string;
	commands: string[];
	showLabel?: boolean;
}

export interface PathBarConfigV3 {
	version: 3;
	items: ToolbarCustomItemEntry[];
	customGroups: CustomDropdownGroup[];
}

export const PATHBAR_FIXTURE_COMMANDS: readonly string[] = ['core.nav.back', 'core.nav.forward', 'core.nav.up'];
export const PATHBAR_FIXED_SHELL_COMMANDS: readonly string[] = [
	'core.panel.left.toggle',
	'core.panel.right.toggle',
	'core.panel.bottom.toggle',
	'core.settings.open'
];
export const PATHBAR_RETIRED_COMMANDS: readonly string[] = [
	'core.toolbar.settings',
	'core.view.sortFilter',
	'core.view.propertyConfiguration',
	'core.layout.single',
	'core.layout.splitVertical',
	'core.layout.splitHorizontal',
	'core.layout.quad'
];
export const VIEW_MODE_COMMAND_ID = 'core.view.mode';
export const VIEW_MODE_PRESET = 'viewMode';

const EXCLUDED = new Set([...PATHBAR_FIXTURE_COMMANDS, ...PATHBAR_FIXED_SHELL_COMMANDS, ...PATHBAR_RETIRED_COMMANDS]);

/** True for commands that never sit in the custom zone (fixtures, shell buttons, retired ids). */
export const isExcludedPathBarCommand = (commandId: string): boolean => EXCLUDED.has(commandId);

export const emptyPathBarConfig = (): PathBarConfigV3 => ({ version: 3, items: [], customGroups: [] });

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

const CONFIG_KEYS = { showLabel: 'boolean', showArrow: 'boolean', customIcon: 'string', customLabel: 'string', customTooltip: 'string' } as const;

// Nulls count as absent; so do values of the wrong kind, which the bar could not use anyway.
function readItemConfig(raw: unknown): ToolbarItemConfig | undefined {
	if (!isObject(raw)) return undefined;
	const out: Record<string, unknown> = {};
	for (const [key, kind] of Object.entries(CONFIG_KEYS)) {
		if (typeof raw[key] === kind) out[key] = raw[key];
	}
	return out as ToolbarItemConfig;
}

function readCommandEntry(raw: Json, commandId: string): ToolbarCustomItemEntry {
	const entry: { type: 'command'; commandId: string; alternate?: string; config?: ToolbarItemConfig } = { type: 'command', commandId };
	if (typeof raw.alternate === 'string') entry.alternate = raw.alternate;
	const config = readItemConfig(raw.config);
	if (config) entry.config = config;
	return entry;
}

function readGroup(raw: Json, commands: string[]): CustomDropdownGroup {
	const group: CustomDropdownGroup = {
		type: 'dropdown',
		id: raw.id as string,
		label: typeof raw.label === 'string' ? raw.label : '',
		icon: typeof raw.icon === 'string' ? raw.icon : '',
		commands
	};
	if (typeof raw.showLabel === 'boolean') group.showLabel = raw.showLabel;
	return group;
}

/**
 * Reads a stored `pathbar` value: anything but a version 3 object is the empty layout; fixtures, shell
 * and retired commands and repeats are dropped (first one kept), dropdowns without a group disappear and
 * the result holds only the groups its dropdowns name, in item order. A dropdown whose group is left
 * without commands stays, so a freshly added dropdown survives its first save.
 */
export function readPathBarConfig(stored: unknown): PathBarConfigV3 {
	if (!isObject(stored) || stored.version !== 3) return emptyPathBarConfig();
	const rawItems = Array.isArray(stored.items) ? stored.items : [];
	const groups = new Map<string, Json>();
	for (const g of Array.isArray(stored.customGroups) ? stored.customGroups : []) {
		if (isObject(g) && g.type === 'dropdown' && typeof g.id === 'string' && !groups.has(g.id)) groups.set(g.id, g);
	}
	const seen = new Set<string>();
	const place = (id: unknown): id is string => {
		if (typeof id !== 'string' || EXCLUDED.has(id) || seen.has(id)) return false;
		seen.add(id);
		return true;
	};
	const items: ToolbarCustomItemEntry[] = [];
	const customGroups: CustomDropdownGroup[] = [];
	const groupsTaken = new Set<string>();
	for (const raw of rawItems) {
		if (!isObject(raw)) continue;
		switch (raw.type) {
			case 'command':
				if (place(raw.commandId)) items.push(readCommandEntry(raw, raw.commandId as string));
				break;
			case 'customDropdown': {
				const group = typeof raw.groupId === 'string' ? groups.get(raw.groupId) : undefined;
				if (!group) break;
				// A second dropdown on one group would place the same commands twice.
				if (groupsTaken.has(group.id as string)) break;
				groupsTaken.add(group.id as string);
				const commands = (Array.isArray(group.commands) ? group.commands : []).filter(place) as string[];
				items.push({ type: 'customDropdown', groupId: group.id as string });
				customGroups.push(readGroup(group, commands));
				break;
			}
			case 'separator':
			case 'spacer':
				items.push({ type: raw.type });
				break;
			case 'builtinButtonGroup':
				if (raw.preset !== VIEW_MODE_PRESET || seen.has(VIEW_MODE_COMMAND_ID)) break;
				seen.add(VIEW_MODE_COMMAND_ID);
				items.push(
					typeof raw.alternate === 'string'
						? { type: 'builtinButtonGroup', preset: VIEW_MODE_PRESET, alternate: raw.alternate }
						: { type: 'builtinButtonGroup', preset: VIEW_MODE_PRESET }
				);
				break;
		}
	}
	return { version: 3, items, customGroups };
}

/** Every command the layout places: command items, the view-mode group's command, dropdown commands. */
export function usedPathBarCommandIds(config: PathBarConfigV3): Set<string> {
	const used = new Set<string>();
	const groups = new Map(config.customGroups.map((g) => [g.id, g]));
	for (const item of config.items) {
		if (item.type === 'command') used.add(item.commandId);
		else if (item.type === 'builtinButtonGroup') used.add(VIEW_MODE_COMMAND_ID);
		else if (item.type === 'customDropdown') for (const id of groups.get(item.groupId)?.commands ?? []) used.add(id);
	}
	return used;
}
