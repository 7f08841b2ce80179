// One file's sample of a column and the aggregates the calculation row shows: their code loads with
// that row.
import { isParentEntry, type FileEntry } from '../file-entry';
import { calendarStoredEndpointToLocalMs } from '$lib/workspace/formatting/calendar-days';
import { formatTimeValue } from '$lib/workspace/formatting/durations';
import { fileTypeOf, formulaValueText, kindLabel } from './sorting';
import { propertyIdOfColumn, type ColumnDefinition } from './columns';
import { propertyValueOf, selectedOptionId, type WorkspaceFields } from './workspace-fields';
import { formatFileSize, isTimeProperty, type CalculationSample, type ColumnCalculationKind, type MetadataCellView, type SampleRead } from './calculations';

const EXCLUDED: CalculationSample = { kind: 'excluded' };
const EMPTY: CalculationSample = { kind: 'empty' };
const text = (value: string | null | undefined): CalculationSample => (value != null && value.trim() !== '' ? { kind: 'text', value } : EMPTY);
const num = (value: number | null | undefined): CalculationSample =>
	typeof value === 'number' && Number.isFinite(value) ? { kind: 'number', value } : EMPTY;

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
