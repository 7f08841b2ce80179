// The window services the file drag runs on past its press: tabs and panes of the center, the kit's dialogs and toasts.
import { getModalManager, getToastManager, getTooltipManager } from 'brenmoor-ui';
import type { Core } from './core.svelte';
import { favoritesOf } from '$lib/explorer/favorites/favorites-handle.svelte';
import type { DragDropHost, AppPlatform } from '$lib/explorer/drag-drop/drag-drop-service.svelte';
import type { ConflictResolution } from '$lib/explorer/clipboard/clipboard-service.svelte';
import type { CenterOperations } from '$lib/layout/center/center-operations.svelte';
import { inDesktopWindow } from '$lib/core/bridge';
import { calendarTransferFor } from './calendar-transfer-host';
import { explorerDropPanes, explorerOf, tabFolder, type TabLike } from './drop-panes';

export function createDragDropHost(core: Core, ops: CenterOperations, platform: () => AppPlatform): DragDropHost {
	const calendarTransfer = calendarTransferFor(core);
	const tabs = () => ops.center.tabsArray as unknown as TabLike[];
	return {
		invoke: core.bridge.invoke,
		platform,
		tabPath: (tabId) => tabFolder(ops, tabId),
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
