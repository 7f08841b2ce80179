// The window's one file drag: press and move on an item, hit tests under the pointer, the ghost,
// the drop, and the hand-off to the operating system near the window's edge.
import type { ToastOptions } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';
import type { CalendarTransfer, ConflictResolution, FileOperation } from '../clipboard/clipboard-service.svelte';
import type { WindowDragDropEvent } from '$lib/main/window-file-drop';
import type { DropPane } from './drop-execution';
import {
	DRAG_HOVER_OPEN_DELAY,
	DRAG_THRESHOLD,
	canDropOn,
	compileSource,
	documentDragPaths,
	hitTest,
	isCopyModifier,
	isInProtectedFolder,
	nearWindowEdge,
	sameTarget,
	sourceFiles,
	targetPath,
	QUOREX_DRAG_TYPE,
	type CompiledSource,
	type DragOperation,
	type DragSource,
	type DropTarget
} from './drop-targets';
import { getLeafName, isImageFile } from 'brenmoor-ui';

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
	headers?(): { relocate?(from: string, to: string): Promise<unknown> | unknown } | undefined;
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
	#handoffSettled = false;
	#handedOff = false;
	#swallowUntil = 0;
	#pointerListeners = new Set<PointerListener>();
	#pending: Point | null = null;
	#frame = 0;
	#tabTimer: ReturnType<typeof setTimeout> | null = null;
	#warningAcknowledged = false;
	#dragIcon: Promise<string> | null = null;
	/** Each drag's number, so a late end of an earlier hand-off leaves a later drag alone. */
	#generation = 0;
	/**
	 * Whether a drag the window's own document started is under way. A drag begun in a frame (a
	 * plug-in's) or in another program starts none here, so the paths it carries are never taken.
	 */
	#ownDocumentDrag = false;

	/** Installs the window's services; answers how to take them back. */
	configure(host: DragDropHost): () => void {
		this.#host = host;
		const stopWatching = this.#watchOwnDrags();
		return () => {
			stopWatching();
			if (this.#host !== host) return;
			this.cancelDrag();
			this.#host = null;
		};
	}

	#watchOwnDrags(): () => void {
		if (typeof document === 'undefined') return () => {};
		const started = () => void (this.#ownDocumentDrag = true);
		const ended = () => void (this.#ownDocumentDrag = false);
		document.addEventListener('dragstart', started, true);
		document.addEventListener('dragend', ended, true);
		return () => {
			document.removeEventListener('dragstart', started, true);
			document.removeEventListener('dragend', ended, true);
			ended();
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

	canDropOn = (target: DropTarget | null): boolean =>
		canDropOn(target, {
			source: this.source,
			operation: this.operation,
			tabPath: (id) => this.#host?.tabPath(id),
			portableRoots: this.#host?.portableRoots() ?? [],
			compiled: this.#compiled()
		});

	#compiledFor: { source: DragSource; compiled: CompiledSource } | null = null;

	#compiled(): CompiledSource | undefined {
		const source = this.source;
		if (!source) return undefined;
		if (this.#compiledFor?.source !== source) this.#compiledFor = { source, compiled: compileSource(sourceFiles(source)) };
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
			void this.#handOff();
			return;
		}
		this.#pending = point;
		if (!this.#frame) this.#frame = requestAnimationFrame(() => this.#runPendingHitTest());
	};

	#runPendingHitTest(): void {
		this.#frame = 0;
		const point = this.#pending;
		this.#pending = null;
		if (point) this.hitTestAt(point.x, point.y);
	}

	#dropPendingHitTest(): void {
		if (this.#frame) cancelAnimationFrame(this.#frame);
		this.#frame = 0;
		this.#pending = null;
	}

	/** Finds the valid target under a point, and (re)starts the tab wait when it is over a tab. */
	hitTestAt(x: number, y: number): DropTarget | null {
		const elements = typeof document.elementsFromPoint === 'function' ? document.elementsFromPoint(x, y) : [];
		const { target, tabId } = hitTest(elements, this.canDropOn, (id) => this.startTabHoverTimer(id));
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

	#finish(): void {
		if (this.hoveredTarget && this.canDropOn(this.hoveredTarget)) void this.executeDrop();
		else this.cancelDrag();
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

	async #handOff(): Promise<void> {
		if (this.#handedOff) return;
		this.#handedOff = true;
		const files = this.draggedFiles;
		if (files.length === 0 || !this.#host?.startDrag) {
			this.cancelDrag();
			return;
		}
		const generation = this.#generation;
		this.#detachWindow();
		this.isOsHandoff = true;
		this.#handoffSettled = false;
		if (this.source?.type !== 'external') {
			window.addEventListener('keydown', this.#onKey, true);
			window.addEventListener('keyup', this.#onKey, true);
		}
		const icon = await this.#dragImage(files);
		if (generation !== this.#generation) return;
		let result: string;
		try {
			result = await this.#host.startDrag(
				files.map((f) => f.path),
				icon
			);
		} catch {
			if (generation === this.#generation && !this.#handoffSettled) this.cancelDrag();
			return;
		}
		if (generation !== this.#generation) return;
		this.#swallowUntil = Date.now() + HANDOFF_SWALLOW_MS;
		if (result === 'Cancel' || result === 'Cancelled') {
			if (!this.#handoffSettled) {
				this.#handoffSettled = true;
				this.cancelDrag();
			}
			return;
		}
		// Dropped somewhere: a drop back onto the window claims it within the wait, else another program took the paths.
		setTimeout(() => {
			if (generation !== this.#generation || this.#handoffSettled) return;
			this.#handoffSettled = true;
			this.cancelDrag();
		}, HANDOFF_CLAIM_WAIT_MS);
	}

	#onKey = (event: KeyboardEvent): void => this.updateOperation(event);

	/** The first dragged image file, else the application's drag icon (asked once), else nothing. */
	#dragImage(files: readonly FileEntry[]): Promise<string> {
		const image = files.find((f) => !f.is_dir && isImageFile(f.name));
		if (image) return Promise.resolve(image.path);
		this.#dragIcon ??= (this.#host?.invoke<string>('get_drag_icon_path_cmd') ?? Promise.reject(new Error('no host'))).then(
			(p) => (typeof p === 'string' ? p : ''),
			() => {
				this.#dragIcon = null;
				return '';
			}
		);
		return this.#dragIcon;
	}

	/** Window drag events of a drag handed to the operating system; true when the event is this drag's. */
	handleWindowDragDrop(event: WindowDragDropEvent): boolean {
		if (!this.isOsHandoff) return Date.now() < this.#swallowUntil;
		if (event.type === 'leave') {
			this.isDragging = false;
			this.updateHoveredTarget(null);
			this.clearTabHoverTimer();
			document.body.classList.remove('file-drag-active');
			for (const listener of this.#pointerListeners) listener(-1, -1);
			return true;
		}
		const ratio = window.devicePixelRatio || 1;
		const point = { x: event.position.x / ratio, y: event.position.y / ratio };
		if (event.type === 'drop') this.#swallowUntil = Date.now() + HANDOFF_SWALLOW_MS;
		this.#show(point);
		this.hitTestAt(point.x, point.y);
		if (event.type === 'drop') {
			this.#handoffSettled = true;
			this.#swallowNextClick();
			this.#finish();
		}
		return true;
	}

	// Document drags (another part of the page dragging paths with the document's own events; only
	// a drag this document started counts)

	isFileDrag = (event: DragEvent): boolean =>
		this.#ownDocumentDrag && !!event.dataTransfer && [...event.dataTransfer.types].includes(QUOREX_DRAG_TYPE);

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
		const paths = documentDragPaths(event.dataTransfer?.getData(QUOREX_DRAG_TYPE) ?? '');
		if (!paths) return null;
		const files = paths.map((path): FileEntry => ({ ...bareEntry, name: getLeafName(path), path }));
		this.#generation++;
		this.source = { type: 'internal', paneId: '', files };
		this.updateOperation(event);
		this.updateHoveredTarget(target);
		if (!this.canDropOn(target)) {
			this.cancelDrag();
			return null;
		}
		return this.executeDrop();
	}

	#documentTarget(target: DropTarget): boolean {
		return target.type === 'tab' ? !!this.#host?.tabPath(target.tabId) : !!targetPath(target, () => '');
	}

	// The drop

	async executeDrop(): Promise<FileOperation[] | null> {
		const source = this.source;
		const target = this.hoveredTarget;
		const host = this.#host;
		if (!source || !target || !host || !this.canDropOn(target)) {
			this.cancelDrag();
			return null;
		}
		const destDir = targetPath(target, (id) => host.tabPath(id));
		const files = this.draggedFiles;
		const operation = this.operation;
		// The ghost stays behind while the dialog and the progress show.
		this.isDragging = false;
		document.body.classList.remove('file-drag-active');
		try {
			// The transfer's code loads with the first drop.
			const { executeDropRequest } = await import('./drop-execution');
			return await executeDropRequest(
				{
					invoke: (name, args) => host.invoke(name, args),
					chooseConflict: (names, op) => host.chooseConflict(names, op),
					favorites: host.favorites && (() => host.favorites?.()),
					headers: host.headers && (() => host.headers?.()),
					calendarTransfer: host.calendarTransfer && (() => host.calendarTransfer?.()),
					panes: () => host.panes(),
					progress: (message) => {
						this.isOperating = message !== null;
						this.operationMessage = message ?? '';
					},
					toast: (options) => host.toast(options)
				},
				{ sources: files.map((f) => f.path), folders: new Set(files.filter((f) => f.is_dir).map((f) => f.path)), destDir, operation }
			);
		} finally {
			this.isOperating = false;
			this.operationMessage = '';
			this.cancelDrag();
		}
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
		this.#handedOff = false;
		this.#handoffSettled = false;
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

const bareEntry: FileEntry = {
	name: '',
	path: '',
	is_file: true,
	is_dir: false,
	is_workspace: false,
	is_child_workspace: false,
	is_symlink: false,
	symlink_target: null,
	symlink_broken: false,
	online_only: false,
	size: 0,
	created: null,
	modified: null,
	exif_data: null
};

export const dragDropService = new DragDropService();
