// Rollup calculations: which are offered for a source, their output types and the names they propose.
import type { PropertyDef } from '../model/workspace-fields';

export type RollupCalculation =
	| 'count-related'
	| 'show-values'
	| 'show-unique-values'
	| 'count-values'
	| 'count-unique'
	| 'count-empty'
	| 'count-not-empty'
	| 'sum'
	| 'average'
	| 'min'
	| 'max'
	| 'earliest'
	| 'latest';

export type RollupOutputType = 'number' | 'date' | 'list';
type SourceGroup = 'any' | 'numeric' | 'date';

export const ROLLUP_CALCULATIONS: readonly { id: RollupCalculation; label: string; sources: SourceGroup }[] = [
	{ id: 'count-related', label: 'Count related files', sources: 'any' },
	{ id: 'show-values', label: 'Show values', sources: 'any' },
	{ id: 'show-unique-values', label: 'Show unique values', sources: 'any' },
	{ id: 'count-values', label: 'Count values', sources: 'any' },
	{ id: 'count-unique', label: 'Count unique', sources: 'any' },
	{ id: 'count-empty', label: 'Count empty', sources: 'any' },
	{ id: 'count-not-empty', label: 'Count not empty', sources: 'any' },
	{ id: 'sum', label: 'Sum', sources: 'numeric' },
	{ id: 'average', label: 'Average', sources: 'numeric' },
	{ id: 'min', label: 'Minimum', sources: 'numeric' },
	{ id: 'max', label: 'Maximum', sources: 'numeric' },
	{ id: 'earliest', label: 'Earliest', sources: 'date' },
	{ id: 'latest', label: 'Latest', sources: 'date' }
];

export const NAME_SOURCE_ID = 'name';
export const DEFAULT_ROLLUP_CALCULATION: RollupCalculation = 'show-values';

const NUMERIC_SOURCES = new Set(['number', 'time', 'rating']);

/** The calculations offered for a source property type; the Name source counts as text. */
export function rollupCalculationsFor(sourceType: string | null | undefined) {
	const type = sourceType ?? 'text';
	return ROLLUP_CALCULATIONS.filter((c) => c.sources === 'any' || (c.sources === 'numeric' && NUMERIC_SOURCES.has(type)) || (c.sources === 'date' && type === 'date'));
}

export const rollupCalculationLabel = (id: string | null | undefined) => ROLLUP_CALCULATIONS.find((c) => c.id === id)?.label ?? id ?? '';

export function rollupOutputTypeFor(calculation: string | null | undefined): RollupOutputType {
	if (calculation === 'earliest' || calculation === 'latest') return 'date';
	if (calculation === 'show-values' || calculation === 'show-unique-values') return 'list';
	return 'number';
}

/** What a Rollup may read of the target workspace: "Name", then its properties except Rollups and Formulas. */
export function rollupSourceOptions(targetProperties: readonly PropertyDef[]): { id: string; name: string; type: string }[] {
	return [
		{ id: NAME_SOURCE_ID, name: 'Name', type: 'text' },
		...targetProperties.filter((p) => p.type !== 'rollup' && p.type !== 'formula').map((p) => ({ id: p.id, name: p.displayName || p.name, type: p.type }))
	];
}

/** The name a new Rollup proposes. */
export function rollupPropertyName(calculation: string, sourceName: string | null | undefined, relationName: string | null | undefined): string {
	const source = sourceName?.trim() || 'Values';
	switch (calculation) {
		case 'sum':
			return `Sum of ${source}`;
		case 'average':
			return `Average ${source}`;
		case 'min':
			return `Minimum ${source}`;
		case 'max':
			return `Maximum ${source}`;
		case 'earliest':
			return `Earliest ${source}`;
		case 'latest':
			return `Latest ${source}`;
		case 'count-related':
			return `${relationName?.trim() || 'Related file'} count`;
		default:
			return source;
	}
}

export interface RollupConfig {
	rollupRelationPropertyId: string;
	rollupSourcePropertyId: string;
	rollupCalculation: RollupCalculation;
	rollupOutputType: RollupOutputType;
}

export const rollupConfig = (relationId: string, sourceId: string, calculation: RollupCalculation): RollupConfig => ({
	rollupRelationPropertyId: relationId,
	rollupSourcePropertyId: sourceId,
	rollupCalculation: calculation,
	rollupOutputType: rollupOutputTypeFor(calculation)
});

/** The Relation properties a Rollup can read through: those with a target workspace path. */
export const rollupRelationChoices = (properties: readonly PropertyDef[]) =>
	properties.filter((p) => p.type === 'relation' && typeof p.config?.targetCollection === 'string' && p.config.targetCollection !== '');

/** The target workspace's properties, or none when they cannot be read. */
export async function loadRollupTargetProperties(channel: { invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> }, targetCollection: string): Promise<PropertyDef[]> {
	try {
		const list = await channel.invoke<PropertyDef[]>('get_properties_cmd', { workspacePath: targetCollection });
		return Array.isArray(list) ? list : [];
	} catch {
		return [];
	}
}

/** The configuration after choosing a Relation, a source or a calculation in the editor. */
export function changedRollupConfig<C extends Partial<RollupConfig>>(
	current: C,
	change: { relation: string } | { source: string } | { calculation: RollupCalculation }
): C | RollupConfig {
	if ('relation' in change) return rollupConfig(change.relation, NAME_SOURCE_ID, DEFAULT_ROLLUP_CALCULATION);
	if ('source' in change) return { ...current, rollupSourcePropertyId: change.source, rollupCalculation: DEFAULT_ROLLUP_CALCULATION, rollupOutputType: 'list' };
	return { ...current, rollupCalculation: change.calculation, rollupOutputType: rollupOutputTypeFor(change.calculation) };
}
