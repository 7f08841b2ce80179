// The window's one file drag as the first screen has it: the state the rows and the ghost read, and
// the answers the page's events need at once. Everything past a press (the threshold, the moves, the
// hit tests, the hand-off to the operating system and the drop) is the drag's code (drag-drop-flow),
// loaded with the first press on an item or after the first rows; a press armed before it is in is
// held with the window's mouse events since, and they are taken in order once it is.
import type { ToastOptions } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';
import type { CalendarTransfer, ConflictResolution, FileOperation } from '../clipboard/clipboard-service.svelte';
import type { WindowDragDropEvent } from '$lib/main/window-file-drop';
import type { DropPane } from './drop-execution';
import type { MoveFollowers } from '../clipboard/follow-moves';
import { isCopyModifier, sourceFiles, targetPath, QUOREX_DRAG_TYPE, type DragOperation, type DragSource, type DropTarget } from './drop-markers';
import type { FileDrag } from './drag-drop-flow';
import { onDemand, type OnDemand } from '$lib/core/on-demand';
import { endDocumentDrag, isOwnDocumentDrag, watchDocumentDrags } from '$lib/core/document-drags';

const DRAG_CODE_FAILED = 'The file drag could not load its code';

/** The drag past its press, whose code loads with the first press on an item or after the first rows. */
export type DragFlow = typeof import('./drag-drop-flow');

export type AppPlatform = 'windows' | 'macos' | 'linux';

/** What the service needs of the window: the core, the tabs and panes, the dialogs and toasts. */
export interface DragDropHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	platform(): AppPlatform;
	/** The current folder of a tab's explorer pane. */
	tabPath(tabId: string): string | null | undefined;
	switchToTab(tabId: string): void;
	/** Workspace roots of the open tabs' panes whose storage mode is "portable". */
	portableRoots(): readonly string[];
	panes(): readonly DropPane[];
	/** The protected-folder warning; answers whether the user goes ahead. */
	confirmProtected(): Promise<boolean>;
	chooseConflict(names: string[], operation: DragOperation): Promise<ConflictResolution | null | undefined>;
	favorites?(): { updateMovedPaths(changes: readonly { from: string; to: string }[]): Promise<unknown> } | undefined;
	announce?: MoveFollowers['announce'];
	calendarTransfer?(): CalendarTransfer | undefined;
	toast(options: ToastOptions): void;
	/** Tooltips off for the drag (and hidden at once), or back on. */
	suppressTooltips(suppressed: boolean): void;
	/**
	 * The shell's drag-out: answers how the operating system's drag ended ("Dropped", "Cancelled"...).
	 * Absent where the page cannot hand files to other programs (a browser tab with `--serve`).
	 */
	startDrag?(items: string[], icon: string): Promise<string>;
}

/** The window's services as the first screen has them: the two asked at once, and the rest, which the drag's code waits for. */
export interface DragDropWindow extends Pick<DragDropHost, 'platform' | 'tabPath'> {
	services(): Promise<DragDropHost>;
}

type Point = { x: number; y: number };
type PointerListener = (x: number, y: number) => void;

/** The view a dragged item belongs to: its selection and its sorted entries. */
export interface DraggableView {
	readonly selectedPaths: readonly string[];
	readonly displayOrderFiles: readonly FileEntry[];
	isPathSelected(path: string): boolean;
	selectSingle(entry: FileEntry): void;
}

/** The selected entries in selection order, as the view lists them; unknown paths are dropped. */
export function getSelectedFiles(view: Pick<DraggableView, 'selectedPaths' | 'displayOrderFiles'>): FileEntry[] {
	const byPath = new Map(view.displayOrderFiles.map((f) => [f.path, f]));
	return view.selectedPaths.flatMap((p) => byPath.get(p) ?? []);
}

/** What the drag's code reaches of the service besides its state. */
export interface DragReach {
	host(): DragDropHost | null;
	/** Tells the pointer's listeners where it is; (-1, -1) once it has left the window. */
	pointer(x: number, y: number): void;
}

// The window's mouse events a held press waits with.
const HELD_EVENTS = ['mousemove', 'mouseup', 'pointerup', 'pointercancel'];

export class DragDropService {
	isDragging = $state(false);
	source = $state.raw<DragSource | null>(null);
	operation = $state<DragOperation>('move');
	hoveredTarget = $state.raw<DropTarget | null>(null);
	ghostPosition = $state.raw<Point>({ x: 0, y: 0 });
	grabbedFile = $state.raw<FileEntry | null>(null);
	isOsHandoff = $state(false);
	isOperating = $state(false);
	operationMessage = $state('');

	draggedElement: HTMLElement | null = null;
	#window: DragDropWindow | DragDropHost | null = null;
	// The services the drag's code runs on: at once for a whole host, else once the window's are in.
	#host: DragDropHost | null = null;
	#pointerListeners = new Set<PointerListener>();
	readonly #flow: OnDemand<DragFlow>;
	// The drag's code once in: a row's validity reads it.
	#drag = $state.raw<FileDrag | null>(null);
	/** A press armed before the drag's code is in, and the window's mouse events since. */
	#held: { arm: (drag: FileDrag) => void; events: MouseEvent[] } | null = null;
	#hold = (event: MouseEvent) => void this.#held?.events.push(event);

	constructor(flow: OnDemand<DragFlow> = onDemand(() => import('./drag-drop-flow'))) {
		this.#flow = flow;
		const loaded = flow.loaded();
		if (loaded) this.#drag = this.#make(loaded);
	}

	#make(flow: DragFlow): FileDrag {
		return new flow.FileDrag(this, {
			host: () => this.#host,
			pointer: (x, y) => {
				for (const listener of this.#pointerListeners) listener(x, y);
			}
		});
	}

	/** Loads the drag's code and the window's services; a press held meanwhile is armed then and its mouse events taken in order. */
	loadTargets(): Promise<FileDrag> {
		const given = this.#window;
		const services = given && 'services' in given ? given.services() : null;
		return Promise.all([this.#flow.load(), services]).then(
			([flow, host]) => {
				if (host && this.#window === given) this.#host = host;
				const drag = this.#drag ?? this.#make(flow);
				this.#drag = drag;
				const held = this.#held;
				this.#dropHeld();
				if (held) {
					held.arm(drag);
					for (const event of held.events) drag.take(event);
				}
				return drag;
			},
			(err: unknown) => {
				if (this.#held) console.error(DRAG_CODE_FAILED, err);
				this.#dropHeld();
				throw err;
			}
		);
	}

	/** Installs the window's services (the rest of a window's load with the drag's code); answers how to take them back. */
	configure(given: DragDropWindow | DragDropHost): () => void {
		this.#window = given;
		this.#host = 'services' in given ? null : given;
		watchDocumentDrags();
		return () => {
			endDocumentDrag();
			if (this.#window !== given) return;
			this.cancelDrag();
			this.#window = null;
			this.#host = null;
		};
	}

	get platform(): AppPlatform {
		return this.#window?.platform() ?? 'linux';
	}
	get draggedFiles(): FileEntry[] {
		return this.source?.type === 'external' ? [] : sourceFiles(this.source);
	}
	get fileCount(): number {
		return this.draggedFiles.length;
	}

	// Validity

	/** Whether `target` takes the drag; nothing does until the drag's code is in. */
	canDropOn = (target: DropTarget | null): boolean => this.#drag?.canDropOn(target) ?? false;

	isFolderDropTarget = (file: FileEntry) => this.isDragging && this.hoveredTarget?.type === 'folder' && this.hoveredTarget.path === file.path;
	/** With `path`, only while the pane is hovered at that folder (one column of the column view). */
	isPaneDropTarget = (paneId: string, path?: string) =>
		this.isDragging &&
		this.hoveredTarget?.type === 'pane-background' &&
		this.hoveredTarget.paneId === paneId &&
		(path === undefined || this.hoveredTarget.path === path);
	canDropOnFolder = (file: FileEntry, paneId: string) =>
		file.is_dir && file.name !== '..' && this.canDropOn({ type: 'folder', path: file.path, paneId });
	isNavigatorDropTarget = (path: string) => this.isDragging && this.hoveredTarget?.type === 'navigator' && this.hoveredTarget.path === path;
	isBreadcrumbDropTarget = (path: string) => this.isDragging && this.hoveredTarget?.type === 'breadcrumb' && this.hoveredTarget.path === path;
	isTabDropTarget = (tabId: string) => this.isDragging && this.hoveredTarget?.type === 'tab' && this.hoveredTarget.tabId === tabId;

	isCopyModifier = (event: { altKey: boolean; ctrlKey: boolean }) => isCopyModifier(event, this.platform);

	onDragPointer(listener: PointerListener): () => void {
		this.#pointerListeners.add(listener);
		return () => this.#pointerListeners.delete(listener);
	}

	// Arming

	/** Arms a drag of `files` from a pane; refused with no files, not the left button, or an unconfirmed protected folder. */
	prepareFileDrag(paneId: string, files: FileEntry[], element: HTMLElement | null, event: MouseEvent, grabbed: FileEntry | null = null): void {
		const source: DragSource = { type: 'internal', paneId, files: [...files] };
		this.#arm((drag) => drag.prepare(source, element, event, grabbed ?? files[0] ?? null));
	}

	preparePreviewDrag(file: FileEntry, element: HTMLElement | null, event: MouseEvent): void {
		this.#arm((drag) => drag.prepare({ type: 'preview', file }, element, event, file));
	}

	#arm(arm: (drag: FileDrag) => void): void {
		if (this.#drag && (this.#host || !this.#window)) return arm(this.#drag);
		this.#dropHeld();
		this.#held = { arm, events: [] };
		for (const type of HELD_EVENTS) window.addEventListener(type, this.#hold as EventListener, true);
		this.loadTargets().catch(() => {});
	}

	#dropHeld(): void {
		if (!this.#held) return;
		this.#held = null;
		for (const type of HELD_EVENTS) window.removeEventListener(type, this.#hold as EventListener, true);
	}

	/** Window drag events of a drag handed to the operating system; true when the event is this drag's. */
	handleWindowDragDrop(event: WindowDragDropEvent): boolean {
		return this.#drag?.windowDragDrop(event) ?? false;
	}

	// Document drags (another part of the page dragging paths with the document's own events; only
	// a drag this document started counts)

	isFileDrag = (event: DragEvent): boolean => isOwnDocumentDrag(event, QUOREX_DRAG_TYPE);

	/** A document drag over a navigator row or a tab: the drop effect by validity. */
	handleDocumentDragOver(event: DragEvent, target: DropTarget): void {
		if (!this.isFileDrag(event)) return;
		event.preventDefault();
		const operation: DragOperation = this.isCopyModifier(event) ? 'copy' : 'move';
		// The paths are readable only at the drop; until then the effect follows the modifier.
		const valid = target.type === 'tab' ? !!this.#window?.tabPath(target.tabId) : !!targetPath(target, () => '');
		if (event.dataTransfer) event.dataTransfer.dropEffect = valid ? operation : 'none';
	}

	/** A document drop on a navigator row or a tab runs as a drag of those paths would, once the drag's code is in. */
	async handleDocumentDrop(event: DragEvent, target: DropTarget): Promise<FileOperation[] | null> {
		if (!this.isFileDrag(event) || this.source) return null;
		event.preventDefault();
		// The paths are readable only while the drop is dispatched.
		const data = event.dataTransfer?.getData(QUOREX_DRAG_TYPE) ?? '';
		let drag: FileDrag;
		try {
			drag = await this.loadTargets();
		} catch (err) {
			console.error(DRAG_CODE_FAILED, err);
			return null;
		}
		return drag.documentDrop(data, target, event);
	}

	cancelDrag(): void {
		this.#dropHeld();
		this.#drag?.cancel();
	}

	/** Escape while a drag shows, or is held for its code. */
	cancelOnEscape(event: KeyboardEvent): boolean {
		if (event.key !== 'Escape' || !(this.isDragging || this.#held) || this.isOperating) return false;
		this.cancelDrag();
		return true;
	}
}

export const dragDropService = new DragDropService();
