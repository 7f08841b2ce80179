// The window services the built-in commands run on, taken from the core object and the center.
import { getCommandBarState, getModalManager, getToastManager } from 'brenmoor-ui';
import type { BuiltinCommandHost, CommandPane, RatingsAndTags } from '$lib/plugins/builtin/commands/host';
import { FavoritesManager } from '$lib/explorer/favorites/favorites-manager.svelte';
import type { Core } from './core.svelte';
import { currentAppPlatform } from './platform';
import { openConnectToServerModal } from '$lib/explorer/network/network-commands';
import OpenWithApplicationModal from '$lib/explorer/open-with/OpenWithApplicationModal.svelte';

export interface CommandCenter {
	readonly activeExplorerPane: unknown;
	readonly activeTab: { isFileExplorer: boolean } | undefined;
}

const isRatingsAndTags = (v: unknown): v is RatingsAndTags =>
	typeof v === 'object' && v !== null && typeof (v as RatingsAndTags).getRating === 'function' && typeof (v as RatingsAndTags).setTagNames === 'function';

export function createBuiltinCommandHost(core: Core, center: CommandCenter): BuiltinCommandHost {
	return {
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
		favorites: core.features.favorites instanceof FavoritesManager ? core.features.favorites : undefined,
		get workspace() {
			const feature = core.features.workspace;
			return isRatingsAndTags(feature) ? feature : undefined;
		},
		// A summary refresh that fails leaves the known folders as they were.
		refreshWorkspaceFolderSummaries: async () => {
			await core.state.refreshWorkspaceFolderSummaries().catch(() => {});
		},
		openCommandBar: () => getCommandBarState().open(),
		openConnectToServer: () => openConnectToServerModal(core),
		chooseApplication: async (fileName, handlers) =>
			(await getModalManager().open<string | null>(OpenWithApplicationModal, { fileName, handlers })) ?? null
	};
}
