// The center's tabs as a drop or a paste reaches them, and the window's file drag as the first screen has it.
import { onDemand } from '$lib/core/on-demand';
import type { ExplorerPane } from '$lib/explorer/pane/explorer-pane.svelte';
import type { AppPlatform, DragDropWindow } from '$lib/explorer/drag-drop/drag-drop-service.svelte';
import type { DropPane } from '$lib/explorer/drag-drop/drop-execution';
import type { CenterOperations } from '$lib/layout/center/center-operations.svelte';
import type { Core } from './core.svelte';

export interface TabLike {
	isFileExplorer: boolean;
	pane?: { currentPath: string; explorer?: unknown; navigation: { refresh?(): Promise<void> } } | undefined;
}

export const explorerOf = (tab: TabLike | undefined) => (tab?.isFileExplorer ? (tab.pane?.explorer as ExplorerPane | null | undefined) : undefined);

/** The current folder of a tab's explorer pane. */
export function tabFolder(ops: CenterOperations, tabId: string): string | null {
	const tab = ops.center.tabs.get(tabId) as unknown as TabLike | undefined;
	return tab?.isFileExplorer ? tab.pane?.currentPath || null : null;
}

/** The explorer panes of the center's tabs, as a drop or a paste has them follow its operation. */
export function explorerDropPanes(tabs: readonly TabLike[]): DropPane[] {
	return tabs.flatMap((tab) => {
		const pane = tab.isFileExplorer ? tab.pane : undefined;
		if (!pane) return [];
		const explorer = explorerOf(tab);
		return [
			{
				currentPath: pane.currentPath,
				get files() {
					return explorer?.fileSystem.files ?? [];
				},
				follow: (path, removed, added) =>
					explorer ? explorer.tabHost().followOperation(path, removed, added) : void pane.navigation.refresh?.().catch(() => {}),
				hold: (path) => explorer?.tabHost().holdChanges(path) ?? (() => {})
			}
		];
	});
}

/** The file drag's services of this window: the rest (dialogs, toasts, the shell's drag-out) load with the drag's code. */
export function dragDropWindow(core: Core, ops: CenterOperations, platform: () => AppPlatform): DragDropWindow {
	const services = onDemand(async () => (await import('./drag-drop-host')).createDragDropHost(core, ops, platform));
	return { platform, tabPath: (tabId) => tabFolder(ops, tabId), services: () => services.load() };
}
