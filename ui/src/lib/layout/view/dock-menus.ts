// Menus of the dock tab bars.
import type { MenuItem } from 'brenmoor-ui';
import { canPlaceInPosition, shortModuleType, type DockPosition, type ModuleInstance } from '../deps';
import type { LayoutViewRuntime } from './runtime';

const DOCK_LABELS: Record<DockPosition, string> = { left: 'Left Dock', right: 'Right Dock', bottom: 'Bottom Dock' };

/** The provider's own items for a module tab; nothing without a registered plug-in interface. */
export function getModuleTabBarMenuItems(runtime: LayoutViewRuntime, instance: ModuleInstance): MenuItem[] {
	const provider = runtime.registry.getModuleByType(instance.type);
	if (!provider?.getTabBarMenuItems) return [];
	const api = runtime.pluginApi?.(provider.id);
	if (api === undefined) return [];
	return provider.getTabBarMenuItems(instance, api) as MenuItem[];
}

export function buildAddModuleMenuItems(runtime: LayoutViewRuntime, position: DockPosition, groupId?: string): MenuItem[] {
	const providers = runtime.registry.getModulesForPosition(position);
	if (providers.length === 0) return [{ type: 'action', id: 'no-modules', label: 'No modules available', disabled: true }];
	return providers.map((provider) => ({
		type: 'action' as const,
		id: `add-${provider.id}`,
		label: provider.name,
		icon: provider.icon,
		action: () => {
			provider.prepare?.();
			void runtime.modules.addModule(position, shortModuleType(provider.id), { groupId });
		}
	}));
}

export function buildPanelModuleTabContextMenu(
	runtime: LayoutViewRuntime,
	position: DockPosition,
	instance: ModuleInstance
): MenuItem[] {
	const items: MenuItem[] = [];
	const own = getModuleTabBarMenuItems(runtime, instance);
	if (own.length > 0) items.push(...own, { type: 'separator' });
	const targets: MenuItem[] = [];
	if (canPlaceInPosition(runtime.registry, instance.type, 'center'))
		targets.push({
			type: 'action',
			id: 'move-center',
			label: 'Center',
			action: () => void runtime.ops.movePanelModuleToCenter(instance.id, runtime.ops.center.activeGroup.id)
		});
	for (const other of ['left', 'right', 'bottom'] as DockPosition[]) {
		if (other === position || !canPlaceInPosition(runtime.registry, instance.type, other)) continue;
		targets.push({
			type: 'action',
			id: `move-${other}`,
			label: DOCK_LABELS[other],
			action: () => void runtime.modules.moveModule(instance.id, other, runtime.modules.getPanel(other).groups[0]?.id)
		});
	}
	if (targets.length > 0) items.push({ type: 'submenu', id: 'move-to', label: 'Move to', items: targets }, { type: 'separator' });
	items.push({
		type: 'action',
		id: 'close',
		label: 'Close',
		danger: true,
		action: () => void runtime.modules.requestRemoveModule(instance.id)
	});
	return items;
}
