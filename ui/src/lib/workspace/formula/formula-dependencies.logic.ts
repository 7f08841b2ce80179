// The retype plan of a Formula save: every dependent Formula re-inferred in dependency order, and
// the configurations whose output type changes, the edited one first.
import { collectFormulaDependents } from '../model/formula-services';
import type { PropertyConfig, PropertyDef } from '../model/workspace-fields';
import { formulaTypesEqual, inferFormulaType } from './formula-parser.logic';
import type { FormulaAstNode, FormulaDiagnostic, FormulaValueType } from './formula-types';

export { collectFormulaDependents };

export interface FormulaDefinitionUpdate {
	propertyId: string;
	config: PropertyConfig;
}

export type FormulaRetypePlan = { ok: true; updates: FormulaDefinitionUpdate[] } | { ok: false; diagnostics: FormulaDiagnostic[] };

const ROOT_SPAN = { start: 0, end: 0 };
const nameOf = (p: PropertyDef) => p.displayName || p.name;

export function planFormulaRetype(properties: readonly PropertyDef[], propertyId: string, config: PropertyConfig): FormulaRetypePlan {
	const edited = properties.find((p) => p.id === propertyId);
	if (!edited || edited.type !== 'formula' || !config.formula) return { ok: true, updates: [] };
	const working = properties.map((p) => (p.id === propertyId ? { ...p, config } : p));
	const byId = new Map(working.map((p) => [p.id, p]));
	const remaining = collectFormulaDependents(working, propertyId);
	const updates: FormulaDefinitionUpdate[] = [{ propertyId, config }];
	const rootSpan = (config.formula.ast as FormulaAstNode | undefined)?.span ?? ROOT_SPAN;
	while (remaining.length > 0) {
		const left = new Set(remaining);
		const ready = remaining.filter((id) => !(byId.get(id)?.config?.formula?.dependencies ?? []).some((d) => left.has(d)));
		if (ready.length === 0)
			return {
				ok: false,
				diagnostics: [
					{
						code: 'formula/dependency-cycle',
						severity: 'error',
						message: 'The dependent Formula graph contains a cycle and cannot be retyped.',
						suggestion: 'Remove one of the Formula references in the dependency chain.',
						span: { ...rootSpan }
					}
				]
			};
		for (const id of ready) {
			const property = byId.get(id)!;
			const definition = property.config!.formula!;
			const ast = definition.ast as FormulaAstNode | undefined;
			const inferred = ast ? inferFormulaType(ast, working) : { outputType: { kind: 'unknown' } as FormulaValueType, diagnostics: [] };
			const errors = inferred.diagnostics.filter((d) => d.severity === 'error');
			if (errors.length > 0)
				return {
					ok: false,
					diagnostics: errors.map((d) => ({
						code: 'formula/dependent-type-mismatch',
						severity: 'error',
						message: `Dependent Formula “${nameOf(property)}” would become invalid: ${d.message}`,
						suggestion: 'Update that dependent Formula before changing this result type.',
						span: d.span
					}))
				};
			const stored = definition.outputType as FormulaValueType | undefined;
			const nextConfig: PropertyConfig = { ...property.config, formula: { ...definition, outputType: inferred.outputType } };
			const next: PropertyDef = { ...property, config: nextConfig };
			byId.set(id, next);
			working[working.findIndex((p) => p.id === id)] = next;
			if (!stored || !formulaTypesEqual(stored, inferred.outputType)) updates.push({ propertyId: id, config: nextConfig });
			remaining.splice(remaining.indexOf(id), 1);
		}
	}
	return { ok: true, updates };
}
