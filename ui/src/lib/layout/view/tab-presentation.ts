// How a center tab presents itself: label, icon and title.
import { QrxIcons, SystemIcons, type CustomColor } from 'brenmoor-ui';
import { cloudLocationTabBadge, explorerTabIdentity } from '$lib/explorer/folder-identity';
import type { LayoutViewRuntime } from './runtime';

export interface TabPresentation {
	label: string;
	icon: string;
	title: string;
	iconColor?: CustomColor | null;
	/** A small badge for folders inside a cloud location. */
	badge?: { icon: string; label: string } | null;
	unsaved?: boolean;
}

const PUZZLE = SystemIcons.puzzle ?? 'carbon:plug';

export function tabPresentation(runtime: LayoutViewRuntime, tabId: string): TabPresentation {
	const tab = runtime.ops.center.tabs.get(tabId);
	if (!tab) return { label: 'Tab', icon: PUZZLE, title: 'Tab' };
	if (tab.isFileExplorer) {
		const pane = tab.pane;
		const path = pane?.currentPath ?? '';
		if (!pane || !path) return { label: 'New Tab', icon: QrxIcons.folder, title: 'New Tab' };
		const sources = runtime.folderSources?.(pane) ?? {};
		const identity = explorerTabIdentity(path, sources, pane.displayName);
		const icon = identity.icon || QrxIcons.folder;
		return {
			label: identity.label || pane.displayName,
			icon,
			iconColor: identity.iconColor,
			title: path,
			badge: cloudLocationTabBadge(path, icon, sources.cloudLocations)
		};
	}
	const instance = tab.moduleInstance;
	if (!instance) return { label: 'Tab', icon: PUZZLE, title: 'Tab' };
	const provider = runtime.registry.getModuleByType(instance.type);
	const label = provider?.getTabTitle?.(instance.state) || provider?.name || instance.type;
	const icon = provider?.getTabIcon?.(instance.state) || provider?.icon || PUZZLE;
	const unsaved = provider?.isTabDirty?.(instance.state) === true;
	return { label, icon, title: label, unsaved };
}
