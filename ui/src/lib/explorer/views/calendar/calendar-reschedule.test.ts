// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { makeFileEntry } from '../../file-entry';
import { droppedEntry, dropTime, rescheduledValue, type DropTarget } from './calendar-reschedule';

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const hm = (ms: number) => {
	const d = new Date(ms);
	return `${d.getHours()}:${String(d.getMinutes()).padStart(2, '0')}`;
};
const cutoff = { start: 7, end: 21 };
const day = local(2025, 6, 2);

describe('drop time', () => {
	it.each([
		[0, '7:00'],
		[30, '7:45'],
		[-40, '7:00'],
		[14 * 48, '21:00'],
		// The last hour row keeps the end hour instead of running into the late band.
		[14 * 48 + 40, '21:00'],
		[10_000, '21:00']
	])('%i px below the top of a 7-to-21 grid gives %s', (y, time) => {
		expect(hm(dropTime(day, y, cutoff))).toBe(time);
	});

	it('a 0-to-23 grid never passes midnight', () => {
		const t = dropTime(day, 24 * 48, { start: 0, end: 23 });
		expect(hm(t)).toBe('23:00');
		expect(new Date(t).getDate()).toBe(2);
	});

	describe('on a DST day', () => {
		const tz = process.env.TZ;
		afterEach(() => {
			process.env.TZ = tz;
		});
		it('lands at the hour under the pointer in Europe/Berlin', () => {
			process.env.TZ = 'Europe/Berlin';
			const springForward = new Date(2025, 2, 30).getTime();
			expect(hm(dropTime(springForward, 3 * 48, cutoff))).toBe('10:00');
			const fallBack = new Date(2025, 9, 26).getTime();
			expect(hm(dropTime(fallBack, 3 * 48, cutoff))).toBe('10:00');
		});
	});
});

describe('rescheduling', () => {
	const at10 = local(2025, 6, 9, 10);
	const utc = (y: number, m: number, d: number) => Date.UTC(y, m - 1, d);
	const cases: [string, DropTarget, object | undefined, string, object | 'clear'][] = [
		[
			'an all-day range a day long dropped at 10:00 keeps its length',
			{ kind: 'time', time: at10 },
			{ valueDate: utc(2025, 6, 2), valueDateEnd: utc(2025, 6, 3), valueDateIncludeTime: false },
			'calendar',
			{ valueDate: at10, valueDateEnd: at10 + 86_400_000, valueDateIncludeTime: true }
		],
		[
			'a timed 14:30 moved to another day keeps 14:30',
			{ kind: 'day', day: local(2025, 6, 20) },
			{ valueDate: local(2025, 6, 2, 14, 30), valueDateIncludeTime: true },
			'date',
			{ valueDate: local(2025, 6, 20, 14, 30), valueDateEnd: null, valueDateIncludeTime: true }
		],
		[
			'an all-day calendar value on another day stays a UTC date',
			{ kind: 'day', day: local(2025, 6, 20) },
			{ valueDate: utc(2025, 6, 2), valueDateIncludeTime: false },
			'calendar',
			{ valueDate: utc(2025, 6, 20), valueDateEnd: null, valueDateIncludeTime: false }
		],
		[
			'the all-day band drops the time',
			{ kind: 'allDay', day: local(2025, 6, 4) },
			{ valueDate: local(2025, 6, 2, 9), valueDateEnd: local(2025, 6, 2, 11), valueDateIncludeTime: true },
			'date',
			{ valueDate: local(2025, 6, 4), valueDateEnd: local(2025, 6, 4) + 2 * 3_600_000, valueDateIncludeTime: false }
		],
		[
			'the early band gives the start hour, the late band the end hour',
			{ kind: 'early', day: local(2025, 6, 4) },
			undefined,
			'date',
			{ valueDate: local(2025, 6, 4, 7), valueDateEnd: null, valueDateIncludeTime: true }
		],
		['the late band', { kind: 'late', day: local(2025, 6, 4) }, undefined, 'date', { valueDate: local(2025, 6, 4, 21), valueDateEnd: null, valueDateIncludeTime: true }],
		['an undated file on a day gets the day', { kind: 'day', day: local(2025, 6, 4) }, undefined, 'date', { valueDate: local(2025, 6, 4), valueDateEnd: null, valueDateIncludeTime: false }],
		[
			'a timed drop snaps to 15 minutes',
			{ kind: 'time', time: local(2025, 6, 4, 9, 7) },
			undefined,
			'date',
			{ valueDate: local(2025, 6, 4, 9, 0), valueDateEnd: null, valueDateIncludeTime: true }
		],
		['the no-date panel clears', { kind: 'noDate' }, { valueDate: 5 }, 'date', 'clear']
	];
	it.each(cases)('%s', (_name, target, current, type, expected) => {
		expect(rescheduledValue(target, current, type, cutoff)).toEqual(expected);
	});
});

describe('drop data', () => {
	const listing = [makeFileEntry('a.md', '/w/a.md')];
	it.each([
		['{"path":"/w/a.md","name":"a.md"}', 'a.md'],
		['{"path":"/elsewhere/x.md"}', null],
		['not json', null],
		['null', null],
		['{"path":5}', null]
	])('%s', (data, name) => {
		expect(droppedEntry(data, (path) => listing.find((f) => f.path === path))?.name ?? null).toBe(name);
	});
});
