// Calculation kinds offered per column, grouped as the calculation drop-down lists them.
import type { FileEntry } from '../../file-entry';
import { CALCULATION_LABELS, allowedColumnCalculations, type ColumnCalculationKind } from '../../view-model/calculations';
import type { ColumnDefinition } from '../../view-model/columns';

export const CALCULATION_CATEGORIES: readonly { label: string; kinds: readonly ColumnCalculationKind[] }[] = [
	{ label: 'Count', kinds: ['count', 'count-unique', 'count-files', 'count-folders'] },
	{ label: 'Percent', kinds: ['percent-empty', 'percent-not-empty'] },
	{ label: 'Number', kinds: ['sum', 'average', 'min', 'max'] },
	{ label: 'Date', kinds: ['earliest', 'latest', 'range-days'] },
	{ label: 'Boolean', kinds: ['checked', 'unchecked', 'percent-checked'] }
];

export interface CalculationMenuCategory {
	id: string;
	label: string;
	items: { id: string; kind: ColumnCalculationKind; label: string }[];
}

/** The categories holding at least one allowed kind, each in the column's allowed order. */
export function calculationMenu(column: ColumnDefinition): CalculationMenuCategory[] {
	const allowed = allowedColumnCalculations(column);
	return CALCULATION_CATEGORIES.map((category) => ({
		id: `calc-${column.id}-${category.label}`,
		label: category.label,
		items: allowed
			.filter((kind) => category.kinds.includes(kind))
			.map((kind) => ({ id: `calc-${column.id}-${kind}`, kind, label: CALCULATION_LABELS[kind] }))
	})).filter((category) => category.items.length > 0);
}

/** Changes whenever the calculated population does: the folder, then each file's identity and facts. */
export function populationVersion(path: string, files: readonly FileEntry[]): string {
	let version = path;
	for (const f of files) version += `\n${f.path}|${f.size}|${f.modified}|${f.created}|${f.is_dir ? 1 : 0}`;
	return version;
}
