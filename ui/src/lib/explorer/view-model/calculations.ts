// Column calculations: the kinds a column offers, one file's sample, and the aggregates.
import { isParentEntry, type FileEntry } from '../file-entry';
import { calendarStoredEndpointToLocalMs } from '$lib/workspace/formatting/calendar-days';
import { formatTimeValue } from '$lib/workspace/formatting/durations';
import { fileTypeOf, formulaValueText, kindLabel } from './sorting';
import { isFileColumnId, propertyIdOfColumn, type ColumnDefinition } from './columns';
import { propertyValueOf, selectedOptionId, type WorkspaceFields } from './workspace-fields';

export const CALCULATION_LABELS = {
	none: 'None',
	count: 'Count',
	'count-unique': 'Count unique',
	'count-files': 'Count Files',
	'count-unique-files': 'Count Unique Files',
	'count-folders': 'Count Folders',
	'count-unique-folders': 'Count Unique Folders',
	'percent-empty': 'Percent empty',
	'percent-not-empty': 'Percent not empty',
	sum: 'Sum',
	average: 'Average',
	min: 'Min',
	max: 'Max',
	earliest: 'Earliest',
	latest: 'Latest',
	'range-days': 'Range (Days)',
	checked: 'Checked',
	unchecked: 'Unchecked',
	'percent-checked': 'Percent checked'
} as const;

export type ColumnCalculationKind = keyof typeof CALCULATION_LABELS;

export type CalculationSample =
	| { kind: 'excluded' }
	| { kind: 'empty' }
	| { kind: 'text'; value: string }
	| { kind: 'number'; value: number }
	| { kind: 'boolean'; value: boolean };

export type SampleRead = CalculationSample | 'loading';

const EXCLUDED: CalculationSample = { kind: 'excluded' };
const EMPTY: CalculationSample = { kind: 'empty' };
const text = (value: string | null | undefined): CalculationSample => (value != null && value.trim() !== '' ? { kind: 'text', value } : EMPTY);
const num = (value: number | null | undefined): CalculationSample =>
	typeof value === 'number' && Number.isFinite(value) ? { kind: 'number', value } : EMPTY;

const isTimeProperty = (c: ColumnDefinition) => c.property?.type === 'time';
const isNumericColumn = (c: ColumnDefinition) => c.id === 'size' || c.render === 'number' || isTimeProperty(c);
const isRatingColumn = (c: ColumnDefinition) => c.render === 'rating' || c.property?.type === 'rating';
const isDateColumn = (c: ColumnDefinition) =>
	c.id === 'modified' || c.id === 'created' || c.render === 'date' || c.property?.type === 'date' || c.property?.type === 'calendar';
const isBooleanColumn = (c: ColumnDefinition) => c.render === 'boolean' || c.property?.type === 'boolean';

export function allowedColumnCalculations(column: ColumnDefinition): ColumnCalculationKind[] {
	const kinds: ColumnCalculationKind[] = column.id === 'name' ? ['count', 'count-files', 'count-folders'] : ['count', 'count-unique'];
	if (!isFileColumnId(column.id)) kinds.push('percent-empty', 'percent-not-empty');
	if (isNumericColumn(column)) kinds.push('sum', 'average', 'min', 'max');
	else if (isRatingColumn(column)) kinds.push('average', 'min', 'max');
	if (isDateColumn(column)) kinds.push('earliest', 'latest', 'range-days');
	if (isBooleanColumn(column)) kinds.push('checked', 'unchecked', 'percent-checked');
	return kinds;
}

export function normalizeColumnCalculationKind(column: ColumnDefinition, kind: string | null | undefined): ColumnCalculationKind {
	if (!kind || kind === 'none') return 'none';
	return (allowedColumnCalculations(column) as string[]).includes(kind) ? (kind as ColumnCalculationKind) : 'none';
}

/** A metadata cell as the Details view shows it. */
export type MetadataCellView =
	| { kind: 'none' }
	| { kind: 'loading' }
	| { kind: 'boolean'; value: boolean }
	| { kind: 'number'; value: number | null }
	| { kind: 'html'; html: string; text: string }
	| { kind: 'text'; value: string };

export interface SampleSources {
	workspace: WorkspaceFields;
	metadataCell(entry: FileEntry, column: ColumnDefinition): MetadataCellView;
}

function propertySample(entry: FileEntry, column: ColumnDefinition, workspace: WorkspaceFields): SampleRead {
	const property = column.property;
	if (!property || !workspace.isInWorkspace) return EMPTY;
	const value = propertyValueOf(workspace, entry, property.id);
	if (property.type === 'formula') {
		const fileId = workspace.fileIdForPath(entry.path);
		const state = fileId === undefined ? undefined : workspace.getPropertyValueStateByFileId?.(fileId, property.id);
		if (state?.status === 'loading') return 'loading';
		if (state?.status === 'error') return EXCLUDED;
		if (value?.formulaResult && value.formulaResult.status !== 'ready') return EXCLUDED;
	}
	if (property.type === 'boolean') return { kind: 'boolean', value: value?.valueBoolean === true };
	if (!value) return EMPTY;
	switch (property.type) {
		case 'number':
		case 'rating':
		case 'time':
			return num(value.valueNumber);
		case 'date':
			return num(value.valueDate);
		case 'calendar': {
			if (value.valueDate == null) return EMPTY;
			return num(calendarStoredEndpointToLocalMs(value.valueDate, !!value.valueDateIncludeTime) ?? value.valueDate);
		}
		case 'multi-select':
		case 'tags': {
			const ids = value.selectedOptions ?? [];
			return ids.length === 0 ? EMPTY : { kind: 'text', value: [...ids].sort().join('\0') };
		}
		case 'relation': {
			const ids = ((value as { relations?: { memberId?: string; id?: string }[] }).relations ?? []).map((r) => r.memberId ?? r.id ?? '');
			return ids.length === 0 ? EMPTY : { kind: 'text', value: [...ids].sort().join('\0') };
		}
		case 'rollup':
			if (value.rollupUnavailable) return EMPTY;
			return num(property.rollupOutputType === 'date' ? value.valueDate : value.valueNumber);
		case 'formula': {
			const r = value.formulaResult;
			if (!r || r.status !== 'ready') return EMPTY;
			const f = r.value;
			switch (property.outputKind) {
				case 'number':
					return f.kind === 'number' ? num(f.value) : EMPTY;
				case 'date':
				case 'date-range':
					return f.kind === 'date' ? num(f.start) : EMPTY;
				case 'boolean':
					return f.kind === 'boolean' ? { kind: 'boolean', value: f.value } : EMPTY;
				default:
					return text(formulaValueText(f));
			}
		}
		case 'select':
		case 'status':
			return text(selectedOptionId(value));
		default:
			return text(value.valueText);
	}
}

export function extractCalculationSample(entry: FileEntry, column: ColumnDefinition, sources: SampleSources): SampleRead {
	if (propertyIdOfColumn(column.id) !== undefined) return propertySample(entry, column, sources.workspace);
	if (column.metadata) {
		const cell = sources.metadataCell(entry, column);
		switch (cell.kind) {
			case 'loading':
				return 'loading';
			case 'boolean':
				return { kind: 'boolean', value: cell.value };
			case 'number':
				return num(cell.value);
			case 'html':
				return text(cell.text);
			case 'text':
				return text(cell.value);
			default:
				return EMPTY;
		}
	}
	switch (column.id) {
		case 'size':
			return entry.is_dir || isParentEntry(entry) ? EMPTY : num(entry.size);
		case 'modified':
			return entry.is_dir ? EMPTY : num(entry.modified);
		case 'created':
			return entry.is_dir ? EMPTY : num(entry.created);
		case 'name':
			return text(entry.name);
		case 'type':
			return text(kindLabel(entry));
		case 'fileType':
			return text(fileTypeOf(entry));
	}
	return EMPTY;
}

/** "0 B", "1.5 KB", "1 MB"; GB is the largest unit. */
export function formatFileSize(bytes: number): string {
	if (bytes <= 0) return '0 B';
	const units = ['B', 'KB', 'MB', 'GB'];
	const exp = Math.min(3, Math.floor(Math.log(bytes) / Math.log(1024)));
	const value = Math.round((bytes / 1024 ** exp) * 10) / 10;
	return `${value.toFixed(1).replace(/\.0$/, '')} ${units[exp]}`;
}

export { formatTimeValue } from '$lib/workspace/formatting/durations';

const mediumDateTime = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });
export const formatMediumDateTime = (ms: number) => mediumDateTime.format(new Date(ms));

function shortest(n: number, decimals: number): string {
	if (Number.isInteger(n)) return String(n);
	return String(Number(n.toFixed(decimals)));
}

const startOfLocalDay = (ms: number) => {
	const d = new Date(ms);
	return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
};

function formatNumberResult(kind: ColumnCalculationKind, value: number, column: ColumnDefinition): string {
	if (column.id === 'size') return formatFileSize(Math.round(value));
	if (isTimeProperty(column)) return formatTimeValue(value);
	if (kind === 'average') return shortest(Math.round(value * 10) / 10, 1);
	return shortest(value, 2);
}

const percent = (part: number, whole: number) => `${Math.round((part * 100) / whole)}%`;

/** The display text of an aggregate; count-files and count-folders count the population instead. */
export function aggregateCalculationSamples(kind: ColumnCalculationKind, samples: readonly CalculationSample[], column: ColumnDefinition): string {
	const counted = samples.filter((s) => s.kind !== 'excluded' && s.kind !== 'empty');
	const numbers = samples.flatMap((s) => (s.kind === 'number' ? [s.value] : []));
	const booleans = samples.flatMap((s) => (s.kind === 'boolean' ? [s.value] : []));
	switch (kind) {
		case 'count':
			return String(counted.length);
		case 'count-unique':
			return String(new Set(counted.map((s) => `${s.kind}:${'value' in s ? String(s.value) : ''}`)).size);
		case 'percent-empty':
		case 'percent-not-empty': {
			const usable = samples.filter((s) => s.kind !== 'excluded');
			if (usable.length === 0) return '';
			const empty = usable.filter((s) => s.kind === 'empty').length;
			return percent(kind === 'percent-empty' ? empty : usable.length - empty, usable.length);
		}
		case 'sum':
		case 'average':
		case 'min':
		case 'max': {
			if (numbers.length === 0) return '';
			const sum = numbers.reduce((a, b) => a + b, 0);
			const value = kind === 'sum' ? sum : kind === 'average' ? sum / numbers.length : kind === 'min' ? Math.min(...numbers) : Math.max(...numbers);
			return formatNumberResult(kind, kind === 'sum' ? Number(sum.toPrecision(15)) : value, column);
		}
		case 'earliest':
		case 'latest':
			if (numbers.length === 0) return '';
			return formatMediumDateTime(kind === 'earliest' ? Math.min(...numbers) : Math.max(...numbers));
		case 'range-days': {
			if (numbers.length < 2) return '';
			const days = numbers.map(startOfLocalDay);
			return String(Math.round((Math.max(...days) - Math.min(...days)) / 86_400_000));
		}
		case 'checked':
			return String(booleans.filter(Boolean).length);
		case 'unchecked':
			return String(booleans.filter((b) => !b).length);
		case 'percent-checked':
			return booleans.length === 0 ? '' : percent(booleans.filter(Boolean).length, booleans.length);
		default:
			return '';
	}
}

export function countPopulation(kind: 'count-files' | 'count-folders', files: readonly FileEntry[]): string {
	const listed = files.filter((f) => !isParentEntry(f));
	return String(listed.filter((f) => (kind === 'count-folders' ? f.is_dir : !f.is_dir)).length);
}
