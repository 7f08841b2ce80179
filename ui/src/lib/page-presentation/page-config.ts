// The Page configuration of a Workspace Folder: which properties every Page shows, in which order,
// and the rules that decide a property's visibility on one Page.
import { formulaValueIsEmpty } from '$lib/workspace/formula/formula-value-facts';
import type { PropertyDef, PropertyValue } from '$lib/workspace/model/workspace-fields';

export type PagePropertyVisibility = 'always' | 'not-empty' | 'hidden';

export interface WorkspacePageConfig {
	propertyOrder: string[];
	propertyVisibility: Record<string, PagePropertyVisibility>;
	compactProperties: boolean;
	fullWidth: boolean;
}

const VISIBILITIES = new Set<string>(['always', 'not-empty', 'hidden']);
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The stored form: known ids once each in their order, then the rest in the workspace's order. */
export function normalizeWorkspacePageConfig(raw: unknown, properties: readonly Pick<PropertyDef, 'id'>[]): WorkspacePageConfig {
	const config = isRecord(raw) ? raw : {};
	const existing = new Set(properties.map((p) => p.id));
	const order: string[] = [];
	const seen = new Set<string>();
	for (const id of Array.isArray(config.propertyOrder) ? config.propertyOrder : []) {
		if (typeof id !== 'string' || !existing.has(id) || seen.has(id)) continue;
		seen.add(id);
		order.push(id);
	}
	for (const p of properties) if (!seen.has(p.id)) order.push(p.id);
	const visibility: Record<string, PagePropertyVisibility> = {};
	const stored = isRecord(config.propertyVisibility) ? config.propertyVisibility : {};
	for (const [id, value] of Object.entries(stored)) {
		if (existing.has(id) && typeof value === 'string' && VISIBILITIES.has(value) && value !== 'not-empty') {
			visibility[id] = value as PagePropertyVisibility;
		}
	}
	return {
		propertyOrder: order,
		propertyVisibility: visibility,
		compactProperties: config.compactProperties === true,
		fullWidth: config.fullWidth === true
	};
}

export function pagePropertyVisibility(config: WorkspacePageConfig, propertyId: string): PagePropertyVisibility {
	return config.propertyVisibility[propertyId] ?? 'not-empty';
}

/** Whether a value counts as empty for "Hide when empty". */
export function isPagePropertyValueEmpty(type: string, value: PropertyValue | null | undefined): boolean {
	const v = value ?? {};
	switch (type) {
		case 'text':
		case 'url':
			return (v.valueText ?? '').trim() === '';
		case 'select':
		case 'status':
			return !v.valueText && !(v.selectedOptions && v.selectedOptions.length > 0);
		case 'multi-select':
		case 'tags':
			return !(v.selectedOptions && v.selectedOptions.length > 0);
		case 'relation':
			return !(v.relations && v.relations.length > 0);
		case 'rollup':
			return (
				v.rollupUnavailable !== true &&
				typeof v.valueNumber !== 'number' &&
				typeof v.valueDate !== 'number' &&
				!(v.rollupValues && v.rollupValues.length > 0)
			);
		case 'formula': {
			const result = v.formulaResult;
			return !!result && result.status === 'ready' && formulaValueIsEmpty(result.value);
		}
		case 'date':
		case 'calendar':
			return typeof v.valueDate !== 'number';
		case 'number':
		case 'time':
			return typeof v.valueNumber !== 'number';
		case 'boolean':
			return typeof v.valueBoolean !== 'boolean';
		case 'rating':
			return typeof v.valueNumber !== 'number' || v.valueNumber === 0;
		default:
			return false;
	}
}

/** The properties in the configured order. */
export function orderedPageProperties<P extends Pick<PropertyDef, 'id'>>(properties: readonly P[], config: WorkspacePageConfig): P[] {
	const byId = new Map(properties.map((p) => [p.id, p]));
	const out: P[] = [];
	for (const id of config.propertyOrder) {
		const p = byId.get(id);
		if (p) {
			out.push(p);
			byId.delete(id);
		}
	}
	return [...out, ...byId.values()];
}

export interface VisiblePageProperties<P> {
	visible: P[];
	/** Collapsing hides at least one property: "Show All" is offered. */
	hidesSome: boolean;
}

/**
 * What one Page shows. A "not-empty" property whose cell is still unknown or loading stays, so
 * properties do not flash away while their values arrive.
 */
export function visiblePageProperties<P extends Pick<PropertyDef, 'id' | 'type'>>(
	properties: readonly P[],
	config: WorkspacePageConfig,
	value: (propertyId: string) => PropertyValue | null | undefined,
	expanded: boolean,
	cellStatus: (propertyId: string) => string
): VisiblePageProperties<P> {
	const ordered = orderedPageProperties(properties, config);
	const visible = ordered.filter((p) => {
		const mode = pagePropertyVisibility(config, p.id);
		if (mode === 'always') return true;
		if (mode === 'hidden') return false;
		const status = cellStatus(p.id);
		if (status === 'unknown' || status === 'loading') return true;
		return !isPagePropertyValueEmpty(p.type, value(p.id));
	});
	return { visible: expanded ? ordered : visible, hidesSome: visible.length < ordered.length };
}

/** A new order of the visible subset, put into the places the visible properties held in the full order. */
export function reorderPageVisibleProjection(fullOrder: readonly string[], visibleIds: readonly string[], reordered: readonly string[]): string[] {
	const visible = new Set(visibleIds);
	const queue = [...reordered];
	return fullOrder.map((id) => (visible.has(id) ? (queue.shift() ?? id) : id));
}

/** One id moved from one place to another. */
export function movePageProperty(ids: readonly string[], from: number, to: number): string[] {
	const out = [...ids];
	if (from < 0 || from >= out.length || to < 0 || to >= out.length) return out;
	const [id] = out.splice(from, 1);
	out.splice(to, 0, id);
	return out;
}

/**
 * The full order to save after the shown properties were reordered, or null when nothing moved.
 * Expanded, the shown list is the full order; collapsed, hidden properties keep their places.
 */
export function pagePropertyOrderAfterReorder(fullOrder: readonly string[], shownIds: readonly string[], reordered: readonly string[], expanded: boolean): string[] | null {
	if (reordered.length === shownIds.length && reordered.every((id, i) => id === shownIds[i])) return null;
	const next = expanded ? [...reordered] : reorderPageVisibleProjection(fullOrder, shownIds, reordered);
	return next.every((id, i) => id === fullOrder[i]) && next.length === fullOrder.length ? null : next;
}
