// What a person does to the rows of the Details view, handed to the pane's selection controller,
// edit session and navigation. The view only wires these to its elements.
import type { FileEntry } from '../../file-entry';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';

/** Where a slow second click renames: the drawn name, not the rest of the name cell. */
const RENAME_TARGET = '.details__name-text';
/** The triggers of the cells' value editors: text fields in place, option, date and relation panels. */
const CELL_EDITOR = '.inline-cell, .popover-cell, .relation-cell';
/** Elements of a floating property editor or an overlay layer, where a press does not end an edit. */
const FLOATING_EDITOR = '.workspace-editor-floating, .fixed.z-50';

export interface DetailsRowGestures {
	click(event: MouseEvent, file: FileEntry): void;
	doubleClick(event: MouseEvent, file: FileEntry): void;
	/** The middle button's press: no autoscroll over a row that opens on release. */
	mouseDown(event: MouseEvent, file: FileEntry): void;
	auxClick(event: MouseEvent, file: FileEntry): void;
	key(event: KeyboardEvent, file: FileEntry): void;
	bodyClick(event: MouseEvent): void;
	/** A press anywhere in the window while a cell is edited: outside the cell it ends the edit. */
	windowPointerDown(event: PointerEvent, scroller: HTMLElement | null): void;
}

// The cell's own padding, around an editor's trigger, counts as the trigger.
const paddedEditorTrigger = (target: HTMLElement | null) =>
	target?.getAttribute('role') === 'gridcell' ? target.querySelector<HTMLElement>(CELL_EDITOR) : null;
const onCellEditorTrigger = (target: HTMLElement | null) =>
	!!paddedEditorTrigger(target) || !!target?.closest(CELL_EDITOR);

const opensInNewTab = (event: MouseEvent, file: FileEntry) => event.button === 1 && file.is_dir && !!file.path;

export function detailsRowGestures(paneOf: () => ExplorerPane): DetailsRowGestures {
	const vm = () => paneOf().viewManager;
	return {
		click(event, file) {
			const target = event.target as HTMLElement | null;
			const toggle = event.ctrlKey || event.metaKey;
			const range = event.shiftKey;
			const padded = paddedEditorTrigger(target);
			const onRenameTarget = !!target?.closest(RENAME_TARGET);
			const onCellEditor = onCellEditorTrigger(target);
			vm().controller.click(file, { toggle, range, onRenameTarget, onCellEditor, at: event.timeStamp });
			if (padded && !toggle && !range) padded.click();
		},
		doubleClick(event, file) {
			vm().controller.doubleClick(file, event.timeStamp);
			// A double click on a value editor's trigger opens that editor, not the file as well.
			if (onCellEditorTrigger(event.target as HTMLElement | null)) return;
			void paneOf().activateEntry(file);
		},
		mouseDown(event, file) {
			if (opensInNewTab(event, file)) event.preventDefault();
		},
		auxClick(event, file) {
			if (!opensInNewTab(event, file)) return;
			event.preventDefault();
			paneOf().openInNewTab(file.path);
		},
		key(event, file) {
			if (event.key !== ' ' || (event.target as HTMLElement).closest('input, textarea, [contenteditable="true"]')) return;
			event.preventDefault();
			vm().applyFileSelectionClick(vm().displayOrderFiles, file, event.ctrlKey || event.metaKey, event.shiftKey);
		},
		bodyClick(event) {
			if (!(event.target as HTMLElement).closest('[role="row"], button, input, textarea')) vm().controller.emptySpaceClick();
		},
		windowPointerDown(event, scroller) {
			const editing = vm().editingCell;
			if (!editing) return;
			const target = event.target as HTMLElement | null;
			if (!target || target.closest(FLOATING_EDITOR)) return;
			const row = [...(scroller?.querySelectorAll<HTMLElement>('.details__row') ?? [])].find((r) => r.dataset.path === editing.filePath);
			const cell =
				editing.element ?? [...(row?.querySelectorAll<HTMLElement>('[role="gridcell"]') ?? [])].find((c) => c.dataset.columnId === editing.columnId);
			if (!cell?.contains(target)) vm().endEdit();
		}
	};
}
