// The open panels of one context menu: the root and its submenus, their active rows and hover timers.
import type { ContextMenuManager } from './context-menu.svelte';
import { navigableKeys } from './menu-navigation';
import { readItems, type MenuActionItem, type MenuBooleanItem, type MenuItem, type MenuItems } from './types';

export const SUBMENU_HOVER_MS = 150;

export interface MenuPanel {
	depth: number;
	source: MenuItems;
	parentKey: string | null;
	rowRect: { left: number; right: number; top: number } | null;
}

export function findRowByKey(items: MenuItem[], key: string): MenuItem | null {
	const g = /^g(\d+):(.*)$/.exec(key);
	if (g) {
		const group = items[Number(g[1])];
		if (group?.type !== 'group') return null;
		return (group.items.find((b) => b.type !== 'separator' && b.id === g[2]) as MenuItem) ?? null;
	}
	return items.find((i) => 'id' in i && i.id === key) ?? null;
}

export class MenuPanelStack {
	panels = $state<MenuPanel[]>([]);
	active = $state<(string | null)[]>([]);
	#manager: ContextMenuManager;
	#openTimer: ReturnType<typeof setTimeout> | null = null;
	#closeTimer: ReturnType<typeof setTimeout> | null = null;
	/** Asked before a scheduled close runs: true keeps the panels (the pointer is over a nested overlay). */
	keepOpen: () => boolean = () => false;

	constructor(manager: ContextMenuManager) {
		this.#manager = manager;
	}

	items = $derived(this.panels.map((p) => (void this.#manager.tick, readItems(p.source))));

	reset(source: MenuItems): void {
		this.clearTimers();
		this.panels = [{ depth: 0, source, parentKey: null, rowRect: null }];
		this.active = [null];
	}

	clear(): void {
		this.clearTimers();
		this.panels = [];
		this.active = [];
	}

	/** After items are re-read: the root loses its active row, children keep theirs while it exists, vanished submenus close. */
	refresh(): void {
		const lists = this.items;
		if (this.panels.length === 0) return;
		let keep = this.panels.length;
		for (let depth = 1; depth < this.panels.length; depth++) {
			const key = this.panels[depth].parentKey;
			if (!(lists[depth - 1] ?? []).some((item) => item.type === 'submenu' && item.id === key)) {
				keep = depth;
				break;
			}
		}
		this.panels = this.panels.slice(0, keep);
		this.active = this.active.slice(0, keep).map((key, depth) => {
			if (depth === 0 || key === null) return null;
			return navigableKeys(lists[depth] ?? []).includes(key) ? key : null;
		});
	}

	openChild(depth: number, key: string, source: MenuItems, rowRect: MenuPanel['rowRect']): void {
		this.panels = [...this.panels.slice(0, depth + 1), { depth: depth + 1, source, parentKey: key, rowRect }];
		this.active = [...this.active.slice(0, depth + 1), null];
	}

	/** Closes the panel at a depth and those below it; the root closes the whole menu. Returns the submenu row's key. */
	closeFrom(depth: number): string | null {
		if (depth <= 0) {
			this.#manager.close();
			return null;
		}
		const parentKey = this.panels[depth]?.parentKey ?? null;
		this.panels = this.panels.slice(0, depth);
		this.active = this.active.slice(0, depth);
		return parentKey;
	}

	childKey(depth: number): string | null {
		return this.panels[depth + 1]?.parentKey ?? null;
	}

	scheduleOpen(depth: number, item: MenuItem & { type: 'submenu' }, rowRect: MenuPanel['rowRect']): void {
		this.cancelClose();
		this.cancelOpen();
		if (this.childKey(depth) === item.id) return;
		this.#openTimer = setTimeout(() => {
			this.#openTimer = null;
			this.openChild(depth, item.id, item.items, rowRect);
		}, SUBMENU_HOVER_MS);
	}

	scheduleClose(depth: number): void {
		this.cancelOpen();
		if (!this.panels[depth]) return;
		this.cancelClose();
		this.#closeTimer = setTimeout(() => {
			this.#closeTimer = null;
			if (this.keepOpen()) return;
			if (this.panels[depth]) this.closeFrom(depth);
		}, SUBMENU_HOVER_MS);
	}

	cancelOpen(): void {
		if (this.#openTimer) clearTimeout(this.#openTimer);
		this.#openTimer = null;
	}

	cancelClose(): void {
		if (this.#closeTimer) clearTimeout(this.#closeTimer);
		this.#closeTimer = null;
	}

	clearTimers(): void {
		this.cancelOpen();
		this.cancelClose();
	}

	/** Without preventClose the menu closes before the action runs, so a prompt it opens owns the focus. */
	async activate(item: MenuActionItem | MenuBooleanItem): Promise<void> {
		if (item.disabled) return;
		if (item.type === 'action') {
			if (item.preventClose) {
				await item.action?.();
				this.#manager.bumpTick();
			} else {
				this.#manager.close();
				await item.action?.();
			}
			return;
		}
		await item.onchange?.(!item.value);
		if (item.preventClose) this.#manager.bumpTick();
		else this.#manager.close();
	}
}
