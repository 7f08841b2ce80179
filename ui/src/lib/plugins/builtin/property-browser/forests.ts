// The Property Browser's trees: members of every known Workspace Folder grouped by tag, by rating
// and by calendar date.
import type { PropertyBrowserProjectionFile } from '$lib/workspace/tags/workspace-tag-index.svelte';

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
const exact = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
/** Base comparison (case and accents ignored), ties by exact comparison. */
export const compareLabels = (a: string, b: string) => collator.compare(a, b) || exact(a, b);

function leaf(path: string): string {
	let end = path.length;
	while (end > 0 && (path[end - 1] === '/' || path[end - 1] === '\\')) end--;
	const cut = Math.max(path.lastIndexOf('/', end - 1), path.lastIndexOf('\\', end - 1));
	return end === 0 ? path : path.slice(cut + 1, end);
}
// Leaf names are compared many times in a sort: each is cut once.
const leaves = new WeakMap<PropertyBrowserProjectionFile, string>();
const leafOf = (file: PropertyBrowserProjectionFile) => {
	let name = leaves.get(file);
	if (name === undefined) {
		name = leaf(file.path);
		leaves.set(file, name);
	}
	return name;
};
const compareFiles = (a: PropertyBrowserProjectionFile, b: PropertyBrowserProjectionFile) =>
	compareLabels(leafOf(a), leafOf(b)) || exact(a.path, b.path);

function fileNode(groupId: string, file: PropertyBrowserProjectionFile, extra: Partial<BrowserFileData> = {}): BrowserFileNode {
	return {
		id: `file:${groupId}::${file.workspaceId}:${file.fileId}`,
		label: leafOf(file),
		data: {
			filePath: file.path,
			fileId: file.fileId,
			workspaceId: file.workspaceId,
			workspaceRootPath: file.workspaceRootPath,
			workspaceDisplayName: file.workspaceDisplayName,
			basename: leafOf(file),
			isDir: file.isDir,
			available: file.available,
			...extra
		}
	};
}

export function buildTagsForest(files: readonly PropertyBrowserProjectionFile[], options: readonly TagOptionChrome[]): BrowserGroupNode[] {
	const groups = new Map<string, PropertyBrowserProjectionFile[]>();
	for (const file of files) {
		for (const label of new Set(file.tags ?? [])) {
			const members = groups.get(label) ?? [];
			members.push(file);
			groups.set(label, members);
		}
	}
	return [...groups.keys()].sort(compareLabels).map((label) => {
		const id = `tag:${encodeURIComponent(label)}`;
		const option = options.find((o) => o.value === label);
		const members = groups.get(label)!.sort(compareFiles);
		return {
			id,
			label,
			icon: option?.icon ?? 'mdi:tag-outline',
			children: members.map((f) => fileNode(id, f)),
			data: { kind: 'tag', label, count: members.length, color: option?.color, icon: option?.icon ?? null }
		};
	});
}

export function buildRatingsForest(files: readonly PropertyBrowserProjectionFile[]): BrowserGroupNode[] {
	const groups = new Map<number, PropertyBrowserProjectionFile[]>();
	for (const file of files) {
		if (typeof file.rating !== 'number' || !(file.rating >= 1)) continue;
		const rating = Math.min(5, Math.max(1, Math.round(file.rating)));
		groups.set(rating, [...(groups.get(rating) ?? []), file]);
	}
	return [5, 4, 3, 2, 1]
		.filter((r) => groups.has(r))
		.map((rating) => {
			const id = `rating:${rating}`;
			const members = groups.get(rating)!.sort(compareFiles);
			return { id, label: '★'.repeat(rating), children: members.map((f) => fileNode(id, f)), data: { kind: 'rating', rating, count: members.length } };
		});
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

function groupOf(date: number, mode: CalendarGrouping, now: number): { key: string; label: string; order: number } {
	const d = new Date(date);
	if (mode === 'relative') {
		const label = relativeGroup(date, now);
		return { key: label, label, order: RELATIVE_GROUPS.indexOf(label) };
	}
	if (mode === 'year') return { key: String(d.getFullYear()), label: String(d.getFullYear()), order: d.getFullYear() };
	if (mode === 'month') {
		return {
			key: `${d.getFullYear()}-${pad(d.getMonth() + 1)}`,
			label: MONTH_FORMAT.format(d),
			order: d.getFullYear() * 12 + d.getMonth()
		};
	}
	return {
		key: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`,
		label: WEEKDAY_FORMAT.format(d),
		order: localDay(date)
	};
}

const DAY_FORMAT = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
const TIME_FORMAT = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });

function calendarLabel(calendar: NonNullable<PropertyBrowserProjectionFile['calendar']>): string {
	const format = calendar.includeTime ? TIME_FORMAT : DAY_FORMAT;
	const start = format.format(calendar.start);
	return typeof calendar.end === 'number' ? `${start} – ${format.format(calendar.end)}` : start;
}

export function buildCalendarForest(files: readonly PropertyBrowserProjectionFile[], mode: CalendarGrouping, now: number): BrowserGroupNode[] {
	const groups = new Map<string, { label: string; order: number; members: { file: PropertyBrowserProjectionFile; date: number }[] }>();
	for (const file of files) {
		const date = effectiveCalendarDate(file, now);
		if (date === null) continue;
		const g = groupOf(date, mode, now);
		const entry = groups.get(g.key) ?? { label: g.label, order: g.order, members: [] };
		entry.members.push({ file, date });
		groups.set(g.key, entry);
	}
	return [...groups.entries()]
		.sort((a, b) => a[1].order - b[1].order)
		.map(([key, g]) => {
			const id = `calendar:${mode}:${key}`;
			g.members.sort((a, b) => a.date - b.date || compareFiles(a.file, b.file));
			return {
				id,
				label: g.label,
				children: g.members.map(({ file, date }) => fileNode(id, file, { calendarLabel: calendarLabel(file.calendar!), effectiveDate: date })),
				data: { kind: 'calendar', mode, groupKey: key, count: g.members.length }
			};
		});
}

export function pruneExpandedIds(expanded: readonly string[], forest: readonly BrowserGroupNode[]): string[] {
	const ids = new Set(forest.map((g) => g.id));
	return expanded.filter((id) => ids.has(id));
}

/** The file rows whose path is the active one. */
export function activeFileNodeIds(forest: readonly BrowserGroupNode[], activePath: string | null): Set<string> {
	const out = new Set<string>();
	if (!activePath) return out;
	for (const group of forest) for (const row of group.children) if (row.data.filePath === activePath) out.add(row.id);
	return out;
}
