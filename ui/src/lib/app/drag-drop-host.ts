// The window services the file drag runs on: tabs and panes of the center, the kit's dialogs and toasts.
import { getModalManager, getToastManager, getTooltipManager } from 'brenmoor-ui';
import type { Core } from './core.svelte';
import { favoritesOf } from '$lib/explorer/favorites/favorites-handle.svelte';
import type { ExplorerPane } from '$lib/explorer/pane/explorer-pane.svelte';
import type { DragDropHost, AppPlatform } from '$lib/explorer/drag-drop/drag-drop-service.svelte';
import type { DropPane } from '$lib/explorer/drag-drop/drop-execution';
import type { ConflictResolution } from '$lib/explorer/clipboard/clipboard-service.svelte';
import type { CenterOperations } from '$lib/layout/center/center-operations.svelte';
import { inDesktopWindow } from '$lib/core/bridge';
import { calendarTransferFor } from './calendar-transfer-host';

export interface TabLike {
	isFileExplorer: boolean;
	pane?: { currentPath: string; explorer?: unknown; navigation: { refresh?(): Promise<void> } } | undefined;
}

const explorerOf = (tab: TabLike | undefined) => (tab?.isFileExplorer ? (tab.pane?.explorer as ExplorerPane | null | undefined) : undefined);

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

export function createDragDropHost(core: Core, ops: CenterOperations, platform: () => AppPlatform): DragDropHost {
	const calendarTransfer = calendarTransferFor(core);
	const tabs = () => ops.center.tabsArray as unknown as TabLike[];
	return {
		invoke: core.bridge.invoke,
		platform,
		tabPath: (tabId) => {
			const tab = ops.center.tabs.get(tabId) as unknown as TabLike | undefined;
			return tab?.isFileExplorer ? tab.pane?.currentPath || null : null;
		},
		switchToTab: (tabId) => ops.switchToTab(tabId),
		portableRoots: () =>
			tabs().flatMap((tab) => {
				const explorer = explorerOf(tab);
				const root = explorer?.workspaceRoot();
				return root && explorer?.workspaceManager.storageMode === 'portable' ? [root] : [];
			}),
		panes: () => explorerDropPanes(tabs()),
		// The two dialogs' code loads when one first opens.
		confirmProtected: async () => {
			const { default: QuorexWarningModal } = await import('brenmoor-ui/overlay/app/QuorexWarningModal.svelte');
			return (await getModalManager().open<boolean>(QuorexWarningModal, {}, { closeOnBackdrop: false, closeOnEscape: true })) === true;
		},
		chooseConflict: async (conflicts, operation) => {
			const { default: ConflictModal } = await import('brenmoor-ui/overlay/app/ConflictModal.svelte');
			return getModalManager().open<ConflictResolution | null>(ConflictModal, { conflicts, operation }, { closeOnBackdrop: false, closeOnEscape: true });
		},
		favorites: () => favoritesOf(core),
		announce: (event, payload) => core.events.emit(event, payload),
		calendarTransfer: () => calendarTransfer,
		toast: (options) => void getToastManager().add(options),
		suppressTooltips: (suppressed) => getTooltipManager().suppress(suppressed),
		// A browser tab (`--serve`) cannot hand files to other programs: the drag stays in the page.
		startDrag: inDesktopWindow()
			? (items, icon) => core.bridge.invokePlugin<string>('drag', 'start_drag', { items, icon }).then((r) => String(r ?? ''))
			: undefined
	};
}
