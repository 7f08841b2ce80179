// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { bulkFailureMessage, dateValueText, durationTextValue, eligibleEditPropertyTargets, openableLink, propertyValuesEqual, seedPropertyValue } from './value-rules';

describe('value rules', () => {
	it.each<[string, string, object | null, object | null, boolean]>([
		['empty text equals absent', 'text', { valueText: '' }, null, true],
		['numbers compare by value', 'number', { valueNumber: 1 }, { valueNumber: 2 }, false],
		['false equals absent boolean', 'boolean', { valueBoolean: false }, {}, true],
		['option order does not matter', 'multi-select', { selectedOptions: ['a', 'b'] }, { selectedOptions: ['b', 'a'] }, true],
		['a date end counts', 'date', { valueDate: 1 }, { valueDate: 1, valueDateEnd: 2 }, false],
		['rollups are always equal', 'rollup', { valueNumber: 1 }, { valueNumber: 2 }, true]
	])('%s', (_name, type, a, b, equal) => {
		expect(propertyValuesEqual(type, a, b)).toBe(equal);
	});

	it('seeds the common value, or empty when the targets differ', () => {
		expect(seedPropertyValue({ type: 'status' }, [{ valueText: 'done' }, { valueText: 'done' }])).toEqual({ valueText: 'done' });
		expect(seedPropertyValue({ type: 'status' }, [{ valueText: 'done' }, { valueText: 'todo' }, undefined])).toEqual({ valueText: null });
	});

	it('takes only indexed entries with a real path as targets', () => {
		const ids = new Map([['/w/a.txt', 'f1'], ['/w/..', 'f0']]);
		const entries = [
			{ path: '/w/a.txt', name: 'a.txt' },
			{ path: '/w/b.txt', name: 'b.txt' },
			{ path: '/w/..', name: '..' },
			{ path: '', name: '' }
		];
		expect(eligibleEditPropertyTargets(entries, (p) => ids.get(p)).map((e) => e.name)).toEqual(['a.txt']);
	});

	it.each<[string[], number, string]>([
		[['/w/c.md'], 1, 'Could not update Status on 1 item (e.g. /w/c.md).'],
		[[], 2, 'Could not update Status on 2 items.']
	])('names the failures: %j', (paths, n, text) => {
		expect(bulkFailureMessage('Status', paths, n)).toBe(text);
	});

	it.each<[string, string | null]>([
		[' https://example.org/a ', 'https://example.org/a'],
		['mailto:a@example.org', 'mailto:a@example.org'],
		['javascript:alert(1)', null],
		['file:///etc/passwd', null],
		['example.org', null],
		['', null]
	])('"Open link" for %j', (value, opened) => {
		expect(openableLink(value)).toBe(opened);
	});

	it.each<[string, object | null]>([
		['1:30:00', { valueNumber: 5400 }],
		['90:00', null],
		['', { valueNumber: null }]
	])('the duration %j writes %j (null keeps the value)', (typed, written) => {
		expect(durationTextValue(typed)).toEqual(written);
	});

	it.each<[string, string, object | null, string]>([
		['an unset date is empty', 'date', { valueDate: null }, ''],
		['a day', 'date', { valueDate: new Date(2025, 2, 7).getTime() }, '2025-03-07'],
		['a range joins start and end', 'date', { valueDate: new Date(2025, 2, 7).getTime(), valueDateEnd: new Date(2025, 2, 9).getTime() }, '2025-03-07 → 2025-03-09'],
		['a Calendar day is its civil date in any zone', 'calendar', { valueDate: Date.UTC(2025, 2, 7) }, '2025-03-07'],
		['no value at all', 'date', null, '']
	])('date at rest: %s', (_name, type, value, text) => {
		expect(dateValueText({ type, config: { displayAs: 'date-iso' } }, value)).toBe(text);
	});
});
