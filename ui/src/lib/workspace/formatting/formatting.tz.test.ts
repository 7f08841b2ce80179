// @vitest-environment node
// Runs in two time zones (see the vitest projects): what a person reads must not move with the zone.
import { describe, expect, it } from 'vitest';
import { calendarEditorEndpointToStoredMs, calendarStoredEndpointToLocalMs, isCanonicalUtcCivilMs } from './calendar-days';
import { formatDateRawValue } from './date-display';
import { formatTimeValue, parseTimeValue } from './durations';
import { formatNumberWithAffix, normalizeCustomNumberAffix, numberDisplayAsLabel } from './number-display';

const zone = process.env.TZ;

describe(`calendar days in ${zone}`, () => {
	it('shows an all-day 7 March as 7 March and stores it as UTC midnight', () => {
		expect(new Date(Date.UTC(2026, 2, 7)).getTimezoneOffset()).not.toBe(0);
		const stored = Date.UTC(2026, 2, 7);
		const local = calendarStoredEndpointToLocalMs(stored, false)!;
		expect(formatDateRawValue(local, 'date-iso')).toBe('2026-03-07');
		expect(formatDateRawValue(local, 'date-dmy')).toBe('7/3/2026');
		expect(calendarEditorEndpointToStoredMs(new Date(2026, 2, 7).getTime(), false)).toBe(stored);
		expect(isCanonicalUtcCivilMs(stored)).toBe(true);
		expect(isCanonicalUtcCivilMs(stored + 1)).toBe(false);
	});

	it('passes values with a time unchanged', () => {
		const instant = Date.UTC(2026, 2, 7, 13, 30);
		expect(calendarStoredEndpointToLocalMs(instant, true)).toBe(instant);
		expect(calendarEditorEndpointToStoredMs(instant, true)).toBe(instant);
	});

	it('words relative dates by rounded units', () => {
		const now = new Date(2026, 5, 15, 12).getTime();
		const hour = 3_600_000;
		const rtf = new Intl.RelativeTimeFormat(undefined, { numeric: 'auto' });
		expect(formatDateRawValue(now - 36 * hour, 'relative', { nowMs: now })).toBe(rtf.format(-2, 'day'));
		expect(formatDateRawValue(now + 45 * 24 * hour, 'relative', { nowMs: now })).toBe(rtf.format(2, 'month'));
	});

	it('keeps "date-iso" to the date even with a time', () => {
		expect(formatDateRawValue(new Date(2026, 0, 2, 23, 59).getTime(), 'date-iso', { includeTime: true })).toBe('2026-01-02');
	});
});

describe('number display', () => {
	it.each([
		[12.5, 'number-currency-usd', undefined, '$12.5'],
		[-123.45, 'number-currency-usd', undefined, '-$123.45'],
		[12, 'number-mass-kg', undefined, '12 kg'],
		[0.1 + 0.2, 'number-rate-percent', undefined, '0.30000000000000004%'],
		[5, 'number-currency-chf', undefined, 'CHF 5'],
		[1e21, 'number-computing-b', undefined, '1000000000000000000000 B'],
		[1e-7, 'number-length-m', undefined, '0.0000001 m'],
		[7, 'number-unknown', undefined, '7'],
		[7, undefined, undefined, '7'],
		[7, 'number-custom', { prefix: ' ~', suffix: 'pcs', prefixSpacing: 'spaced' as const }, '~ 7 pcs'],
		[7, 'number-custom', { prefix: 'x'.repeat(17) }, '7'],
		[7, 'number-custom', { prefix: 'a\nb' }, '7'],
		[7, 'number-custom', { suffix: '\u200b' }, '7']
	])('%s as %s (%o) reads %s', (value, displayAs, customNumberAffix, shown) => {
		expect(formatNumberWithAffix(value, { displayAs, customNumberAffix })).toBe(shown);
	});

	it('names the choice and tells an invalid custom affix from none', () => {
		expect([undefined, 'number-custom', 'number-currency-eur'].map((displayAs) => numberDisplayAsLabel({ displayAs }))).toEqual(['Number', 'Custom', 'Euro']);
		expect(normalizeCustomNumberAffix({ prefix: '  ', suffix: '' }).kind).toBe('none');
		expect(normalizeCustomNumberAffix({ prefix: 'x'.repeat(16) }).kind).toBe('affix');
		expect(normalizeCustomNumberAffix({ prefix: 'x'.repeat(17) }).kind).toBe('invalid');
	});
});

describe('durations', () => {
	it.each([
		['1:30:00', 5400],
		['90:00', undefined],
		['', 0],
		['  ', 0],
		['45', 45],
		['1:60', undefined],
		['100:00:00', 360000],
		['1:2:3:4', undefined],
		['-5', undefined]
	])('parses %j as %s', (text, seconds) => {
		expect(parseTimeValue(text)).toBe(seconds);
	});

	it.each([
		[5400, '01:30:00'],
		[360000, '100:00:00'],
		[59.9, '00:00:59'],
		[-3, '00:00:00'],
		[Number.NaN, '00:00:00']
	])('formats %s seconds as %s', (seconds, shown) => {
		expect(formatTimeValue(seconds)).toBe(shown);
	});
});
