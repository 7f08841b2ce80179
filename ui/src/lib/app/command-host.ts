// The window services the built-in commands run on, taken from the core object and the center.
import { copyToClipboard, getCommandBarState, getModalManager, getToastManager, holdKeysForField } from 'brenmoor-ui';
import { type BuiltinCommandHost, type CommandPane, type DockHost, type RatingsAndTags, type TabCenter } from '$lib/plugins/builtin/commands/host';
import { favoritesOf, loadedFavorites } from '$lib/explorer/favorites/favorites-handle.svelte';
import type { Core } from './core.svelte';
import { currentAppPlatform } from './platform';
import { ClipboardService } from '$lib/explorer/clipboard/clipboard-service.svelte';
import { shellFileClipboard } from '$lib/explorer/clipboard/system-clipboard';
import { inDesktopWindow } from '$lib/core/bridge';
import type { NetworkCore } from '$lib/explorer/network/network-bookmarks-setup';
import { openSettingsWindow } from '$lib/settings/open-settings';
import { calendarTransferFor } from './calendar-transfer-host';
import { explorerDropPanes, type TabLike } from './drop-panes';
import type { CenterOperations } from '$lib/layout/center/center-operations.svelte';
import type { ModuleManager } from '$lib/layout/modules/module-manager.svelte';
import { workspaceDiscoveryFor, workspacePagesFor } from '$lib/workspace/lifecycle/workspace-command-hooks';
import { pasteProgress } from '$lib/explorer/operation-progress.svelte';

/** "Connect to Server": the flow and its dialog load when first opened; the address typed meanwhile lands in its field. */
export async function openConnectToServer(core: NetworkCore): Promise<boolean> {
	holdKeysForField();
	return (await import('$lib/explorer/network/network-commands')).openConnectToServerModal(core);
}

export interface CommandCenter {
	readonly activeExplorerPane: unknown;
	readonly activeTab: { id?: string; isFileExplorer: boolean } | undefined;
}

/** The window's docks for the dock commands. */
function dockHost(modules: ModuleManager): DockHost {
	return {
		isCollapsed: (side) => modules.layout.panels[side].collapsed,
		isEmpty: (side) => modules.layout.panels[side].groups.every((g) => g.modules.length === 0),
		addModule: (side, type) => modules.addModule(side, type),
		toggle: (side) => modules.togglePanel(side)
	};
}

function tabCenter(ops: CenterOperations): TabCenter {
	return {
		get activeTabId() {
			return ops.activeTab?.id;
		},
		get activeGroup() {
			return ops.center.activeGroup;
		},
		createTab: () => ops.createTab(),
		requestCloseTab: (id) => ops.requestCloseTab(id),
		duplicateTab: (id) => ops.duplicateTab(id),
		switchToTab: (id) => ops.switchToTab(id),
		canSplitGroup: (groupId, direction) => ops.center.canSplitGroup(groupId, direction),
		moveCenterTabToNewGroup: (tabId, groupId, direction) => ops.moveCenterTabToNewGroup(tabId, groupId, direction)
	};
}

/** The file clipboard of this window, following other programs' lists where the shell offers them. */
export function createClipboardService(core: Core, center: CommandCenter, tabs?: () => readonly TabLike[]): ClipboardService {
	const calendarTransfer = calendarTransferFor(core);
	return new ClipboardService({
		invoke: core.bridge.invoke,
		// A browser page has no shell clipboard to ask: every read there would be refused.
		system: inDesktopWindow() ? shellFileClipboard(core.bridge) : undefined,
		favorites: () => favoritesOf(core),
		announce: (event, payload) => core.events.emit(event, payload),
		calendarTransfer: () => calendarTransfer,
		panes: () => (tabs ? explorerDropPanes(tabs()) : []),
		refreshWorkspacePane: async () => {
			const pane = center.activeExplorerPane as CommandPane | undefined;
			const explorer = pane?.explorer as { refresh?(): Promise<void>; workspaceRoot?(): string | null } | undefined;
			if (explorer?.workspaceRoot?.()) await explorer.refresh?.();
		},
		progress: (message) => (pasteProgress.message = message)
	});
}

const isRatingsAndTags = (v: unknown): v is RatingsAndTags =>
	typeof v === 'object' && v !== null && typeof (v as RatingsAndTags).getRating === 'function' && typeof (v as RatingsAndTags).setTagNames === 'function';

export interface CommandLayout {
	ops: CenterOperations;
	modules: ModuleManager;
}

export function createBuiltinCommandHost(core: Core, center: CommandCenter, layout?: CommandLayout): BuiltinCommandHost {
	const host: BuiltinCommandHost = {
		invoke: core.bridge.invoke,
		emit: (id, payload) => {
			try {
				core.events.emit(id, payload);
			} catch (err) {
				console.error(`Could not emit ${id}:`, err);
			}
		},
		dialogs: {
			prompt: (options) => getModalManager().prompt(options),
			confirm: (options) => getModalManager().confirm(options),
			alert: (options) => getModalManager().alert(options)
		},
		toastError: (message) => void getToastManager().error(message),
		platform: () => currentAppPlatform(),
		openPath: (path) => core.bridge.invokePlugin('opener', 'open_path', { path }),
		revealItemInDir: (path) => core.bridge.invokePlugin('opener', 'reveal_item_in_dir', { path }),
		homePath: () => core.systemPaths.home || undefined,
		activePane: () => center.activeExplorerPane as CommandPane | undefined,
		activeTabIsExplorer: () => center.activeTab?.isFileExplorer === true,
		get favorites() {
			return loadedFavorites(core);
		},
		// A failed load is logged where it started; the command's own work goes on without them.
		loadFavorites: async () => favoritesOf(core)?.load().catch(() => undefined),
		get workspace() {
			const feature = core.features.workspace;
			return isRatingsAndTags(feature) ? feature : undefined;
		},
		// A summary refresh that fails leaves the known folders as they were.
		refreshWorkspaceFolderSummaries: async () => {
			await core.state.refreshWorkspaceFolderSummaries().catch(() => {});
		},
		openCommandBar: () => getCommandBarState().open(),
		openConnectToServer: () => openConnectToServer(core),
		// The application chooser loads when first opened.
		chooseApplication: async (fileName, handlers) => {
			const { default: OpenWithApplicationModal } = await import('$lib/explorer/open-with/OpenWithApplicationModal.svelte');
			return (await getModalManager().open<string | null>(OpenWithApplicationModal, { fileName, handlers })) ?? null;
		},
		tabs: layout ? tabCenter(layout.ops) : undefined,
		docks: layout ? dockHost(layout.modules) : undefined,
		preferences: core.config,
		reloadWindow: () => window.location.reload(),
		openSettings: () => openSettingsWindow('general', undefined, core.bridge.invoke),
		openHelp: async () => core.center?.openHelpTab?.(),
		clipboard: createClipboardService(core, center, layout && (() => layout.ops.center.tabsArray as unknown as TabLike[])),
		copyText: (text) => copyToClipboard(text),
		views: () => core.registries.views.getAllViews(),
		// The flow's wiring loads with the dialog's first use.
		openBulkRename: async (pane, entries) => (await import('./bulk-rename-host')).openBulkRenameFlow(core, host, pane, entries),
		// The view and its payload builder load when the command first runs.
		openDebugFile: async (entry, pane, contextKeys) =>
			(await import('./debug/open-debug-file.svelte')).openDebugFile({ invoke: core.bridge.invoke, metadata: core.registries.metadata }, entry, pane, contextKeys),
		workspacePages: workspacePagesFor(core),
		workspaceDiscovery: workspaceDiscoveryFor(core)
	};
	return host;
}
