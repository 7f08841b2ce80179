// The Property Browser's trees: members of every known Workspace Folder grouped by tag, by rating
// and by calendar date.
import type { PropertyBrowserGroups, PropertyBrowserProjectionFile } from '$lib/workspace/tags/workspace-tag-index.svelte';

export type CalendarGrouping = 'relative' | 'day' | 'month' | 'year';

export interface BrowserFileData {
	filePath: string;
	fileId: string;
	workspaceId: string;
	workspaceRootPath: string;
	workspaceDisplayName: string;
	basename: string;
	isDir: boolean;
	available: boolean;
	calendarLabel?: string;
	effectiveDate?: number;
}

export type BrowserGroupData =
	| { kind: 'tag'; label: string; count: number; color?: unknown; icon?: string | null }
	| { kind: 'rating'; rating: number; count: number }
	| { kind: 'calendar'; mode: CalendarGrouping; groupKey: string; count: number };

export interface BrowserFileNode {
	id: string;
	label: string;
	data: BrowserFileData;
}

export interface BrowserGroupNode {
	id: string;
	label: string;
	icon?: string | null;
	children: BrowserFileNode[];
	data: BrowserGroupData;
}

export interface TagOptionChrome {
	value: string;
	icon?: string | null;
	color?: unknown;
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });
/** The locale whose order of names the core keeps when it pages a group's members. */
export const nameOrderLocale = collator.resolvedOptions().locale;
const exact = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

// Printable ASCII in the collator's own order, equal ranks for letters equal at base strength: in
// English it orders such texts character by character, so plain ASCII names skip the collator.
const asciiRanks = (() => {
	if (!/^en(-|$)/.test(collator.resolvedOptions().locale)) return null;
	const chars = Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)).sort(collator.compare);
	const ranks = new Uint8Array(128);
	let rank = 0;
	chars.forEach((c, i) => {
		if (i === 0 || collator.compare(chars[i - 1], c) !== 0) rank++;
		ranks[c.charCodeAt(0)] = rank;
	});
	return ranks;
})();

const plainAscii = (text: string, ranks: Uint8Array) => {
	for (let i = 0; i < text.length; i++) {
		const c = text.charCodeAt(i);
		if (c > 127 || ranks[c] === 0) return false;
	}
	return true;
};

function baseCompare(a: string, b: string): number {
	if (!asciiRanks || !plainAscii(a, asciiRanks) || !plainAscii(b, asciiRanks)) return collator.compare(a, b);
	const n = Math.min(a.length, b.length);
	for (let i = 0; i < n; i++) {
		const d = asciiRanks[a.charCodeAt(i)] - asciiRanks[b.charCodeAt(i)];
		if (d !== 0) return d < 0 ? -1 : 1;
	}
	return a.length === b.length ? 0 : a.length < b.length ? -1 : 1;
}

/** Base comparison (case and accents ignored), ties by exact comparison. */
export const compareLabels = (a: string, b: string) => baseCompare(a, b) || exact(a, b);

function leaf(path: string): string {
	let end = path.length;
	while (end > 0 && (path[end - 1] === '/' || path[end - 1] === '\\')) end--;
	const cut = Math.max(path.lastIndexOf('/', end - 1), path.lastIndexOf('\\', end - 1));
	return end === 0 ? path : path.slice(cut + 1, end);
}
// A file's leaf name is cut once, however many forests list it.
const leaves = new WeakMap<PropertyBrowserProjectionFile, string>();
const leafOf = (file: PropertyBrowserProjectionFile) => {
	let name = leaves.get(file);
	if (name === undefined) {
		name = leaf(file.path);
		leaves.set(file, name);
	}
	return name;
};

// A projection's files by leaf name, ties by path: sorted once, and every group then takes its
// members in this order.
const nameOrders = new WeakMap<readonly PropertyBrowserProjectionFile[], PropertyBrowserProjectionFile[]>();
function inNameOrder(files: readonly PropertyBrowserProjectionFile[]): PropertyBrowserProjectionFile[] {
	let sorted = nameOrders.get(files);
	if (!sorted) {
		const keyed = files.map((file) => ({ file, name: leafOf(file) }));
		keyed.sort((a, b) => compareLabels(a.name, b.name) || exact(a.file.path, b.file.path));
		sorted = keyed.map((k) => k.file);
		nameOrders.set(files, sorted);
	}
	return sorted;
}

function fileNode(groupId: string, file: PropertyBrowserProjectionFile, extra?: Pick<BrowserFileData, 'calendarLabel' | 'effectiveDate'>): BrowserFileNode {
	const name = leafOf(file);
	const data: BrowserFileData = {
		filePath: file.path,
		fileId: file.fileId,
		workspaceId: file.workspaceId,
		workspaceRootPath: file.workspaceRootPath,
		workspaceDisplayName: file.workspaceDisplayName,
		basename: name,
		isDir: file.isDir,
		available: file.available
	};
	if (extra) {
		data.calendarLabel = extra.calendarLabel;
		data.effectiveDate = extra.effectiveDate;
	}
	return { id: `file:${groupId}::${file.workspaceId}:${file.fileId}`, label: name, data };
}

/** A group's member rows, in the order the core gave them. */
export function memberNodes(groupId: string, files: readonly PropertyBrowserProjectionFile[]): BrowserFileNode[] {
	return files.map((f) => fileNode(groupId, f));
}

/** The tag groups, by label; their members are read apart (`members` of the index). */
export function buildTagsForest(groups: PropertyBrowserGroups['tags'], options: readonly TagOptionChrome[]): BrowserGroupNode[] {
	const chrome = new Map<string, TagOptionChrome>();
	for (const o of options) if (!chrome.has(o.value)) chrome.set(o.value, o);
	return [...groups]
		.sort((a, b) => compareLabels(a.label, b.label))
		.map(({ label, count }) => {
			const option = chrome.get(label);
			return {
				id: `tag:${encodeURIComponent(label)}`,
				label,
				icon: option?.icon ?? 'mdi:tag-outline',
				children: [],
				data: { kind: 'tag', label, count, color: option?.color, icon: option?.icon ?? null }
			};
		});
}

/** The rating groups from five stars down, empty ones left out. */
export function buildRatingsForest(groups: PropertyBrowserGroups['ratings']): BrowserGroupNode[] {
	const counts = new Map<number, number>();
	for (const g of groups) {
		if (!(g.rating >= 1) || !(g.count > 0)) continue;
		const rating = Math.min(5, Math.max(1, Math.round(g.rating)));
		counts.set(rating, (counts.get(rating) ?? 0) + g.count);
	}
	return [5, 4, 3, 2, 1]
		.filter((r) => counts.has(r))
		.map((rating) => ({ id: `rating:${rating}`, label: '★'.repeat(rating), children: [], data: { kind: 'rating', rating, count: counts.get(rating)! } }));
}

const localDay = (ms: number) => {
	const d = new Date(ms);
	return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
};
const dayIndex = (ms: number) => {
	const d = new Date(ms);
	return Math.round(Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / 86_400_000);
};

/** The date a file is filed under: today while a range covers today, else its end once over, else its start. */
export function effectiveCalendarDate(file: Pick<PropertyBrowserProjectionFile, 'calendar'>, now: number): number | null {
	const calendar = file.calendar;
	if (!calendar || typeof calendar.start !== 'number') return null;
	const start = calendar.start;
	const end = typeof calendar.end === 'number' ? calendar.end : start;
	const today = localDay(now);
	const startDay = localDay(start);
	const endDay = localDay(end);
	if (startDay <= today && today <= endDay) return startDay === today ? start : today;
	return endDay < today ? end : start;
}

const RELATIVE_GROUPS = ['Earlier', 'Last 30 days', 'Last 7 days', 'Today', 'Next 7 days', 'Next 30 days', 'Later'] as const;

function relativeGroup(date: number, now: number): (typeof RELATIVE_GROUPS)[number] {
	const d = dayIndex(date) - dayIndex(now);
	if (d < -30) return 'Earlier';
	if (d < -7) return 'Last 30 days';
	if (d < 0) return 'Last 7 days';
	if (d === 0) return 'Today';
	if (d <= 7) return 'Next 7 days';
	if (d <= 30) return 'Next 30 days';
	return 'Later';
}

const MONTH_FORMAT = new Intl.DateTimeFormat(undefined, { month: 'long', year: 'numeric' });
const WEEKDAY_FORMAT = new Intl.DateTimeFormat(undefined, { weekday: 'short', month: 'short', day: 'numeric', year: 'numeric' });
const pad = (n: number) => String(n).padStart(2, '0');

function groupOf(date: number, mode: CalendarGrouping, now: number): { key: string; order: number } {
	if (mode === 'relative') {
		const label = relativeGroup(date, now);
		return { key: label, order: RELATIVE_GROUPS.indexOf(label) };
	}
	const d = new Date(date);
	if (mode === 'year') return { key: String(d.getFullYear()), order: d.getFullYear() };
	if (mode === 'month') return { key: `${d.getFullYear()}-${pad(d.getMonth() + 1)}`, order: d.getFullYear() * 12 + d.getMonth() };
	return { key: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`, order: localDay(date) };
}

// A group's label, from any date in it.
function groupLabel(key: string, date: number, mode: CalendarGrouping): string {
	if (mode === 'relative' || mode === 'year') return key;
	return (mode === 'month' ? MONTH_FORMAT : WEEKDAY_FORMAT).format(new Date(date));
}

const DAY_FORMAT = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
const TIME_FORMAT = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });

function calendarLabel(calendar: NonNullable<PropertyBrowserProjectionFile['calendar']>): string {
	const format = calendar.includeTime ? TIME_FORMAT : DAY_FORMAT;
	const start = format.format(calendar.start);
	return typeof calendar.end === 'number' ? `${start} – ${format.format(calendar.end)}` : start;
}

/** The ids of the groups `buildCalendarForest` makes, without building them. */
export function calendarGroupIds(files: readonly PropertyBrowserProjectionFile[], mode: CalendarGrouping, now: number): Set<string> {
	const ids = new Set<string>();
	for (const file of files) {
		const date = effectiveCalendarDate(file, now);
		if (date !== null) ids.add(`calendar:${mode}:${groupOf(date, mode, now).key}`);
	}
	return ids;
}

export function buildCalendarForest(files: readonly PropertyBrowserProjectionFile[], mode: CalendarGrouping, now: number): BrowserGroupNode[] {
	const groups = new Map<string, { label: string; order: number; members: { file: PropertyBrowserProjectionFile; date: number }[] }>();
	for (const file of inNameOrder(files)) {
		const date = effectiveCalendarDate(file, now);
		if (date === null) continue;
		const g = groupOf(date, mode, now);
		let entry = groups.get(g.key);
		if (!entry) {
			entry = { label: groupLabel(g.key, date, mode), order: g.order, members: [] };
			groups.set(g.key, entry);
		}
		entry.members.push({ file, date });
	}
	// Many members share a date: each date's text is made once.
	const labels = new Map<string, string>();
	const labelOf = (calendar: NonNullable<PropertyBrowserProjectionFile['calendar']>) => {
		const key = `${calendar.includeTime ? 1 : 0}:${calendar.start}:${calendar.end ?? ''}`;
		let label = labels.get(key);
		if (label === undefined) {
			label = calendarLabel(calendar);
			labels.set(key, label);
		}
		return label;
	};
	return [...groups.entries()]
		.sort((a, b) => a[1].order - b[1].order)
		.map(([key, g]) => {
			const id = `calendar:${mode}:${key}`;
			// Stable: equal dates keep the name order.
			g.members.sort((a, b) => a.date - b.date);
			return {
				id,
				label: g.label,
				children: g.members.map(({ file, date }) => fileNode(id, file, { calendarLabel: labelOf(file.calendar!), effectiveDate: date })),
				data: { kind: 'calendar', mode, groupKey: key, count: g.members.length }
			};
		});
}

/** The expanded ids of groups that still exist, in a forest or among a set of group ids. */
export function pruneExpandedIds(expanded: readonly string[], groups: readonly BrowserGroupNode[] | ReadonlySet<string>): string[] {
	const ids = groups instanceof Set ? groups : new Set((groups as readonly BrowserGroupNode[]).map((g) => g.id));
	return expanded.filter((id) => ids.has(id));
}

/** The file rows of the open groups whose path is the active one. */
export function activeFileNodeIds(forest: readonly BrowserGroupNode[], activePath: string | null, open: ReadonlySet<string>): Set<string> {
	const out = new Set<string>();
	if (!activePath) return out;
	for (const group of forest) {
		if (!open.has(group.id)) continue;
		for (const row of group.children) if (row.data.filePath === activePath) out.add(row.id);
	}
	return out;
}
