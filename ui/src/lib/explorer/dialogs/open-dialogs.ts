// The creation dialogs and the folder picker, shown through the page's modal manager.
import { getModalManager } from 'brenmoor-ui';
import { PaneContext } from '$lib/layout/center/pane-context.svelte';
import type { ExplorerDialogs, ExplorerRuntime } from '../pane/explorer-pane.svelte';
import type { FolderPickerHost } from './folder-picker-session';
import type { PickerFavorite } from './folder-picker';
import type { NewItemBridge } from './new-item-dialog.svelte';
import FolderPickerModal from './FolderPickerModal.svelte';
import NewFileModal from './NewFileModal.svelte';
import NewFolderModal from './NewFolderModal.svelte';

export function modalExplorerDialogs(bridge: NewItemBridge): ExplorerDialogs {
	const modal = () => ({ closeOnBackdrop: false, closeOnEscape: true });
	return {
		newFolder: (folder) => getModalManager().open<string>(NewFolderModal, { bridge, folder }, modal()),
		newFile: (folder, extension, content) => getModalManager().open<string>(NewFileModal, { bridge, folder, extension, content }, modal())
	};
}

/** What the folder picker reads of the interface core. */
export interface FolderPickerCore {
	readonly systemPaths: Record<string, string>;
	storageReady(): Promise<void>;
	loadSystemPaths(): Promise<void>;
	readonly config: { readonly defaultNewTabDirectory: string };
	readonly state: { readonly favoritesItems: readonly PickerFavorite[] };
}

export function folderPickerHostFor(
	core: FolderPickerCore,
	explorer: ExplorerRuntime,
	bookmarks: FolderPickerHost['bookmarks'] = () => []
): FolderPickerHost {
	return {
		createPane: () => new PaneContext(undefined, { pickerMode: true, environment: explorer.paneEnvironment }),
		storageReady: () => core.storageReady(),
		systemPaths: () => core.systemPaths,
		loadSystemPaths: () => core.loadSystemPaths(),
		newTabDirectory: () => core.config.defaultNewTabDirectory ?? '',
		favorites: () => core.state.favoritesItems,
		bookmarks
	};
}

let pickerHost: FolderPickerHost | null = null;

export function provideFolderPickerHost(host: FolderPickerHost | null): void {
	pickerHost = host;
}

/** Lets the user choose a folder; answers its path, or nothing when cancelled. */
export function openFolderPicker(initialPath?: string, title?: string): Promise<string | undefined> {
	if (!pickerHost) return Promise.reject(new Error('The folder picker is not set up'));
	return getModalManager().open<string>(
		FolderPickerModal,
		{ host: pickerHost, initialPath, title },
		{ closeOnBackdrop: false, closeOnEscape: true }
	);
}
