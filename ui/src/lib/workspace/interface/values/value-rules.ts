// Per-type value rules shared by every editor: the empty value, equality, the bulk seed, the
// "Edit Property" targets and which addresses "Open link" may open.
import type { PropertyDef, PropertyValue, RelationTarget } from '../../model/workspace-fields';
import { parseTimeValue } from '../../formatting/durations';
import { calendarStoredEndpointToLocalMs } from '../../formatting/calendar-days';
import { formatDateRawValue, resolveDefaultDateDisplayAs } from '../../formatting/date-display';

export function emptyPropertyValueForType(type: string): PropertyValue {
	switch (type) {
		case 'text':
		case 'select':
		case 'status':
		case 'url':
			return { valueText: null };
		case 'number':
		case 'time':
		case 'rating':
			return { valueNumber: null };
		case 'boolean':
			return { valueBoolean: false };
		case 'date':
		case 'calendar':
			return { valueDate: null, valueDateEnd: null, valueDateIncludeTime: null };
		case 'multi-select':
		case 'tags':
			return { selectedOptions: [] };
		case 'relation':
			return { relations: [] };
		default:
			return {};
	}
}

const text = (v: PropertyValue | null | undefined) => v?.valueText ?? '';
const num = (v: PropertyValue | null | undefined) => (typeof v?.valueNumber === 'number' ? v.valueNumber : null);
const sorted = (ids: readonly string[] | null | undefined) => [...(ids ?? [])].sort().join('\n');
const relationIdentity = (t: RelationTarget) => `${t.targetWorkspaceId || t.workspacePath || ''}\u0000${t.fileId ?? ''}`;

/** Whether two values of one type are the same, absent and empty alike. */
export function propertyValuesEqual(type: string, a: PropertyValue | null | undefined, b: PropertyValue | null | undefined): boolean {
	switch (type) {
		case 'number':
		case 'time':
		case 'rating':
			return num(a) === num(b);
		case 'boolean':
			return !!a?.valueBoolean === !!b?.valueBoolean;
		case 'date':
		case 'calendar':
			return (a?.valueDate ?? null) === (b?.valueDate ?? null) && (a?.valueDateEnd ?? null) === (b?.valueDateEnd ?? null) && !!a?.valueDateIncludeTime === !!b?.valueDateIncludeTime;
		case 'multi-select':
		case 'tags':
			return sorted(a?.selectedOptions) === sorted(b?.selectedOptions);
		case 'relation':
			return sorted((a?.relations ?? []).map(relationIdentity)) === sorted((b?.relations ?? []).map(relationIdentity));
		case 'rollup':
		case 'formula':
			return true;
		default:
			return text(a) === text(b);
	}
}

/** The value common to all targets, or the type's empty value when they differ. */
export function seedPropertyValue(property: Pick<PropertyDef, 'type'>, values: readonly (PropertyValue | null | undefined)[]): PropertyValue {
	const first = values[0];
	if (first && values.every((v) => propertyValuesEqual(property.type, first, v))) return first;
	return emptyPropertyValueForType(property.type);
}

// Their editors open on a search field: the option list, or the Relation picker.
const SEARCHED_EDITOR_TYPES = new Set(['select', 'status', 'multi-select', 'tags', 'relation']);

/** Whether a type's value editor opens with the caret in a search field. */
export const editorOpensOnSearch = (type: string): boolean => SEARCHED_EDITOR_TYPES.has(type);

export interface EditTargetEntry {
	path: string;
	name: string;
	is_dir?: boolean;
}

/** Selected entries with a real path and a file id in the workspace; "..", synthetic and unindexed entries are none. */
export function eligibleEditPropertyTargets<T extends EditTargetEntry>(entries: readonly T[], fileIdForPath: (path: string) => string | undefined): T[] {
	return entries.filter((e) => !!e.path && e.name !== '..' && fileIdForPath(e.path) !== undefined);
}

/** The toast after a bulk write in which some targets failed. */
export function bulkFailureMessage(propertyName: string, failedPaths: readonly string[], failures = failedPaths.length): string {
	const sample = failedPaths[0] ? ` (e.g. ${failedPaths[0]})` : '';
	return `Could not update ${propertyName} on ${failures} ${failures === 1 ? 'item' : 'items'}${sample}.`;
}

const OPENABLE = new Set(['http:', 'https:', 'mailto:']);

/** The address "Open link" may open: http(s) or mailto only; anything else stays text. */
export function openableLink(value: string | null | undefined): string | null {
	const trimmed = (value ?? '').trim();
	if (!trimmed) return null;
	try {
		const url = new URL(trimmed);
		return OPENABLE.has(url.protocol) ? url.href : null;
	} catch {
		return null;
	}
}

/** The value a text or url field writes: an empty text is absent. */
export const textFieldValue = (typed: string): PropertyValue => ({ valueText: typed === '' ? null : typed });

/** The value a duration text writes, or null to keep the stored one ("90:00" is no duration). */
export function durationTextValue(typed: string): PropertyValue | null {
	const seconds = parseTimeValue(typed);
	if (seconds === undefined) return null;
	return { valueNumber: seconds > 0 ? seconds : null };
}

/** A date or Calendar value at rest: its start, or start " → " end, in the property's date format; "" when unset. */
export function dateValueText(property: Pick<PropertyDef, 'type' | 'config'>, value: PropertyValue | null | undefined): string {
	if (typeof value?.valueDate !== 'number') return '';
	const includeTime = !!value.valueDateIncludeTime;
	const format = resolveDefaultDateDisplayAs(property.config?.displayAs, includeTime);
	const shown = (ms: number) => {
		const local = property.type === 'calendar' ? calendarStoredEndpointToLocalMs(ms, includeTime) : ms;
		return local === undefined ? '' : formatDateRawValue(local, format, { includeTime });
	};
	const start = shown(value.valueDate);
	return typeof value.valueDateEnd === 'number' ? `${start} → ${shown(value.valueDateEnd)}` : start;
}
