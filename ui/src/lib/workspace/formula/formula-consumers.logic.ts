// Views that sort, filter, group, place or total by a Formula whose output type changed: what can no
// longer feed them as a scalar is dropped, and filter conditions take the new type's operators.
import type { PropertyDef } from '../model/workspace-fields';

export type FormulaScalarType = 'text' | 'number' | 'date' | 'boolean';

const OPERATORS: Record<FormulaScalarType, readonly string[]> = {
	text: ['contains', 'not_contains', 'equals', 'not_equals', 'starts_with', 'ends_with', 'is_empty', 'is_not_empty'],
	number: ['eq', 'neq', 'lt', 'gt', 'lte', 'gte', 'is_empty', 'is_not_empty'],
	date: ['is', 'is_not', 'is_before', 'is_after', 'is_on_or_before', 'is_on_or_after', 'is_empty', 'is_not_empty'],
	boolean: ['is', 'is_not', 'is_empty', 'is_not_empty']
};
const DEFAULT_OPERATOR: Record<FormulaScalarType, string> = { text: 'contains', number: 'eq', date: 'is', boolean: 'is' };
const VALUELESS = new Set(['is_empty', 'is_not_empty']);

const outputKindOf = (p: PropertyDef | undefined) => p?.config?.formula?.outputType?.kind ?? undefined;

/** The scalar a Formula feeds views as; nothing for other properties, lists and the empty or unknown type. */
export function formulaScalarConsumerType(property: PropertyDef | undefined): FormulaScalarType | undefined {
	if (property?.type !== 'formula') return undefined;
	const kind = outputKindOf(property);
	if (kind === 'text' || kind === 'number' || kind === 'boolean') return kind;
	if (kind === 'date' || kind === 'date-range') return 'date';
	return undefined;
}

interface FilterCondition {
	property: string;
	operator: string;
	value?: unknown;
	sizeUnit?: unknown;
	[key: string]: unknown;
}
interface FilterGroupLike {
	children?: unknown[];
	[key: string]: unknown;
}

const isObject = (n: unknown): n is Record<string, unknown> => !!n && typeof n === 'object';
const isGroup = (n: unknown): n is FilterGroupLike => isObject(n) && (n.type === 'group' || (n.type === undefined && Array.isArray(n.children)));
const isCondition = (n: unknown): n is FilterCondition => isObject(n) && !isGroup(n) && typeof n.property === 'string';

function valueFits(type: FormulaScalarType, operator: string, c: FilterCondition): boolean {
	if (VALUELESS.has(operator)) return c.value === undefined && c.sizeUnit === undefined;
	if (c.sizeUnit !== undefined) return false;
	switch (type) {
		case 'text':
			return typeof c.value === 'string';
		case 'number':
		case 'date':
			return typeof c.value === 'number' && Number.isFinite(c.value);
		case 'boolean':
			return typeof c.value === 'boolean';
	}
}

/** Conditions on a changed Formula: dropped when it is no longer a scalar, else fitted to its new type. */
export function normalizeFormulaFilterGroupConsumers<T>(group: T, properties: readonly PropertyDef[], ids: ReadonlySet<string>): T {
	if (ids.size === 0 || !isObject(group) || !Array.isArray((group as FilterGroupLike).children)) return group;
	const byId = new Map(properties.map((p) => [p.id, p]));
	const scalar = new Map([...ids].map((id) => [id, formulaScalarConsumerType(byId.get(id))]));
	const walk = (g: FilterGroupLike): FilterGroupLike => {
		let changed = false;
		const children: unknown[] = [];
		for (const child of g.children ?? []) {
			if (isGroup(child)) {
				const next = walk(child);
				changed ||= next !== child;
				children.push(next);
				continue;
			}
			if (!isCondition(child) || !ids.has(child.property)) {
				children.push(child);
				continue;
			}
			const type = scalar.get(child.property);
			if (!type) {
				changed = true;
				continue;
			}
			const operator = OPERATORS[type].includes(child.operator) ? child.operator : DEFAULT_OPERATOR[type];
			if (operator === child.operator && valueFits(type, operator, child)) {
				children.push(child);
				continue;
			}
			const { value: _value, sizeUnit: _unit, ...rest } = child;
			const next: FilterCondition = { ...rest, operator };
			if (type === 'boolean' && !VALUELESS.has(operator)) next.value = true;
			changed = true;
			children.push(next);
		}
		return changed ? { ...g, children } : g;
	};
	return walk(group as FilterGroupLike) as T;
}

export interface FormulaViewConsumer {
	sortCriteria?: readonly { property: string; order?: string }[];
	sortBy?: string;
	sortField?: string;
	sortDirection?: string;
	filterGroup?: unknown;
	groupByProperty?: string | null;
	groupBy?: string | null;
	calendarDateSource?: string | null;
	columns?: unknown[];
	columnConfig?: unknown[];
	[key: string]: unknown;
}

const PROPERTY_COLUMN = 'prop_';
const sameCriteria = (a: readonly { property: string; order?: string }[], b: readonly { property: string; order?: string }[]) =>
	a.length === b.length && a.every((c, i) => c === b[i]);

/** One view with its Formula consumers repaired; the same object when nothing changed. */
export function normalizeFormulaSavedViewConsumers<V extends FormulaViewConsumer>(view: V, properties: readonly PropertyDef[], ids: ReadonlySet<string>): V {
	if (ids.size === 0) return view;
	const byId = new Map(properties.map((p) => [p.id, p]));
	const nonScalar = (id: unknown) => typeof id === 'string' && ids.has(id) && !formulaScalarConsumerType(byId.get(id));
	const next: FormulaViewConsumer = { ...view };
	let changed = false;
	if (Array.isArray(view.sortCriteria)) {
		let kept = view.sortCriteria.filter((c) => !nonScalar(c?.property));
		if (kept.length === 0) kept = [{ property: 'name', order: 'asc' }];
		if (!sameCriteria(kept, view.sortCriteria) && JSON.stringify(kept) !== JSON.stringify(view.sortCriteria)) {
			next.sortCriteria = kept;
			changed = true;
		}
	}
	for (const key of ['sortBy', 'sortField'] as const) {
		if (nonScalar(view[key])) {
			next[key] = 'name';
			next.sortDirection = view.sortDirection ?? 'asc';
			changed = true;
		}
	}
	if (view.filterGroup !== undefined) {
		const group = normalizeFormulaFilterGroupConsumers(view.filterGroup, properties, ids);
		if (group !== view.filterGroup) {
			next.filterGroup = group;
			changed = true;
		}
	}
	for (const key of ['groupByProperty', 'groupBy'] as const) {
		if (nonScalar(view[key])) {
			next[key] = null;
			changed = true;
		}
	}
	const source = view.calendarDateSource;
	if (typeof source === 'string' && ids.has(source)) {
		const kind = outputKindOf(byId.get(source));
		if (kind !== 'date' && kind !== 'date-range') {
			next.calendarDateSource = 'modified';
			changed = true;
		}
	}
	for (const key of ['columnConfig', 'columns'] as const) {
		const rows = view[key];
		if (!Array.isArray(rows)) continue;
		let rowsChanged = false;
		const out = rows.map((row) => {
			const r = row as { id?: unknown; calculation?: unknown };
			const hit =
				typeof r?.id === 'string' &&
				r.id.startsWith(PROPERTY_COLUMN) &&
				ids.has(r.id.slice(PROPERTY_COLUMN.length)) &&
				typeof r.calculation === 'string' &&
				r.calculation !== 'none';
			if (!hit) return row;
			rowsChanged = true;
			return { ...r, calculation: 'none' };
		});
		if (rowsChanged) {
			next[key] = out;
			changed = true;
		}
	}
	return changed ? (next as V) : view;
}

/** Every saved view repaired; the repaired list and the views that differ from the stored ones. */
export function normalizeFormulaSavedViewsConsumers<V extends FormulaViewConsumer>(
	views: readonly V[],
	properties: readonly PropertyDef[],
	ids: ReadonlySet<string>
): { views: V[]; changed: V[] } {
	const changed: V[] = [];
	const out = views.map((v) => {
		const next = normalizeFormulaSavedViewConsumers(v, properties, ids);
		if (next !== v) changed.push(next);
		return next;
	});
	return { views: out, changed };
}

/** A pane's live view state repaired: no name fallback, as the pane keeps what the user chose to show. */
export function normalizeFormulaLiveViewConsumers<
	V extends { sortCriteria: { property: string }[]; filterGroup: unknown; groupBy: string | null; calendarDateSource: string | null }
>(live: V, properties: readonly PropertyDef[], ids: ReadonlySet<string>): { view: V; changed: boolean } {
	if (ids.size === 0) return { view: live, changed: false };
	const byId = new Map(properties.map((p) => [p.id, p]));
	const nonScalar = (id: string | null) => !!id && ids.has(id) && !formulaScalarConsumerType(byId.get(id));
	const view = { ...live };
	let changed = false;
	const kept = live.sortCriteria.filter((c) => !nonScalar(c.property));
	if (kept.length !== live.sortCriteria.length) {
		view.sortCriteria = kept;
		changed = true;
	}
	const group = normalizeFormulaFilterGroupConsumers(live.filterGroup, properties, ids);
	if (group !== live.filterGroup) {
		view.filterGroup = group;
		changed = true;
	}
	if (nonScalar(live.groupBy)) {
		view.groupBy = null;
		changed = true;
	}
	const source = live.calendarDateSource;
	if (source && ids.has(source)) {
		const kind = outputKindOf(byId.get(source));
		if (kind !== 'date' && kind !== 'date-range') {
			view.calendarDateSource = 'modified';
			changed = true;
		}
	}
	return { view, changed };
}
