// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { collectFormulaDependents, FORMULA_EDITOR_NEEDED, formulaPersistenceErrorMessage, planFormulaRetype } from './formula-services';
import type { FormulaAstNode, FormulaValueType } from '../formula/formula-types';
import type { PropertyDef } from './workspace-fields';

const at = { start: 0, end: 0 };
const formula = (id: string, dependencies: string[], kind = 'number', ast: unknown = { kind: 'literal', id: 'formula.root', span: at, value: 1 }): PropertyDef => ({
	id,
	name: id,
	type: 'formula',
	config: { formula: { ast: ast as FormulaAstNode, dependencies, outputType: { kind } as FormulaValueType } }
});

describe('formula services', () => {
	const properties: PropertyDef[] = [{ id: 'price', name: 'price', type: 'number' }, formula('a', ['price']), formula('b', ['a']), formula('c', ['b', 'price']), formula('d', ['x']), formula('e', ['e', 'c'])];

	it('finds dependents directly and through other Formulas, in discovery order, each once', () => {
		expect(collectFormulaDependents(properties, 'price')).toEqual(['a', 'c', 'b', 'e']);
		expect(collectFormulaDependents(properties, 'd')).toEqual([]);
	});

	it.each([
		[new Error('  Name taken  '), 'Name taken'],
		['   ', 'fallback'],
		[{ message: 'from a record' }, 'from a record'],
		[null, 'fallback']
	])('an error %o reads %j', (error, text) => {
		expect(formulaPersistenceErrorMessage(error, 'fallback')).toBe(text);
	});

	it('plans an edit keeping tree and output type alone and refuses any other without the formula editor', () => {
		const same = formula('a', ['price']).config!;
		expect(planFormulaRetype(properties, 'a', { ...same, displayAs: 'number-currency-usd' })).toEqual({
			ok: true,
			updates: [{ propertyId: 'a', config: { ...same, displayAs: 'number-currency-usd' } }]
		});
		for (const changed of [formula('a', ['price'], 'text').config!, formula('a', ['price'], 'number', { kind: 'call', functionName: 'now' }).config!])
			expect(planFormulaRetype(properties, 'a', changed)).toEqual({ ok: false, diagnostics: [{ message: FORMULA_EDITOR_NEEDED }] });
	});
});
