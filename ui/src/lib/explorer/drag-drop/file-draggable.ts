// The attachment that makes a view's item a drag source: a left press tracks the pointer, and 5 px
// of travel arms the window's file drag with the view's selection.
import type { Attachment } from 'svelte/attachments';
import type { FileEntry } from '../file-entry';
import { DRAG_THRESHOLD, DROP_MARKERS } from './drop-markers';
import { dragDropService, getSelectedFiles, type DragDropService, type DraggableView } from './drag-drop-service.svelte';

export interface FileDraggableOptions {
	file: FileEntry;
	pane: { readonly id: string; readonly fileSystem: { readonly isPending: boolean } };
	view: DraggableView;
	disabled?: boolean;
}

const INTERACTIVE_TAGS = new Set(['INPUT', 'SELECT', 'TEXTAREA', 'A', 'LABEL']);
const INTERACTIVE_ROLES = new Set(['textbox', 'checkbox', 'radio', 'menuitem', 'switch']);

/** Whether a press on `target` inside `item` landed on a control of its own (the item itself may be a button). */
export function pressedControl(target: Element | null, item: Element): boolean {
	for (let el = target; el && el !== item; el = el.parentElement) {
		if (INTERACTIVE_TAGS.has(el.tagName)) return true;
		if (INTERACTIVE_ROLES.has(el.getAttribute('role') ?? '')) return true;
		if (el.tagName === 'BUTTON') return true;
		if ((el as HTMLElement).isContentEditable) return true;
	}
	return false;
}

/** Focuses what a press on `target` would have focused: its nearest focusable element, else nothing. */
export function focusPressed(target: Element | null): void {
	const focusable = target?.closest<HTMLElement>('[tabindex], button, a[href], [contenteditable="true"]');
	if (focusable) {
		if (document.activeElement !== focusable) focusable.focus({ preventScroll: true });
	} else (document.activeElement as HTMLElement | null)?.blur?.();
}

// The options of each item's attachment: an item drawn again for a refreshed entry (its folder read
// again) is attached anew while a press on it goes on, and the press arms the drag with the latest.
const attached = new WeakMap<HTMLElement, FileDraggableOptions>();
// The press being tracked on each item, ended by a new press on it.
const pressed = new WeakMap<HTMLElement, () => void>();

/** Tracks one press on `element`; answers the function that stops tracking. */
function trackPress(
	element: HTMLElement,
	press: MouseEvent,
	options: FileDraggableOptions,
	service: DragDropService = dragDropService
): () => void {
	const start = { x: press.clientX, y: press.clientY };
	const wasSelected = options.view.isPathSelected(options.file.path);
	const stop = () => {
		document.removeEventListener('mousemove', move);
		document.removeEventListener('mouseup', stop);
	};
	const move = (event: MouseEvent) => {
		if (Math.hypot(event.clientX - start.x, event.clientY - start.y) < DRAG_THRESHOLD) return;
		stop();
		const now = attached.get(element);
		if (!now || !element.isConnected || !canDrag(now)) return;
		if (!wasSelected) now.view.selectSingle(now.file);
		const files = getSelectedFiles(now.view);
		if (files.length > 0) service.prepareFileDrag(now.pane.id, files, element, event, now.file);
	};
	document.addEventListener('mousemove', move);
	document.addEventListener('mouseup', stop);
	return stop;
}

const canDrag = (options: FileDraggableOptions) => !options.disabled && options.file.name !== '..';

export function fileDraggable(options: FileDraggableOptions, service: DragDropService = dragDropService): Attachment<HTMLElement> {
	return (element) => {
		const draggable = canDrag(options);
		if (draggable) element.setAttribute(DROP_MARKERS.draggable, '');
		attached.set(element, options);
		const onMouseDown = (event: MouseEvent) => {
			if (!draggable || event.button !== 0 || options.pane.fileSystem.isPending) return;
			if (pressedControl(event.target as Element | null, element)) return;
			// The press is the drag's, not a text selection's: the page would otherwise select the
			// text the pointer crosses (an editor's too) and scroll after it, and, once the system
			// took the drag and the button went up elsewhere, go on selecting as the pointer comes back.
			event.preventDefault();
			service.loadTargets().catch(() => {});
			focusPressed(event.target as Element | null);
			pressed.get(element)?.();
			pressed.set(element, trackPress(element, event, options, service));
		};
		// A picture inside the item would start the page's own drag, which stops the mouse moves.
		const onDragStart = (event: DragEvent) => {
			if (draggable) event.preventDefault();
		};
		element.addEventListener('mousedown', onMouseDown);
		element.addEventListener('dragstart', onDragStart);
		// A press goes on past the attachment; it drags only if the item is still attached then.
		return () => {
			if (attached.get(element) === options) attached.delete(element);
			element.removeEventListener('mousedown', onMouseDown);
			element.removeEventListener('dragstart', onDragStart);
			element.removeAttribute(DROP_MARKERS.draggable);
		};
	};
}
