// The rows of a file's metadata block: every schema field of every matching provider, in provider
// priority and schema order, with the file's extracted value. A key shows once: the extracted values
// are one map, so a second provider naming the same key (the video and base "Duration") would repeat it.
import { isAudioFile, isVideoFile } from 'brenmoor-ui';
import { getProviderRegistries } from '$lib/plugins/registries';
import type { FileFacts, FileMetadata, MetadataProvider } from '$lib/plugins/types';

export interface MetadataDisplayField {
	label: string;
	value: unknown;
	key: string;
	providerId: string;
	type: string;
	icon?: string;
	format?: string;
	rawKey?: string;
}

/** What the projection needs of the metadata registry. */
export interface MetadataProviderSource {
	getProvidersForFile(entry: FileFacts): MetadataProvider[];
}

const defaultSource = (): MetadataProviderSource => getProviderRegistries().metadata;

/** Absent, null, or text that is blank; numbers, booleans and arrays never are. */
export const isMetadataValueEmpty = (value: unknown) =>
	value === undefined || value === null || (typeof value === 'string' && value.trim() === '');

const isFile = (file: FileFacts | null | undefined): file is FileFacts => !!file && file.is_file === true && file.is_dir !== true;

function schemaProviders(file: FileFacts, source: MetadataProviderSource): MetadataProvider[] {
	return source.getProvidersForFile(file).filter((p) => (p.schema?.fields.length ?? 0) > 0);
}

function allFields(file: FileFacts, metadata: FileMetadata | null | undefined, source: MetadataProviderSource): MetadataDisplayField[] {
	const taken = new Set<string>();
	const rows: MetadataDisplayField[] = [];
	const extracted = metadata?.extracted ?? {};
	const timed = isAudioFile(file.name) || isVideoFile(file.name);
	for (const provider of schemaProviders(file, source)) {
		for (const field of provider.schema!.fields) {
			if (taken.has(field.key)) continue;
			if (field.timedMedia && !timed && isMetadataValueEmpty(extracted[field.key])) continue;
			taken.add(field.key);
			rows.push({
				label: field.label ?? field.key,
				value: extracted[field.key],
				key: field.key,
				providerId: provider.id,
				type: field.type,
				icon: field.icon,
				format: field.format,
				rawKey: field.rawKey
			});
		}
	}
	return rows;
}

/** Collapsed (expanded false) leaves out the fields whose value is empty. */
export function getMetadataDisplayFields(
	file: FileFacts,
	metadata: FileMetadata | null | undefined,
	expanded: boolean,
	source: MetadataProviderSource = defaultSource()
): MetadataDisplayField[] {
	const rows = allFields(file, metadata, source);
	return expanded ? rows : rows.filter((row) => !isMetadataValueEmpty(row.value));
}

export const fileHasMetadataSchema = (file: FileFacts, source: MetadataProviderSource = defaultSource()) =>
	schemaProviders(file, source).length > 0;

export const hasSuppressedMetadataFields = (file: FileFacts, metadata: FileMetadata | null | undefined, source = defaultSource()) =>
	allFields(file, metadata, source).some((row) => isMetadataValueEmpty(row.value));

export const metadataSectionHasContent = (file: FileFacts, metadata: FileMetadata | null | undefined, source = defaultSource()) =>
	getMetadataDisplayFields(file, metadata, false, source).length > 0;

export function metadataSectionShouldShow(
	file: FileFacts | null | undefined,
	metadata: FileMetadata | null | undefined,
	isLoading: boolean,
	source: MetadataProviderSource = defaultSource()
): boolean {
	if (!isFile(file) || !fileHasMetadataSchema(file, source)) return false;
	if (isLoading) return true;
	return metadataSectionHasContent(file, metadata, source) || hasSuppressedMetadataFields(file, metadata, source);
}
