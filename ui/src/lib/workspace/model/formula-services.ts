// What the workspace feature uses of the formula engine without loading it: dependents and save errors.
import type { PropertyDef } from './workspace-fields';

const dependenciesOf = (p: PropertyDef): string[] => {
	const deps = p.config?.formula?.dependencies;
	return Array.isArray(deps) ? deps.filter((d): d is string => typeof d === 'string') : [];
};

const hasDefinition = (p: PropertyDef) => p.type === 'formula' && !!p.config?.formula;

/**
 * Every Formula that reads the property, directly or through other Formulas, in the order found by
 * passes over the properties; a Formula on a ring through the property is among its own dependents.
 */
export function collectFormulaDependents(properties: readonly PropertyDef[], propertyId: string): string[] {
	const affected = new Set<string>([propertyId]);
	const found: string[] = [];
	const inResult = new Set<string>();
	for (let added = true; added; ) {
		added = false;
		for (const p of properties) {
			if (!hasDefinition(p) || inResult.has(p.id) || !dependenciesOf(p).some((d) => affected.has(d))) continue;
			inResult.add(p.id);
			affected.add(p.id);
			found.push(p.id);
			added = true;
		}
	}
	return found;
}

/** The error's trimmed text, else the fallback. */
export function formulaPersistenceErrorMessage(error: unknown, fallback = 'Could not save the formula.'): string {
	const text = typeof error === 'string' ? error : error instanceof Error ? error.message : (error as { message?: unknown } | null)?.message;
	return typeof text === 'string' && text.trim() ? text.trim() : fallback;
}
