// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { awaitsRangeEnd, pickedDateValue } from './date-entry';

const at = (day: number) => new Date(2026, 2, day);
const picked = (startDate: Date | null, endDate: Date | null, includeEndDate: boolean, includeTime = false) => ({ startDate, endDate, includeEndDate, includeTime });
const ms = (date: Date | null) => date?.getTime() ?? null;

describe('date entry', () => {
	it.each([
		['the first click of a range waits for the second', picked(at(10), null, true), true],
		['a picked range is written', picked(at(10), at(20), true), false],
		['one date without an end is written', picked(at(10), null, false), false],
		['the end switched on before any date is no range yet', picked(null, null, true), false]
	])('%s', (_name, state, waits) => {
		expect(awaitsRangeEnd(state)).toBe(waits);
	});

	it.each([
		['a range keeps its start and end', picked(at(10), at(20), true), { valueDate: ms(at(10)), valueDateEnd: ms(at(20)), valueDateIncludeTime: null }],
		['an end switched off is not written', picked(at(10), at(20), false, true), { valueDate: ms(at(10)), valueDateEnd: null, valueDateIncludeTime: true }]
	])('%s', (_name, state, value) => {
		expect(pickedDateValue(state, ms)).toEqual(value);
	});
});
