// The text of one metadata row: sanitised HTML's plain text, a date in its chosen format, or the
// scalar's own text.
import { SystemIcons } from 'brenmoor-ui';
import { formatDateRawValue } from '$lib/explorer/view-model/date-display';
import type { MetadataDisplayField } from './metadata-display.logic';
import { isMetadataValueEmpty } from './metadata-display.logic';
import { isMetadataHtmlFormat, toMetadataHtmlCell } from './model/metadata-html.logic';
import { parseMetadataDateToMs } from './model/metadata-date-column-remap.logic';

const NEUTRAL_ICON: string = SystemIcons.fileContent;

export function resolveMetadataFieldIcon(field: Pick<MetadataDisplayField, 'icon'>): string {
	return typeof field.icon === 'string' && field.icon.trim() !== '' ? field.icon : NEUTRAL_ICON;
}

export function scalarMetadataText(value: unknown): string {
	if (isMetadataValueEmpty(value)) return '';
	if (Array.isArray(value)) return value.map((v) => scalarMetadataText(v)).join(', ');
	if (typeof value === 'boolean') return value ? 'Yes' : 'No';
	if (value instanceof Date) return value.toLocaleString();
	return String(value);
}

export function formatMetadataFieldPlainText(
	field: Pick<MetadataDisplayField, 'value' | 'type' | 'format'>,
	displayAsId?: string | null
): string {
	const { value } = field;
	if (isMetadataValueEmpty(value)) return '';
	if (isMetadataHtmlFormat(field.format)) return toMetadataHtmlCell(value)?.plainText ?? '';
	if (field.type === 'date') {
		const ms = value instanceof Date ? value.getTime() : parseMetadataDateToMs(value);
		const text = ms === undefined ? '' : formatDateRawValue(ms, displayAsId, { includeTime: true });
		return text !== '' ? text : scalarMetadataText(value);
	}
	return scalarMetadataText(value);
}
