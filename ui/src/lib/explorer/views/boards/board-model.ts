// The board's pure model: its column property, columns, group rows, the values a drop writes and
// the values a new page starts with.
import type { FilterGroup, FilterNode } from '../../view-model/filter-tree';
import { selectedOptionId, type PropertyDef, type PropertyOption, type PropertyValue } from '$lib/workspace/model/workspace-fields';

export const NO_VALUE_KEY = '__novalue__';
export const NONE_ROW = '__none__';
export const BOARD_TYPES = ['status', 'select', 'tags', 'multi-select'] as const;

export const isBoardType = (type: string) => (BOARD_TYPES as readonly string[]).includes(type);
export const isMultiOption = (type: string) => type === 'tags' || type === 'multi-select';
export const propertyLabel = (p: PropertyDef) => p.displayName || p.name;

/** The stored column property when it exists with an eligible type, else the first of status, select, tags, multi-select. */
export function resolveColumnProperty(properties: readonly PropertyDef[], stored: string | null | undefined): PropertyDef | undefined {
	const kept = stored ? properties.find((p) => p.id === stored && isBoardType(p.type)) : undefined;
	if (kept) return kept;
	for (const type of BOARD_TYPES) {
		const found = properties.find((p) => p.type === type);
		if (found) return found;
	}
	return undefined;
}

export const eligibleColumnProperties = (properties: readonly PropertyDef[]) => properties.filter((p) => isBoardType(p.type));

export interface BoardFile {
	path: string;
	name: string;
	is_file: boolean;
	is_dir: boolean;
}

export interface BoardColumnDefinition<F> {
	optionId: string | null;
	key: string;
	title: string;
	color: string | null;
	icon: string | null;
	noValue: boolean;
	files: F[];
}

/** The option ids a value holds for a board property. */
export function selectedOptionIds(type: string, value: PropertyValue | null | undefined): string[] {
	if (!value) return [];
	if (isMultiOption(type)) return [...(value.selectedOptions ?? [])];
	const id = selectedOptionId(value);
	return id ? [id] : [];
}

export function boardColumns<F extends BoardFile>(property: PropertyDef, files: readonly F[], valueOf: (file: F) => PropertyValue | undefined): BoardColumnDefinition<F>[] {
	const options = property.options ?? [];
	const columns: BoardColumnDefinition<F>[] = options.map((o) => ({
		optionId: o.id,
		key: o.id,
		title: o.value,
		color: o.color ?? null,
		icon: o.icon ?? null,
		noValue: false,
		files: []
	}));
	const none: BoardColumnDefinition<F> = { optionId: null, key: NO_VALUE_KEY, title: `No ${propertyLabel(property)}`, color: null, icon: null, noValue: true, files: [] };
	const byId = new Map(columns.map((c) => [c.key, c]));
	for (const file of files) {
		if (!file.is_file || file.name === '..') continue;
		const hit = selectedOptionIds(property.type, valueOf(file))
			.map((id) => byId.get(id))
			.filter((c): c is BoardColumnDefinition<F> => !!c);
		const targets = isMultiOption(property.type) ? [...new Set(hit)] : hit.slice(0, 1);
		if (targets.length === 0) none.files.push(file);
		else for (const c of targets) c.files.push(file);
	}
	return [...columns, none];
}

/** The value a card dropped on a column writes, or undefined when the drop writes nothing. */
export function dropValue(type: string, current: PropertyValue | null | undefined, fromKey: string, toKey: string): PropertyValue | null | undefined {
	if (fromKey === toKey) return undefined;
	if (isMultiOption(type)) {
		if (toKey === NO_VALUE_KEY) return { selectedOptions: [] };
		const ids = selectedOptionIds(type, current);
		return { selectedOptions: ids.includes(toKey) ? ids : [...ids, toKey] };
	}
	return toKey === NO_VALUE_KEY ? { valueText: null } : { valueText: toKey };
}

/** The column value for a new page or a grouped drop, irrespective of the source column. */
export function columnValue(type: string, current: PropertyValue | null | undefined, toKey: string): PropertyValue {
	if (isMultiOption(type)) {
		if (toKey === NO_VALUE_KEY) return { selectedOptions: [] };
		const ids = selectedOptionIds(type, current);
		return { selectedOptions: ids.includes(toKey) ? ids : [...ids, toKey] };
	}
	return { valueText: toKey === NO_VALUE_KEY ? null : toKey };
}

/** "Remove from this column": the options without that column's one. */
export function removeFromColumn(type: string, current: PropertyValue | null | undefined, key: string): PropertyValue {
	return { selectedOptions: selectedOptionIds(type, current).filter((id) => id !== key) };
}

// Group rows

export interface BoardGroupRow<F> {
	id: string;
	label: string;
	color: string | null;
	icon: string | null;
	/** What a drop into the row writes to the group property; undefined when the row is not writable. */
	target: PropertyValue | undefined;
	files: F[];
}

const ROW_TYPES = new Set(['status', 'select', 'boolean', 'rating']);

/** Fixed writable rows for a status, select, boolean or rating group property other than the column property; else null. */
export function fixedGroupRows<F extends BoardFile>(
	group: PropertyDef | undefined,
	columnPropertyId: string,
	direction: 'asc' | 'desc',
	files: readonly F[],
	valueOf: (file: F, propertyId: string) => PropertyValue | undefined
): BoardGroupRow<F>[] | null {
	if (!group || group.id === columnPropertyId || !ROW_TYPES.has(group.type)) return null;
	let rows: BoardGroupRow<F>[];
	let place: (v: PropertyValue | undefined) => string | null;
	if (group.type === 'boolean') {
		rows = [
			{ id: '__true__', label: 'Checked', color: null, icon: null, target: { valueBoolean: true }, files: [] },
			{ id: '__false__', label: 'Unchecked', color: null, icon: null, target: { valueBoolean: false }, files: [] }
		];
		place = (v) => (v?.valueBoolean === true ? '__true__' : v?.valueBoolean === false ? '__false__' : null);
	} else if (group.type === 'rating') {
		rows = [5, 4, 3, 2, 1].map((n) => ({ id: `rating_${n}`, label: '★'.repeat(n), color: null, icon: null, target: { valueNumber: n }, files: [] }));
		place = (v) => {
			const n = typeof v?.valueNumber === 'number' ? Math.round(v.valueNumber) : 0;
			return n >= 1 && n <= 5 ? `rating_${n}` : null;
		};
	} else {
		const options = [...(group.options ?? [])].sort(
			(a: PropertyOption, b: PropertyOption) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0) || a.value.localeCompare(b.value)
		);
		rows = options.map((o) => ({ id: o.id, label: o.value, color: o.color ?? null, icon: o.icon ?? null, target: { valueText: o.id }, files: [] }));
		const known = new Set(options.map((o) => o.id));
		place = (v) => {
			const id = selectedOptionIds(group.type, v)[0];
			return id && known.has(id) ? id : null;
		};
	}
	if (direction === 'desc') rows.reverse();
	const emptyTarget: PropertyValue = group.type === 'rating' ? { valueNumber: null } : group.type === 'boolean' ? { valueBoolean: null } : { valueText: null };
	rows.push({ id: NONE_ROW, label: `No ${propertyLabel(group)}`, color: null, icon: null, target: emptyTarget, files: [] });
	const byId = new Map(rows.map((r) => [r.id, r]));
	for (const file of files) {
		if (!file.is_file || file.name === '..') continue;
		byId.get(place(valueOf(file, group.id)) ?? NONE_ROW)!.files.push(file);
	}
	return rows;
}

// Values inferred from the pane's filter

type Inferred = Map<string, PropertyValue>;

const propertyIdOf = (key: string) => (key.startsWith('prop_') ? key.slice(5) : key);

function sameValue(a: PropertyValue, b: PropertyValue): boolean {
	return JSON.stringify(a) === JSON.stringify(b);
}

function conditionValue(property: PropertyDef | undefined, operator: string, value: unknown): PropertyValue | undefined {
	if (!property) return undefined;
	const type = property.type;
	if (type === 'formula' || type === 'rollup') return undefined;
	if (operator === 'is_empty' || operator === 'isEmpty' || operator === 'is-empty') {
		if (isMultiOption(type)) return { selectedOptions: [] };
		if (['number', 'time', 'rating'].includes(type)) return { valueNumber: null };
		if (['date', 'calendar'].includes(type)) return { valueDate: null };
		if (type === 'boolean') return { valueBoolean: null };
		return { valueText: null };
	}
	switch (type) {
		case 'text':
		case 'url':
			return operator === 'equals' && typeof value === 'string' ? { valueText: value } : undefined;
		case 'select':
		case 'status': {
			if (operator !== 'is' || typeof value !== 'string') return undefined;
			const option = property.options?.find((o) => o.id === value || o.value === value);
			return option ? { valueText: option.id } : undefined;
		}
		case 'tags':
		case 'multi-select': {
			if (operator !== 'contains' || typeof value !== 'string') return undefined;
			const option = property.options?.find((o) => o.id === value || o.value === value);
			return option ? { selectedOptions: [option.id] } : undefined;
		}
		case 'number':
		case 'time':
		case 'rating':
			return operator === 'eq' && typeof value === 'number' ? { valueNumber: value } : undefined;
		case 'date':
		case 'calendar':
			return operator === 'is' && typeof value === 'number' ? { valueDate: value } : undefined;
		case 'boolean':
			return operator === 'is' && typeof value === 'boolean' ? { valueBoolean: value } : undefined;
	}
	return undefined;
}

const unite = (a: PropertyValue, b: PropertyValue): PropertyValue => ({ selectedOptions: [...new Set([...(a.selectedOptions ?? []), ...(b.selectedOptions ?? [])])] });

function inferNode(node: FilterNode | FilterGroup, properties: ReadonlyMap<string, PropertyDef>): Inferred {
	if ('type' in node && node.type === 'condition') {
		const id = propertyIdOf(node.property);
		const value = conditionValue(properties.get(id), node.operator, node.value);
		return value ? new Map([[id, value]]) : new Map();
	}
	const group = node as FilterGroup;
	const children = group.children.map((c) => inferNode(c, properties));
	if (group.logic === 'or') {
		if (children.length === 0) return new Map();
		const out: Inferred = new Map();
		for (const [id, first] of children[0]) {
			if (!children.every((c) => c.has(id))) continue;
			const type = properties.get(id)?.type ?? '';
			if (isMultiOption(type) && (first.selectedOptions?.length ?? 0) > 0) {
				const common = (first.selectedOptions ?? []).filter((o) => children.every((c) => c.get(id)!.selectedOptions?.includes(o)));
				if (common.length > 0) out.set(id, { selectedOptions: common });
				continue;
			}
			if (children.every((c) => sameValue(c.get(id)!, first))) out.set(id, first);
		}
		return out;
	}
	const out: Inferred = new Map();
	const dropped = new Set<string>();
	for (const child of children) {
		for (const [id, value] of child) {
			if (dropped.has(id)) continue;
			const known = out.get(id);
			if (!known) out.set(id, value);
			else if (sameValue(known, value)) continue;
			else if (isMultiOption(properties.get(id)?.type ?? '') && known.selectedOptions && value.selectedOptions) out.set(id, unite(known, value));
			else {
				out.delete(id);
				dropped.add(id);
			}
		}
	}
	return out;
}

export function inferFilterValues(filter: FilterGroup | null | undefined, properties: readonly PropertyDef[]): Inferred {
	if (!filter) return new Map();
	return inferNode(filter, new Map(properties.map((p) => [p.id, p])));
}

/** Explicit values win; option lists of tags and multi-select are united, explicit options first. */
export function mergeValues(explicit: ReadonlyMap<string, PropertyValue>, inferred: ReadonlyMap<string, PropertyValue>, properties: readonly PropertyDef[]): Map<string, PropertyValue> {
	const types = new Map(properties.map((p) => [p.id, p.type]));
	const out = new Map(inferred);
	for (const [id, value] of explicit) {
		const before = out.get(id);
		out.set(id, before && isMultiOption(types.get(id) ?? '') ? unite(value, before) : value);
	}
	return out;
}
