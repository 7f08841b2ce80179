// The metadata side of the bulk rename: a template's metadata values per item, and the Variables
// menu's groups of the registered providers.
import { getMetadataLogicExtractKey, resolveMetadataLogicValue } from '$lib/metadata/model/metadata-field.logic';
import type { FileFacts, FileMetadata, MetadataProvider } from '$lib/plugins/types';
import { BASE_METADATA_PROVIDER, canonicalBulkRenameValue, metadataVariableKey, type BulkRenameMetadataRef } from './bulk-rename-template';

/** What the dialog uses of the metadata registry. */
export interface BulkRenameMetadataSource {
	getAllProviders(): MetadataProvider[];
	getProvider(id: string): MetadataProvider | undefined;
	extractMetadata(entry: FileFacts): Promise<FileMetadata>;
	invalidateForPath(path: string): void;
}

function fieldValue(metadata: FileMetadata, provider: MetadataProvider | undefined, fieldKey: string): unknown {
	const field = provider?.schema?.fields.find((f) => f.key === fieldKey) ?? provider?.schema?.fields.find((f) => getMetadataLogicExtractKey(f) === fieldKey);
	if (!field) return metadata.extracted[fieldKey];
	const value = resolveMetadataLogicValue(metadata.extracted, field);
	if (field.type === 'date' && (typeof value === 'number' || (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))))) {
		return new Date(Number(value));
	}
	return value;
}

/** The template's metadata values of one item, as template text (null when missing). */
export async function readBulkRenameMetadataValues(
	source: Pick<BulkRenameMetadataSource, 'getProvider' | 'extractMetadata'>,
	file: Pick<FileFacts, 'name' | 'path' | 'is_dir' | 'is_file'>,
	refs: readonly BulkRenameMetadataRef[]
): Promise<Map<string, string | null>> {
	const metadata = await source.extractMetadata(file as FileFacts);
	const values = new Map<string, string | null>();
	for (const ref of refs) values.set(metadataVariableKey(ref), canonicalBulkRenameValue(fieldValue(metadata, source.getProvider(ref.providerId), ref.fieldKey)));
	return values;
}

export interface BulkRenameVariableEntry {
	label: string;
	token: string;
}

export interface BulkRenameVariableGroup {
	id: string;
	label: string;
	entries: BulkRenameVariableEntry[];
}

const FILE_GROUP: BulkRenameVariableGroup = {
	id: 'file',
	label: 'File',
	entries: [
		{ label: 'Current name', token: '{{file.currentName}}' },
		{ label: 'Name stem', token: '{{file.stem}}' },
		{ label: 'Extension', token: '{{file.extension}}' },
		{ label: 'Parent folder name', token: '{{file.parentName}}' },
		{ label: 'Index', token: '{{file.index}}' },
		{ label: 'Total', token: '{{file.total}}' }
	]
};

const FILE_METADATA_GROUP: BulkRenameVariableGroup = {
	id: 'file-metadata',
	label: 'File metadata',
	entries: [
		{ label: 'Size', token: '{{file.metadata.size}}' },
		{ label: 'Created', token: '{{file.metadata.created}}' },
		{ label: 'Modified', token: '{{file.metadata.modified}}' }
	]
};

const SHORT_FORM_KEYS = new Set(['size', 'created', 'modified']);
const quotable = (text: string) => !text.includes('"') && !text.includes('\\');

/** The Variables menu's groups: the file's own, then one per provider with entries. */
export function bulkRenameVariableGroups(providers: readonly MetadataProvider[]): BulkRenameVariableGroup[] {
	const groups = [FILE_GROUP, FILE_METADATA_GROUP];
	for (const provider of providers) {
		if (!quotable(provider.id)) continue;
		const entries = (provider.schema?.fields ?? [])
			.filter((f) => quotable(f.key))
			.filter((f) => provider.id !== BASE_METADATA_PROVIDER || !SHORT_FORM_KEYS.has(getMetadataLogicExtractKey(f)))
			.map((f) => ({ label: f.label ?? f.key, token: `{{file.metadata["${provider.id}"]["${f.key}"]}}` }));
		if (entries.length > 0) groups.push({ id: `provider:${provider.id}`, label: provider.name, entries });
	}
	return groups;
}

/** The field's text with the token in place of the selection; the cursor goes after the token. */
export function insertBulkRenameToken(
	text: string,
	token: string,
	selection: { start: number | null; end: number | null } | null
): { text: string; cursor: number } {
	const start = selection?.start ?? text.length;
	const end = selection?.end ?? start;
	return { text: text.slice(0, start) + token + text.slice(end), cursor: start + token.length };
}
