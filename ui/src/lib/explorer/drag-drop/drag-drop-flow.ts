// The file drag past its press: the threshold, the moves and hit tests, the tab wait, the hand-off to
// the operating system and what comes back of it, a document drop's paths, and the drop. Its code
// loads with the first press on an item, or after the first rows.
import { getLeafName, isImageFile } from 'brenmoor-ui';
import { makeFileEntry, type FileEntry } from '../file-entry';
import type { FileOperation } from '../clipboard/clipboard-service.svelte';
import type { WindowDragDropEvent } from '$lib/main/window-file-drop';
import type { DragDropService, DragReach } from './drag-drop-service.svelte';
import {
	DRAG_HOVER_OPEN_DELAY,
	DRAG_THRESHOLD,
	canDropOn,
	compileSource,
	documentDragPaths,
	hitTest,
	isInProtectedFolder,
	nearWindowEdge,
	sameTarget,
	sourceFiles,
	targetPath,
	type CompiledSource,
	type DragSource,
	type DropTarget
} from './drop-targets';

export * from './drop-targets';

export const HANDOFF_SWALLOW_MS = 300;
export const HANDOFF_CLAIM_WAIT_MS = 250;

type Point = { x: number; y: number };

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

function clearTextSelection(): void {
	window.getSelection?.()?.removeAllRanges();
}

/** The click that follows a release would select or open what lies under it; it is eaten, if it comes at once. */
function swallowNextClick(): void {
	const swallow = (e: Event) => {
		e.preventDefault();
		e.stopPropagation();
		window.removeEventListener('click', swallow, true);
	};
	window.addEventListener('click', swallow, true);
	setTimeout(() => window.removeEventListener('click', swallow, true), 50);
}

/** The window's file drag from its press on: it writes the service's state, which the rows and the ghost read. */
export class FileDrag {
	readonly #service: DragDropService;
	readonly #reach: DragReach;
	#press: Point = { x: 0, y: 0 };
	#thresholdMet = false;
	#listening = false;
	// The drag handed to the operating system: whether it was, whether its end is known (cancelled,
	// claimed by a drop back here, or taken by another program), until when window drag events are
	// its end and not another program's drag, and the application's drag icon, asked once.
	#handedOff = false;
	#settled = false;
	#swallowUntil = 0;
	#dragIcon: Promise<string> | null = null;
	#pending: Point | null = null;
	#frame = 0;
	#tabTimer: ReturnType<typeof setTimeout> | null = null;
	#warningAcknowledged = false;
	/** Each drag's number, so a late end of an earlier hand-off leaves a later drag alone. */
	#generation = 0;
	#compiledFor: { source: DragSource; compiled: CompiledSource } | null = null;

	constructor(service: DragDropService, reach: DragReach) {
		this.#service = service;
		this.#reach = reach;
	}

	// Validity

	canDropOn(target: DropTarget | null): boolean {
		const service = this.#service;
		const host = this.#reach.host();
		return canDropOn(target, {
			source: service.source,
			operation: service.operation,
			tabPath: (id) => host?.tabPath(id),
			portableRoots: host?.portableRoots() ?? [],
			compiled: this.#compiled()
		});
	}

	#compiled(): CompiledSource | undefined {
		const source = this.#service.source;
		if (!source) return undefined;
		if (this.#compiledFor?.source !== source) this.#compiledFor = { source, compiled: compileSource(sourceFiles(source)) };
		return this.#compiledFor.compiled;
	}

	updateHoveredTarget(target: DropTarget | null): void {
		if (!sameTarget(this.#service.hoveredTarget, target)) this.#service.hoveredTarget = target;
	}

	updateOperation(event: { altKey: boolean; ctrlKey: boolean }): void {
		const service = this.#service;
		service.operation = service.source?.type === 'external' || service.isCopyModifier(event) ? 'copy' : 'move';
	}

	startTabHoverTimer(tabId: string, delay = DRAG_HOVER_OPEN_DELAY): void {
		this.clearTabHoverTimer();
		this.#tabTimer = setTimeout(() => {
			this.#tabTimer = null;
			this.#reach.host()?.switchToTab(tabId);
		}, delay);
	}

	clearTabHoverTimer(): void {
		if (this.#tabTimer !== null) clearTimeout(this.#tabTimer);
		this.#tabTimer = null;
	}

	// Arming

	/** Arms a drag from `source`; false when refused (no files, not the left button, an unconfirmed protected folder). */
	prepare(source: DragSource, element: HTMLElement | null, event: MouseEvent, grabbed: FileEntry | null): boolean {
		const service = this.#service;
		const host = this.#reach.host();
		const files = sourceFiles(source);
		if (files.length === 0 || event.button !== 0) return false;
		const roots = host?.portableRoots() ?? [];
		if (!this.#warningAcknowledged && files.some((f) => isInProtectedFolder(f.path, roots))) {
			void this.#warn();
			return false;
		}
		this.cancel();
		this.#generation++;
		host?.suppressTooltips(true);
		service.source = source;
		service.grabbedFile = grabbed;
		this.updateOperation(event);
		service.draggedElement = element;
		this.#press = { x: event.clientX, y: event.clientY };
		this.#thresholdMet = false;
		this.#attachWindow();
		return true;
	}

	async #warn(): Promise<void> {
		const proceed = (await this.#reach.host()?.confirmProtected().catch(() => false)) ?? false;
		if (proceed) this.#warningAcknowledged = true;
	}

	#attachWindow(): void {
		if (this.#listening) return;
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

	/** A window mouse event that came while the code loaded, taken as if it came now. */
	take(event: MouseEvent): void {
		if (!this.#listening) return;
		if (event.type === 'mousemove') this.#onMove(event);
		else this.#onRelease(event);
	}

	// Moving

	#show(point: Point): void {
		const service = this.#service;
		if (!service.isDragging) clearTextSelection();
		service.isDragging = true;
		service.draggedElement?.classList.add('file-dragging');
		document.body.classList.add('file-drag-active');
		service.ghostPosition = point;
		this.#reach.pointer(point.x, point.y);
	}

	#onMove = (event: MouseEvent): void => {
		if (!this.#service.source) return;
		const point = { x: event.clientX, y: event.clientY };
		if (!this.#thresholdMet) {
			if (distance(point, this.#press) < DRAG_THRESHOLD) return;
			this.#thresholdMet = true;
		}
		this.#show(point);
		this.updateOperation(event);
		if (this.#reach.host()?.startDrag && nearWindowEdge(point.x, point.y, window.innerWidth, window.innerHeight)) {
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
		const { target, tabId } = hitTest(elements, (t) => this.canDropOn(t), (id) => this.startTabHoverTimer(id));
		if (tabId === null) this.clearTabHoverTimer();
		this.updateHoveredTarget(target);
		return target;
	}

	#onRelease = (event: MouseEvent | PointerEvent): void => {
		if (event.type !== 'pointercancel' && event.button !== 0) return;
		this.#detachWindow();
		if (!this.#thresholdMet) {
			this.cancel();
			return;
		}
		if (this.#frame) {
			const point = this.#pending;
			this.#dropPendingHitTest();
			if (point) this.hitTestAt(point.x, point.y);
		}
		swallowNextClick();
		this.#finish();
	};

	/** Drops on the hovered target if it takes the drag, else cancels. */
	#finish(): void {
		const target = this.#service.hoveredTarget;
		if (target && this.canDropOn(target)) void this.executeDrop();
		else this.cancel();
	}

	// Hand-off to the operating system

	#handOff(): void {
		if (this.#handedOff) return;
		this.#handedOff = true;
		const service = this.#service;
		if (service.draggedFiles.length === 0 || !this.#reach.host()?.startDrag) {
			this.cancel();
			return;
		}
		this.#detachWindow();
		service.isOsHandoff = true;
		this.#settled = false;
		if (service.source?.type !== 'external') {
			window.addEventListener('keydown', this.#onKey, true);
			window.addEventListener('keyup', this.#onKey, true);
		}
		void this.#startSystemDrag();
	}

	#onKey = (event: KeyboardEvent): void => this.updateOperation(event);

	/** Hands the armed drag to the operating system and settles it by how that drag ends. */
	async #startSystemDrag(): Promise<void> {
		const host = this.#reach.host();
		const files = this.#service.draggedFiles;
		if (!host?.startDrag) return;
		const generation = this.#generation;
		const icon = await this.#dragImage(files);
		if (generation !== this.#generation) return;
		let result: string;
		try {
			result = await host.startDrag(
				files.map((f) => f.path),
				icon
			);
		} catch {
			if (generation === this.#generation && !this.#settled) this.cancel();
			return;
		}
		if (generation !== this.#generation) return;
		this.#swallowUntil = Date.now() + HANDOFF_SWALLOW_MS;
		if (result === 'Cancel' || result === 'Cancelled') {
			if (!this.#settled) {
				this.#settled = true;
				this.cancel();
			}
			return;
		}
		// Dropped somewhere: a drop back onto the window claims it within the wait, else another program took the paths.
		setTimeout(() => {
			if (generation !== this.#generation || this.#settled) return;
			this.#settled = true;
			this.cancel();
		}, HANDOFF_CLAIM_WAIT_MS);
	}

	/** The first dragged image file, else the application's drag icon (asked once), else nothing. */
	#dragImage(files: readonly FileEntry[]): Promise<string> {
		const image = files.find((f) => !f.is_dir && isImageFile(f.name));
		if (image) return Promise.resolve(image.path);
		this.#dragIcon ??= (this.#reach.host()?.invoke<string>('get_drag_icon_path_cmd') ?? Promise.reject(new Error('no host'))).then(
			(p) => (typeof p === 'string' ? p : ''),
			() => {
				this.#dragIcon = null;
				return '';
			}
		);
		return this.#dragIcon;
	}

	/** Window drag events of the drag handed to the operating system (the pointer back over the window, its leave or its drop); true when the event is this drag's. */
	windowDragDrop(event: WindowDragDropEvent): boolean {
		const service = this.#service;
		if (!service.isOsHandoff) return Date.now() < this.#swallowUntil;
		if (event.type === 'drop') this.#swallowUntil = Date.now() + HANDOFF_SWALLOW_MS;
		if (event.type === 'leave') {
			service.isDragging = false;
			this.updateHoveredTarget(null);
			this.clearTabHoverTimer();
			document.body.classList.remove('file-drag-active');
			this.#reach.pointer(-1, -1);
			return true;
		}
		const ratio = window.devicePixelRatio || 1;
		const point = { x: event.position.x / ratio, y: event.position.y / ratio };
		this.#show(point);
		this.hitTestAt(point.x, point.y);
		if (event.type === 'drop') {
			this.#settled = true;
			swallowNextClick();
			this.#finish();
		}
		return true;
	}

	/** A document drop of the paths in `data` on `target` runs as a drag of those paths would. */
	documentDrop(data: string, target: DropTarget, event: { altKey: boolean; ctrlKey: boolean }): Promise<FileOperation[] | null> | null {
		const service = this.#service;
		const paths = documentDragPaths(data);
		// A drag armed while the code loaded keeps the window.
		if (!paths || service.source) return null;
		const files = paths.map((path) => makeFileEntry(getLeafName(path), path));
		this.#generation++;
		service.source = { type: 'internal', paneId: '', files };
		this.updateOperation(event);
		this.updateHoveredTarget(target);
		if (!this.canDropOn(target)) {
			this.cancel();
			return null;
		}
		return this.executeDrop();
	}

	// The drop

	/** Drops the dragged entries on the hovered target: the transfer, its progress and its follow-up. */
	async executeDrop(): Promise<FileOperation[] | null> {
		const service = this.#service;
		const source = service.source;
		const target = service.hoveredTarget;
		const host = this.#reach.host();
		if (!source || !target || !host || !this.canDropOn(target)) {
			this.cancel();
			return null;
		}
		const destDir = targetPath(target, (id) => host.tabPath(id));
		const files = service.draggedFiles;
		const operation = service.operation;
		// The ghost stays behind while the dialog and the progress show.
		service.isDragging = false;
		document.body.classList.remove('file-drag-active');
		try {
			// The transfer's code loads with the first drop.
			const { executeDropRequest } = await import('./drop-execution');
			return await executeDropRequest(
				{
					invoke: (name, args) => host.invoke(name, args),
					chooseConflict: (names, op) => host.chooseConflict(names, op),
					favorites: host.favorites && (() => host.favorites?.()),
					announce: host.announce && ((event, payload) => host.announce?.(event, payload)),
					calendarTransfer: host.calendarTransfer && (() => host.calendarTransfer?.()),
					panes: () => host.panes(),
					progress: (message) => {
						service.isOperating = message !== null;
						service.operationMessage = message ?? '';
					},
					toast: (options) => host.toast(options)
				},
				{ sources: files.map((f) => f.path), folders: new Set(files.filter((f) => f.is_dir).map((f) => f.path)), destDir, operation }
			);
		} finally {
			service.isOperating = false;
			service.operationMessage = '';
			this.cancel();
		}
	}

	/** Ends the drag, whatever it had reached: its listeners, marks, ghost and tab wait go. */
	cancel(): void {
		const service = this.#service;
		this.#detachWindow();
		this.#dropPendingHitTest();
		window.removeEventListener('keydown', this.#onKey, true);
		window.removeEventListener('keyup', this.#onKey, true);
		service.draggedElement?.classList.remove('file-dragging');
		document.body.classList.remove('file-drag-active');
		// A drag handed to the system comes back with the button's travel taken for a text selection.
		if (this.#thresholdMet) clearTextSelection();
		const wasActive = service.source !== null;
		service.isDragging = false;
		service.source = null;
		this.#compiledFor = null;
		service.grabbedFile = null;
		this.updateHoveredTarget(null);
		service.draggedElement = null;
		this.#thresholdMet = false;
		service.isOsHandoff = false;
		this.#handedOff = false;
		this.#settled = false;
		service.ghostPosition = { x: 0, y: 0 };
		service.operation = 'move';
		this.clearTabHoverTimer();
		if (wasActive) this.#reach.host()?.suppressTooltips(false);
	}
}
