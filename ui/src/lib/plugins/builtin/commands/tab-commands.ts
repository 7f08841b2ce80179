// Tab commands: new, close, cycle, duplicate, move to a new group and switch by number.
import { SystemIcons } from 'brenmoor-ui';
import type { BuiltinCommandHost, TabCenter, TabSplitDirection } from './host';
import type { BuiltinCommand, BuiltinCommandProvider } from './types';

export const TAB_PROVIDER_ID = 'quorex.commands.tabs';

const DIRECTIONS: ReadonlyArray<[TabSplitDirection, string, string]> = [
	['left', 'Left', 'ArrowLeft'],
	['right', 'Right', 'ArrowRight'],
	['above', 'Above', 'ArrowUp'],
	['below', 'Below', 'ArrowDown']
];

/** The tab one step away in the active group, wrapping; none with fewer than two tabs. */
export function adjacentTabId(tabs: TabCenter, step: 1 | -1): string | undefined {
	const ids = tabs.activeGroup?.tabIds ?? [];
	const active = tabs.activeTabId;
	if (ids.length < 2 || !active) return undefined;
	const at = ids.indexOf(active);
	if (at < 0) return undefined;
	return ids[(at + step + ids.length) % ids.length];
}

function cannotMoveToNewGroup(tabs: TabCenter | undefined, direction: TabSplitDirection): boolean {
	const group = tabs?.activeGroup;
	if (!tabs?.activeTabId || !group || group.tabIds.length <= 1) return true;
	return !tabs.canSplitGroup(group.id, direction);
}

export function tabCommands(host: BuiltinCommandHost): BuiltinCommand[] {
	const base = { category: 'Tabs', contextKeys: ['always'] } satisfies Partial<BuiltinCommand>;
	const shortcut = (key: string, priority = 100) => ({ defaults: [key], priority });
	const onActive = (run: (tabs: TabCenter, id: string) => unknown) => () => {
		const tabs = host.tabs;
		const id = tabs?.activeTabId;
		return tabs && id ? run(tabs, id) : undefined;
	};
	const cycle = (step: 1 | -1) => () => {
		const tabs = host.tabs;
		const next = tabs && adjacentTabId(tabs, step);
		if (next) tabs.switchToTab(next);
	};
	return [
		{
			...base,
			id: 'core.tab.new',
			label: 'New Tab',
			description: 'Open a new tab',
			icon: SystemIcons.newTab,
			shortcut: shortcut('CmdOrCtrl+T'),
			action: () => void host.tabs?.createTab()
		},
		{
			...base,
			id: 'core.tab.close',
			label: 'Close Tab',
			description: 'Close the current tab',
			icon: SystemIcons.close,
			shortcut: shortcut('CmdOrCtrl+W'),
			action: onActive((tabs, id) => tabs.requestCloseTab(id))
		},
		{
			...base,
			id: 'core.tab.next',
			label: 'Next Tab',
			description: 'Switch to the next tab',
			icon: SystemIcons.chevronRight,
			shortcut: shortcut('Ctrl+Tab'),
			action: cycle(1)
		},
		{
			...base,
			id: 'core.tab.previous',
			label: 'Previous Tab',
			description: 'Switch to the previous tab',
			icon: SystemIcons.chevronLeft,
			shortcut: shortcut('Ctrl+Shift+Tab'),
			action: cycle(-1)
		},
		{
			...base,
			id: 'core.tab.duplicate',
			label: 'Duplicate Tab',
			description: 'Duplicate the current tab',
			icon: SystemIcons.copy,
			action: onActive((tabs, id) => tabs.duplicateTab(id))
		},
		...DIRECTIONS.map(
			([direction, name, arrow]): BuiltinCommand => ({
				...base,
				id: `core.tab.move-to-new-group.${direction}`,
				label: `Move to New Group → ${name}`,
				description: `Move the active tab to a new group ${direction}`,
				icon: SystemIcons.splitVertical,
				shortcut: shortcut(`CmdOrCtrl+Alt+Shift+${arrow}`, 50),
				disabled: () => cannotMoveToNewGroup(host.tabs, direction),
				action: () => {
					const tabs = host.tabs;
					if (!tabs || cannotMoveToNewGroup(tabs, direction)) return;
					tabs.moveCenterTabToNewGroup(tabs.activeTabId!, tabs.activeGroup!.id, direction);
				}
			})
		),
		...Array.from(
			{ length: 9 },
			(_, i): BuiltinCommand => ({
				...base,
				id: `core.tab.switch.${i + 1}`,
				label: `Switch to Tab ${i + 1}`,
				description: `Switch to tab number ${i + 1}`,
				shortcut: shortcut(`CmdOrCtrl+${i + 1}`),
				action: () => {
					const id = host.tabs?.activeGroup?.tabIds[i];
					if (id) host.tabs!.switchToTab(id);
				}
			})
		)
	];
}

export function tabCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return { type: 'command', id: TAB_PROVIDER_ID, name: 'Tab Commands', commands: tabCommands(host) };
}
