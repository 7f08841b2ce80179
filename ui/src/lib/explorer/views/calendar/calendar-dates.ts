// The calendar's dates: day keys, the date a file is placed by, its days and hours, the scopes'
// ranges and labels, and the date sources a folder offers.
import {
	addDays,
	addMonths,
	addWeeks,
	addYears,
	differenceInCalendarDays,
	endOfWeek,
	setHours,
	setMinutes,
	startOfDay,
	startOfMonth,
	startOfWeek,
	startOfYear
} from 'date-fns';
import { PARENT_ENTRY_NAME, type FileEntry } from '../../file-entry';

export type CalendarScope = 'year' | 'month' | 'week' | '3day' | 'day';
export const CALENDAR_SCOPES: readonly CalendarScope[] = ['year', 'month', 'week', '3day', 'day'];
export const WEEKDAY_LABELS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;
const WEEK = { weekStartsOn: 1 } as const;

/** An unknown scope reads as the month. */
export const normalizeScope = (scope: unknown): CalendarScope => (CALENDAR_SCOPES.includes(scope as CalendarScope) ? (scope as CalendarScope) : 'month');

/** A day is known by the milliseconds of its local midnight. */
export const dayKey = (ms: number): number => startOfDay(ms).getTime();

export interface DayCutoff {
	start: number;
	end: number;
}

const cutoffHour = (value: unknown, fallback: number) => {
	const n = typeof value === 'number' && Number.isFinite(value) ? Math.floor(value) : fallback;
	return Math.min(23, Math.max(0, n));
};

/** Each hour floored into 0 to 23 (7 when not a number); a start not before the end gives 7 and 21. */
export function normalizeCutoff(start: unknown, end: unknown): DayCutoff {
	const s = cutoffHour(start, 7);
	const e = cutoffHour(end, 7);
	return s < e ? { start: s, end: e } : { start: 7, end: 21 };
}

export interface FileDate {
	start: number;
	end: number;
	hasTime: boolean;
}

export interface DateProperty {
	id: string;
	type: string;
	name?: string;
	displayName?: string | null;
	icon?: string | null;
	outputKind?: string | null;
}

export interface DateValue {
	valueDate?: number | null;
	valueDateEnd?: number | null;
	valueDateIncludeTime?: boolean | null;
}

/** An all-day calendar value names a UTC calendar date; it shows as local midnight of that day. */
export function utcDateToLocalDay(ms: number): number {
	const d = new Date(ms);
	return new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate()).getTime();
}

/** The local day's date named as a UTC calendar date, as an all-day calendar value stores it. */
export function localDayToUtcDate(ms: number): number {
	const d = new Date(ms);
	return Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
}

/** Where a file sits for the source, or null when it has no date. */
export function fileDate(
	entry: FileEntry,
	source: string,
	property: DateProperty | undefined,
	valueOf: (entry: FileEntry, propertyId: string) => DateValue | undefined
): FileDate | null {
	if (source === 'modified' || source === 'created') {
		const t = source === 'modified' ? entry.modified : entry.created;
		return typeof t === 'number' && Number.isFinite(t) ? { start: t, end: t, hasTime: true } : null;
	}
	if (!property) return null;
	const value = valueOf(entry, property.id);
	const start = value?.valueDate;
	if (typeof start !== 'number' || !Number.isFinite(start)) return null;
	const rawEnd = typeof value?.valueDateEnd === 'number' && Number.isFinite(value.valueDateEnd) ? value.valueDateEnd : start;
	const hasTime = value?.valueDateIncludeTime === true;
	if (property.type === 'calendar' && !hasTime) return { start: utcDateToLocalDay(start), end: utcDateToLocalDay(rawEnd), hasTime };
	return { start, end: rawEnd, hasTime };
}

export interface DayBuckets {
	days: Map<number, FileEntry[]>;
	unscheduled: FileEntry[];
}

const placeable = (entry: FileEntry) => entry.name !== PARENT_ENTRY_NAME;

/** Every dated file on each day from its start through the later of start and end, in the given order. */
export function bucketByDay(entries: readonly FileEntry[], dateOf: (entry: FileEntry) => FileDate | null): DayBuckets {
	const days = new Map<number, FileEntry[]>();
	const unscheduled: FileEntry[] = [];
	for (const entry of entries) {
		if (!placeable(entry)) continue;
		const date = dateOf(entry);
		if (!date) {
			unscheduled.push(entry);
			continue;
		}
		// Most files sit on one day; any day is at least 23 hours long, so an end within 23 hours
		// of its day's midnight needs no calendar arithmetic.
		const midnight = new Date(date.start).setHours(0, 0, 0, 0);
		if (date.end < midnight + 23 * 3_600_000) {
			const list = days.get(midnight);
			if (list) list.push(entry);
			else days.set(midnight, [entry]);
			continue;
		}
		const first = startOfDay(date.start);
		const span = Math.max(0, differenceInCalendarDays(Math.max(date.start, date.end), first));
		for (let i = 0; i <= span; i++) {
			const key = (i === 0 ? first : addDays(first, i)).getTime();
			const list = days.get(key);
			if (list) list.push(entry);
			else days.set(key, [entry]);
		}
	}
	return { days, unscheduled };
}

export interface TimedDay {
	allDay: FileEntry[];
	early: FileEntry[];
	timed: FileEntry[];
	late: FileEntry[];
}

export interface TimedBuckets {
	days: Map<number, TimedDay>;
	unscheduled: FileEntry[];
	/** Each timed file's start, by path. */
	starts: Map<string, number>;
}

/**
 * The time grid's days: a date without a time is all day on each day it covers; a time before
 * the start hour is early on its day, after the end hour late, the rest on the grid, and the
 * days after it through its end list it all day.
 */
export function bucketTimed(
	entries: readonly FileEntry[],
	dateOf: (entry: FileEntry) => FileDate | null,
	dayKeys: readonly number[],
	cutoff: DayCutoff
): TimedBuckets {
	const days = new Map<number, TimedDay>(dayKeys.map((k) => [k, { allDay: [], early: [], timed: [], late: [] }]));
	const unscheduled: FileEntry[] = [];
	const starts = new Map<string, number>();
	for (const entry of entries) {
		if (!placeable(entry)) continue;
		const date = dateOf(entry);
		if (!date) {
			unscheduled.push(entry);
			continue;
		}
		const startDay = dayKey(date.start);
		const endDay = dayKey(Math.max(date.start, date.end));
		// Without a time every covered day lists it all day; with one, the days after the first do.
		for (const key of dayKeys) if (key >= startDay && key <= endDay && (!date.hasTime || key > startDay)) days.get(key)!.allDay.push(entry);
		if (!date.hasTime) continue;
		const day = days.get(startDay);
		if (!day) continue;
		const d = new Date(date.start);
		const minutes = d.getHours() * 60 + d.getMinutes() + d.getSeconds() / 60 + d.getMilliseconds() / 60000;
		if (minutes < cutoff.start * 60) day.early.push(entry);
		else if (minutes > cutoff.end * 60) day.late.push(entry);
		else day.timed.push(entry);
		starts.set(entry.path, date.start);
	}
	return { days, unscheduled, starts };
}

/** A local time on the day, from hours and minutes set on that date (right across a DST change). */
export function atTimeOfDay(day: number, minutes: number): number {
	return setMinutes(setHours(startOfDay(day), Math.floor(minutes / 60)), minutes % 60).getTime();
}

/** The anchor one step back (-1) or on (+1); a month step lands on the 1st. */
export function stepAnchor(anchor: number, scope: CalendarScope, direction: 1 | -1): number {
	const day = startOfDay(anchor);
	switch (scope) {
		case 'year':
			return addYears(day, direction).getTime();
		case 'month':
			return startOfMonth(addMonths(startOfMonth(day), direction)).getTime();
		case 'week':
			return addWeeks(day, direction).getTime();
		case '3day':
			return addDays(day, 3 * direction).getTime();
		case 'day':
			return addDays(day, direction).getTime();
	}
}

/** The days a scope shows around the anchor (the year scope shows its months instead). */
export function scopeDays(anchor: number, scope: CalendarScope): number[] {
	const day = startOfDay(anchor);
	const run = (from: Date, count: number) => Array.from({ length: count }, (_, i) => addDays(from, i).getTime());
	switch (scope) {
		case 'month':
			return monthGridDays(anchor);
		case 'week':
			return run(startOfWeek(day, WEEK), 7);
		case '3day':
			return run(addDays(day, -1), 3);
		case 'day':
			return [day.getTime()];
		case 'year':
			return [];
	}
}

/** Six weeks of days from the Monday on or before the month's 1st. */
export function monthGridDays(anchor: number): number[] {
	const first = startOfWeek(startOfMonth(anchor), WEEK);
	return Array.from({ length: 42 }, (_, i) => addDays(first, i).getTime());
}

/** The first days of the anchor's year's twelve months. */
export function yearMonths(anchor: number): number[] {
	const first = startOfYear(anchor);
	return Array.from({ length: 12 }, (_, i) => addMonths(first, i).getTime());
}

/** The files on the month's days, a file counted once for each day it covers. */
export function monthCount(month: number, days: ReadonlyMap<number, readonly FileEntry[]>): number {
	const first = startOfMonth(month);
	const next = addMonths(first, 1).getTime();
	let count = 0;
	for (const [key, list] of days) if (key >= first.getTime() && key < next) count += list.length;
	return count;
}

export const monthCountLabel = (count: number) => (count === 0 ? '-' : count === 1 ? '1 file' : `${count} files`);

const fmt = (locale: string | undefined, options: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat(locale, options);

function spanLabel(from: Date, to: Date, locale?: string): string {
	const month = fmt(locale, { month: 'short' }).format(from);
	return `${month} ${from.getDate()} – ${fmt(locale, { month: 'short' }).format(to)} ${to.getDate()}, ${to.getFullYear()}`;
}

/** The navigation bar's label for the range the scope shows. */
export function rangeLabel(anchor: number, scope: CalendarScope, locale?: string): string {
	const day = startOfDay(anchor);
	switch (scope) {
		case 'year':
			return String(day.getFullYear());
		case 'month':
			return `${fmt(locale, { month: 'long' }).format(day)} ${day.getFullYear()}`;
		case 'week':
			return spanLabel(startOfWeek(day, WEEK), endOfWeek(day, WEEK), locale);
		case '3day':
			return spanLabel(addDays(day, -1), addDays(day, 1), locale);
		case 'day':
			return `${fmt(locale, { month: 'long' }).format(day)} ${day.getDate()}, ${day.getFullYear()}`;
	}
}

export interface SourceChoice {
	id: string;
	label: string;
	property?: DateProperty;
}

const isDateFormula = (p: DateProperty) => p.type === 'formula' && (p.outputKind === 'date' || p.outputKind === 'date-range');

/** The first calendar property, Modified, Created, then the date and date formula properties in order. */
export function sourceChoices(properties: readonly DateProperty[]): SourceChoice[] {
	const calendar = properties.find((p) => p.type === 'calendar');
	const choice = (p: DateProperty): SourceChoice => ({ id: p.id, label: p.displayName || p.name || p.id, property: p });
	const out: SourceChoice[] = [];
	if (calendar) out.push(choice(calendar));
	out.push({ id: 'modified', label: 'Modified' }, { id: 'created', label: 'Created' });
	for (const p of properties) if (p !== calendar && (p.type === 'date' || isDateFormula(p))) out.push(choice(p));
	return out;
}

/** The source the view starts on: the first calendar property, else the modification time. */
export const defaultSource = (properties: readonly DateProperty[]): string => properties.find((p) => p.type === 'calendar')?.id ?? 'modified';

/** A stored source the folder no longer offers falls back to the default. */
export function resolveSource(stored: unknown, properties: readonly DateProperty[]): string {
	const choices = sourceChoices(properties);
	return typeof stored === 'string' && choices.some((c) => c.id === stored) ? stored : defaultSource(properties);
}
