// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { FILE_COLUMNS, propertyColumnDefinition } from '$lib/explorer/view-model/columns';
import { formatDateRawValue, resolveExplorerDateDisplayAs } from './date-display';

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const modified = FILE_COLUMNS.find((c) => c.id === 'modified')!;

describe('date display', () => {
	const at = local(2025, 3, 7, 9, 5);
	it.each([
		['date-mdy', false, '3/7/2025'],
		['date-dmy', false, '7/3/2025'],
		['date-ymd', false, '2025/3/7'],
		['date-iso', false, '2025-03-07'],
		['date-iso', true, '2025-03-07'],
		['datetime-iso', true, new Date(at).toISOString()]
	])('%s (with time: %s)', (id, includeTime, expected) => {
		expect(formatDateRawValue(at, id, { includeTime })).toBe(expected);
	});

	it('appends the time to the other formats and falls back to the host default for unknown ids', () => {
		const time = new Date(at).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
		expect(formatDateRawValue(at, 'date-mdy', { includeTime: true })).toBe(`3/7/2025, ${time}`);
		expect(formatDateRawValue(at, 'nonsense', { includeTime: true })).toBe(formatDateRawValue(at, 'date-medium', { includeTime: true }));
		expect(formatDateRawValue(at, 'nonsense')).toBe(formatDateRawValue(at, 'date-short'));
	});

	it.each([null, undefined, Number.NaN, Number.POSITIVE_INFINITY])('gives an empty text for %s', (value) => {
		expect(formatDateRawValue(value, 'date-iso')).toBe('');
	});

	it('words relative times in rounded units', () => {
		const now = local(2025, 3, 7, 12);
		const rtf = new Intl.RelativeTimeFormat(undefined, { numeric: 'auto' });
		expect(formatDateRawValue(now - 36 * 3_600_000, 'relative', { nowMs: now })).toBe(rtf.format(-2, 'day'));
		expect(formatDateRawValue(now + 45 * 86_400_000, 'relative', { nowMs: now })).toBe(rtf.format(2, 'month'));
	});

	it('takes the saved view\'s override, then the property\'s, then the preference, then the host default', () => {
		const due = { ...propertyColumnDefinition({ id: 'p', name: 'Due', type: 'date' }) };
		due.property = { ...due.property!, config: { displayAs: 'date-long' } } as typeof due.property;
		expect(resolveExplorerDateDisplayAs(modified, { displayAsOverrides: { modified: 'relative' } }, true, { modified: 'date-ymd' })).toBe('relative');
		expect(resolveExplorerDateDisplayAs(modified, { displayAsOverrides: { modified: 'bogus' } }, true, { modified: 'date-ymd' })).toBe('date-ymd');
		expect(resolveExplorerDateDisplayAs(modified, null, true)).toBe('date-medium');
		expect(resolveExplorerDateDisplayAs(due, null, false, { [due.id]: 'date-iso' })).toBe('date-long');
		expect(resolveExplorerDateDisplayAs({ ...due, property: { id: 'p', name: 'Due', type: 'date' } }, null, false)).toBe('date-short');
	});
});
