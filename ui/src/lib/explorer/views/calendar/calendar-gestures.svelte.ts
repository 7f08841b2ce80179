// What a person does to the calendar's cards and chips: select, open, drag one to a day, a time,
// a band or the no-date panel. One instance per mounted Calendar view, shared by its parts.
import { relativePath } from 'brenmoor-ui';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';
import type { FileEntry } from '../../file-entry';
import { changePropertyValues, clearPropertyValue } from '$lib/workspace/interface/workspace-mutations';
import { droppedEntry, rescheduledValue, type DropTarget } from './calendar-reschedule';
import { isOwnDocumentDrag } from '$lib/core/document-drags';
import type { DateProperty, DayCutoff } from './calendar-dates';
import { entryNow } from '../../view-model/entry-now';

const CARD_DRAG_TYPE = 'application/json';

export interface CalendarGestureSource {
	explorer: ExplorerPane;
	/** The date property drops rewrite; null while the source is read-only. */
	editableProperty(): DateProperty | null;
	cutoff(): DayCutoff;
}

export class CalendarGestures {
	/** The key of the drop target under a drag. */
	dropOver = $state<string | null>(null);
	/** The path of the card or chip being dragged. */
	dragging = $state<string | null>(null);
	readonly #source: CalendarGestureSource;

	constructor(source: CalendarGestureSource) {
		this.#source = source;
	}

	get explorer(): ExplorerPane {
		return this.#source.explorer;
	}

	get editable(): boolean {
		return this.#source.editableProperty() !== null;
	}

	isSelected(file: FileEntry): boolean {
		return this.explorer.viewManager.isPathSelected(file.path);
	}

	/** Search results read as their path below the search's folder. */
	chipName(file: FileEntry): string {
		const vm = this.explorer.viewManager;
		return vm.isShowingSearchResults ? relativePath(file.path, vm.searchBasePath) || file.name : file.name;
	}

	cardClick(event: MouseEvent, file: FileEntry): void {
		event.stopPropagation();
		const vm = this.explorer.viewManager;
		vm.applyFileSelectionClick(vm.displayOrderFiles, file, event.ctrlKey || event.metaKey, event.shiftKey);
	}

	chipClick(event: Event, file: FileEntry): void {
		event.stopPropagation();
		this.explorer.viewManager.selectSingle(file);
	}

	open(event: MouseEvent, file: FileEntry): void {
		event.stopPropagation();
		void this.explorer.activateEntry(file);
	}

	/** A click on a day's or a column's empty space clears the selection. */
	emptyClick(event: MouseEvent): void {
		if (!(event.target as HTMLElement).closest('[data-calendar-card], [data-calendar-chip], button')) this.explorer.viewManager.clearSelection();
	}

	dragStart(event: DragEvent, file: FileEntry): void {
		if (!this.editable || !event.dataTransfer) return;
		event.stopPropagation();
		event.dataTransfer.setData(CARD_DRAG_TYPE, JSON.stringify({ path: file.path, name: file.name }));
		event.dataTransfer.effectAllowed = 'move';
		this.dragging = file.path;
	}

	dragEnd(): void {
		this.dragging = null;
	}

	dragOver(event: DragEvent, key: string): void {
		if (!this.editable || !isOwnDocumentDrag(event, CARD_DRAG_TYPE)) return;
		event.preventDefault();
		event.stopPropagation();
		event.dataTransfer.dropEffect = 'move';
		this.dropOver = key;
	}

	dragLeave(): void {
		this.dropOver = null;
	}

	async drop(event: DragEvent, target: DropTarget): Promise<void> {
		this.dropOver = null;
		const property = this.#source.editableProperty();
		// Only a card this document dragged: a drag begun in a plug-in's frame names no file to move.
		if (!property || !isOwnDocumentDrag(event, CARD_DRAG_TYPE)) return;
		event.preventDefault();
		event.stopPropagation();
		const explorer = this.explorer;
		// The card's file may have been renamed while it was dragged.
		const file = droppedEntry(event.dataTransfer?.getData(CARD_DRAG_TYPE) ?? '', (path) => entryNow(explorer.viewManager.sortedFiles, explorer.viewManager.identity, path));
		if (!file) return;
		const manager = explorer.workspaceManager;
		if (target.kind === 'noDate') return void (await clearPropertyValue(manager, file.path, property.id));
		const fail = (message: string) => explorer.toastError(`Could not reschedule ${file.name}: ${message}`);
		const { id, type } = property;
		const cutoff = this.#source.cutoff();
		await changePropertyValues(
			manager,
			file.path,
			file.name,
			[id],
			(stored) => {
				const value = rescheduledValue(target, stored(id) ?? undefined, type, cutoff);
				return value === 'clear' ? undefined : [{ propertyId: id, value }];
			},
			fail
		);
	}
}
