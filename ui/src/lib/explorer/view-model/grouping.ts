// Bucketing of sorted entries into labelled groups.
import { isParentEntry, type FileEntry } from '../file-entry';
import { compareText, extensionOf, formulaValueText, kindLabel, type SortOrder } from './sorting';
import { propertyValueOf, selectedOptionId, type PropertyDef, type PropertyOption, type PropertyValue, type WorkspaceFields } from './workspace-fields';
import { calendarStoredEndpointToLocalMs } from '$lib/workspace/formatting/calendar-days';

export interface FileGroupData {
	id: string;
	label: string;
	files: FileEntry[];
	presentation: 'option-chip' | 'plain';
	color?: string | null;
	icon?: string | null;
	sortOrder?: number;
}

type GroupKey = Omit<FileGroupData, 'files'>;

export const ALL_FILES_GROUP = '__all__';
export const NONE_GROUP = '__none__';
const FORMULA_PENDING_ORDER = 2 ** 53 - 2;
const FORMULA_ERROR_ORDER = 2 ** 53 - 1;
const DAY_MS = 86_400_000;

const plain = (id: string, label: string, sortOrder?: number): GroupKey =>
	sortOrder === undefined ? { id, label, presentation: 'plain' } : { id, label, presentation: 'plain', sortOrder };

/** Whole days from the time's local calendar day to today's. */
function daysBefore(time: number, now: Date): number {
	const t = new Date(time);
	const day = Date.UTC(t.getFullYear(), t.getMonth(), t.getDate());
	const today = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
	return Math.floor((today - day) / DAY_MS);
}

export function dateGroup(time: number | null | undefined, now = new Date()): GroupKey {
	if (!time) return plain(NONE_GROUP, 'No Date', 999);
	const d = daysBefore(time, now);
	if (d === 0) return plain('today', 'Today', 0);
	if (d === 1) return plain('yesterday', 'Yesterday', 1);
	if (d < 7) return plain('this_week', 'This Week', 2);
	if (d < 30) return plain('this_month', 'This Month', 3);
	if (d < 365) return plain('this_year', 'This Year', 4);
	const year = new Date(time).getFullYear();
	return plain(`year_${year}`, String(year), 5 + (now.getFullYear() - year));
}

const YEARS_KEPT = 64;

/**
 * `dateGroup` for many times against one `now`: the day and year boundaries are local times
 * computed once, so each time costs a few comparisons and no date object.
 */
export function dateGrouper(now = new Date()): (time: number | null | undefined) => GroupKey {
	const y = now.getFullYear();
	const m = now.getMonth();
	const day = now.getDate();
	const dayStart = (k: number) => new Date(y, m, day - k).getTime();
	const tomorrow = dayStart(-1);
	const today = dayStart(0);
	const yesterday = dayStart(1);
	const week = dayStart(6);
	const month = dayStart(29);
	const year = dayStart(364);
	const keys = {
		none: plain(NONE_GROUP, 'No Date', 999),
		today: plain('today', 'Today', 0),
		yesterday: plain('yesterday', 'Yesterday', 1),
		week: plain('this_week', 'This Week', 2),
		month: plain('this_month', 'This Month', 3),
		year: plain('this_year', 'This Year', 4)
	};
	// yearStarts[i] is local midnight of 1 January of year y - i.
	const yearStarts = Array.from({ length: YEARS_KEPT }, (_, i) => new Date(y - i, 0, 1).getTime());
	const yearKeys = new Map<number, GroupKey>();
	const yearKey = (Y: number) => {
		let key = yearKeys.get(Y);
		if (!key) yearKeys.set(Y, (key = plain(`year_${Y}`, String(Y), 5 + (y - Y))));
		return key;
	};
	return (time) => {
		if (!time) return keys.none;
		if (!Number.isFinite(time)) return dateGroup(time, now);
		if (time >= tomorrow) return keys.week;
		if (time >= today) return keys.today;
		if (time >= yesterday) return keys.yesterday;
		if (time >= week) return keys.week;
		if (time >= month) return keys.month;
		if (time >= year) return keys.year;
		if (time < yearStarts[YEARS_KEPT - 1]) return yearKey(new Date(time).getFullYear());
		let i = 0;
		while (time < yearStarts[i]) i++;
		return yearKey(y - i);
	};
}

export { calendarStoredEndpointToLocalMs } from '$lib/workspace/formatting/calendar-days';

function optionGroup(property: PropertyDef, optionId: string): GroupKey {
	const option: PropertyOption | undefined = property.options?.find((o) => o.id === optionId);
	const key: GroupKey = { id: optionId, label: option?.value ?? optionId, presentation: 'option-chip' };
	if (option?.color != null) key.color = option.color;
	if (option?.icon != null) key.icon = option.icon;
	if (option?.sortOrder != null) key.sortOrder = option.sortOrder;
	else if (option) key.sortOrder = property.options!.indexOf(option);
	return key;
}

function formulaGroups(property: PropertyDef, value: PropertyValue | undefined, cellStatus: string | undefined, now: Date): GroupKey[] {
	const none = plain(NONE_GROUP, `No ${property.name}`);
	const result = value?.formulaResult;
	if (cellStatus === 'loading' || result?.status === 'pending') return [plain('__formula_pending__', 'Updating…', FORMULA_PENDING_ORDER)];
	if (cellStatus === 'error' || result?.status === 'error') return [plain('__formula_error__', 'Formula error', FORMULA_ERROR_ORDER)];
	const v = result?.status === 'ready' ? result.value : undefined;
	const output = property.outputKind ?? 'text';
	if (output === 'date' || output === 'date-range') return [dateGroup(v?.kind === 'date' ? v.start : null, now)];
	if (output === 'boolean') {
		if (!v || v.kind !== 'boolean') return [none];
		return [v.value ? plain('__true__', 'True', 0) : plain('__false__', 'False', 1)];
	}
	if (!v || v.kind === 'empty') return [none];
	const text = formulaValueText(v);
	if (text.trim() === '') return [none];
	return [plain(`formula_${text}`, text, v.kind === 'number' ? v.value : undefined)];
}

type DateGrouper = ReturnType<typeof dateGrouper>;

function propertyGroups(entry: FileEntry, property: PropertyDef, workspace: WorkspaceFields, now: Date, dates: DateGrouper): GroupKey[] {
	const value = propertyValueOf(workspace, entry, property.id);
	const noValue = plain(NONE_GROUP, `No ${property.name}`);
	switch (property.type) {
		case 'select':
		case 'status': {
			const id = selectedOptionId(value);
			return [id ? optionGroup(property, id) : noValue];
		}
		case 'multi-select':
		case 'tags': {
			const ids = value?.selectedOptions ?? [];
			return ids.length === 0 ? [noValue] : ids.map((id) => optionGroup(property, id));
		}
		case 'date':
			return [dates(value?.valueDate)];
		case 'calendar':
			return [dates(calendarStoredEndpointToLocalMs(value?.valueDate, !!value?.valueDateIncludeTime))];
		case 'boolean':
			return [value?.valueBoolean ? plain('__true__', 'Checked', 0) : plain('__false__', 'Unchecked', 1)];
		case 'rating': {
			const n = Math.round(value?.valueNumber ?? 0);
			return [n <= 0 ? plain(NONE_GROUP, 'No Rating', 999) : plain(`rating_${n}`, '★'.repeat(n), 6 - n)];
		}
		case 'formula': {
			const fileId = workspace.fileIdForPath(entry.path);
			const status = fileId === undefined ? undefined : workspace.getPropertyValueStateByFileId?.(fileId, property.id)?.status;
			return formulaGroups(property, value, status, now);
		}
		default:
			return [plain(NONE_GROUP, 'No Value')];
	}
}

export function groupsOf(entry: FileEntry, field: string, workspace: WorkspaceFields, now = new Date(), dates = dateGrouper(now)): GroupKey[] {
	switch (field) {
		case 'extension': {
			if (entry.is_dir) return [plain('__folder__', 'Folders', -1)];
			const ext = extensionOf(entry);
			return [ext ? plain(ext, `.${ext}`) : plain(NONE_GROUP, 'No Extension')];
		}
		case 'type':
			if (entry.is_dir) return [plain('folder', 'Folders', -1)];
			return [plain(kindLabel(entry).toLowerCase(), kindLabel(entry))];
		case 'created':
			return [dates(entry.created)];
		case 'modified':
			return [dates(entry.modified)];
	}
	if (workspace.isInWorkspace) {
		const property = workspace.getProperty(field);
		return property ? propertyGroups(entry, property, workspace, now, dates) : [plain(NONE_GROUP, 'No Value')];
	}
	return [plain(NONE_GROUP, 'No Value')];
}

function compareGroups(a: GroupKey, b: GroupKey, direction: SortOrder): number {
	const flip = direction === 'desc' ? -1 : 1;
	if (a.sortOrder !== undefined && b.sortOrder !== undefined && a.sortOrder !== b.sortOrder) {
		return (a.sortOrder < b.sortOrder ? -1 : 1) * flip;
	}
	if (a.sortOrder !== undefined && b.sortOrder !== undefined) return 0;
	if (a.id === NONE_GROUP || b.id === NONE_GROUP) return a.id === b.id ? 0 : a.id === NONE_GROUP ? 1 : -1;
	return compareText(a.label, b.label) * flip;
}

/** Entries put into groups one at a time, in their sorted order; then the groups in order. */
export interface FileGrouper {
	add(entry: FileEntry): void;
	groups(): FileGroupData[];
}

/** Groups in first-met order, entries in their sorted order; then ordered; ".." heads the first group. */
export function fileGrouper(field: string, direction: SortOrder, workspace: WorkspaceFields, now = new Date()): FileGrouper {
	let parent: FileEntry | undefined;
	const groups = new Map<string, FileGroupData>();
	const dates = dateGrouper(now);
	return {
		add(entry) {
			if (isParentEntry(entry)) {
				parent = entry;
				return;
			}
			for (const key of groupsOf(entry, field, workspace, now, dates)) {
				let group = groups.get(key.id);
				if (!group) groups.set(key.id, (group = { ...key, files: [] }));
				group.files.push(entry);
			}
		},
		groups() {
			const ordered = [...groups.values()].sort((a, b) => compareGroups(a, b, direction));
			if (parent) {
				if (ordered.length === 0) ordered.push({ id: ALL_FILES_GROUP, label: 'All Files', files: [], presentation: 'plain' });
				ordered[0].files.unshift(parent);
			}
			return ordered;
		}
	};
}

export function groupFiles(
	sorted: readonly FileEntry[],
	field: string | null,
	direction: SortOrder,
	workspace: WorkspaceFields,
	now = new Date()
): FileGroupData[] {
	if (!field) return [{ id: ALL_FILES_GROUP, label: 'All Files', files: [...sorted], presentation: 'plain' }];
	const grouper = fileGrouper(field, direction, workspace, now);
	for (const entry of sorted) grouper.add(entry);
	return grouper.groups();
}
