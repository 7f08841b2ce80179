// The file drag past its press: the hit tests, the hand-off to the operating system and what comes
// back of it, a document drop's paths, and the drop. Its code loads with the first press on an item.
import { getLeafName, isImageFile } from 'brenmoor-ui';
import { makeFileEntry, type FileEntry } from '../file-entry';
import type { FileOperation } from '../clipboard/clipboard-service.svelte';
import type { WindowDragDropEvent } from '$lib/main/window-file-drop';
import { HANDOFF_CLAIM_WAIT_MS, HANDOFF_SWALLOW_MS, type DragDropHost, type DragDropService } from './drag-drop-service.svelte';
import { documentDragPaths, targetPath, type DropTarget } from './drop-targets';

export * from './drop-targets';

/** The state of a drag handed to the operating system, kept by the service across drags. */
export interface HandOff {
	handedOff: boolean;
	/** The hand-off's end is known: cancelled, claimed by a drop back here, or taken by another program. */
	settled: boolean;
	/** Window drag events until then are the end of a hand-off, not another program's drag. */
	swallowUntil: number;
	/** The application's drag icon, asked once. */
	dragIcon: Promise<string> | null;
}

/** What the drag's code reaches of the service. */
export interface DragInternals {
	readonly service: DragDropService;
	host(): DragDropHost | null;
	generation(): number;
	/** Starts a new drag's number. */
	nextGeneration(): number;
	readonly handoff: HandOff;
	show(point: { x: number; y: number }): void;
	/** Tells the pointer's listeners where it is; (-1, -1) once it has left the window. */
	pointer(x: number, y: number): void;
	swallowNextClick(): void;
	/** Drops on the hovered target if it takes the drag, else cancels. */
	finish(): void;
}

/** Hands the armed drag to the operating system and settles it by how that drag ends. */
export async function handOff(d: DragInternals): Promise<void> {
	const { service, handoff } = d;
	const host = d.host();
	const files = service.draggedFiles;
	if (!host?.startDrag) return;
	const generation = d.generation();
	const icon = await dragImage(d, files);
	if (generation !== d.generation()) return;
	let result: string;
	try {
		result = await host.startDrag(
			files.map((f) => f.path),
			icon
		);
	} catch {
		if (generation === d.generation() && !handoff.settled) service.cancelDrag();
		return;
	}
	if (generation !== d.generation()) return;
	handoff.swallowUntil = Date.now() + HANDOFF_SWALLOW_MS;
	if (result === 'Cancel' || result === 'Cancelled') {
		if (!handoff.settled) {
			handoff.settled = true;
			service.cancelDrag();
		}
		return;
	}
	// Dropped somewhere: a drop back onto the window claims it within the wait, else another program took the paths.
	setTimeout(() => {
		if (generation !== d.generation() || handoff.settled) return;
		handoff.settled = true;
		service.cancelDrag();
	}, HANDOFF_CLAIM_WAIT_MS);
}

/** The first dragged image file, else the application's drag icon (asked once), else nothing. */
function dragImage(d: DragInternals, files: readonly FileEntry[]): Promise<string> {
	const image = files.find((f) => !f.is_dir && isImageFile(f.name));
	if (image) return Promise.resolve(image.path);
	const { handoff } = d;
	handoff.dragIcon ??= (d.host()?.invoke<string>('get_drag_icon_path_cmd') ?? Promise.reject(new Error('no host'))).then(
		(p) => (typeof p === 'string' ? p : ''),
		() => {
			handoff.dragIcon = null;
			return '';
		}
	);
	return handoff.dragIcon;
}

/** A window drag event of the drag handed to the operating system: the pointer back over the window, its leave or its drop. */
export function windowDragDrop(d: DragInternals, event: WindowDragDropEvent): void {
	const { service } = d;
	if (event.type === 'leave') {
		service.isDragging = false;
		service.updateHoveredTarget(null);
		service.clearTabHoverTimer();
		document.body.classList.remove('file-drag-active');
		d.pointer(-1, -1);
		return;
	}
	const ratio = window.devicePixelRatio || 1;
	const point = { x: event.position.x / ratio, y: event.position.y / ratio };
	d.show(point);
	service.hitTestAt(point.x, point.y);
	if (event.type === 'drop') {
		d.handoff.settled = true;
		d.swallowNextClick();
		d.finish();
	}
}

/** A document drop of the paths in `data` on `target` runs as a drag of those paths would. */
export function documentDrop(d: DragInternals, data: string, target: DropTarget, event: DragEvent): Promise<FileOperation[] | null> | null {
	const { service } = d;
	const paths = documentDragPaths(data);
	// A drag armed while the code loaded keeps the window.
	if (!paths || service.source) return null;
	const files = paths.map((path) => makeFileEntry(getLeafName(path), path));
	d.nextGeneration();
	service.source = { type: 'internal', paneId: '', files };
	service.updateOperation(event);
	service.updateHoveredTarget(target);
	if (!service.canDropOn(target)) {
		service.cancelDrag();
		return null;
	}
	return executeDrop(d);
}

/** Drops the dragged entries on the hovered target: the transfer, its progress and its follow-up. */
export async function executeDrop(d: DragInternals): Promise<FileOperation[] | null> {
	const { service } = d;
	const source = service.source;
	const target = service.hoveredTarget;
	const host = d.host();
	if (!source || !target || !host || !service.canDropOn(target)) {
		service.cancelDrag();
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
		service.cancelDrag();
	}
}

