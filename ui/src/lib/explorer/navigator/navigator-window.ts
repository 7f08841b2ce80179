// The Navigator's services as one window provides them.
import { copyToClipboard, getLeafName, getModalManager, getToastManager, type ContextMenuManager, type MenuItem } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { currentAppPlatform } from '$lib/app/platform';
import { getOpenInFileManagerPresentation } from '../browser/browser-helpers';
import type { LayoutManager, PaneContext } from '$lib/layout';
import { openPathContextMenu } from '../browser/file-context-menu';
import { buildWorkspaceFolderIdentityMenuItem } from '$lib/workspace/interface/properties/workspace-folder-identity';
import type { WorkspaceManager } from '$lib/workspace/interface/workspace-manager.svelte';
import { openFolderPicker } from '../dialogs/open-dialogs';
import { createFavoritesManager } from '../favorites/favorites-setup';
import { connectFlowHost, isNetworkConnectSupported, openConnectToServerModal } from '../network/network-commands';
import { createNetworkBookmarks, networkBookmarksOf } from '../network/network-bookmarks-setup';
import { disconnectNetworkBookmark, reconnectNetworkBookmark } from '../network/connect-flow';
import { readCloudLocations, readDrives } from './locations';
import type { NavigatorServices } from './navigator-services';
import { makeFileEntry } from '../file-entry';

interface PaneFileSystem {
	drives?: unknown[];
	cloudLocations?: unknown[];
	loadDrives?(): Promise<void>;
	ensureDrives?(): Promise<void>;
}

const fileSystemOf = (pane: PaneContext | undefined) => (pane?.explorer as { fileSystem?: PaneFileSystem } | null | undefined)?.fileSystem;

const favoriteFileEntry = (path: string) => makeFileEntry(getLeafName(path), path);

const isLayoutManager = (value: unknown): value is LayoutManager =>
	typeof value === 'object' && value !== null && Array.isArray((value as LayoutManager).layouts) && typeof (value as LayoutManager).switchTo === 'function';

export function navigatorServicesFor(core: Core, menus: ContextMenuManager, inspectorPane: () => PaneContext | undefined): NavigatorServices {
	const toasts = getToastManager();
	const modals = getModalManager();
	const favorites = createFavoritesManager(core, toasts);
	const bookmarks = networkBookmarksOf(core) ?? createNetworkBookmarks(core);
	const drives = () => readDrives(fileSystemOf(inspectorPane())?.drives ?? []);
	const cloudLocations = () => readCloudLocations(fileSystemOf(inspectorPane())?.cloudLocations ?? []);
	const ignore = (run: () => Promise<unknown> | undefined) => {
		try {
			void run()?.catch(() => {});
		} catch {
			// opener and clipboard failures are ignored
		}
	};
	return {
		session: core.state,
		favorites,
		bookmarks,
		get layouts() {
			return isLayoutManager(core.layouts) ? core.layouts : null;
		},
		dialogs: {
			prompt: (options) => modals.prompt(options),
			confirm: (options) => modals.confirm(options),
			alert: (options) => modals.alert(options)
		},
		invoke: core.bridge.invoke,
		drives,
		cloudLocations,
		reloadDrives: async () => {
			await fileSystemOf(inspectorPane())?.loadDrives?.();
		},
		ensureDrives: async () => {
			const fs = fileSystemOf(inspectorPane());
			await (fs?.ensureDrives ?? fs?.loadDrives)?.call(fs);
		},
		currentPath: () => core.activePane?.currentPath ?? '',
		identitySources: () => ({
			favorites: favorites.items,
			knownWorkspaces: core.state.knownCollections,
			systemPaths: core.systemPaths,
			drives: drives(),
			cloudLocations: cloudLocations()
		}),
		open: (path, disposition = 'current') => ignore(() => core.center?.openExternalLocation(path, { disposition })),
		openFile: (path) => ignore(async () => core.fileOpener?.handleFavoriteFileOpen(favoriteFileEntry(path))),
		openInFileManager: (path, isFile) => ignore(() => (isFile ? core.commandHost?.revealItemInDir(path) : core.commandHost?.openPath(path))),
		copyPath: (path) => ignore(() => copyToClipboard(path)),
		openMenu: (items: MenuItem[], x, y, ariaLabel) => menus.open(items, x, y, ariaLabel ? { ariaLabel } : undefined),
		closeMenu: () => menus.close(),
		openPathMenu: (event, entry, compose) => {
			openPathContextMenu(event, entry, { open: (items, x, y, options) => menus.open(items, x, y, options), close: () => menus.close() }, { compose, originPane: inspectorPane() });
		},
		workspaceIdentityMenu: (path) => {
			const manager = (inspectorPane()?.explorer as { workspaceManager?: WorkspaceManager } | null | undefined)?.workspaceManager;
			return manager ? buildWorkspaceFolderIdentityMenuItem(path, manager) : null;
		},
		fileManagerLabel: () => getOpenInFileManagerPresentation(currentAppPlatform()).label,
		toastError: (message, options) => void toasts.error(message, options),
		connectToServer: () => void openConnectToServerModal(core),
		reconnect: (bookmark) => reconnectNetworkBookmark(connectFlowHost(core), bookmark),
		disconnect: (mountPath) => disconnectNetworkBookmark(connectFlowHost(core), mountPath),
		isNetworkConnectSupported,
		pickFolder: (initialPath, title) => openFolderPicker(initialPath, title),
		runCommand: (id, pane) => void core.commands.execute(id, (pane as PaneContext | undefined) ?? inspectorPane()).catch(() => {}),
		linkInfo: (paths) => core.bridge.invoke('get_paths_link_info_cmd', { paths: [...paths] })
	};
}
