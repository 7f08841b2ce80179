// What a Details cell shows: display values of file, property and metadata columns.
import { isParentEntry, type FileEntry } from '../file-entry';
import { formatTimeValue } from '$lib/workspace/formatting/durations';
import { calendarStoredEndpointToLocalMs } from '$lib/workspace/formatting/calendar-days';
import { formatFileSize, type MetadataCellView } from './calculations';
import type { ColumnDefinition } from './columns';
import { isMetadataHtmlFormat, metadataHtmlSanitizerReady, toMetadataHtmlCell } from '$lib/metadata/model/metadata-html.logic';
import { canRenderMetadataHtml } from '$lib/metadata/model/metadata-field.logic';
import { fileTypeOf, kindLabel } from './sorting';
import { selectedOptionId, type FormulaValue, type PropertyDef, type PropertyValue } from './workspace-fields';

export interface CellDisplayContext {
	showExtensions?: boolean;
	/** Formats a time in the column's date display. */
	formatDate(ms: number, includeTime: boolean, column: ColumnDefinition): string;
	/** The column's date display id for a value with or without a time. */
	dateDisplayAs?(includeTime: boolean, column: ColumnDefinition): string;
	/** A number through the property's display (prefix and suffix). */
	formatNumber?(value: number, column: ColumnDefinition): string;
	/** The display names of relation targets. */
	relationNames?(value: PropertyValue, column: ColumnDefinition): string[];
	/** The rollup's presentation text. */
	rollupText?(value: PropertyValue, column: ColumnDefinition): string;
}

const mediumDate = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium' });
const mediumDateTime = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });
export const formatMediumDate = (ms: number, includeTime: boolean) => (includeTime ? mediumDateTime : mediumDate).format(new Date(ms));

export const DEFAULT_CELL_CONTEXT: CellDisplayContext = { formatDate: (ms, includeTime) => formatMediumDate(ms, includeTime) };

export type CellDisplayValue = string | number | boolean | null;

function formulaDisplay(value: PropertyValue, column: ColumnDefinition, context: CellDisplayContext): CellDisplayValue {
	const result = value.formulaResult;
	if (!result) return null;
	if (result.status === 'pending') return 'Updating…';
	if (result.status === 'error') return result.message;
	const show = (v: FormulaValue): CellDisplayValue => {
		switch (v.kind) {
			case 'empty':
				return '';
			case 'boolean':
				return v.value;
			case 'text':
				return v.value;
			case 'number':
				return context.formatNumber ? context.formatNumber(v.value, column) : String(v.value);
			case 'date': {
				const start = context.formatDate(v.start, !!v.includeTime, column);
				return v.end != null ? `${start} – ${context.formatDate(v.end, !!v.includeTime, column)}` : start;
			}
			case 'list':
				return v.items.map((item) => String(show(item) ?? '')).join(', ');
		}
	};
	return show(result.value);
}

const optionOf = (property: PropertyDef, id: string) => property.options?.find((o) => o.id === id);
const optionName = (property: PropertyDef, id: string) => optionOf(property, id)?.value ?? id;

function propertyDisplay(value: PropertyValue | undefined, column: ColumnDefinition, context: CellDisplayContext): CellDisplayValue {
	const property = column.property!;
	// An unrated file reads as nothing, not as a zero.
	if (property.type === 'rating') return value?.valueNumber ?? null;
	if (property.type === 'boolean') return value?.valueBoolean ?? false;
	if (!value) return null;
	switch (property.type) {
		case 'text':
		case 'url':
			return value.valueText ?? null;
		case 'number':
			if (value.valueNumber == null) return null;
			return context.formatNumber ? context.formatNumber(value.valueNumber, column) : String(value.valueNumber);
		case 'time':
			return value.valueNumber == null ? null : formatTimeValue(value.valueNumber);
		case 'date':
		case 'calendar': {
			// The start, or the start and the end of a range.
			const timed = !!value.valueDateIncludeTime;
			const shown = (ms: number | null | undefined) => {
				const local = property.type === 'calendar' ? calendarStoredEndpointToLocalMs(ms, timed) : (ms ?? undefined);
				return local === undefined ? '' : context.formatDate(local, timed, column);
			};
			const start = shown(value.valueDate);
			return start !== '' && typeof value.valueDateEnd === 'number' ? `${start} → ${shown(value.valueDateEnd)}` : start;
		}
		case 'select':
		case 'status': {
			// The stored id names an option; show its name (an unknown id stays as it is).
			const id = selectedOptionId(value);
			return id == null ? null : optionName(property, id);
		}
		case 'tags':
		case 'multi-select':
			return (value.selectedOptions ?? []).flatMap((id) => (optionOf(property, id) ? [optionName(property, id)] : [])).join(', ');
		case 'relation':
			return (context.relationNames?.(value, column) ?? []).join(', ');
		case 'rollup':
			return context.rollupText?.(value, column) ?? (value.valueNumber != null ? String(value.valueNumber) : '');
		case 'formula':
			return formulaDisplay(value, column, context);
		default:
			return value.valueText ?? null;
	}
}

/** The value a cell reads as, for cells, calculations and captions. */
export function getCellDisplayValue(
	file: FileEntry,
	column: ColumnDefinition,
	value: PropertyValue | undefined,
	context: CellDisplayContext = DEFAULT_CELL_CONTEXT
): CellDisplayValue {
	switch (column.id) {
		case 'name':
			return file.name;
		case 'type':
			return kindLabel(file);
		case 'fileType':
			return fileTypeOf(file);
		case 'size':
			return file.is_dir || isParentEntry(file) ? 'Directory' : formatFileSize(file.size);
		case 'modified': {
			if (file.is_dir) return '';
			const t = file.modified ?? file.created;
			return t == null ? '' : context.formatDate(t, true, column);
		}
		case 'created':
			return file.is_dir || file.created == null ? '' : context.formatDate(file.created, true, column);
	}
	if (column.property) return propertyDisplay(value, column, context);
	return '';
}

const isPlainObject = (v: unknown) => typeof v === 'object' && v !== null && !Array.isArray(v);

/** An extracted metadata value as text, number or boolean for display. */
export function formatExtractedMetadataValue(
	fieldType: string,
	raw: unknown,
	formatDate: (ms: number) => string = (ms) => formatMediumDate(ms, true)
): CellDisplayValue {
	if (raw === undefined || raw === null || isPlainObject(raw)) return '';
	if (Array.isArray(raw)) {
		return raw
			.filter((v) => v !== undefined && v !== null && String(v) !== '')
			.map(String)
			.join(', ');
	}
	switch (fieldType) {
		case 'boolean':
			return Boolean(raw);
		case 'number': {
			const n = typeof raw === 'number' ? raw : Number(raw);
			return Number.isFinite(n) ? n : null;
		}
		case 'date': {
			if (typeof raw === 'number') return formatDate(raw);
			if (typeof raw === 'string') {
				const n = Number(raw);
				return raw.trim() !== '' && Number.isFinite(n) ? formatDate(n) : raw;
			}
			return '';
		}
		default:
			return typeof raw === 'boolean' || typeof raw === 'number' ? raw : String(raw);
	}
}

export interface MetadataCellSources {
	status(file: FileEntry): string;
	data(file: FileEntry): Record<string, unknown> | undefined;
	formatDate?(ms: number): string;
}

/** The read-only state of one metadata cell. */
export function metadataCellView(file: FileEntry, column: ColumnDefinition, sources: MetadataCellSources): MetadataCellView {
	const meta = column.metadata;
	if (!meta) return { kind: 'none' };
	if (isParentEntry(file) || file.is_dir || !file.is_file) return { kind: 'none' };
	if (sources.status(file) === 'loading') return { kind: 'loading' };
	const data = sources.data(file);
	if (!data) return { kind: 'none' };
	const raw = data[meta.fieldKey];
	if (isMetadataHtmlFormat(meta.format)) {
		// Loading, as while its value is read, until the sanitiser's code is in.
		if (raw !== undefined && raw !== null && raw !== '' && !metadataHtmlSanitizerReady()) return { kind: 'loading' };
		// Shown as HTML only when sorting has a plain value to go by; otherwise as its text.
		const cell = toMetadataHtmlCell(raw);
		if (!cell) return { kind: 'none' };
		if (canRenderMetadataHtml({ key: meta.fieldKey, format: meta.format ?? undefined, rawKey: meta.rawKey ?? undefined })) {
			return { kind: 'html', html: cell.html, text: cell.plainText };
		}
		return cell.plainText === '' ? { kind: 'none' } : { kind: 'text', value: cell.plainText };
	}
	switch (column.render) {
		case 'boolean':
			return raw === undefined || raw === null ? { kind: 'none' } : { kind: 'boolean', value: Boolean(raw) };
		case 'number': {
			const n = typeof raw === 'number' ? raw : Number(raw);
			return { kind: 'number', value: raw !== undefined && raw !== null && Number.isFinite(n) ? n : null };
		}
		default: {
			const shown = formatExtractedMetadataValue(meta.fieldType, raw, sources.formatDate);
			if (shown === null || shown === '') return { kind: 'none' };
			return { kind: 'text', value: typeof shown === 'boolean' ? (shown ? 'true' : 'false') : String(shown) };
		}
	}
}
