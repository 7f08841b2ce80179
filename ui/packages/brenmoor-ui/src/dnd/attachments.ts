import type { Attachment } from 'svelte/attachments';
import { getDndManager, type DndManager } from './dnd-manager.svelte';
import { ownedDndItems } from './dnd-logic';
import type { DndItemData, DndItemOptions, DndListOptions } from './types';

/** Marks a list element and registers its configuration while attached. */
export function dndList<T extends DndItemData = DndItemData>(
	options: DndListOptions<T>,
	manager: DndManager = getDndManager()
): Attachment<HTMLElement> {
	return (element) => {
		const live = options.preview === 'live-order';
		element.dataset.dndList = options.id;
		element.dataset.dndAxis = options.axis ?? 'y';
		element.dataset.dndPreview = options.preview ?? 'indicator';
		if (options.liveIndicator) element.dataset.dndLiveIndicator = options.liveIndicator;
		else delete element.dataset.dndLiveIndicator;
		toggleAttribute(element, 'data-no-zone-indicator', live || options.showZoneIndicator === false);
		toggleAttribute(element, 'data-source-only', options.sourceOnly === true);
		manager.registerList(options as unknown as DndListOptions, element);
		return () => manager.unregisterList(options.id, element);
	};
}

function toggleAttribute(element: HTMLElement, name: string, on: boolean) {
	if (on) element.setAttribute(name, '');
	else element.removeAttribute(name);
}

const INTERACTIVE = 'button, input, select, textarea, a, label, [role="button"], [role="link"], [role="textbox"], [role="checkbox"], [role="radio"], [role="menuitem"], [role="tab"], [role="switch"]';

/** Whether a press on `target` inside `item` lands on an interactive element (the item itself does not count). */
function pressedInteractive(target: Element, item: HTMLElement): boolean {
	for (let node: Element | null = target; node && node !== item; node = node.parentElement) {
		if (node.matches(INTERACTIVE)) return true;
	}
	return false;
}

/** Makes an element a draggable item of the list around it. */
export function dndItem<T extends DndItemData = DndItemData>(
	options: DndItemOptions<T>,
	manager: DndManager = getDndManager()
): Attachment<HTMLElement> {
	return (element) => {
		element.dataset.dndItem = String(options.id);
		const scope = options.data?.scope;
		if (scope) element.dataset.dndScope = scope;
		else delete element.dataset.dndScope;
		if (options.disabled) element.dataset.dndDisabled = 'true';
		else delete element.dataset.dndDisabled;

		const onMouseDown = (event: MouseEvent) => {
			if (event.button !== 0 || options.disabled) return;
			const target = event.target as Element | null;
			if (!target || !element.contains(target)) return;
			if (target.closest('[data-dnd-no-drag]') && element.contains(target.closest('[data-dnd-no-drag]'))) return;
			if (options.dragHandle) {
				const handle = target.closest(options.dragHandle);
				if (!handle || !element.contains(handle)) return;
			} else if (!options.allowInteractiveDrag && pressedInteractive(target, element)) {
				return;
			}
			const list = element.parentElement?.closest<HTMLElement>('[data-dnd-list]');
			const listId = list?.dataset.dndList;
			if (!list || !listId) return;
			const index = ownedDndItems(list).indexOf(element);
			event.preventDefault();
			event.stopPropagation();
			manager.prepareDrag((options.data ?? { id: options.id }) as DndItemData, listId, index, element, event.clientX, event.clientY);
		};
		const onClick = (event: MouseEvent) => {
			if (!manager.consumeClickSuppression()) return;
			event.preventDefault();
			event.stopPropagation();
		};
		element.addEventListener('mousedown', onMouseDown);
		element.addEventListener('click', onClick, true);
		return () => {
			element.removeEventListener('mousedown', onMouseDown);
			element.removeEventListener('click', onClick, true);
		};
	};
}
