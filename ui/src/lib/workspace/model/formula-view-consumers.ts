// Views that sort, filter, group, place or sum by a Formula whose output type changed: what can
// no longer feed them as a scalar is dropped, and filter conditions take the new type's defaults.
import { getDefaultOperator, getOperatorsForType } from '$lib/explorer/view-model/filter-service.svelte';
import type { PropertyDef } from './workspace-fields';

export type FormulaScalarType = 'text' | 'number' | 'date' | 'boolean';

const outputKindOf = (p: PropertyDef | undefined) => p?.config?.formula?.outputType?.kind ?? p?.outputKind ?? undefined;

/** The scalar a Formula feeds views as, or nothing for lists, ranges of other kinds and the empty type. */
export function formulaScalarConsumerType(property: PropertyDef | undefined): FormulaScalarType | undefined {
	const kind = outputKindOf(property);
	if (kind === 'text' || kind === 'number' || kind === 'boolean') return kind;
	if (kind === 'date' || kind === 'date-range') return 'date';
	return undefined;
}

interface FilterCondition {
	type: 'condition';
	property: string;
	operator: string;
	value?: unknown;
	[key: string]: unknown;
}
interface FilterGroupLike {
	children?: unknown[];
	[key: string]: unknown;
}

const isCondition = (n: unknown): n is FilterCondition => !!n && typeof n === 'object' && (n as { type?: unknown }).type === 'condition';
const isGroup = (n: unknown): n is FilterGroupLike => !!n && typeof n === 'object' && Array.isArray((n as FilterGroupLike).children);

/** Conditions on a retyped Formula: removed when it is no longer a scalar, else an operator of the new type. */
export function normalizeFormulaFilterGroupConsumers<T>(group: T, properties: readonly PropertyDef[], ids: ReadonlySet<string>): T {
	if (!isGroup(group)) return group;
	const byId = new Map(properties.map((p) => [p.id, p]));
	const walk = (g: FilterGroupLike): FilterGroupLike => {
		const children: unknown[] = [];
		for (const child of g.children ?? []) {
			if (isGroup(child)) children.push(walk(child));
			else if (isCondition(child) && ids.has(child.property)) {
				const scalar = formulaScalarConsumerType(byId.get(child.property));
				if (!scalar) continue;
				if (getOperatorsForType(scalar).some((o) => o.value === child.operator)) children.push(child);
				else {
					const { value: _dropped, ...rest } = child;
					children.push({ ...rest, operator: getDefaultOperator(scalar) });
				}
			} else children.push(child);
		}
		return { ...g, children };
	};
	return walk(group) as T;
}

export interface FormulaViewConsumer {
	sortCriteria?: readonly { property: string }[];
	filterGroup?: unknown;
	groupBy?: string | null;
	calendarDateSource?: string | null;
	columns?: unknown[];
	columnConfig?: unknown[];
	[key: string]: unknown;
}

const PROPERTY_COLUMN = 'prop_';

/** One view after its Formula consumers were normalized, and whether anything changed. */
export function normalizeFormulaViewConsumers<V extends FormulaViewConsumer>(view: V, properties: readonly PropertyDef[], ids: ReadonlySet<string>): { view: V; changed: boolean } {
	if (ids.size === 0) return { view, changed: false };
	const byId = new Map(properties.map((p) => [p.id, p]));
	const nonScalar = (id: string | null | undefined) => !!id && ids.has(id) && !formulaScalarConsumerType(byId.get(id));
	const next: V = { ...view };
	if (Array.isArray(view.sortCriteria)) next.sortCriteria = view.sortCriteria.filter((c: { property: string }) => !nonScalar(c?.property));
	if (view.filterGroup !== undefined) next.filterGroup = normalizeFormulaFilterGroupConsumers(view.filterGroup, properties, ids);
	if (nonScalar(view.groupBy)) next.groupBy = null;
	const source = view.calendarDateSource;
	if (source && ids.has(source) && formulaScalarConsumerType(byId.get(source)) !== 'date') next.calendarDateSource = 'modified';
	for (const key of ['columns', 'columnConfig'] as const) {
		const rows = view[key];
		if (!Array.isArray(rows)) continue;
		next[key] = rows.map((row) => {
			const r = row as { id?: string; calculation?: string };
			return typeof r?.id === 'string' && r.id.startsWith(PROPERTY_COLUMN) && ids.has(r.id.slice(PROPERTY_COLUMN.length)) && (r.calculation ?? 'none') !== 'none'
				? { ...r, calculation: 'none' }
				: row;
		}) as V[typeof key];
	}
	return { view: next, changed: JSON.stringify(next) !== JSON.stringify(view) };
}

/** Every saved view normalized; the answer lists the views that changed. */
export function normalizeFormulaSavedViewsConsumers<V extends FormulaViewConsumer>(views: readonly V[], properties: readonly PropertyDef[], ids: ReadonlySet<string>): { views: V[]; changed: V[] } {
	const changed: V[] = [];
	const out = views.map((v) => {
		const r = normalizeFormulaViewConsumers(v, properties, ids);
		if (r.changed) changed.push(r.view);
		return r.view;
	});
	return { views: out, changed };
}
