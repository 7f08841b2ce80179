// Menus of the center tab bars: the tab menu and the new-tab menu.
import type { MenuItem } from 'brenmoor-ui';
import type { DockPosition, ModuleProvider } from '../deps';
import { canPlaceInPosition } from '../deps';
import type { CenterSplitDirection } from '../center/center-layout.logic';
import type { LayoutViewRuntime } from './runtime';

const SPLITS: [CenterSplitDirection, string][] = [
	['left', 'Left'],
	['right', 'Right'],
	['above', 'Above'],
	['below', 'Below']
];

const DOCKS: [DockPosition, string][] = [
	['left', 'Left Dock'],
	['right', 'Right Dock'],
	['bottom', 'Bottom Dock']
];

/** Providers offered by a new-tab menu: every one the center accepts except page tabs. */
export function centerNewTabProviders(runtime: LayoutViewRuntime): ModuleProvider[] {
	return runtime.registry
		.getModulesForPosition('center')
		.filter((p) => p.id !== 'quorex.module.page-tab');
}

export function buildNewTabMenuItems(runtime: LayoutViewRuntime, groupId: string): MenuItem[] {
	return centerNewTabProviders(runtime).map((provider) => ({
		type: 'action' as const,
		id: `new-tab-${provider.id}`,
		label: provider.name,
		icon: provider.icon,
		action: () => {
			void runtime.ops.centerTabs.open(provider.id, provider.getDefaultState?.(), {
				sourceGroupId: groupId,
				forceNew: provider.allowMultiple === true
			});
		}
	}));
}

/** Requests closing each tab in turn and stops at the first one that stays open. */
async function closeInTurn(runtime: LayoutViewRuntime, tabIds: string[]): Promise<void> {
	for (const id of tabIds) {
		await runtime.ops.requestCloseTab(id);
		if (runtime.ops.center.tabs.has(id)) return;
	}
}

export function buildCenterTabMenu(runtime: LayoutViewRuntime, groupId: string, tabId: string): MenuItem[] {
	const ops = runtime.ops;
	const center = ops.center;
	const tab = center.tabs.get(tabId);
	const group = center.groups.find((g) => g.id === groupId);
	if (!tab || !group) return [];
	const items: MenuItem[] = [];
	const instance = tab.moduleInstance;
	const provider = instance ? runtime.registry.getModuleByType(instance.type) : undefined;

	if (instance && provider?.getTabBarMenuItems) {
		const api = runtime.pluginApi?.(provider.id);
		const contributed = api === undefined ? [] : (provider.getTabBarMenuItems(instance, api) as MenuItem[]);
		if (contributed.length > 0) items.push(...contributed, { type: 'separator' });
	}
	items.push({
		type: 'action',
		id: 'duplicate-tab',
		label: 'Duplicate Tab',
		disabled: instance !== undefined && provider?.allowMultiple !== true,
		action: () => void ops.duplicateTab(tabId)
	});
	if (ops.canPinTab(tabId))
		items.push({
			type: 'action',
			id: 'pin-tab',
			label: tab.pinned ? 'Unpin Tab' : 'Pin Tab',
			action: () => ops.togglePinTab(tabId)
		});
	if (group.tabIds.length > 1)
		items.push({
			type: 'submenu',
			id: 'move-to-new-group',
			label: 'Move to New Group',
			items: SPLITS.map(([direction, label]) => ({
				type: 'action' as const,
				id: `split-${direction}`,
				label,
				disabled: !center.canSplitGroup(groupId, direction),
				action: () => void ops.moveCenterTabToNewGroup(tabId, groupId, direction)
			}))
		});
	if (instance) {
		const docks = DOCKS.filter(([position]) => canPlaceInPosition(runtime.registry, instance.type, position));
		if (docks.length > 0)
			items.push({
				type: 'submenu',
				id: 'move-to-dock',
				label: 'Move to Dock',
				items: docks.map(([position, label]) => ({
					type: 'action' as const,
					id: `dock-${position}`,
					label,
					action: () => void ops.moveCenterModuleToPanel(tabId, position)
				}))
			});
	}
	const index = group.tabIds.indexOf(tabId);
	items.push(
		{ type: 'separator' },
		{ type: 'action', id: 'close-tab', label: 'Close Tab', shortcut: 'Ctrl+W', action: () => void ops.requestCloseTab(tabId) },
		{
			type: 'action',
			id: 'close-other-tabs',
			label: 'Close Other Tabs',
			disabled: group.tabIds.length <= 1,
			action: () => void closeInTurn(runtime, group.tabIds.filter((id) => id !== tabId))
		},
		{
			type: 'action',
			id: 'close-tabs-to-right',
			label: 'Close Tabs to Right',
			disabled: index === group.tabIds.length - 1,
			action: () => void closeInTurn(runtime, group.tabIds.slice(index + 1).reverse())
		}
	);
	return items;
}
