// The window's one file drag: press and move on an item, the ghost, and the state the rows read. The
// hit tests under the pointer, the drop and the hand-off to the operating system near the window's
// edge are the drag's code (drag-drop-flow), loaded with the first press; a drag armed before it is
// in shows at once, and its moves and release are taken once it is.
import type { ToastOptions } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';
import type { CalendarTransfer, ConflictResolution, FileOperation } from '../clipboard/clipboard-service.svelte';
import type { WindowDragDropEvent } from '$lib/main/window-file-drop';
import type { DropPane } from './drop-execution';
import type { MoveFollowers } from '../clipboard/follow-moves';
import {
	DRAG_HOVER_OPEN_DELAY,
	DRAG_THRESHOLD,
	isCopyModifier,
	isInProtectedFolder,
	nearWindowEdge,
	sameTarget,
	sourceFiles,
	targetPath,
	QUOREX_DRAG_TYPE,
	type DragOperation,
	type DragSource,
	type DropTarget
} from './drop-markers';
import type { CompiledSource } from './drop-targets';
import type { DragInternals, HandOff } from './drag-drop-flow';
import { onDemand, type OnDemand } from '$lib/core/on-demand';
import { endDocumentDrag, isOwnDocumentDrag, watchDocumentDrags } from '$lib/core/document-drags';

/** The drag's hit tests, hand-off and drop, whose code loads with the first press on an item or after the first rows. */
export type DragFlow = typeof import('./drag-drop-flow');

export const HANDOFF_SWALLOW_MS = 300;
export const HANDOFF_CLAIM_WAIT_MS = 250;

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

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

function clearTextSelection(): void {
	if (typeof window !== 'undefined') window.getSelection?.()?.removeAllRanges();
}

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
	#host: DragDropHost | null = null;
	#press: Point = { x: 0, y: 0 };
	#thresholdMet = false;
	#listening = false;
	readonly #handoff: HandOff = { handedOff: false, settled: false, swallowUntil: 0, dragIcon: null };
	#pointerListeners = new Set<PointerListener>();
	#pending: Point | null = null;
	#frame = 0;
	#tabTimer: ReturnType<typeof setTimeout> | null = null;
	#warningAcknowledged = false;
	/** Each drag's number, so a late end of an earlier hand-off leaves a later drag alone. */
	#generation = 0;
	readonly #targets: OnDemand<DragFlow>;
	// Set once the drag's code is in: a row's validity reads it.
	#targetsIn = $state(false);
	/** What the drag's code reaches of this service. */
	readonly #internals: DragInternals = {
		service: this,
		host: () => this.#host,
		generation: () => this.#generation,
		nextGeneration: () => ++this.#generation,
		handoff: this.#handoff,
		show: (point) => this.#show(point),
		pointer: (x, y) => {
			for (const listener of this.#pointerListeners) listener(x, y);
		},
		swallowNextClick: () => this.#swallowNextClick(),
		finish: () => this.#finish()
	};

	constructor(targets: OnDemand<DragFlow> = onDemand(() => import('./drag-drop-flow'))) {
		this.#targets = targets;
		this.#targetsIn = targets.loaded() !== null;
	}

	/** Loads the drag's code; a drag armed before it is in shows at once and goes on once it is. */
	loadTargets(): Promise<DragFlow> {
		return this.#targets.load().then((targets) => {
			this.#targetsIn = true;
			return targets;
		});
	}

	/** Runs `run` with the hit tests' code: at once when it is in, else once loaded, if the drag is still the same one. */
	#withTargets(run: (targets: DragFlow) => void): void {
		const loaded = this.#targets.loaded();
		if (loaded) return run(loaded);
		const generation = this.#generation;
		this.loadTargets().then(
			(targets) => {
				if (generation === this.#generation && this.source) run(targets);
			},
			(err: unknown) => {
				console.error('The file drag could not load its code', err);
				if (generation === this.#generation) this.cancelDrag();
			}
		);
	}

	/** Installs the window's services; answers how to take them back. */
	configure(host: DragDropHost): () => void {
		this.#host = host;
		watchDocumentDrags();
		return () => {
			endDocumentDrag();
			if (this.#host !== host) return;
			this.cancelDrag();
			this.#host = null;
		};
	}

	get platform(): AppPlatform {
		return this.#host?.platform() ?? 'linux';
	}
	get draggedFiles(): FileEntry[] {
		return this.source?.type === 'external' ? [] : sourceFiles(this.source);
	}
	get fileCount(): number {
		return this.draggedFiles.length;
	}
	get sourcePaneId(): string | null {
		return this.source?.type === 'internal' ? this.source.paneId : null;
	}

	// Validity

	/** Whether `target` takes the drag; nothing does until the hit tests' code is in. */
	canDropOn = (target: DropTarget | null): boolean => {
		const targets = this.#targetsIn ? this.#targets.loaded() : null;
		if (!targets) return false;
		return targets.canDropOn(target, {
			source: this.source,
			operation: this.operation,
			tabPath: (id) => this.#host?.tabPath(id),
			portableRoots: this.#host?.portableRoots() ?? [],
			compiled: this.#compiled(targets)
		});
	};

	#compiledFor: { source: DragSource; compiled: CompiledSource } | null = null;

	#compiled(targets: DragFlow): CompiledSource | undefined {
		const source = this.source;
		if (!source) return undefined;
		if (this.#compiledFor?.source !== source) this.#compiledFor = { source, compiled: targets.compileSource(sourceFiles(source)) };
		return this.#compiledFor.compiled;
	}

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
	isDragFromSamePane = (paneId: string) => this.sourcePaneId === paneId;

	isCopyModifier = (event: { altKey: boolean; ctrlKey: boolean }) => isCopyModifier(event, this.platform);

	updateHoveredTarget(target: DropTarget | null): void {
		if (!sameTarget(this.hoveredTarget, target)) this.hoveredTarget = target;
	}

	updateOperation(event: { altKey: boolean; ctrlKey: boolean }): void {
		this.operation = this.source?.type === 'external' || this.isCopyModifier(event) ? 'copy' : 'move';
	}

	startTabHoverTimer(tabId: string, delay = DRAG_HOVER_OPEN_DELAY): void {
		this.clearTabHoverTimer();
		this.#tabTimer = setTimeout(() => {
			this.#tabTimer = null;
			this.#host?.switchToTab(tabId);
		}, delay);
	}

	clearTabHoverTimer(): void {
		if (this.#tabTimer !== null) clearTimeout(this.#tabTimer);
		this.#tabTimer = null;
	}

	onDragPointer(listener: PointerListener): () => void {
		this.#pointerListeners.add(listener);
		return () => this.#pointerListeners.delete(listener);
	}

	// Arming

	/** Arms a drag of `files` from a pane; false when refused (no files, not the left button, an unconfirmed protected folder). */
	prepareFileDrag(paneId: string, files: FileEntry[], element: HTMLElement | null, event: MouseEvent, grabbed: FileEntry | null = null): boolean {
		return this.#prepare({ type: 'internal', paneId, files: [...files] }, element, event, grabbed ?? files[0] ?? null);
	}

	preparePreviewDrag(file: FileEntry, element: HTMLElement | null, event: MouseEvent): boolean {
		return this.#prepare({ type: 'preview', file }, element, event, file);
	}

	#prepare(source: DragSource, element: HTMLElement | null, event: MouseEvent, grabbed: FileEntry | null): boolean {
		const files = sourceFiles(source);
		if (files.length === 0 || event.button !== 0) return false;
		const roots = this.#host?.portableRoots() ?? [];
		if (!this.#warningAcknowledged && files.some((f) => isInProtectedFolder(f.path, roots))) {
			void this.#warn();
			return false;
		}
		this.cancelDrag();
		this.#generation++;
		this.#host?.suppressTooltips(true);
		this.source = source;
		this.grabbedFile = grabbed;
		this.updateOperation(event);
		this.draggedElement = element;
		this.#press = { x: event.clientX, y: event.clientY };
		this.#thresholdMet = false;
		this.#attachWindow();
		if (!this.#targets.loaded()) this.loadTargets().catch(() => {});
		return true;
	}

	async #warn(): Promise<void> {
		const proceed = (await this.#host?.confirmProtected().catch(() => false)) ?? false;
		if (proceed) this.#warningAcknowledged = true;
	}

	#attachWindow(): void {
		if (this.#listening || typeof window === 'undefined') return;
		this.#listening = true;
		window.addEventListener('mousemove', this.#onMove, true);
		window.addEventListener('mouseup', this.#onRelease, true);
		window.addEventListener('pointerup', this.#onRelease, true);
		window.addEventListener('pointercancel', this.#onRelease, true);
	}

	#detachWindow(): void {
		if (!this.#listening) return;
		this.#listening = false;
		window.removeEventListener('mousemove', this.#onMove, true);
		window.removeEventListener('mouseup', this.#onRelease, true);
		window.removeEventListener('pointerup', this.#onRelease, true);
		window.removeEventListener('pointercancel', this.#onRelease, true);
	}

	// Moving

	#show(point: Point): void {
		if (!this.isDragging) clearTextSelection();
		this.isDragging = true;
		this.draggedElement?.classList.add('file-dragging');
		document.body.classList.add('file-drag-active');
		this.ghostPosition = point;
		for (const listener of this.#pointerListeners) listener(point.x, point.y);
	}

	#onMove = (event: MouseEvent): void => {
		if (!this.source) return;
		const point = { x: event.clientX, y: event.clientY };
		if (!this.#thresholdMet) {
			if (distance(point, this.#press) < DRAG_THRESHOLD) return;
			this.#thresholdMet = true;
		}
		this.#show(point);
		this.updateOperation(event);
		if (this.#host?.startDrag && nearWindowEdge(point.x, point.y, window.innerWidth, window.innerHeight)) {
			this.#dropPendingHitTest();
			this.#handOff();
			return;
		}
		this.#pending = point;
		if (!this.#frame) this.#frame = requestAnimationFrame(() => this.#runPendingHitTest());
	};

	#runPendingHitTest(): void {
		this.#frame = 0;
		const point = this.#pending;
		if (!point) return;
		// Before the hit tests' code is in, the point waits for it (a later move replaces it).
		if (!this.#targets.loaded()) return this.#withTargets(() => this.#runPendingHitTest());
		this.#pending = null;
		this.hitTestAt(point.x, point.y);
	}

	#dropPendingHitTest(): void {
		if (this.#frame) cancelAnimationFrame(this.#frame);
		this.#frame = 0;
		this.#pending = null;
	}

	/** Finds the valid target under a point, and (re)starts the tab wait when it is over a tab. */
	hitTestAt(x: number, y: number): DropTarget | null {
		const targets = this.#targets.loaded();
		if (!targets) {
			this.#pending = { x, y };
			this.#withTargets(() => this.#runPendingHitTest());
			return null;
		}
		const elements = typeof document.elementsFromPoint === 'function' ? document.elementsFromPoint(x, y) : [];
		const { target, tabId } = targets.hitTest(elements, this.canDropOn, (id) => this.startTabHoverTimer(id));
		if (tabId === null) this.clearTabHoverTimer();
		this.updateHoveredTarget(target);
		return target;
	}

	#onRelease = (event: MouseEvent | PointerEvent): void => {
		if (event.type !== 'pointercancel' && event.button !== 0) return;
		this.#detachWindow();
		if (!this.#thresholdMet) {
			this.cancelDrag();
			return;
		}
		if (this.#frame) {
			const point = this.#pending;
			this.#dropPendingHitTest();
			if (point) this.hitTestAt(point.x, point.y);
		}
		this.#swallowNextClick();
		this.#finish();
	};

	/** The release's drop, once the hit tests' code is in: a release before that drops when it comes. */
	#finish(): void {
		this.#withTargets(() => {
			if (this.hoveredTarget && this.canDropOn(this.hoveredTarget)) void this.executeDrop();
			else this.cancelDrag();
		});
	}

	/** The click that follows a release would select or open what lies under it; it is eaten, if it comes at once. */
	#swallowNextClick(): void {
		const swallow = (e: Event) => {
			e.preventDefault();
			e.stopPropagation();
			window.removeEventListener('click', swallow, true);
		};
		window.addEventListener('click', swallow, true);
		setTimeout(() => window.removeEventListener('click', swallow, true), 50);
	}

	// Hand-off to the operating system

	#handOff(): void {
		if (this.#handoff.handedOff) return;
		this.#handoff.handedOff = true;
		if (this.draggedFiles.length === 0 || !this.#host?.startDrag) {
			this.cancelDrag();
			return;
		}
		this.#detachWindow();
		this.isOsHandoff = true;
		this.#handoff.settled = false;
		if (this.source?.type !== 'external') {
			window.addEventListener('keydown', this.#onKey, true);
			window.addEventListener('keyup', this.#onKey, true);
		}
		this.#withTargets((flow) => void flow.handOff(this.#internals));
	}

	#onKey = (event: KeyboardEvent): void => this.updateOperation(event);

	/** Window drag events of a drag handed to the operating system; true when the event is this drag's. */
	handleWindowDragDrop(event: WindowDragDropEvent): boolean {
		if (!this.isOsHandoff) return Date.now() < this.#handoff.swallowUntil;
		if (event.type === 'drop') this.#handoff.swallowUntil = Date.now() + HANDOFF_SWALLOW_MS;
		this.#withTargets((flow) => flow.windowDragDrop(this.#internals, event));
		return true;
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
		if (event.dataTransfer) event.dataTransfer.dropEffect = this.#documentTarget(target) ? operation : 'none';
	}

	/** A document drop on a navigator row or a tab runs as a drag of those paths would. */
	async handleDocumentDrop(event: DragEvent, target: DropTarget): Promise<FileOperation[] | null> {
		if (!this.isFileDrag(event) || this.source) return null;
		event.preventDefault();
		// The paths are readable only while the drop is dispatched.
		const data = event.dataTransfer?.getData(QUOREX_DRAG_TYPE) ?? '';
		let flow = this.#targets.loaded();
		if (!flow) {
			try {
				flow = await this.loadTargets();
			} catch (err) {
				console.error('The file drag could not load its code', err);
				return null;
			}
		}
		return flow.documentDrop(this.#internals, data, target, event);
	}

	#documentTarget(target: DropTarget): boolean {
		return target.type === 'tab' ? !!this.#host?.tabPath(target.tabId) : !!targetPath(target, () => '');
	}

	// The drop

	async executeDrop(): Promise<FileOperation[] | null> {
		return (this.#targets.loaded() ?? (await this.loadTargets())).executeDrop(this.#internals);
	}

	cancelDrag(): void {
		this.#detachWindow();
		this.#dropPendingHitTest();
		if (typeof window !== 'undefined') {
			window.removeEventListener('keydown', this.#onKey, true);
			window.removeEventListener('keyup', this.#onKey, true);
		}
		this.draggedElement?.classList.remove('file-dragging');
		if (typeof document !== 'undefined') document.body.classList.remove('file-drag-active');
		// A drag handed to the system comes back with the button's travel taken for a text selection.
		if (this.#thresholdMet) clearTextSelection();
		const wasActive = this.source !== null;
		this.isDragging = false;
		this.source = null;
		this.#compiledFor = null;
		this.grabbedFile = null;
		this.updateHoveredTarget(null);
		this.draggedElement = null;
		this.#thresholdMet = false;
		this.isOsHandoff = false;
		this.#handoff.handedOff = false;
		this.#handoff.settled = false;
		this.ghostPosition = { x: 0, y: 0 };
		this.operation = 'move';
		this.clearTabHoverTimer();
		if (wasActive) this.#host?.suppressTooltips(false);
	}

	/** Escape while a drag shows. */
	cancelOnEscape(event: KeyboardEvent): boolean {
		if (event.key !== 'Escape' || !this.isDragging || this.isOperating) return false;
		this.cancelDrag();
		return true;
	}
}

export const dragDropService = new DragDropService();
