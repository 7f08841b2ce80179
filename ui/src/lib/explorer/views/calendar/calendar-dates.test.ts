// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { makeFileEntry, type FileEntry } from '../../file-entry';
import {
	atTimeOfDay,
	bucketByDay,
	bucketTimed,
	fileDate,
	monthCount,
	monthGridDays,
	normalizeCutoff,
	normalizeScope,
	rangeLabel,
	resolveSource,
	sourceChoices,
	stepAnchor,
	utcDateToLocalDay,
	type FileDate
} from './calendar-dates';

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const ymd = (ms: number) => {
	const d = new Date(ms);
	return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
};

describe('day cutoff and scope', () => {
	it.each([
		[7, 21, { start: 7, end: 21 }],
		[22, 5, { start: 7, end: 21 }],
		[6.9, 20, { start: 6, end: 20 }],
		['x', 21, { start: 7, end: 21 }],
		[-3, 30, { start: 0, end: 23 }],
		[9, 9, { start: 7, end: 21 }],
		[Number.NaN, 18, { start: 7, end: 18 }]
	])('stored %s and %s give %o', (start, end, cutoff) => {
		expect(normalizeCutoff(start, end)).toEqual(cutoff);
	});

	it('an unknown scope reads as the month', () => {
		expect(normalizeScope('decade')).toBe('month');
		expect(normalizeScope('3day')).toBe('3day');
	});
});

describe('navigation', () => {
	it('Next from 31 January lands on 1 February, then 1 March', () => {
		const feb = stepAnchor(local(2025, 1, 31), 'month', 1);
		expect(ymd(feb)).toBe('2025-2-1');
		expect(ymd(stepAnchor(feb, 'month', 1))).toBe('2025-3-1');
		expect(ymd(stepAnchor(local(2025, 3, 31), 'month', -1))).toBe('2025-2-1');
	});

	it.each([
		['year', 1, '2026-6-15'],
		['week', -1, '2025-6-8'],
		['3day', 1, '2025-6-18'],
		['day', -1, '2025-6-14']
	] as const)('%s steps by %i', (scope, direction, expected) => {
		expect(ymd(stepAnchor(local(2025, 6, 15, 13), scope, direction))).toBe(expected);
	});

	it.each([
		['year', '2025'],
		['month', 'June 2025'],
		['week', 'Jun 9 – Jun 15, 2025'],
		['3day', 'Jun 14 – Jun 16, 2025'],
		['day', 'June 15, 2025']
	] as const)('the %s label', (scope, label) => {
		expect(rangeLabel(local(2025, 6, 15), scope, 'en-US')).toBe(label);
	});

	it('a week across the new year names the last day’s year', () => {
		expect(rangeLabel(local(2025, 12, 31), 'week', 'en-US')).toBe('Dec 29 – Jan 4, 2026');
	});

	it('a month starting on Monday starts its grid on the 1st; others on the Monday before', () => {
		expect(ymd(monthGridDays(local(2025, 9, 20))[0])).toBe('2025-9-1');
		const june = monthGridDays(local(2025, 6, 1));
		expect(june).toHaveLength(42);
		expect(ymd(june[0])).toBe('2025-5-26');
	});
});

describe('file dates and buckets', () => {
	const a = makeFileEntry('a.md', '/w/a.md', { modified: local(2025, 6, 2, 9) });
	const b = makeFileEntry('b.md', '/w/b.md');
	const parent = makeFileEntry('..', '/', { is_dir: true, modified: local(2025, 6, 2) });

	it('a calendar all-day value is the UTC date shown as that local day; a timed one is kept', () => {
		const utc = Date.UTC(2025, 5, 2);
		const calendar = { id: 'c', type: 'calendar' };
		const allDay = fileDate(a, 'c', calendar, () => ({ valueDate: utc, valueDateEnd: null, valueDateIncludeTime: false }));
		expect(allDay).toEqual({ start: local(2025, 6, 2), end: local(2025, 6, 2), hasTime: false });
		expect(ymd(utcDateToLocalDay(utc))).toBe('2025-6-2');
		const timed = fileDate(a, 'c', calendar, () => ({ valueDate: 123, valueDateIncludeTime: true }));
		expect(timed).toEqual({ start: 123, end: 123, hasTime: true });
		expect(fileDate(b, 'modified', undefined, () => undefined)).toBeNull();
		expect(fileDate(a, 'gone', undefined, () => undefined)).toBeNull();
	});

	it('a Monday-to-Wednesday range is on three days and counts three in its month', () => {
		const dates = new Map<string, FileDate>([['/w/a.md', { start: local(2025, 6, 2, 9), end: local(2025, 6, 4, 8), hasTime: false }]]);
		const { days, unscheduled } = bucketByDay([parent, a, b], (e) => dates.get(e.path) ?? null);
		expect([...days.keys()].map(ymd)).toEqual(['2025-6-2', '2025-6-3', '2025-6-4']);
		expect(unscheduled).toEqual([b]);
		expect(monthCount(local(2025, 6, 1), days)).toBe(3);
		expect(monthCount(local(2025, 7, 1), days)).toBe(0);
	});

	it('sorts timed files into the early band, the grid and the late band', () => {
		const day = local(2025, 6, 2);
		const at = (h: number, m: number) => makeFileEntry(`${h}-${m}`, `/w/${h}-${m}`, { modified: local(2025, 6, 2, h, m) });
		const files = [at(6, 59), at(7, 0), at(21, 0), at(21, 1)];
		const other = makeFileEntry('other', '/w/other', { modified: local(2025, 7, 2, 10) });
		const dateOf = (e: FileEntry) => fileDate(e, 'modified', undefined, () => undefined);
		const { days, starts } = bucketTimed([...files, other], dateOf, [day], { start: 7, end: 21 });
		const names = (l: FileEntry[]) => l.map((f) => f.name);
		expect(names(days.get(day)!.early)).toEqual(['6-59']);
		expect(names(days.get(day)!.timed)).toEqual(['7-0', '21-0']);
		expect(names(days.get(day)!.late)).toEqual(['21-1']);
		expect(starts.get('/w/7-0')).toBe(local(2025, 6, 2, 7));
	});

	it('builds a time of day with local setters', () => {
		expect(atTimeOfDay(local(2025, 6, 2), 7 * 60 + 45)).toBe(local(2025, 6, 2, 7, 45));
	});
});

describe('date sources', () => {
	const props = [
		{ id: 'd1', type: 'date', name: 'Due' },
		{ id: 't', type: 'text', name: 'Title' },
		{ id: 'c1', type: 'calendar', name: 'When' },
		{ id: 'f1', type: 'formula', name: 'Next', outputKind: 'date' },
		{ id: 'f2', type: 'formula', name: 'Sum', outputKind: 'number' }
	];
	it('lists the calendar property, Modified, Created, then date properties and date formulas', () => {
		expect(sourceChoices(props).map((c) => c.id)).toEqual(['c1', 'modified', 'created', 'd1', 'f1']);
		expect(sourceChoices([]).map((c) => c.label)).toEqual(['Modified', 'Created']);
	});
	it('a stale source falls back to the calendar property or the modification time', () => {
		expect(resolveSource('gone', props)).toBe('c1');
		expect(resolveSource('gone', [])).toBe('modified');
		expect(resolveSource('d1', props)).toBe('d1');
	});
});
