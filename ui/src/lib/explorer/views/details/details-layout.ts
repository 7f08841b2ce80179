// Geometry of the Details table: tracks, frozen offsets, row and group positions.
import type { FileEntry } from '../../file-entry';
import type { FileGroupData } from '../../view-model/grouping';

export const ROW_HEIGHT = 42;
export const COMPACT_ROW_HEIGHT = 32;
export const HEADER_HEIGHT = 36;
export const GROUP_HEADER_HEIGHT = 32;
export const GROUP_GAP = 8;
export const OVERSCAN_ROWS = 1;
export const FROZEN_Z_BASE = 10;
export const GRID_PADDING = 0;

export const rowHeightFor = (compact: boolean) => (compact ? COMPACT_ROW_HEIGHT : ROW_HEIGHT);
export const fileIconSize = (compact: boolean) => (compact ? 18 : 20);
export const nameMediaWidth = (rowHeight: number) => (rowHeight <= 32 ? 18 : 20);

/** A column's width while its resize handle is dragged dx pixels. */
export const resizedWidth = (startWidth: number, minWidth: number, dx: number) => Math.max(minWidth, startWidth + dx);

export interface LayoutColumn {
	id: string;
	width: number;
	frozen?: boolean;
}

export interface DetailsLayoutModel {
	nameMediaWidth: number;
	gridTemplateColumns: string;
	columnSticky: Map<string, { left: number; zIndex: number }>;
	frozenCount: number;
	lastFrozenColumnId: string | null;
}

export function buildDetailsLayout(columns: readonly LayoutColumn[], rowHeight: number): DetailsLayoutModel {
	const frozen = columns.filter((c) => c.frozen);
	const columnSticky = new Map<string, { left: number; zIndex: number }>();
	let left = GRID_PADDING;
	let z = FROZEN_Z_BASE + frozen.length;
	for (const c of columns) {
		if (!c.frozen) continue;
		columnSticky.set(c.id, { left, zIndex: z-- });
		left += c.width;
	}
	return {
		nameMediaWidth: nameMediaWidth(rowHeight),
		gridTemplateColumns: columns.map((c) => `${c.width}px`).join(' '),
		columnSticky,
		frozenCount: frozen.length,
		lastFrozenColumnId: frozen.at(-1)?.id ?? null
	};
}

const heightOf = (path: string, rowHeight: number, measured: ReadonlyMap<string, number>) =>
	Math.max(rowHeight, Math.ceil(measured.get(path) ?? 0));

export interface RowGeometry {
	offsets: number[];
	heights: number[];
	total: number;
}

export function flatRowGeometry(files: readonly FileEntry[], rowHeight: number, measured: ReadonlyMap<string, number> = new Map()): RowGeometry {
	const offsets: number[] = [];
	const heights: number[] = [];
	let at = 0;
	// Without measurements every row has the row height; looking paths up would hash them all.
	const plain = measured.size === 0;
	for (const f of files) {
		const h = plain ? rowHeight : heightOf(f.path, rowHeight, measured);
		offsets.push(at);
		heights.push(h);
		at += h;
	}
	return { offsets, heights, total: at };
}

export interface FlatRow {
	kind: 'row';
	file: FileEntry;
	stripeIndex: number;
	offset: number;
	size: number;
	headerIndex?: undefined;
}

const INDEX = /^(?:0|[1-9]\d*)$/;

/**
 * The rows of a flat list whose rows all have one height, as an array that makes each row only
 * when it is read: a large folder that changes often would otherwise build every row each time.
 */
export function uniformRows(files: readonly FileEntry[], rowHeight: number): FlatRow[] {
	const made = new Map<number, FlatRow>();
	const row = (i: number): FlatRow => {
		let r = made.get(i);
		if (!r) made.set(i, (r = { kind: 'row', file: files[i], stripeIndex: i, offset: i * rowHeight, size: rowHeight }));
		return r;
	};
	return new Proxy<FlatRow[]>([], {
		get(target, key, receiver) {
			if (key === 'length') return files.length;
			if (typeof key === 'string' && INDEX.test(key)) {
				const i = Number(key);
				return i < files.length ? row(i) : undefined;
			}
			return Reflect.get(target, key, receiver);
		},
		has(target, key) {
			if (typeof key === 'string' && INDEX.test(key)) return Number(key) < files.length;
			return Reflect.has(target, key);
		}
	});
}

export type GroupedDetailsFlatItem =
	| { kind: 'header'; group: FileGroupData; groupIndex: number; offset: number; headerIndex: number; size: number }
	| {
			kind: 'row';
			file: FileEntry;
			stripeIndex: number;
			lastInGroup: boolean;
			groupId: string;
			groupColor?: string | null;
			offset: number;
			headerIndex: number;
			size: number;
	  };

export function groupedFlatList(
	groups: readonly FileGroupData[],
	isCollapsed: (id: string) => boolean,
	rowHeight: number,
	measured: ReadonlyMap<string, number> = new Map()
): GroupedDetailsFlatItem[] {
	const items: GroupedDetailsFlatItem[] = [];
	let at = 0;
	groups.forEach((group, groupIndex) => {
		const headerIndex = items.length;
		const size = GROUP_HEADER_HEIGHT + (groupIndex > 0 ? GROUP_GAP : 0);
		items.push({ kind: 'header', group, groupIndex, offset: at, headerIndex, size });
		at += size;
		if (isCollapsed(group.id)) return;
		group.files.forEach((file, i) => {
			const h = measured.size === 0 ? rowHeight : heightOf(file.path, rowHeight, measured);
			items.push({
				kind: 'row',
				file,
				stripeIndex: i,
				lastInGroup: i === group.files.length - 1,
				groupId: group.id,
				groupColor: group.color,
				offset: at,
				headerIndex,
				size: h
			});
			at += h;
		});
	});
	return items;
}

/** The item under a scroll position: offset ≤ y < offset + size; past the end, the last. */
export function itemAt<T extends { offset: number; size: number }>(items: readonly T[], y: number): number {
	if (items.length === 0) return -1;
	let lo = 0;
	let hi = items.length - 1;
	while (lo <= hi) {
		const mid = (lo + hi) >> 1;
		const it = items[mid];
		if (y < it.offset) hi = mid - 1;
		else if (y >= it.offset + it.size) lo = mid + 1;
		else return mid;
	}
	// Items are contiguous: outside them is before the first or past the last.
	return y < items[0].offset ? 0 : items.length - 1;
}

/** The header to pin under the column strip, when the scroll position is past its own offset. */
export function pinnedHeaderIndex(items: readonly GroupedDetailsFlatItem[], scrollTop: number): number | null {
	const at = itemAt(items, scrollTop);
	if (at < 0) return null;
	const header = items[items[at].headerIndex];
	return scrollTop > header.offset ? header.headerIndex : null;
}

/** Corner rounding of a selected row in a run of selected neighbours. */
export function selectionRunCorners(prevSelected: boolean, selected: boolean, nextSelected: boolean) {
	if (!selected) return { top: false, bottom: false };
	return { top: !prevSelected, bottom: !nextSelected };
}

export const NONE_GROUP_ID = '__none__';

export interface RowChromeSettings {
	alternate: boolean;
	coloredGroups: boolean;
	rowBorders: boolean;
}

export interface RowChrome {
	selected: boolean;
	alt: boolean;
	roundTop: boolean;
	roundBottom: boolean;
	/** The first row of a group carries a top border too. */
	groupTopBorder: boolean;
	/** The group colour tinting an unselected row. */
	tint: string | null;
}

type ChromeItem = { kind: 'header' } | { kind: 'row'; file: { path: string }; stripeIndex: number; lastInGroup?: boolean; groupId?: string; groupColor?: string | null };

/** Striping, rounding, borders and tint of the row at index in the flat list; headers count as unselected. */
export function rowChrome(
	items: readonly ChromeItem[],
	index: number,
	isSelected: (path: string) => boolean,
	settings: RowChromeSettings,
	colorCss: (color: string) => string | null
): RowChrome {
	const item = items[index];
	if (!item || item.kind !== 'row') return { selected: false, alt: false, roundTop: false, roundBottom: false, groupTopBorder: false, tint: null };
	const selected = isSelected(item.file.path);
	const grouped = item.groupId !== undefined;
	const color = grouped && settings.coloredGroups && item.groupColor ? colorCss(item.groupColor) : null;
	const groupChrome = color !== null && item.groupId !== NONE_GROUP_ID;
	const neighbourSelected = (at: number) => {
		const n = items[at];
		return !!n && n.kind === 'row' && isSelected(n.file.path);
	};
	const corners = groupChrome
		? { top: false, bottom: !!item.lastInGroup }
		: selectionRunCorners(neighbourSelected(index - 1), selected, neighbourSelected(index + 1));
	return {
		selected,
		alt: settings.alternate && item.stripeIndex % 2 === 1 && !selected,
		roundTop: corners.top,
		roundBottom: corners.bottom,
		groupTopBorder: grouped && settings.rowBorders && item.stripeIndex === 0,
		tint: color !== null && !selected ? color : null
	};
}

/**
 * The element slots of the mounted rows. A row whose path stays mounted keeps its slot; the slots
 * of paths that left go, in their old order, to the paths that came in, so a sort or a scroll
 * fills the rows already drawn with other files instead of making new ones.
 */
export class RowSlots {
	#slotOf = new Map<string, number>();
	#last: { path: string; slot: number }[] = [];
	#next = 0;

	/** One slot per path, in the same order; a path listed twice takes a second slot. */
	assign(paths: readonly string[]): number[] {
		const wanted = new Set(paths);
		const freed = this.#last.filter((row) => !wanted.has(row.path)).map((row) => row.slot);
		const taken = new Set<number>();
		const slotOf = new Map<string, number>();
		const slots = paths.map((path) => {
			const kept = this.#slotOf.get(path);
			const slot = kept !== undefined && !taken.has(kept) ? kept : (freed.shift() ?? this.#next++);
			taken.add(slot);
			if (!slotOf.has(path)) slotOf.set(path, slot);
			return slot;
		});
		this.#slotOf = slotOf;
		this.#last = paths.map((path, i) => ({ path, slot: slots[i] }));
		return slots;
	}
}
