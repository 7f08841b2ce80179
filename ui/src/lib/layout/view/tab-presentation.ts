// How a center tab presents itself: label, icon and title.
import { QrxIcons, SystemIcons } from 'brenmoor-ui';
import type { LayoutViewRuntime } from './runtime';

export interface TabPresentation {
	label: string;
	icon: string;
	title: string;
	unsaved?: boolean;
}

const PUZZLE = SystemIcons.puzzle ?? 'carbon:plug';

export function tabPresentation(runtime: LayoutViewRuntime, tabId: string): TabPresentation {
	const tab = runtime.ops.center.tabs.get(tabId);
	if (!tab) return { label: 'Tab', icon: PUZZLE, title: 'Tab' };
	if (tab.isFileExplorer) {
		const path = tab.pane?.currentPath ?? '';
		const label = path ? tab.pane!.displayName : 'New Tab';
		return { label, icon: QrxIcons.folder, title: path || label };
	}
	const instance = tab.moduleInstance;
	if (!instance) return { label: 'Tab', icon: PUZZLE, title: 'Tab' };
	const provider = runtime.registry.getModuleByType(instance.type);
	const label = provider?.getTabTitle?.(instance.state) || provider?.name || instance.type;
	const icon = provider?.getTabIcon?.(instance.state) || provider?.icon || PUZZLE;
	const state = instance.state as { hasUnsavedChanges?: unknown; dirty?: unknown } | undefined;
	const unsaved =
		instance.type.endsWith('page-tab') && (state?.hasUnsavedChanges === true || state?.dirty === true);
	return { label, icon, title: label, unsaved };
}
