// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { FORMULA_OPERATORS, findFormulaFunction } from './formula-catalog.data';
import { formulaPaletteDragPayload, formulaPaletteInsertion, parseFormulaPaletteDragPayload, type FormulaPaletteSelection } from './formula-palette-drag';

const operator = (name: string): FormulaPaletteSelection => ({ kind: 'operator', definition: FORMULA_OPERATORS.find((o) => o.name === name)! });
const fn: FormulaPaletteSelection = { kind: 'function', definition: findFormulaFunction('round')! };

describe('palette insertions', () => {
	it.each<[string, FormulaPaletteSelection, string, string, number]>([
		['a property', { kind: 'property', property: { id: 'p', name: 'p', displayName: 'Unit "price"', type: 'number' } }, '', 'prop("Unit \\"price\\"")', 22],
		['a function around the selection', fn, 'x', 'round(x)', 8],
		['a function alone', fn, '', 'round()', 6],
		['not', operator('not'), 'a', 'not a', 5],
		['the conditional alone', operator('conditional'), '', 'true ? null : null', 7],
		['the conditional around the selection', operator('conditional'), 'x', 'x ? null : null', 4],
		['comparison', operator('comparison'), 'a', 'a == ', 5],
		['plus alone', operator('add'), '', ' + ', 3],
		['a text literal', { kind: 'literal', literalKind: 'text' }, '', '""', 1],
		['an empty literal', { kind: 'literal', literalKind: 'empty' }, '', 'null', 4],
		['a list', { kind: 'list' }, '', '[]', 1]
	])('%s', (_, selection, selected, text, cursor) => {
		expect(formulaPaletteInsertion(selection, selected)).toEqual({ text, cursor });
	});
});

describe('drag payloads', () => {
	it('round-trips each selection', () => {
		for (const s of [fn, operator('add'), { kind: 'literal', literalKind: 'boolean' } as const, { kind: 'list' } as const]) {
			const payload = formulaPaletteDragPayload(s);
			expect(parseFormulaPaletteDragPayload(JSON.stringify(payload))).toEqual(payload);
		}
	});

	it.each(['not json', '"text"', '{"kind":"rocket"}', '{"kind":"literal","literalKind":"date"}', '{"kind":"property","propertyId":7}', 'null'])(
		'reads %s as nothing',
		(text) => {
			expect(parseFormulaPaletteDragPayload(text)).toBeUndefined();
		}
	);

	it('ignores keys it does not know', () => {
		expect(parseFormulaPaletteDragPayload('{"kind":"list","extra":1}')).toEqual({ kind: 'list' });
	});
});
