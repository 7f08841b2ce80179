// What the workspace feature uses of the formula engine, with a planner seam that the formula
// editor installs; until then only an edit that keeps the tree and the output type is planned.
import type { PropertyConfig, PropertyDef } from './workspace-fields';

const dependenciesOf = (p: PropertyDef): string[] => {
	const deps = p.config?.formula?.dependencies;
	return Array.isArray(deps) ? deps.filter((d): d is string => typeof d === 'string') : [];
};

/** Every Formula that reads the property, directly or through other Formulas, in discovery order. */
export function collectFormulaDependents(properties: readonly PropertyDef[], propertyId: string): string[] {
	const formulas = properties.filter((p) => p.type === 'formula');
	const found: string[] = [];
	const seen = new Set<string>([propertyId]);
	const queue = [propertyId];
	while (queue.length > 0) {
		const current = queue.shift()!;
		for (const f of formulas) {
			if (seen.has(f.id) || !dependenciesOf(f).includes(current)) continue;
			seen.add(f.id);
			found.push(f.id);
			queue.push(f.id);
		}
	}
	return found;
}

/** The error's trimmed text, else the fallback. */
export function formulaPersistenceErrorMessage(error: unknown, fallback: string): string {
	const text = typeof error === 'string' ? error : error instanceof Error ? error.message : (error as { message?: unknown } | null)?.message;
	return typeof text === 'string' && text.trim() ? text.trim() : fallback;
}

export type FormulaRetypePlan =
	| { ok: true; updates: { propertyId: string; config: PropertyConfig }[] }
	| { ok: false; diagnostics: { message: string }[] };

export type FormulaRetypePlanner = (properties: readonly PropertyDef[], propertyId: string, config: PropertyConfig) => FormulaRetypePlan;

export const FORMULA_EDITOR_NEEDED = 'Formula editing needs the formula editor.';

const outputTypeOf = (config: PropertyConfig | null | undefined) => JSON.stringify(config?.formula?.outputType ?? null);
const treeOf = (config: PropertyConfig | null | undefined) => JSON.stringify(config?.formula?.ast ?? null);

/** Without the formula editor: an update keeping the tree and the output type plans that property alone. */
export const keepShapePlanner: FormulaRetypePlanner = (properties, propertyId, config) => {
	const current = properties.find((p) => p.id === propertyId);
	if (current && treeOf(current.config) === treeOf(config) && outputTypeOf(current.config) === outputTypeOf(config))
		return { ok: true, updates: [{ propertyId, config }] };
	return { ok: false, diagnostics: [{ message: FORMULA_EDITOR_NEEDED }] };
};

let planner: FormulaRetypePlanner = keepShapePlanner;

export const planFormulaRetype: FormulaRetypePlanner = (properties, propertyId, config) => planner(properties, propertyId, config);

/** The formula editor installs its planner here; nothing restores the default. */
export function installFormulaRetypePlanner(next: FormulaRetypePlanner): void {
	planner = next;
}
