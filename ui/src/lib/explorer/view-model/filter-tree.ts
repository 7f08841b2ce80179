// The filter tree: its stored form, loading, and evaluation against listed entries.
import { getExtension, isMediaFile } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';
import { calendarStoredEndpointToLocalMs } from './grouping';
import { kindLabel } from './sorting';
import { isMetadataColumn, propertyValueOf, selectedOptionId, type MetadataFields, type WorkspaceFields } from './workspace-fields';

export type FilterLogic = 'and' | 'or';
export type FilterScope = 'current' | 'flatten';
export type SizeUnit = 'B' | 'KB' | 'MB' | 'GB';
export type FilterValue = string | number | boolean | string[];

export interface FilterConditionNode {
	type: 'condition';
	id: string;
	property: string;
	operator: string;
	value?: FilterValue;
	sizeUnit?: SizeUnit;
}

export interface FilterSubGroupNode {
	type: 'group';
	id: string;
	logic: FilterLogic;
	children: FilterNode[];
}

export type FilterNode = FilterConditionNode | FilterSubGroupNode;

export interface FilterGroup {
	logic: FilterLogic;
	children: FilterNode[];
}

const SIZE_UNITS: Record<SizeUnit, number> = { B: 1, KB: 1024, MB: 1024 ** 2, GB: 1024 ** 3 };

export function newFilterId(): string {
	return typeof crypto !== 'undefined' && 'randomUUID' in crypto ? crypto.randomUUID() : String(Math.random());
}

export const emptyFilterGroup = (): FilterGroup => ({ logic: 'and', children: [] });

type Raw = Record<string, unknown>;
const isObject = (v: unknown): v is Raw => typeof v === 'object' && v !== null && !Array.isArray(v);
const logicOf = (v: Raw): FilterLogic => (v.logic === 'or' ? 'or' : 'and');
const idOf = (v: Raw) => (typeof v.id === 'string' && v.id !== '' ? v.id : newFilterId());

function childrenOf(v: Raw): FilterNode[] {
	const list = Array.isArray(v.children) ? v.children : Array.isArray(v.conditions) ? v.conditions : [];
	return list.map(normaliseNode).filter((n): n is FilterNode => n !== null);
}

function normaliseNode(v: unknown): FilterNode | null {
	if (!isObject(v)) return null;
	if (v.type === 'group') return { type: 'group', id: idOf(v), logic: logicOf(v), children: childrenOf(v) };
	if (v.type !== 'condition' && typeof v.property !== 'string') return null;
	if (typeof v.property !== 'string' || v.property === '') return null;
	const node: FilterConditionNode = {
		type: 'condition',
		id: idOf(v),
		property: v.property,
		operator: typeof v.operator === 'string' ? v.operator : 'contains'
	};
	if (v.value !== undefined) node.value = v.value as FilterValue;
	if (typeof v.sizeUnit === 'string' && v.sizeUnit in SIZE_UNITS) node.sizeUnit = v.sizeUnit as SizeUnit;
	if (node.operator === 'is_true') Object.assign(node, { operator: 'is', value: true });
	else if (node.operator === 'is_false') Object.assign(node, { operator: 'is_not', value: true });
	return node;
}

/** A stored tree (also the older flat form with `conditions`) as a clean root group. */
export function normaliseFilterGroup(stored: unknown): FilterGroup {
	if (!isObject(stored)) return emptyFilterGroup();
	return { logic: logicOf(stored), children: childrenOf(stored) };
}

export function flattenConditions(nodes: readonly FilterNode[]): FilterConditionNode[] {
	return nodes.flatMap((n) => (n.type === 'condition' ? [n] : flattenConditions(n.children)));
}

export interface FilterFieldContext {
	workspace: WorkspaceFields;
	metadata: MetadataFields;
	/** The field type of a metadata column id ("number", "date", …), when known. */
	metadataFieldType(columnId: string): string | undefined;
}

/** The field's value for the entry; `blocked` when a formula cell is not ready. */
type FieldValue = { blocked: true } | { blocked: false; value: unknown };
const value = (v: unknown): FieldValue => ({ blocked: false, value: v });

function metadataValue(entry: FileEntry, id: string, context: FilterFieldContext): unknown {
	const ready = context.metadata.readyValue(entry, id);
	if (!ready || ready.value === undefined || ready.value === null) return undefined;
	const raw = ready.value;
	switch (context.metadataFieldType(id) ?? ready.type) {
		case 'number': {
			const n = typeof raw === 'number' ? raw : Number(raw);
			return Number.isFinite(n) ? n : undefined;
		}
		case 'boolean':
			return raw === true;
		case 'date': {
			if (typeof raw === 'number') return raw;
			const t = Date.parse(String(raw));
			return Number.isNaN(t) ? undefined : t;
		}
		case 'array':
			return (Array.isArray(raw) ? raw : [raw]).map(String);
		default:
			return String(raw);
	}
}

function propertyFieldValue(entry: FileEntry, id: string, context: FilterFieldContext): FieldValue {
	const { workspace } = context;
	const property = workspace.getProperty(id);
	if (!property) return value(undefined);
	const v = propertyValueOf(workspace, entry, id);
	if (property.type === 'formula') {
		const fileId = workspace.fileIdForPath(entry.path);
		const state = fileId === undefined ? undefined : workspace.getPropertyValueStateByFileId?.(fileId, id);
		if (state && state.status !== 'ready') return { blocked: true };
		if (v?.formulaResult && v.formulaResult.status !== 'ready') return { blocked: true };
	}
	if (!v) return value(property.type === 'multi-select' || property.type === 'tags' ? [] : undefined);
	switch (property.type) {
		case 'number':
		case 'time':
		case 'rating':
			return value(v.valueNumber ?? undefined);
		case 'date':
			return value(v.valueDate ?? undefined);
		case 'calendar':
			return value(calendarStoredEndpointToLocalMs(v.valueDate, !!v.valueDateIncludeTime));
		case 'rollup':
			return value((property.rollupOutputType === 'date' ? v.valueDate : v.valueNumber) ?? undefined);
		case 'formula': {
			const r = v.formulaResult;
			if (!r || r.status !== 'ready') return value(undefined);
			const f = r.value;
			if (f.kind === 'number' || f.kind === 'boolean' || f.kind === 'text') return value(f.value);
			if (f.kind === 'date') return value(f.start);
			return value(undefined);
		}
		case 'boolean':
			return value(v.valueBoolean ?? undefined);
		case 'multi-select':
		case 'tags':
			return value(v.selectedOptions ?? []);
		case 'select':
		case 'status':
			return value(selectedOptionId(v));
		default:
			return value(v.valueText ?? undefined);
	}
}

function fieldValue(entry: FileEntry, condition: FilterConditionNode, context: FilterFieldContext): FieldValue {
	switch (condition.property) {
		case 'name':
			return value(entry.name);
		case 'extension':
			return value(entry.is_dir ? '' : getExtension(entry.name));
		case 'type':
			return value(kindLabel(entry));
		case 'size':
			return value(entry.size);
		case 'created':
			return value(entry.created ?? undefined);
		case 'modified':
			return value(entry.modified ?? undefined);
	}
	if (isMetadataColumn(condition.property)) return value(metadataValue(entry, condition.property, context));
	if (context.workspace.isInWorkspace) return propertyFieldValue(entry, condition.property, context);
	return value(undefined);
}

const DATE_OPERATORS = new Set(['is', 'is_not', 'is_before', 'is_after', 'is_on_or_before', 'is_on_or_after']);

function startOfLocalDay(time: number): number {
	const d = new Date(time);
	return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

const NEGATIONS = new Set(['not_contains', 'not_equals', 'is_not', 'neq']);

const isUnfilled = (value: unknown) =>
	value === undefined || value === null || (typeof value === 'string' && value.trim() === '') || (Array.isArray(value) && value.length === 0);

/** Whether the entry's field value satisfies the operator with the condition's value. */
export function evaluateOperator(operator: string, actual: unknown, expected: unknown): boolean {
	const empty = actual === undefined || actual === null || (typeof actual === 'string' && actual.trim() === '') || (Array.isArray(actual) && actual.length === 0);
	if (operator === 'is_empty') return empty;
	if (operator === 'is_not_empty') return !empty;
	if (operator === 'is_true') return actual === true;
	if (operator === 'is_false') return actual === false || actual === undefined || actual === null;
	if ((operator === 'is' || operator === 'is_not') && typeof expected === 'boolean') {
		const match = actual === expected;
		return operator === 'is' ? match : !match;
	}
	// A condition whose own value is not filled in does not filter; a missing value satisfies
	// only the negations ("Price > 10" keeps no file without a price).
	if (isUnfilled(expected)) return true;
	if (empty) return NEGATIONS.has(operator);
	if (typeof actual === 'string' && typeof expected === 'string') {
		const a = actual.toLowerCase();
		const e = expected.toLowerCase();
		switch (operator) {
			case 'contains':
				return a.includes(e);
			case 'not_contains':
				return !a.includes(e);
			case 'equals':
			case 'is':
				return a === e;
			case 'not_equals':
			case 'is_not':
				return a !== e;
			case 'starts_with':
				return a.startsWith(e);
			case 'ends_with':
				return a.endsWith(e);
		}
	}
	if (typeof actual === 'number' && typeof expected === 'number') {
		switch (operator) {
			case 'eq':
				return actual === expected;
			case 'neq':
				return actual !== expected;
			case 'lt':
				return actual < expected;
			case 'gt':
				return actual > expected;
			case 'lte':
				return actual <= expected;
			case 'gte':
				return actual >= expected;
		}
		if (DATE_OPERATORS.has(operator)) {
			const a = startOfLocalDay(actual);
			const e = startOfLocalDay(expected);
			switch (operator) {
				case 'is':
					return a === e;
				case 'is_not':
					return a !== e;
				case 'is_before':
					return a < e;
				case 'is_after':
					return a > e;
				case 'is_on_or_before':
					return a <= e;
				case 'is_on_or_after':
					return a >= e;
			}
		}
	}
	if (Array.isArray(actual) && typeof expected === 'string') {
		const e = expected.toLowerCase();
		const some = actual.some((item) => String(item).toLowerCase() === e);
		if (operator === 'contains') return some;
		if (operator === 'not_contains') return !some;
	}
	return true;
}

export function conditionMatches(entry: FileEntry, condition: FilterConditionNode, context: FilterFieldContext): boolean {
	const field = fieldValue(entry, condition, context);
	if (field.blocked) return false;
	let expected: unknown = condition.value;
	if (condition.property === 'size' && typeof expected === 'number') expected *= SIZE_UNITS[condition.sizeUnit ?? 'MB'];
	return evaluateOperator(condition.operator, field.value, expected);
}

export function groupMatches(group: { logic: FilterLogic; children: readonly FilterNode[] }, entry: FileEntry, context: FilterFieldContext): boolean {
	if (group.children.length === 0) return true;
	const test = (n: FilterNode) => (n.type === 'condition' ? conditionMatches(entry, n, context) : groupMatches(n, entry, context));
	return group.logic === 'and' ? group.children.every(test) : group.children.some(test);
}

export interface PredicateOptions {
	root: FilterGroup;
	scope: FilterScope;
	showFiles: boolean;
	/** The global visibility rule (hidden files and hidden-file patterns). */
	visible: (entry: FileEntry) => boolean;
	context: FilterFieldContext;
}

export function createFilterPredicate(options: PredicateOptions): (entry: FileEntry) => boolean {
	const { root, scope, showFiles, visible, context } = options;
	const hasConditions = flattenConditions(root.children).length > 0;
	const flatten = scope === 'flatten' && hasConditions;
	return (entry) => {
		if (!visible(entry)) return false;
		if (!showFiles && !entry.is_dir) return false;
		if (entry.is_dir) {
			if (flatten) return false;
			return !hasConditions || groupMatches(root, entry, context);
		}
		if (hasConditions && !groupMatches(root, entry, context)) return false;
		return !flatten || isMediaFile(entry.name);
	};
}
