// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { canReorderOptions, movedOrder, optionColorOf, optionListView } from './option-list';

const options = [
	{ id: '1', value: 'urgent' },
	{ id: '2', value: 'Later' },
	{ id: '3', value: 'Done' }
];

describe('optionListView', () => {
	it.each([
		['"Urgent" beside "urgent" offers no Create', 'Urgent', true, ['1'], null, null],
		['a new text offers Create first', 'Soon', true, [], 'Soon', null],
		['a part matches ignoring case', 'LAT', true, ['2'], 'LAT', null],
		['no creation allowed', 'Soon', false, [], null, 'No matching options'],
		['empty search shows all', '', true, ['1', '2', '3'], null, null]
	])('%s', (_, query, allowCreate, ids, create, empty) => {
		const view = optionListView(options, query, allowCreate);
		expect(view.options.map((o) => o.id)).toEqual(ids);
		expect(view.create).toBe(create);
		expect(view.empty).toBe(empty);
	});

	it('says so when there are no options', () => {
		expect(optionListView([], '', false).empty).toBe('No options available');
	});
});

describe('reordering', () => {
	it.each([
		['select', '', true],
		['multi-select', '', true],
		['tags', '', true],
		['status', '', false],
		['select', 'ur', false]
	])('%s with search "%s"', (type, query, allowed) => {
		expect(canReorderOptions(type, query)).toBe(allowed);
	});

	it('moves one entry and reports no change for a drop in place', () => {
		expect(movedOrder(['a', 'b', 'c'], 0, 2)).toEqual(['b', 'c', 'a']);
		expect(movedOrder(['a', 'b', 'c'], 1, 1)).toBeNull();
	});
});

describe('optionColorOf', () => {
	it.each([
		[{ kind: 'theme', token: 'red' }, { kind: 'theme', token: 'red' }],
		['blue', { kind: 'theme', token: 'blue' }],
		['{"kind":"rgb","r":1,"g":2,"b":3}', { kind: 'rgb', r: 1, g: 2, b: 3 }],
		[{ kind: 'rgb', r: 256, g: 0, b: 0 }, { kind: 'theme', token: 'gray' }],
		[{ kind: 'theme', token: 'none' }, { kind: 'theme', token: 'gray' }],
		[null, { kind: 'theme', token: 'gray' }]
	])('%j', (input, color) => {
		expect(optionColorOf(input)).toEqual(color);
	});
});
