// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PropertyDef } from '../model/workspace-fields';
import { formulaScalarConsumerType, normalizeFormulaFilterGroupConsumers, normalizeFormulaSavedViewConsumers } from './formula-consumers.logic';

const as = (kind: string, element?: string): PropertyDef => ({
	id: 'a',
	name: 'a',
	type: 'formula',
	config: { formula: { outputType: (element ? { kind, element: { kind: element } } : { kind }) as never } }
});
const ids = new Set(['a']);
const cond = (operator: string, value?: unknown) => ({ type: 'condition', id: 'c', property: 'a', operator, ...(value === undefined ? {} : { value }) });

describe('formula view consumers', () => {
	it.each([
		['text', 'text'],
		['date-range', 'date'],
		['boolean', 'boolean'],
		['list', undefined],
		['empty', undefined]
	])('a Formula of %s feeds views as %s', (kind, scalar) => {
		expect(formulaScalarConsumerType(as(kind, kind === 'list' ? 'number' : undefined))).toBe(scalar);
	});

	it.each<[string, PropertyDef, unknown, unknown]>([
		['gt 5 on a Formula turned text', as('text'), cond('gt', 5), cond('contains')],
		['a disallowed boolean operator', as('boolean'), cond('contains', 'x'), cond('is', true)],
		['a fitting condition', as('number'), cond('gt', 5), 'same'],
		['a valueless operator with a value', as('number'), cond('is_empty', 3), cond('is_empty')],
		['a list Formula', as('list', 'number'), cond('gt', 5), undefined]
	])('repairs %s', (_, property, condition, expected) => {
		const group = { logic: 'and', children: [{ type: 'group', id: 'g', logic: 'or', children: [condition] }] };
		const out = normalizeFormulaFilterGroupConsumers(group, [property], ids) as { children: { children: unknown[] }[] };
		if (expected === 'same') expect(out).toBe(group);
		else expect(out.children[0].children).toEqual(expected === undefined ? [] : [expected]);
	});

	it('keeps a sort on a Formula turned text; drops it for a list and falls back to name ascending', () => {
		const view = { id: 'v', sortCriteria: [{ property: 'a', order: 'desc' }] };
		expect(normalizeFormulaSavedViewConsumers(view, [as('text')], ids)).toBe(view);
		expect(normalizeFormulaSavedViewConsumers(view, [as('list', 'number')], ids).sortCriteria).toEqual([{ property: 'name', order: 'asc' }]);
	});

	it('moves a calendar off a non-date Formula, clears grouping and sets a total to none even for a scalar', () => {
		const view = { id: 'v', calendarDateSource: 'a', groupBy: 'a', columns: [{ id: 'prop_a', calculation: 'sum' }, { id: 'name', calculation: 'count' }] };
		const number = normalizeFormulaSavedViewConsumers(view, [as('number')], ids);
		expect([number.calendarDateSource, number.groupBy, number.columns]).toEqual(['modified', 'a', [{ id: 'prop_a', calculation: 'none' }, { id: 'name', calculation: 'count' }]]);
		expect(normalizeFormulaSavedViewConsumers(view, [as('list', 'text')], ids).groupBy).toBeNull();
		expect(normalizeFormulaSavedViewConsumers(view, [as('date')], new Set())).toBe(view);
	});
});
