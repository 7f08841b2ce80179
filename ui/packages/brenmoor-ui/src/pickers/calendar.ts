// Day grid and date arithmetic of the calendar.

export const WEEKDAY_HEADS = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'];
export const MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

export type DatePickerChangeType =
	| 'START_DATE_CHANGE'
	| 'END_DATE_CHANGE'
	| 'INCLUDE_TIME_CHANGE'
	| 'INCLUDE_END_DATE_CHANGE'
	| 'CLEAR';

export interface DatePickerAdvancedValue {
	startDate: Date | null;
	endDate: Date | null;
	includeTime: boolean;
	includeEndDate: boolean;
}

export function weekdayHeads(weekStartsOn: 0 | 1): string[] {
	return weekStartsOn === 1 ? [...WEEKDAY_HEADS.slice(1), WEEKDAY_HEADS[0]] : WEEKDAY_HEADS;
}

export const startOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate());

export function sameDay(a: Date | null | undefined, b: Date | null | undefined): boolean {
	return !!a && !!b && a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** 42 days: the end of the previous month, the month, the start of the next. */
export function monthGrid(year: number, month: number, weekStartsOn: 0 | 1): Date[] {
	const first = new Date(year, month, 1);
	const lead = (first.getDay() - weekStartsOn + 7) % 7;
	return Array.from({ length: 42 }, (_, i) => new Date(year, month, 1 - lead + i));
}

export function isDayDisabled(day: Date, minDate?: Date | null, maxDate?: Date | null, disabled = false): boolean {
	if (disabled) return true;
	const t = startOfDay(day).getTime();
	if (minDate && t < startOfDay(minDate).getTime()) return true;
	if (maxDate && t > startOfDay(maxDate).getTime()) return true;
	return false;
}

export function withTime(day: Date, hour: number, minute: number, includeTime: boolean): Date {
	const d = startOfDay(day);
	if (includeTime) d.setHours(hour, minute, 0, 0);
	return d;
}

export const formatYmd = (d: Date) =>
	`${d.getFullYear()}/${String(d.getMonth() + 1).padStart(2, '0')}/${String(d.getDate()).padStart(2, '0')}`;

export function yearPage(year: number): { first: number; last: number; years: number[] } {
	const first = Math.floor(year / 12) * 12;
	return { first, last: first + 11, years: Array.from({ length: 12 }, (_, i) => first + i) };
}

/** Second pick of a range: the earlier day starts it, the later one ends it. */
export function orderRange(a: Date, b: Date): [Date, Date] {
	return a.getTime() <= b.getTime() ? [a, b] : [b, a];
}
