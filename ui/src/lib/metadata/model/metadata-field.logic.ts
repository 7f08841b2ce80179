// The plain value behind a metadata field, which sorting, filtering and sampling read.
import type { ExtractedMetadata, MetadataSchemaField } from '$lib/plugins/types';
import { isMetadataHtmlFormat, metadataHtmlToPlainText } from './metadata-html.logic';

type FieldShape = Pick<MetadataSchemaField, 'key' | 'format' | 'rawKey'>;

const nonBlank = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

export const canRenderMetadataHtml = (field: FieldShape) => isMetadataHtmlFormat(field.format) && nonBlank(field.rawKey);

export const getMetadataLogicExtractKey = (field: FieldShape) => (canRenderMetadataHtml(field) ? field.rawKey!.trim() : field.key);

export function resolveMetadataLogicValue(extracted: ExtractedMetadata | null | undefined, field: FieldShape): unknown {
	if (!extracted) return undefined;
	const value = extracted[getMetadataLogicExtractKey(field)];
	if (value !== undefined && value !== null) return value;
	if (canRenderMetadataHtml(field)) {
		const shown = extracted[field.key];
		if (shown !== undefined && shown !== null) {
			const text = metadataHtmlToPlainText(String(shown));
			if (text !== '') return text;
		}
	}
	return undefined;
}

const warned = new Set<string>();

/** Tells the developer once per provider and key that an HTML field without a raw key shows as text. */
export function warnMissingRawKeyForHtml(field: FieldShape, providerId: string): void {
	if (!isMetadataHtmlFormat(field.format) || nonBlank(field.rawKey)) return;
	const id = `${providerId}\0${field.key}`;
	if (warned.has(id)) return;
	warned.add(id);
	console.warn(`[metadata] format "html" on field "${field.key}" (${providerId}) requires rawKey - HTML rendering disabled`);
}
