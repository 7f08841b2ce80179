// Which path-bar items keep their labels, lose them, or move into "More actions" at the bar's width.
import type { MenuItem } from 'brenmoor-ui';

export const OVERFLOW_BUTTON_PX = 32;
export const COLLAPSED_ITEM_PX = 32;
export const BREADCRUMB_PX = 300;
const REPORT_BATCH_MS = 32;

export type OverflowItemKind = 'command' | 'separator' | 'spacer' | 'breadcrumb' | 'customDropdown' | 'builtinButtonGroup';

export interface OverflowItem {
	key: string;
	kind: OverflowItemKind;
	priority: number;
	/** Never moved to the menu. */
	fixed: boolean;
	/** Can drop its label and show only its icon. */
	collapsible: boolean;
}

export interface ItemMeasure {
	/** The last width measured while expanded. */
	expanded?: number;
	/** The last width measured at all. */
	last?: number;
}

export interface OverflowLayout {
	hidden: Set<string>;
	collapsed: Set<string>;
	overflow: Set<string>;
}

export const priorityOfKind = (kind: OverflowItemKind, commandPriority = 0): number =>
	kind === 'breadcrumb' ? 100 : kind === 'builtinButtonGroup' ? 58 : kind === 'customDropdown' ? 10 : kind === 'spacer' ? 0 : kind === 'separator' ? -1 : commandPriority;

function fullWidth(item: OverflowItem, measure: ItemMeasure | undefined): number {
	if (item.kind === 'breadcrumb') return BREADCRUMB_PX;
	if (item.kind === 'spacer') return COLLAPSED_ITEM_PX;
	return measure?.expanded ?? measure?.last ?? COLLAPSED_ITEM_PX;
}

/** Ascending priority, left to right among equals. */
const byPriority = (items: readonly OverflowItem[]) =>
	items.map((item, index) => ({ item, index })).sort((a, b) => a.item.priority - b.item.priority || a.index - b.index).map((e) => e.item);

/**
 * Separators go first, then collapsible items lose their labels, then items move to the menu,
 * each step in ascending priority and stopping as soon as the rest fits. Without a width all show.
 */
export function computePathBarOverflow(
	items: readonly OverflowItem[],
	measures: ReadonlyMap<string, ItemMeasure>,
	width: number | null
): OverflowLayout {
	const layout: OverflowLayout = { hidden: new Set(), collapsed: new Set(), overflow: new Set() };
	if (width === null || width <= 0) return layout;
	const current = new Map(items.map((item) => [item.key, fullWidth(item, measures.get(item.key))]));
	let total = [...current.values()].reduce((a, b) => a + b, 0);
	if (total <= width) return layout;

	for (const item of items) {
		if (total <= width) return layout;
		if (item.kind !== 'separator') continue;
		layout.hidden.add(item.key);
		total -= current.get(item.key)!;
		current.set(item.key, 0);
	}
	for (const item of byPriority(items)) {
		if (total <= width) return layout;
		if (!item.collapsible || layout.hidden.has(item.key)) continue;
		const saved = current.get(item.key)! - COLLAPSED_ITEM_PX;
		if (saved <= 0) continue;
		layout.collapsed.add(item.key);
		total -= saved;
		current.set(item.key, COLLAPSED_ITEM_PX);
	}
	const room = width - OVERFLOW_BUTTON_PX;
	for (const item of byPriority(items)) {
		if (total <= room) break;
		if (item.fixed || layout.hidden.has(item.key)) continue;
		layout.overflow.add(item.key);
		total -= current.get(item.key)!;
	}
	return layout;
}

/**
 * A bar's measurements: the container width, and item widths reported after each render, gathered
 * for 32 ms and applied together; identical reports change nothing.
 */
export class PathBarOverflow {
	width = $state<number | null>(null);
	measures = $state.raw<ReadonlyMap<string, ItemMeasure>>(new Map());
	#pending = new Map<string, { width: number; collapsed: boolean }>();
	#timer: ReturnType<typeof setTimeout> | null = null;

	setWidth(width: number): void {
		const rounded = Math.round(width);
		if (rounded > 0 && rounded !== this.width) this.width = rounded;
	}

	report(key: string, width: number, collapsed: boolean): void {
		this.#pending.set(key, { width: Math.round(width), collapsed });
		this.#timer ??= setTimeout(() => this.flush(), REPORT_BATCH_MS);
	}

	flush(): void {
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
		let next: Map<string, ItemMeasure> | null = null;
		for (const [key, { width, collapsed }] of this.#pending) {
			const old = this.measures.get(key);
			const measure: ItemMeasure = { expanded: collapsed ? old?.expanded : width, last: width };
			if (old && old.expanded === measure.expanded && old.last === measure.last) continue;
			next ??= new Map(this.measures);
			next.set(key, measure);
		}
		this.#pending.clear();
		if (next) this.measures = next;
	}

	layout(items: readonly OverflowItem[]): OverflowLayout {
		return computePathBarOverflow(items, this.measures, this.width);
	}

	destroy(): void {
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
	}
}

/** A moved item as the "More actions" menu lists it. */
export type OverflowEntry =
	| { kind: 'command'; id: string; label: string; icon?: string; description?: string; disabled: boolean; run: () => void; children?: MenuItem[] }
	| { kind: 'dropdown'; rows: MenuItem[] }
	| { kind: 'viewMode'; rows: MenuItem[] }
	| { kind: 'structural' };

/** Simple commands as actions; children, dropdowns and the view-mode group after a separator. */
export function overflowMenuItems(entries: readonly OverflowEntry[]): MenuItem[] {
	const out: MenuItem[] = [];
	const section = (rows: MenuItem[]) => {
		if (rows.length === 0) return;
		if (out.length > 0) out.push({ type: 'separator' });
		out.push(...rows);
	};
	for (const entry of entries) {
		if (entry.kind === 'command') {
			if (entry.children) section(entry.children);
			else
				out.push({ type: 'action', id: entry.id, label: entry.label || entry.id, icon: entry.icon, description: entry.description, disabled: entry.disabled, action: entry.run });
		} else if (entry.kind === 'dropdown') section(entry.rows);
		else if (entry.kind === 'viewMode') section([{ type: 'submenu', id: 'view-mode', label: 'View mode', items: entry.rows }]);
	}
	return out;
}
