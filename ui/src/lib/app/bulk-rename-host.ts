// The Bulk Rename dialog's flow as the built-in commands open it: the shown pane's explorer and the window's
// services. Loaded with its first use.
import { getModalManager, getToastManager, holdKeysForField } from 'brenmoor-ui';
import { explorerOf, favoritesFollower, type BuiltinCommandHost, type CommandPane } from '$lib/plugins/builtin/commands/host';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { BulkRenameModalResult, BulkRenamePane } from '$lib/explorer/bulk-rename/open-bulk-rename';
import type { Core } from './core.svelte';

/** The explorer half of a pane, as the Bulk Rename flow reads and updates it. */
function bulkRenamePane(pane: CommandPane | undefined): BulkRenamePane | undefined {
	const explorer = explorerOf(pane);
	if (!explorer) return undefined;
	const view = explorer.viewManager;
	return {
		get sortedFiles() {
			return view.sortedFiles;
		},
		get selectedPaths() {
			return view.selectedPaths;
		},
		set selectedPaths(paths) {
			view.selectedPaths = paths;
		},
		get selectedFile() {
			return view.selectedFile;
		},
		set selectedFile(entry) {
			view.selectedFile = entry;
		},
		refresh: () => explorer.refresh()
	};
}

export async function openBulkRenameFlow(core: Core, host: BuiltinCommandHost, pane: CommandPane | undefined, entries: FileEntry[]) {
	const shown = bulkRenamePane(pane);
	const { openBulkRename } = await import('$lib/explorer/bulk-rename/open-bulk-rename');
	return openBulkRename(
		{
			invoke: core.bridge.invoke,
			emit: host.emit,
			favorites: favoritesFollower(host),
			get workspace() {
				return host.workspace;
			},
			metadata: core.registries.metadata,
			openModal: async (files) => {
				holdKeysForField();
				const { default: BulkRenameModal } = await import('$lib/explorer/bulk-rename/BulkRenameModal.svelte');
				return getModalManager().open<BulkRenameModalResult | null>(
					BulkRenameModal,
					{ files, platform: host.platform(), invoke: core.bridge.invoke, metadata: core.registries.metadata },
					{ closeOnBackdrop: false, closeOnEscape: false }
				);
			},
			toast: (options) => void getToastManager().add(options),
			alert: (options) => getModalManager().alert(options)
		},
		shown,
		entries
	);
}
