import { PropertyIcons } from 'brenmoor-ui';
import { getCodeLanguageDisplayLabel } from '$lib/metadata/code-file/code-language-map';
import { numericMetadataValue } from '$lib/metadata/metadata-values';
import { formatMetadataSemiboldHtml } from '$lib/metadata/model/metadata-html.logic';
import type { FileFacts, MetadataProvider, MetadataSchemaField, QuorexPlugin, RawMetadata } from '../../../types';

const ID = 'quorex.metadata.code';

const FIELDS: MetadataSchemaField[] = [
	{ key: 'languageFormatted', label: 'Language', type: 'string', format: 'html', rawKey: 'language', icon: PropertyIcons.codeLanguage },
	{ key: 'lineCountFormatted', label: 'Lines', type: 'number', format: 'html', rawKey: 'lineCount', icon: PropertyIcons.lineCount }
];

export function extractCodeMetadata(entry: Pick<FileFacts, 'name'>, raw: RawMetadata): Record<string, unknown> {
	const language = getCodeLanguageDisplayLabel(entry.name);
	const out: Record<string, unknown> = { language, languageFormatted: formatMetadataSemiboldHtml(language) };
	const lines = numericMetadataValue(raw.LineCount);
	if (lines !== undefined && lines >= 0) {
		out.lineCount = Math.trunc(lines);
		out.lineCountFormatted = formatMetadataSemiboldHtml(out.lineCount);
	}
	return out;
}

export const codeMetadataProvider: MetadataProvider = {
	type: 'metadata',
	id: ID,
	name: 'Code Metadata',
	priority: 20,
	categories: ['code', 'code - data', 'code - config', 'code - markup'],
	extract: (entry, raw) => extractCodeMetadata(entry, raw),
	schema: { fields: FIELDS },
	columnPolicy: { autoVisible: 'when-dominant', defaultVisibleFields: ['languageFormatted', 'lineCountFormatted'] }
};

export const codeMetadataPlugin = (): QuorexPlugin => ({
	id: ID,
	name: 'Code Metadata',
	version: '1.0.0',
	icons: FIELDS.map((f) => f.icon!),
	providers: [codeMetadataProvider]
});
