import { getContext, hasContext } from 'svelte';
import type { PopoverSide } from './position';

/** Options of opening a menu at a point (the context-menu service's own options). */
export interface MenuOpenOptions {
	anchor?: 'start' | 'end';
	side?: PopoverSide;
	trigger?: unknown;
	ariaLabel?: string;
	onClose?: () => void;
}

export type MenuItemsSource<Item> = Item[] | (() => Item[]);

/** What the kit's overlays need of the context-menu manager. */
export interface ContextMenuService<Item = unknown> {
	open(items: MenuItemsSource<Item>, x: number, y: number, options?: MenuOpenOptions): void;
	close(): void;
	/** The open menu; each opening has its own id. */
	readonly state: { id?: string; trigger?: unknown } | null;
	/** Reads the open menu's items again (a source function whose rows have changed). */
	bumpTick?(): void;
}

export const CONTEXT_MENU_CONTEXT = Symbol.for('brenmoor-ui.context-menu');

/** The context-menu service provided to the calling component, if any. */
export function findContextMenuService<Item>(): ContextMenuService<Item> | null {
	return hasContext(CONTEXT_MENU_CONTEXT) ? getContext<ContextMenuService<Item>>(CONTEXT_MENU_CONTEXT) : null;
}
