// What a person does to a card view's items, handed to the pane's selection controller, edit
// session and file opener, as the Details view does with its rows.
import type { FileEntry } from '../../file-entry';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';

const opensInNewTab = (event: MouseEvent, file: FileEntry) => event.button === 1 && file.is_dir && !!file.path;

export interface CardGestureOptions {
	/** A click on a selected card keeps it and a slow second click renames (Grid, Masonry). */
	renames: boolean;
	/** Clicks select one card only (Boards). */
	singleOnly?: boolean;
}

export function cardGestures(paneOf: () => ExplorerPane, options: CardGestureOptions) {
	const vm = () => paneOf().viewManager;
	return {
		click(event: MouseEvent, file: FileEntry) {
			event.stopPropagation();
			if (options.singleOnly) {
				vm().selectSingle(file);
				return;
			}
			vm().controller.click(file, { toggle: event.ctrlKey || event.metaKey, range: event.shiftKey, onRenameTarget: options.renames, at: event.timeStamp });
		},
		doubleClick(event: MouseEvent, file: FileEntry) {
			event.stopPropagation();
			vm().controller.doubleClick(file, event.timeStamp);
			void paneOf().activateEntry(file);
		},
		mouseDown(event: MouseEvent, file: FileEntry) {
			if (opensInNewTab(event, file)) event.preventDefault();
		},
		auxClick(event: MouseEvent, file: FileEntry) {
			if (!opensInNewTab(event, file)) return;
			event.preventDefault();
			paneOf().openInNewTab(file.path);
		},
		/** A click on the view's empty space clears the selection. */
		emptyClick(event: MouseEvent) {
			if (!(event.target as HTMLElement).closest('[data-file-tile], button, input, textarea')) vm().controller.emptySpaceClick();
		},
		/** A press outside the card being renamed ends the edit. */
		windowPointerDown(event: PointerEvent) {
			const editing = vm().editingCell;
			if (!editing) return;
			const target = event.target as HTMLElement | null;
			if (!target || target.closest('.workspace-editor-floating, .fixed.z-50')) return;
			const tile = target.closest<HTMLElement>('[data-file-tile]');
			if (tile?.dataset.path !== editing.filePath) vm().endEdit();
		}
	};
}
