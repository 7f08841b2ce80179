// Column calculations: the kinds a column offers; one file's sample and the aggregates are in calculation-samples.
import { isFileColumnId, type ColumnDefinition } from './columns';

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

export const isTimeProperty = (c: ColumnDefinition) => c.property?.type === 'time';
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

/** "0 B", "1.5 KB", "1 MB"; GB is the largest unit. */
export function formatFileSize(bytes: number): string {
	if (bytes <= 0) return '0 B';
	const units = ['B', 'KB', 'MB', 'GB'];
	const exp = Math.min(3, Math.floor(Math.log(bytes) / Math.log(1024)));
	const value = Math.round((bytes / 1024 ** exp) * 10) / 10;
	return `${value.toFixed(1).replace(/\.0$/, '')} ${units[exp]}`;
}

export { formatTimeValue } from '$lib/workspace/formatting/durations';
