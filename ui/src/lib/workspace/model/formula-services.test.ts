// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { collectFormulaDependents, formulaPersistenceErrorMessage } from './formula-services';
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

	it('counts a Formula on a ring through the property among its dependents', () => {
		expect(collectFormulaDependents([formula('a', ['b']), formula('b', ['a'])], 'a')).toEqual(['b', 'a']);
	});

	it('finds dependents directly and through other Formulas, in discovery order, each once', () => {
		expect(collectFormulaDependents(properties, 'price')).toEqual(['a', 'b', 'c', 'e']);
		expect(collectFormulaDependents(properties, 'd')).toEqual([]);
	});

	it.each([
		[new Error('  Name taken  '), 'Name taken'],
		['   ', 'fallback'],
		[{ message: 'from a record' }, 'from a record'],
		[{ message: 42 }, 'fallback'],
		[null, 'fallback']
	])('an error %o reads %j', (error, text) => {
		expect(formulaPersistenceErrorMessage(error, 'fallback')).toBe(text);
	});

});
