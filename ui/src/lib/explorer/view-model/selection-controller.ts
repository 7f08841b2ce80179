// The one place a view's clicks and keys turn into selection changes and rename entry. A view
// reports the gesture and answers geometry questions; it keeps no selection rules of its own.
import { resolveListArrowIndex } from '../browser/browser-helpers';
import { isParentEntry, type FileEntry } from '../file-entry';

/** A second click on a selected name within this window of the first starts a rename. */
export const SLOW_CLICK_MIN_MS = 500;
export const SLOW_CLICK_MAX_MS = 1000;

/** What the controller drives: the pane's view manager. */
export interface SelectionTarget {
	readonly displayOrderFiles: readonly FileEntry[];
	readonly selectedFile: FileEntry | null;
	readonly selectedCount: number;
	isPathSelected(path: string): boolean;
	applyFileSelectionClick(files: readonly FileEntry[], entry: FileEntry, toggle: boolean, range: boolean): void;
	selectSingle(entry: FileEntry | null): void;
	clearSelection(): void;
	startEdit(filePath: string, columnId: string): void;
	/** Ends that cell's edit unsaved, if it is still the one edited. */
	cancelEdit(filePath: string, columnId: string): void;
}

export type Move = 'next' | 'previous' | 'above' | 'below';

/**
 * Where a move lands in the display order: the index, or null when the view does not use the
 * move. `current` is -1 when nothing is focused.
 */
export interface ViewGeometry {
	step(current: number, move: Move, count: number): number | null;
}

const KEY_MOVES: Record<string, Move> = { ArrowDown: 'below', ArrowUp: 'above', ArrowRight: 'next', ArrowLeft: 'previous' };

/** A one-column list: Up and Down only; with nothing focused Down takes the first and Up the last. */
export const listGeometry: ViewGeometry = {
	step(current, move, count) {
		if (move !== 'above' && move !== 'below') return null;
		return resolveListArrowIndex(current, count, move === 'below' ? 'ArrowDown' : 'ArrowUp');
	}
};

export interface ClickGesture {
	toggle: boolean;
	range: boolean;
	/** The click landed where a slow second click renames (the name cell in Details, the item elsewhere). */
	onRenameTarget: boolean;
	/** The click opens or closes a cell's value editor (Details), which selects its entry alone. */
	onCellEditor?: boolean;
	/** When the click was made (its event's `timeStamp`), so a busy page's late handling cannot make a slow click quick. */
	at?: number;
}

export interface KeyGesture {
	key: string;
	altKey?: boolean;
	ctrlKey?: boolean;
	metaKey?: boolean;
	shiftKey?: boolean;
}

export type ClickOutcome = 'selection' | 'kept' | 'rename';

export class SelectionController {
	readonly #target: SelectionTarget;
	readonly #now: () => number;
	#lastClick: { path: string; at: number } | null = null;
	// The item whose rename the last click started: a double click begun by that click opens it instead.
	#renamedByClick: string | null = null;

	// The clock of events' `timeStamp`.
	constructor(target: SelectionTarget, now: () => number = () => performance.now()) {
		this.#target = target;
		this.#now = now;
	}

	/**
	 * A click on an item: a selected item clicked on its rename target (not "..", no Shift) keeps
	 * the selection, and a slow second plain click there on the only selected item renames it;
	 * every other click is a selection click in display order.
	 */
	click(entry: FileEntry, gesture: ClickGesture): ClickOutcome {
		const target = this.#target;
		const now = gesture.at ?? this.#now();
		const previous = this.#lastClick;
		this.#lastClick = { path: entry.path, at: now };
		if (this.#renamedByClick !== entry.path) this.#renamedByClick = null;
		// A plain click on the only selected entry would deselect it; editing one of its cells keeps it.
		if (gesture.onCellEditor && !gesture.toggle && !gesture.range) {
			target.selectSingle(entry);
			return 'selection';
		}
		const keeps = gesture.onRenameTarget && !gesture.range && !isParentEntry(entry) && target.isPathSelected(entry.path);
		if (!keeps) {
			target.applyFileSelectionClick(target.displayOrderFiles, entry, gesture.toggle, gesture.range);
			return 'selection';
		}
		const elapsed = previous?.path === entry.path ? now - previous.at : -1;
		if (!gesture.toggle && target.selectedCount === 1 && elapsed >= SLOW_CLICK_MIN_MS && elapsed <= SLOW_CLICK_MAX_MS) {
			this.#lastClick = null;
			this.#renamedByClick = entry.path;
			target.startEdit(entry.path, 'name');
			return 'rename';
		}
		return 'kept';
	}

	/**
	 * A double click records its time, so the click after it is not slow. When its first click was
	 * a slow one that started renaming the item, the rename ends unsaved: the double click opens it.
	 */
	doubleClick(entry: FileEntry, at?: number): void {
		this.#lastClick = { path: entry.path, at: at ?? this.#now() };
		if (this.#renamedByClick === entry.path) this.#target.cancelEdit(entry.path, 'name');
		this.#renamedByClick = null;
	}

	/** A click on empty space clears the selection. */
	emptySpaceClick(): void {
		this.#target.clearSelection();
	}

	/**
	 * An arrow key moves the focus and selects the entry it lands on alone; Home and End go to the
	 * first and last entry. With Shift the move extends the selection from its anchor, as a Shift
	 * click would. Keys with Alt, Ctrl or Meta held are not taken. Answers whether the key was used.
	 */
	key(gesture: KeyGesture, geometry: ViewGeometry): boolean {
		if (gesture.altKey || gesture.ctrlKey || gesture.metaKey) return false;
		const move = KEY_MOVES[gesture.key];
		const edge = gesture.key === 'Home' || gesture.key === 'End';
		if (!move && !edge) return false;
		const files = this.#target.displayOrderFiles;
		if (files.length === 0) return false;
		const focused = this.#target.selectedFile;
		const current = focused ? files.findIndex((f) => f.path === focused.path) : -1;
		const next = move ? geometry.step(current, move, files.length) : gesture.key === 'Home' ? 0 : files.length - 1;
		if (next === null) return false;
		const entry = files[next];
		if (!entry) return true;
		if (gesture.shiftKey && entry.path) this.#target.applyFileSelectionClick(files, entry, false, true);
		else this.#target.selectSingle(entry);
		return true;
	}

	/** Escape clears a selection; answers whether there was one to clear. */
	escape(): boolean {
		if (this.#target.selectedCount === 0 && !this.#target.selectedFile) return false;
		this.#target.clearSelection();
		return true;
	}

	/** F2: renaming of the focused selected item, unless it is "..". Answers whether it started. */
	beginRename(): boolean {
		const target = this.#target;
		const entry = target.selectedFile ?? target.displayOrderFiles.find((f) => target.isPathSelected(f.path));
		if (!entry?.path || isParentEntry(entry) || !target.isPathSelected(entry.path)) return false;
		this.#lastClick = null;
		this.#renamedByClick = null;
		target.startEdit(entry.path, 'name');
		return true;
	}
}
