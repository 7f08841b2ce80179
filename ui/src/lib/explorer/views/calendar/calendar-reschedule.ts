// Where a dropped file lands in time: the pointer's height on the grid as a time of day, and the
// date value a drop on a day, a time, a band or the no-date panel writes.
import { setHours, setMinutes, startOfDay } from 'date-fns';
import type { FileEntry } from '../../file-entry';
import { localDayToUtcDate, utcDateToLocalDay, type DayCutoff } from './calendar-dates';

export const PIXELS_PER_HOUR = 48;
export const SNAP_MINUTES = 15;

export type DropTarget =
	| { kind: 'time'; time: number }
	| { kind: 'allDay'; day: number }
	| { kind: 'early'; day: number }
	| { kind: 'late'; day: number }
	| { kind: 'day'; day: number }
	| { kind: 'noDate' };

const snap = (minutes: number) => Math.round(minutes / SNAP_MINUTES) * SNAP_MINUTES;

/** A local time on the day, set from hours and minutes, so a DST day lands on the hour shown. */
function onDay(day: number, minutesOfDay: number): number {
	return setMinutes(setHours(startOfDay(day), Math.floor(minutesOfDay / 60)), minutesOfDay % 60).getTime();
}

/**
 * The time under the pointer `y` px below the top of a day's grid: snapped to 15 minutes and kept
 * within the grid, from the start hour to the end hour.
 */
export function dropTime(day: number, y: number, cutoff: DayCutoff): number {
	const span = (cutoff.end - cutoff.start) * 60;
	const minutes = Math.min(span, Math.max(0, snap((y / PIXELS_PER_HOUR) * 60)));
	return onDay(day, cutoff.start * 60 + minutes);
}

export interface StoredDate {
	valueDate?: number | null;
	valueDateEnd?: number | null;
	valueDateIncludeTime?: boolean | null;
}

export interface DateWrite {
	valueDate: number;
	valueDateEnd: number | null;
	valueDateIncludeTime: boolean;
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The value a drop writes, or 'clear' for the no-date panel. */
export function rescheduledValue(target: DropTarget, current: StoredDate | undefined, propertyType: string, cutoff: DayCutoff): DateWrite | 'clear' {
	if (target.kind === 'noDate') return 'clear';
	const calendar = propertyType === 'calendar';
	const oldStart = finite(current?.valueDate) ? current!.valueDate! : null;
	const oldTimed = current?.valueDateIncludeTime === true;
	// The stored start as a local time: an all-day calendar value names its UTC date.
	const oldLocal = oldStart === null ? null : calendar && !oldTimed ? utcDateToLocalDay(oldStart) : oldStart;
	let start: number;
	let timed: boolean;
	switch (target.kind) {
		case 'time':
			start = target.time;
			timed = true;
			break;
		case 'allDay':
			start = target.day;
			timed = false;
			break;
		case 'early':
			start = onDay(target.day, cutoff.start * 60);
			timed = true;
			break;
		case 'late':
			start = onDay(target.day, cutoff.end * 60);
			timed = true;
			break;
		case 'day':
			if (oldLocal !== null && oldTimed) {
				const at = new Date(oldLocal);
				start = onDay(target.day, at.getHours() * 60 + at.getMinutes());
				timed = true;
			} else {
				start = target.day;
				timed = oldTimed;
			}
			break;
	}
	if (timed) {
		const d = new Date(start);
		start = onDay(start, snap(d.getHours() * 60 + d.getMinutes()));
	} else start = startOfDay(start).getTime();
	const stored = calendar && !timed ? localDayToUtcDate(start) : start;
	const oldEnd = finite(current?.valueDateEnd) ? current!.valueDateEnd! : null;
	const duration = oldStart !== null && oldEnd !== null ? Math.max(0, oldEnd - oldStart) : null;
	return { valueDate: stored, valueDateEnd: duration === null ? null : stored + duration, valueDateIncludeTime: timed };
}

/** The dragged entry named by the drop data, only when the pane lists it (`listed`: the entry an item's path names now). */
export function droppedEntry(data: string, listed: (path: string) => FileEntry | undefined): FileEntry | null {
	let parsed: unknown;
	try {
		parsed = JSON.parse(data);
	} catch {
		return null;
	}
	const path = parsed && typeof parsed === 'object' ? (parsed as { path?: unknown }).path : undefined;
	if (typeof path !== 'string') return null;
	return listed(path) ?? null;
}
