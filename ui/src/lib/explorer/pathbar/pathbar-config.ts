// The path bar as drawn: fixtures and breadcrumb before the stored zone, item keys, sub-toolbars and tour anchors.
import {
	PATHBAR_FIXTURE_COMMANDS,
	emptyPathBarConfig,
	readPathBarConfig,
	type CustomDropdownGroup,
	type PathBarConfigV3,
	type ToolbarCustomItemEntry,
	type ToolbarItemEntry
} from '$lib/app/toolbar/pathbar-config';

export type { CustomDropdownGroup, PathBarConfigV3, ToolbarCustomItemEntry, ToolbarItemEntry };

export const STRUCTURAL_ITEMS = [
	{ type: 'separator', label: 'Separator' },
	{ type: 'spacer', label: 'Flexible Space' }
] as const;

export const NAV_REFRESH_COMMAND_ID = 'core.nav.refresh';

export interface RuntimePathBarConfig {
	items: ToolbarItemEntry[];
	customGroups: CustomDropdownGroup[];
}

/** The stored value read by the path bar's rules; the empty zone without a version 3 value. */
export const parsePathBarConfigV3 = (stored: unknown): PathBarConfigV3 => readPathBarConfig(stored);

export { emptyPathBarConfig };

const STRIPPED = new Set(['core.toolbar.settings', 'core.view.sortFilter']);

export function stripRetiredPathBarCommands<T extends ToolbarItemEntry>(items: readonly T[]): T[] {
	return items.filter((item) => item.type !== 'command' || !STRIPPED.has(item.commandId));
}

const fixtures = (): ToolbarItemEntry[] => PATHBAR_FIXTURE_COMMANDS.map((commandId) => ({ type: 'command', commandId }));

/** Back, Forward, Up and the breadcrumb, then the stored zone. */
export function buildRuntimePathBarConfig(config: PathBarConfigV3): RuntimePathBarConfig {
	return {
		items: [...fixtures(), { type: 'breadcrumb' }, ...stripRetiredPathBarCommands(config.items)],
		customGroups: config.customGroups
	};
}

/** The folder picker's fixed bar: Back, Forward, Up, Refresh and the breadcrumb. */
export function buildPickerPathBarConfig(): RuntimePathBarConfig {
	return { items: [...fixtures(), { type: 'command', commandId: NAV_REFRESH_COMMAND_ID }, { type: 'breadcrumb' }], customGroups: [] };
}

export function pathBarItemKey(item: ToolbarItemEntry, index: number): string {
	switch (item.type) {
		case 'command':
			return `cmd:${item.commandId}`;
		case 'separator':
			return `sep:${index}`;
		case 'spacer':
			return `spacer:${index}`;
		case 'breadcrumb':
			return 'breadcrumb';
		case 'customDropdown':
			return `dropdown:${item.groupId}`;
		case 'builtinButtonGroup':
			return `builtin:${item.preset}:${index}`;
	}
}

export const isPathBarFixture = (commandId: string) => PATHBAR_FIXTURE_COMMANDS.includes(commandId);

// Sub-toolbars

const RETIRED_SUB_TOOLBARS = new Set(['core.view.sortFilter', 'core.view.filterSortGroup', 'core.search', 'core.view.filter', 'core.view.sort']);

export function isPathBarSubToolbarAvailable(id: string, config: PathBarConfigV3): boolean {
	if (id === 'core.search' || id.startsWith('custom:')) return false;
	return config.items.some((item) => item.type === 'command' && item.commandId === id);
}

export interface PersistedSubToolbar {
	activeId: string | null;
	touched: boolean;
}

/** What a layout snapshot's `activeSubToolbarId` gives back, the field absent being `undefined`. */
export function resolvePersistedPathBarSubToolbar(value: unknown, config: PathBarConfigV3): PersistedSubToolbar {
	return resolvePersistedSubToolbar(value, (id) => isPathBarSubToolbarAvailable(id, config));
}

/** The same with the availability test given; a pane without one takes any id that is not retired. */
export function resolvePersistedSubToolbar(value: unknown, isAvailable: (id: string) => boolean = () => true): PersistedSubToolbar {
	if (value === undefined) return { activeId: null, touched: false };
	if (typeof value === 'string' && !RETIRED_SUB_TOOLBARS.has(value) && isAvailable(value)) return { activeId: value, touched: true };
	return { activeId: null, touched: true };
}

/** The snapshot field: nothing for an untouched pane, else the active id or null. */
export function pathBarSubToolbarSnapshotField(activeId: string | null, touched: boolean): string | null | undefined {
	return touched ? activeId : undefined;
}

// Tours and middle clicks

const TOUR_TARGETS: Readonly<Record<string, string>> = {
	'core.file.new': 'pathbar-new',
	'core.view.mode': 'pathbar-view-mode',
	'core.view.filter': 'pathbar-filter',
	'core.view.sort': 'pathbar-sort',
	'core.view.configure': 'pathbar-view-config',
	'core.view.generalOptions': 'pathbar-general-options',
	'core.search': 'pathbar-search'
};

export const pathBarTourTargetId = (commandId: string): string | undefined =>
	Object.hasOwn(TOUR_TARGETS, commandId) ? TOUR_TARGETS[commandId] : undefined;

export interface MiddleClickNavigation {
	readonly currentPath: string;
	readonly canBack: boolean;
	readonly canUp: boolean;
	readonly previousPath?: string;
}

/** The folder a middle click on a button opens in a new tab, or none. */
export function pathBarCommandMiddleClickTarget(commandId: string, nav: MiddleClickNavigation, parent: (path: string) => string): string | undefined {
	if (commandId === 'core.nav.back') return nav.canBack ? nav.previousPath : undefined;
	if (commandId === 'core.nav.up') return nav.canUp ? parent(nav.currentPath) : undefined;
	return undefined;
}

/** The stored zone without the item at `index` (and its dropdown's group), or nothing for a bad index. */
export function removePathBarItem(config: PathBarConfigV3, index: number): PathBarConfigV3 | undefined {
	const item = config.items[index];
	if (!item) return undefined;
	const items = config.items.filter((_, i) => i !== index);
	const customGroups = item.type === 'customDropdown' ? config.customGroups.filter((g) => g.id !== item.groupId) : config.customGroups;
	return { version: 3, items, customGroups };
}
