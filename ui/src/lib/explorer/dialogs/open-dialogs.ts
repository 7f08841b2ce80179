// The creation dialogs shown through the page's modal manager.
import { getModalManager } from 'brenmoor-ui';
import type { ExplorerDialogs } from '../pane/explorer-pane.svelte';
import type { NewItemBridge } from './new-item-dialog.svelte';
import NewFileModal from './NewFileModal.svelte';
import NewFolderModal from './NewFolderModal.svelte';

export function modalExplorerDialogs(bridge: NewItemBridge): ExplorerDialogs {
	const modal = () => ({ closeOnBackdrop: false, closeOnEscape: true });
	return {
		newFolder: (folder) => getModalManager().open<string>(NewFolderModal, { bridge, folder }, modal()),
		newFile: (folder, extension, content) => getModalManager().open<string>(NewFileModal, { bridge, folder, extension, content }, modal())
	};
}
