// Path-bar items that have a second, interchangeable form: the view-mode dropdown and the view-mode button group.

import { VIEW_MODE_COMMAND_ID, VIEW_MODE_PRESET, type ToolbarCustomItemEntry, type ToolbarItemEntry } from './pathbar-config';

export type { ToolbarItemEntry } from './pathbar-config';

export const commandCanonicalKey = (commandId: string) => `command:${commandId}`;
export const builtinCanonicalKey = (preset: string) => `builtin:${preset}`;

const VIEW_MODE_COMMAND_KEY = commandCanonicalKey(VIEW_MODE_COMMAND_ID);
const VIEW_MODE_GROUP_KEY = builtinCanonicalKey(VIEW_MODE_PRESET);
const PARTNER: Record<string, string> = { [VIEW_MODE_COMMAND_KEY]: VIEW_MODE_GROUP_KEY, [VIEW_MODE_GROUP_KEY]: VIEW_MODE_COMMAND_KEY };

export const createViewModeCommandEntry = (): ToolbarCustomItemEntry => ({
	type: 'command',
	commandId: VIEW_MODE_COMMAND_ID,
	alternate: VIEW_MODE_GROUP_KEY,
	config: { showLabel: false }
});

export const createViewModeGroupEntry = (): ToolbarCustomItemEntry => ({
	type: 'builtinButtonGroup',
	preset: VIEW_MODE_PRESET,
	alternate: VIEW_MODE_COMMAND_KEY
});

function canonicalKey(entry: ToolbarItemEntry): string | undefined {
	if (entry.type === 'command') return commandCanonicalKey(entry.commandId);
	if (entry.type === 'builtinButtonGroup') return builtinCanonicalKey(entry.preset);
	return undefined;
}

/** The key of the entry's other form, or nothing when it has none. */
export function resolvePathBarAlternateKey(entry: ToolbarItemEntry): string | undefined {
	const named = 'alternate' in entry ? entry.alternate : undefined;
	if (named) return named in PARTNER ? named : undefined;
	const own = canonicalKey(entry);
	return own === undefined ? undefined : PARTNER[own];
}

export function getShowAsAlternateLabel(key: string | undefined): string | undefined {
	if (key === VIEW_MODE_GROUP_KEY) return 'group';
	if (key === VIEW_MODE_COMMAND_KEY) return 'dropdown';
	return undefined;
}

const entryForKey = (key: string): ToolbarCustomItemEntry | undefined =>
	key === VIEW_MODE_GROUP_KEY ? createViewModeGroupEntry() : key === VIEW_MODE_COMMAND_KEY ? createViewModeCommandEntry() : undefined;

/** The configuration with the item at `index` in its other form; nothing when it cannot be swapped. */
export function swapPathBarItemsAtAlternate<C extends { items: ToolbarItemEntry[] }>(configuration: C, index: number): C | undefined {
	const entry = configuration.items[index];
	if (!entry) return undefined;
	const key = resolvePathBarAlternateKey(entry);
	const replacement = key === undefined ? undefined : entryForKey(key);
	if (!replacement) return undefined;
	const items = [...configuration.items];
	items[index] = replacement;
	return { ...configuration, items };
}
