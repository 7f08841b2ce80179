import type { Snippet } from 'svelte';
import type { PopoverSide } from '../overlay/position';

interface BaseRow {
	id: string;
	label: string;
	icon?: string;
	disabled?: boolean;
	/** Data attributes on the row's element, for those who find rows by marker (a drop target's path). */
	dataset?: Record<`data-${string}`, string>;
}

export interface MenuActionItem extends BaseRow {
	type: 'action';
	description?: string;
	shortcut?: string;
	selected?: boolean;
	danger?: boolean;
	preventClose?: boolean;
	action?: () => void | Promise<void>;
}

export interface MenuBooleanItem extends BaseRow {
	type: 'boolean';
	value: boolean;
	onchange?: (value: boolean) => void | Promise<void>;
	preventClose?: boolean;
}

export interface MenuSubmenuItem extends BaseRow {
	type: 'submenu';
	items: MenuItems;
}

export interface MenuSeparatorItem {
	type: 'separator';
}

export interface MenuLabelItem {
	type: 'label';
	label: string;
}

export interface MenuGroupItem {
	type: 'group';
	items: (MenuActionItem | MenuBooleanItem | MenuSeparatorItem)[];
	disabled?: boolean;
}

export interface MenuCustomRenderArgs {
	openSubmenu: (items: MenuItems) => void;
	closePanel: () => void;
}

export interface MenuCustomItem {
	type: 'custom';
	id: string;
	ariaLabel?: string;
	disabled?: boolean;
	render: Snippet<[MenuCustomRenderArgs]>;
}

export type MenuItem =
	| MenuActionItem
	| MenuBooleanItem
	| MenuSubmenuItem
	| MenuGroupItem
	| MenuCustomItem
	| MenuSeparatorItem
	| MenuLabelItem;

export type MenuItems = MenuItem[] | (() => MenuItem[]);

export interface ContextMenuOptions {
	anchor?: 'start' | 'end';
	side?: PopoverSide;
	trigger?: unknown;
	ariaLabel?: string;
	onClose?: () => void;
}

export interface ContextMenuState extends Required<Pick<ContextMenuOptions, 'anchor' | 'side' | 'ariaLabel'>> {
	id: string;
	itemsSource: MenuItems;
	x: number;
	y: number;
	trigger?: unknown;
	onClose?: () => void;
}

export function readItems(source: MenuItems): MenuItem[] {
	try {
		return typeof source === 'function' ? source() : source;
	} catch {
		return [];
	}
}
