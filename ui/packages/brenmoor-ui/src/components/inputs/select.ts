import type { Snippet } from 'svelte';

export interface SelectOption<V = string> {
	value: V;
	label: string;
	description?: string;
	icon?: string;
	disabled?: boolean;
	custom?: { snippet: Snippet<[SelectOption<V>]>; selectable?: boolean };
}

export interface SelectOptionGroup<V = string> {
	label: string;
	options: SelectOption<V>[];
}

export type SelectItem<V = string> = SelectOption<V> | SelectOptionGroup<V>;

export interface FlatSelectOption<V = string> {
	option: SelectOption<V>;
	group?: string;
	/** Whether this option opens a group (its label is drawn above it). */
	firstInGroup: boolean;
}

export function isOptionGroup<V>(item: SelectItem<V>): item is SelectOptionGroup<V> {
	return Array.isArray((item as SelectOptionGroup<V>).options);
}

export function flattenSelectItems<V>(items: readonly SelectItem<V>[]): FlatSelectOption<V>[] {
	const out: FlatSelectOption<V>[] = [];
	for (const item of items) {
		if (isOptionGroup(item)) item.options.forEach((option, i) => out.push({ option, group: item.label, firstInGroup: i === 0 }));
		else out.push({ option: item, firstInGroup: false });
	}
	return out;
}

export function isSelectable<V>(option: SelectOption<V>): boolean {
	return !option.disabled && option.custom?.selectable !== false;
}

/** The next selectable index from `from` in `direction`, wrapping; -1 when there is none. */
export function nextSelectable<V>(flat: readonly FlatSelectOption<V>[], from: number, direction: 1 | -1): number {
	const n = flat.length;
	const start = from < 0 ? (direction === 1 ? -1 : n) : from;
	for (let i = 1; i <= n; i++) {
		const index = (((start + direction * i) % n) + n) % n;
		if (isSelectable(flat[index].option)) return index;
	}
	return -1;
}

/** Where the highlight starts: the selected option, else the first selectable one. */
export function initialHighlight<V>(flat: readonly FlatSelectOption<V>[], value: V | undefined): number {
	const selected = flat.findIndex((f) => f.option.value === value && isSelectable(f.option));
	return selected >= 0 ? selected : flat.findIndex((f) => isSelectable(f.option));
}

/** The list's height limit; a short window still gets a usable list. */
export function selectListMaxHeight(windowHeight: number): number {
	return Math.max(Math.min(400, windowHeight - 300), Math.min(160, windowHeight - 16));
}

export function selectListPosition(
	trigger: { left: number; right: number; top: number; bottom: number },
	panel: { width: number; height: number },
	viewport: { width: number; height: number },
	align: 'left' | 'right'
): { left: number; top: number; above: boolean } {
	let left = align === 'right' ? trigger.right - panel.width : trigger.left;
	let top = trigger.bottom + 4;
	const above = top + panel.height > viewport.height - 8;
	if (above) top = trigger.top - 4 - panel.height;
	left = Math.min(left, viewport.width - 8 - panel.width);
	left = Math.max(left, 8);
	return { left, top, above };
}
