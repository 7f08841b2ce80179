// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { FormulaValueType } from '../formula/formula-types';
import type { PropertyDef } from './workspace-fields';
import { normalizeFormulaSavedViewsConsumers, normalizeFormulaViewConsumers } from './formula-view-consumers';

const formula = (id: string, kind: string): PropertyDef => ({ id, name: id, type: 'formula', config: { formula: { outputType: { kind } as FormulaValueType } } });

describe('views after a Formula retype', () => {
	const view = {
		id: 'v',
		sortCriteria: [{ property: 'f', order: 'desc' }, { property: 'name', order: 'asc' }],
		filterGroup: { logic: 'and', children: [{ type: 'condition', id: 'c', property: 'f', operator: 'gt', value: 3 }] },
		groupBy: 'f',
		calendarDateSource: 'f',
		columnConfig: [{ id: 'prop_f', calculation: 'sum' }, { id: 'prop_g', calculation: 'sum' }]
	};

	it.each([
		{
			kind: 'list',
			expected: { sortCriteria: [{ property: 'name', order: 'asc' }], children: [], groupBy: null, calendarDateSource: 'modified' }
		},
		{
			kind: 'text',
			expected: {
				sortCriteria: view.sortCriteria,
				children: [{ type: 'condition', id: 'c', property: 'f', operator: 'contains' }],
				groupBy: 'f',
				calendarDateSource: 'modified'
			}
		},
		{ kind: 'date-range', expected: { sortCriteria: view.sortCriteria, children: [{ type: 'condition', id: 'c', property: 'f', operator: 'is' }], groupBy: 'f', calendarDateSource: 'f' } }
	])('to $kind', ({ kind, expected }) => {
		const { view: out, changed } = normalizeFormulaViewConsumers(view, [formula('f', kind), formula('g', 'number')], new Set(['f']));
		expect(changed).toBe(true);
		expect(out.sortCriteria).toEqual(expected.sortCriteria);
		expect((out.filterGroup as { children: unknown[] }).children).toEqual(expected.children);
		expect(out.groupBy).toBe(expected.groupBy);
		expect(out.calendarDateSource).toBe(expected.calendarDateSource);
		expect(out.columnConfig).toEqual([{ id: 'prop_f', calculation: 'none' }, { id: 'prop_g', calculation: 'sum' }]);
	});

	it('lists only the views that changed', () => {
		const other = { id: 'w', sortCriteria: [{ property: 'name', order: 'asc' }] };
		const { changed } = normalizeFormulaSavedViewsConsumers([view, other], [formula('f', 'list')], new Set(['f']));
		expect(changed.map((v) => v.id)).toEqual(['v']);
	});
});
