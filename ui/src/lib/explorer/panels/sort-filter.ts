// The Sort & filter panel's rules: the sort field menu, the next "Add sort" field, and when the
// arrangement differs from the plain one.
import type { SortCriteria } from '../view-model/sorting';

export interface SortFieldOption {
	value: string;
	label: string;
}

export const BUILT_IN_SORT_FIELDS: readonly SortFieldOption[] = [
	{ value: 'name', label: 'Name' },
	{ value: 'extension', label: 'Extension' },
	{ value: 'size', label: 'Size' },
	{ value: 'created', label: 'Created' },
	{ value: 'modified', label: 'Modified' },
	{ value: 'type', label: 'Kind' }
];

const ADD_SORT_ORDER = ['name', 'size', 'created', 'modified', 'extension', 'type'];

/** A metadata field id ("meta:" provider ":" key) as a label, for a criterion its menu does not list. */
export function metadataSortLabel(id: string): string {
	const match = /^meta:[^:]+:(.+)$/.exec(id);
	if (!match || !match[1].trim()) return 'Unknown (Metadata)';
	const words = match[1].replace(/[-_]+/g, ' ').trim().split(/\s+/);
	return `${words.map((w) => w.charAt(0).toUpperCase() + w.slice(1)).join(' ')} (Metadata)`;
}

/** The field menu: built-in fields, the Workspace's properties, the pane's metadata columns, then strays. */
export function sortFieldOptions(
	properties: readonly { id: string; name: string }[],
	metadataColumns: readonly { id: string; label: string }[],
	criteria: readonly SortCriteria[]
): SortFieldOption[] {
	const options: SortFieldOption[] = [
		...BUILT_IN_SORT_FIELDS,
		...properties.map((p) => ({ value: p.id, label: p.name })),
		...metadataColumns.map((m) => ({ value: m.id, label: m.label }))
	];
	const listed = new Set(options.map((o) => o.value));
	for (const c of criteria) {
		if (listed.has(c.property) || !c.property.startsWith('meta:')) continue;
		listed.add(c.property);
		options.push({ value: c.property, label: metadataSortLabel(c.property) });
	}
	return options;
}

/** The field "Add sort" appends: the first not used yet, name when all are. */
export function nextSortField(criteria: readonly SortCriteria[], propertyIds: readonly string[]): string {
	const used = new Set(criteria.map((c) => c.property));
	return [...ADD_SORT_ORDER, ...propertyIds].find((id) => !used.has(id)) ?? 'name';
}

export const isPlainSort = (criteria: readonly SortCriteria[]) =>
	criteria.length === 1 && criteria[0].property === 'name' && criteria[0].order === 'asc';

/** The Sort & filter button is highlighted while the listing is filtered, sorted otherwise or grouped. */
export function arrangementHighlighted(criteria: readonly SortCriteria[], conditionCount: number, groupBy: string | null): boolean {
	return conditionCount > 0 || !isPlainSort(criteria) || !!groupBy;
}
