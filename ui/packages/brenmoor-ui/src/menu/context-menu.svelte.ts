import { getContext, hasContext, setContext } from 'svelte';
import type { Attachment } from 'svelte/attachments';
import { CONTEXT_MENU_CONTEXT } from '../overlay/menu-service';
import { readItems, type ContextMenuOptions, type ContextMenuState, type MenuItems } from './types';

let menuCounter = 0;

export class ContextMenuManager {
	state = $state<ContextMenuState | null>(null);
	tick = $state(0);

	open(items: MenuItems, x: number, y: number, options: ContextMenuOptions = {}): void {
		if (this.state) this.close();
		this.state = {
			id: `qrx-menu-${++menuCounter}`,
			itemsSource: items,
			x,
			y,
			anchor: options.anchor ?? 'start',
			side: options.side ?? 'bottom',
			trigger: options.trigger,
			ariaLabel: options.ariaLabel ?? 'Context menu',
			onClose: options.onClose
		};
	}

	close(): void {
		const current = this.state;
		if (!current) return;
		this.state = null;
		current.onClose?.();
	}

	bumpTick(): void {
		this.tick++;
	}
}

export function provideContextMenu(manager: ContextMenuManager): void {
	setContext(CONTEXT_MENU_CONTEXT, manager);
}

export function useContextMenuAPI(): ContextMenuManager {
	if (!hasContext(CONTEXT_MENU_CONTEXT)) throw new Error('The context menu manager was not provided (setupOverlays)');
	return getContext<ContextMenuManager>(CONTEXT_MENU_CONTEXT);
}

/** Right click opens the items at the pointer; the browser menu never shows. */
export function contextMenu(options: { api: ContextMenuManager; items: MenuItems }): Attachment<HTMLElement> {
	return (element) => {
		const onContext = (event: MouseEvent) => {
			event.preventDefault();
			event.stopPropagation();
			const items = readItems(options.items);
			if (items.length === 0) return;
			options.api.open(options.items, event.clientX, event.clientY, { trigger: element });
		};
		element.addEventListener('contextmenu', onContext);
		return () => element.removeEventListener('contextmenu', onContext);
	};
}
