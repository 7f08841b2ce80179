// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PropertyDef } from '../model/workspace-fields';
import { planFormulaRetype } from './formula-dependencies.logic';
import { parseFormula } from './formula-parser.logic';

const PRICE: PropertyDef = { id: 'price', name: 'price', displayName: 'Price', type: 'number' };

function formula(id: string, source: string, properties: readonly PropertyDef[]): PropertyDef {
	const parsed = parseFormula(source, properties);
	if (!parsed.ok) throw new Error(JSON.stringify(parsed.diagnostics));
	return {
		id,
		name: id,
		displayName: id.toUpperCase(),
		type: 'formula',
		config: { formula: { version: 1, source: parsed.canonicalSource, ast: parsed.ast, outputType: parsed.outputType, dependencies: parsed.dependencies } }
	};
}

const retyped = (property: PropertyDef, source: string, properties: readonly PropertyDef[]) => ({
	...property.config,
	formula: formula(property.id, source, properties).config!.formula
});

describe('planFormulaRetype', () => {
	const a = formula('a', 'prop("Price")', [PRICE]);
	const b = formula('b', 'prop("A") + 1', [PRICE, a]);
	const c = formula('c', 'prop("B")', [PRICE, a, b]);
	const all = [PRICE, c, b, a];

	it('re-infers C → B → A in dependency order and sends only those whose type changes, after A', () => {
		const plan = planFormulaRetype(all, 'a', retyped(a, '"x"', all));
		expect(plan.ok).toBe(true);
		if (!plan.ok) return;
		expect(plan.updates.map((u) => [u.propertyId, u.config.formula?.outputType])).toEqual([
			['a', { kind: 'text' }],
			['b', { kind: 'text' }],
			['c', { kind: 'text' }]
		]);
	});

	it('sends the edited configuration alone when its type stays', () => {
		const plan = planFormulaRetype(all, 'a', retyped(a, 'prop("Price") * 2', all));
		expect(plan.ok && plan.updates.map((u) => u.propertyId)).toEqual(['a']);
	});

	it('names a dependent that would no longer type-check', () => {
		const twice = formula('t', 'prop("A") * 2', [PRICE, a]);
		const plan = planFormulaRetype([PRICE, a, twice], 'a', retyped(a, '"x"', [PRICE]));
		expect(plan.ok).toBe(false);
		if (plan.ok) return;
		expect(plan.diagnostics[0]).toMatchObject({ code: 'formula/dependent-type-mismatch', suggestion: 'Update that dependent Formula before changing this result type.' });
		expect(plan.diagnostics[0].message).toMatch(/^Dependent Formula “T” would become invalid: /);
	});

	it('refuses a ring of dependents', () => {
		const x = formula('x', 'prop("Price")', [PRICE]);
		const y = formula('y', 'prop("X")', [PRICE, x]);
		const ring = { ...x, config: { formula: { ...x.config!.formula!, dependencies: ['y'] } } };
		const plan = planFormulaRetype([PRICE, ring, y], 'x', { formula: { ...x.config!.formula!, dependencies: ['y'] } });
		expect(plan).toMatchObject({ ok: false, diagnostics: [{ code: 'formula/dependency-cycle', message: 'The dependent Formula graph contains a cycle and cannot be retyped.' }] });
	});

	it('a list of numbers to a list of texts sends the change (kinds alone are compared for the event)', () => {
		const list = formula('l', '[prop("Price")]', [PRICE]);
		const plan = planFormulaRetype([PRICE, list], 'l', retyped(list, '["a"]', [PRICE]));
		expect(plan.ok && plan.updates.map((u) => u.config.formula?.outputType)).toEqual([{ kind: 'list', element: { kind: 'text' } }]);
	});

	it('accepts without updates when the property is no Formula or the configuration has none', () => {
		expect(planFormulaRetype(all, 'price', { formula: a.config!.formula })).toEqual({ ok: true, updates: [] });
		expect(planFormulaRetype(all, 'a', { displayAs: 'x' })).toEqual({ ok: true, updates: [] });
	});
});
