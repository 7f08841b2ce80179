// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { numberEntryOf, numberEntryValue, pastedNumberText, typedNumberText, type NumberEntry } from './number-entry';

// Key by key, each key added to what the field shows: the entry's text.
const typeAll = (start: NumberEntry, keys: string[]) => keys.reduce((entry, key) => typedNumberText(entry, entry.text + key), start);
/** What the field shows after each key. */
const shownAfterEachKey = (keys: string[]) => {
	let entry = numberEntryOf(null);
	return keys.map((key) => (entry = typedNumberText(entry, entry.text + key)).text);
};
const empty = numberEntryOf(null);

describe('number entry', () => {
	it.each<[string, NumberEntry, number | null]>([
		['12.3.4 keeps 12.3', typedNumberText(typeAll(empty, [...'12.3']), '12.3.4'), 12.3],
		['key by key a refused key is dropped, the next one goes on', typeAll(empty, [...'12.3.4']), 12.34],
		['a digit typed after a refused key is taken in', typeAll(empty, [...'4a2']), 42],
		['a second point typed is dropped', typeAll(empty, [...'1.2.']), 1.2],
		['"-" twice leaves the sign positive', typeAll(empty, ['-', '-', '5']), 5],
		['"-" once makes it negative', typeAll(empty, ['7', '-']), -7],
		['pasted "-5" sets the sign and keeps the rest', pastedNumberText(empty, '-5'), -5],
		['a pasted text that is no number keeps the entry', pastedNumberText(numberEntryOf(3), 'abc'), 3],
		['400 typed digits stop before the number overflows', typeAll(empty, Array(400).fill('9')), Number('9'.repeat(308))],
		['emptied is absent', typedNumberText(numberEntryOf(12), ''), null],
		['a lone point is absent', typeAll(empty, ['.']), null]
	])('%s', (_name, entry, value) => {
		expect(numberEntryValue(entry)).toBe(value);
	});

	it('shows the last accepted text after a refused key, so what is shown is what is stored', () => {
		expect(shownAfterEachKey([...'12.3.4'])).toEqual(['1', '12', '12.', '12.3', '12.3', '12.34']);
		expect(shownAfterEachKey(['7', '-', 'x', '-'])).toEqual(['7', '7', '7', '7']);
	});

	it('never commits a non-finite number, even from a stored text', () => {
		expect(numberEntryValue({ text: '9'.repeat(400), negative: false })).toBeNull();
		expect(typedNumberText(empty, '9'.repeat(400))).toEqual(empty);
	});

	it('shows a stored value as its magnitude and sign', () => {
		expect(numberEntryOf(-12.5)).toEqual({ text: '12.5', negative: true });
	});
});
