// The creation dialogs and the folder picker, shown through the page's modal manager.
import { getModalManager, holdKeysForField } from 'brenmoor-ui';
import { PaneContext } from '$lib/layout/center/pane-context.svelte';
import type { ExplorerDialogs, ExplorerRuntime } from '../pane/explorer-pane.svelte';
import type { FolderPickerHost } from './folder-picker-session';
import type { PickerFavorite } from './folder-picker';
import type { NewItemBridge } from './new-item-dialog.svelte';

export function modalExplorerDialogs(bridge: NewItemBridge): ExplorerDialogs {
	const modal = () => ({ closeOnBackdrop: false, closeOnEscape: true });
	// Each dialog's code loads when it first opens.
	return {
		newFolder: async (folder) => {
			holdKeysForField();
			const { default: NewFolderModal } = await import('./NewFolderModal.svelte');
			return getModalManager().open<string>(NewFolderModal, { bridge, folder }, modal());
		},
		newFile: async (folder, extension, content) => {
			holdKeysForField();
			const { default: NewFileModal } = await import('./NewFileModal.svelte');
			return getModalManager().open<string>(NewFileModal, { bridge, folder, extension, content }, modal());
		}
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
export async function openFolderPicker(initialPath?: string, title?: string): Promise<string | undefined> {
	if (!pickerHost) throw new Error('The folder picker is not set up');
	const host = pickerHost;
	const { default: FolderPickerModal } = await import('./FolderPickerModal.svelte');
	return getModalManager().open<string>(
		FolderPickerModal,
		{ host, initialPath, title },
		{ closeOnBackdrop: false, closeOnEscape: true }
	);
}
