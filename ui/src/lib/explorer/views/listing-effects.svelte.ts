import { untrack } from 'svelte';
import type { ExplorerPane } from '../pane/explorer-pane.svelte';

// A new folder ends any open edit and runs `scrollToStart` (the view's own way to the top).
export function endEditOnNewFolder(explorer: () => ExplorerPane, scrollToStart: () => void): void {
	$effect(() => {
		const pane = explorer();
		void pane.currentPath();
		untrack(() => {
			pane.viewManager.edit.cancel();
			pane.viewManager.cardPanel.close();
			scrollToStart();
		});
	});
}

// An edit whose item left the listing (removed, or renamed from outside) ends unsaved, and a card's
// "Edit properties" panel closes; on a Workspace member either follows it to its new path once the
// listing and the Workspace both show it there. A card view's panel closes with the view.
export function endEditOfLeftItem(explorer: () => ExplorerPane): void {
	$effect(() => {
		const vm = explorer().viewManager;
		if (!vm.editingCell) return;
		void vm.sortedFiles;
		const memberPath = vm.edit.memberPath();
		untrack(() => vm.edit.reconcile((path) => vm.listsPath(path), memberPath));
	});
	$effect(() => {
		const vm = explorer().viewManager;
		if (!vm.cardPanel.place) return;
		void vm.sortedFiles;
		const memberPath = vm.cardPanel.memberPath();
		untrack(() => vm.cardPanel.reconcile((path) => vm.listsPath(path), memberPath));
	});
	$effect(() => {
		const vm = explorer().viewManager;
		return () => vm.cardPanel.close();
	});
}
