// Every view operation reads a Select or Status value as the editor stores it (the option id as
// the value's text) and as older values hold it (an option list).
import { describe, expect, it } from 'vitest';
import type { CalculationSample } from './calculations';
import { aggregateCalculationSamples, extractCalculationSample } from './calculation-samples';
import { propertyColumnId } from './columns';
import { conditionMatches } from './filter-tree';
import { groupFiles } from './grouping';
import { sortFiles } from './sorting';
import { entry, workspaceWith } from './test-entries';
import { NO_METADATA, selectedOptionId, type PropertyDef, type PropertyValue } from './workspace-fields';

const options = [
	{ id: 'now', value: 'Now', sortOrder: 0 },
	{ id: 'later', value: 'Later', sortOrder: 1 }
];

describe.each<[string, PropertyDef['type'], (id: string) => PropertyValue]>([
	['a Select written by the editor', 'select', (id) => ({ valueText: id })],
	['a Status written by the editor', 'status', (id) => ({ valueText: id })],
	['a Select held as an option list', 'select', (id) => ({ selectedOptions: [id] })]
])('%s', (_name, type, stored) => {
	const property: PropertyDef = { id: 'p', name: 'Stage', type, options };
	const workspace = workspaceWith(property, { a: stored('later'), b: stored('now'), c: stored('later'), d: {} });
	const files = ['a', 'b', 'c', 'd'].map((n) => entry(n));
	const names = (list: readonly { name: string }[]) => list.map((f) => f.name);

	it('sorts by option order with the empty value last', () => {
		const sorted = sortFiles(files, [{ property: 'p', order: 'asc' }], { foldersFirst: true, workspace, metadata: NO_METADATA });
		expect(names(sorted)).toEqual(['b', 'a', 'c', 'd']);
	});

	it('filters by the option chosen', () => {
		const context = { workspace, metadata: NO_METADATA, metadataFieldType: () => undefined };
		const is = (value: string) => files.filter((f) => conditionMatches(f, { type: 'condition', id: 'c1', property: 'p', operator: 'is', value }, context));
		expect(names(is('later'))).toEqual(['a', 'c']);
		expect(names(files.filter((f) => conditionMatches(f, { type: 'condition', id: 'c2', property: 'p', operator: 'is_empty' }, context)))).toEqual(['d']);
	});

	it('groups by option with the empty value in its own group', () => {
		const groups = groupFiles(files, 'p', 'asc', workspace, new Date(2026, 0, 1));
		expect(groups.map((g) => [g.id, g.files.map((f) => f.name)])).toEqual([
			['now', ['b']],
			['later', ['a', 'c']],
			['__none__', ['d']]
		]);
	});

	it('counts unique values', () => {
		const column = { id: propertyColumnId('p'), property } as never;
		const samples = files.map((f) => extractCalculationSample(f, column, { workspace, metadataCell: () => ({ kind: 'empty' }) as never }));
		expect(aggregateCalculationSamples('count-unique', samples as CalculationSample[], column)).toBe('2');
	});
});

describe('selectedOptionId', () => {
	it.each<[string, PropertyValue | undefined, string | undefined]>([
		['the text the editor stores', { valueText: 'a' }, 'a'],
		['an option list', { selectedOptions: ['b', 'c'] }, 'b'],
		['the text before a list', { valueText: 'a', selectedOptions: ['b'] }, 'a'],
		['an empty text', { valueText: '' }, undefined],
		['no value', undefined, undefined]
	])('%s', (_name, value, expected) => expect(selectedOptionId(value)).toBe(expected));
});
