// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { rollupCalculationsFor, rollupOutputTypeFor, rollupPropertyName, rollupSourceOptions } from './rollup-calculations';
import { rollupPresentationDisplayValue, rollupResultPresentation } from './rollup-presentation';
import type { PropertyDef } from '../model/workspace-fields';

const ids = (type: string) => rollupCalculationsFor(type).map((c) => c.id);
const ANY = ['count-related', 'show-values', 'show-unique-values', 'count-values', 'count-unique', 'count-empty', 'count-not-empty'];

describe('rollup calculations per source type', () => {
	it.each([
		['text', ANY],
		['select', ANY],
		['number', [...ANY, 'sum', 'average', 'min', 'max']],
		['rating', [...ANY, 'sum', 'average', 'min', 'max']],
		['time', [...ANY, 'sum', 'average', 'min', 'max']],
		['date', [...ANY, 'earliest', 'latest']]
	])('%s', (type, expected) => expect(ids(type)).toEqual(expected));

	it('output types', () => {
		expect(['earliest', 'latest', 'show-values', 'show-unique-values', 'sum', 'count-related'].map(rollupOutputTypeFor)).toEqual(['date', 'date', 'list', 'list', 'number', 'number']);
	});

	it('sources: Name first, no Rollups or Formulas', () => {
		const props = [
			{ id: 'p', name: 'p', displayName: 'Pages', type: 'number' },
			{ id: 'r', name: 'r', type: 'rollup' },
			{ id: 'f', name: 'f', type: 'formula' }
		] as PropertyDef[];
		expect(rollupSourceOptions(props)).toEqual([
			{ id: 'name', name: 'Name', type: 'text' },
			{ id: 'p', name: 'Pages', type: 'number' }
		]);
	});

	it.each([
		['sum', 'Pages', 'Books', 'Sum of Pages'],
		['average', 'Pages', 'Books', 'Average Pages'],
		['min', 'Pages', 'Books', 'Minimum Pages'],
		['max', 'Pages', 'Books', 'Maximum Pages'],
		['earliest', 'Due', 'Books', 'Earliest Due'],
		['latest', 'Due', 'Books', 'Latest Due'],
		['count-related', 'Name', 'Books', 'Books count'],
		['count-related', 'Name', undefined, 'Related file count'],
		['show-values', 'Name', 'Books', 'Name'],
		['count-empty', undefined, 'Books', 'Values']
	])('name of %s over %s', (calc, source, relation, name) => expect(rollupPropertyName(calc, source, relation)).toBe(name));
});

describe('rollup result presentation', () => {
	const ready = (value: object | null) => ({ status: 'ready' as const, value });
	it.each([
		['unknown cell', { status: 'unknown' as const }, {}, 'pending', 'Updating…'],
		['loading cell', { status: 'loading' as const }, {}, 'pending', 'Updating…'],
		['error cell', { status: 'error' as const, error: 'disk' }, {}, 'error', 'Unable to load'],
		['no value', ready(null), {}, 'blank', ''],
		['pending value', ready({ rollupPending: true }), {}, 'pending', 'Updating…'],
		['unavailable', ready({ rollupUnavailable: true }), {}, 'unavailable', 'Unavailable'],
		['count', ready({ valueNumber: 1 }), { rollupOutputType: 'number' }, 'number', '1'],
		['number with affix', ready({ valueNumber: 3 }), { rollupOutputType: 'number', displayAs: 'number-currency-usd' }, 'number', '$3'],
		['not finite', ready({ valueNumber: Number.NaN }), { rollupOutputType: 'number' }, 'blank', ''],
		['inferred number', ready({ valueNumber: 2.5 }), {}, 'number', '2.5'],
		['date', ready({ valueDate: Date.UTC(2026, 2, 7, 12) }), { rollupOutputType: 'date', displayAs: 'date-iso' }, 'date', '2026-03-07'],
		['options', ready({ rollupOptions: [{ id: 'a', value: 'Read' }, { id: 'b', value: 'New' }] }), {}, 'options', 'Read, New'],
		['names', ready({ rollupValues: ['a.txt', 'b.pdf'] }), { rollupSourcePropertyId: 'name', rollupOutputType: 'list' }, 'text', 'a, b'],
		['values as stored', ready({ rollupValues: ['a.txt', 'b'] }), { rollupSourcePropertyId: 'p', rollupOutputType: 'list' }, 'text', 'a.txt, b'],
		['no values', ready({ rollupValues: [] }), { rollupOutputType: 'list' }, 'blank', '']
	])('%s', (_name, state, config, kind, text) => {
		const p = rollupResultPresentation(state, config, { showFileExtensions: false });
		expect(p.kind).toBe(kind);
		expect(rollupPresentationDisplayValue(p)).toBe(text);
	});

	it('a Name list tooltip always shows extensions', () => {
		const p = rollupResultPresentation(ready({ rollupValues: ['a.txt'] }), { rollupSourcePropertyId: 'name' }, { showFileExtensions: false });
		expect(p).toMatchObject({ kind: 'text', text: 'a', tooltip: 'a.txt' });
	});
});

import { changedRollupConfig } from './rollup-calculations';

describe('changing a Rollup', () => {
	const current = { rollupRelationPropertyId: 'r1', rollupSourcePropertyId: 'p', rollupCalculation: 'sum' as const, rollupOutputType: 'number' as const, displayAs: 'x' };
	it.each([
		['another Relation replaces everything', { relation: 'r2' }, { rollupRelationPropertyId: 'r2', rollupSourcePropertyId: 'name', rollupCalculation: 'show-values', rollupOutputType: 'list' }],
		['another source keeps the rest', { source: 'q' }, { ...current, rollupSourcePropertyId: 'q', rollupCalculation: 'show-values', rollupOutputType: 'list' }],
		['a calculation sets its output', { calculation: 'latest' as const }, { ...current, rollupCalculation: 'latest', rollupOutputType: 'date' }]
	])('%s', (_n, change, expected) => expect(changedRollupConfig(current, change)).toEqual(expected));
});
