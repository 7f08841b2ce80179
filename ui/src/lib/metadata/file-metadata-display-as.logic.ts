// Which preference entry holds a metadata date's format: "created" and "modified" for the base
// provider's file dates, "meta:<provider>:<key>" for every other field.
import { isDateDisplayAsId, type DateDisplayAsId } from '$lib/explorer/view-model/date-display';
import { remapMetadataDateColumnId } from './model/metadata-date-column-remap.logic';
import { currentFileMetadataDisplayAsDefaults } from './file-metadata-display-as-defaults';

export const BASE_METADATA_PROVIDER_ID = 'quorex.metadata.base';

export type DisplayAsFieldInput = { columnId: string } | { providerId: string; fieldKey: string };

export const isFilesystemDateFieldKey = (key: string) => key === 'created' || key === 'modified';

const RENAMED: Record<string, string> = { createdFormatted: 'created', modifiedFormatted: 'modified' };

/** "meta:" provider ":" key; the provider runs to the first ":" after the prefix. */
function parseColumnId(id: string): { providerId: string; fieldKey: string } | undefined {
	if (!id.startsWith('meta:')) return undefined;
	const rest = id.slice(5);
	const at = rest.indexOf(':');
	if (at <= 0 || at === rest.length - 1) return undefined;
	return { providerId: rest.slice(0, at), fieldKey: rest.slice(at + 1) };
}

export function fileMetadataDisplayAsFieldId(input: DisplayAsFieldInput): string | undefined {
	let providerId: string;
	let fieldKey: string;
	if ('columnId' in input) {
		const remapped = remapMetadataDateColumnId(input.columnId);
		if (isFilesystemDateFieldKey(remapped)) return remapped;
		const parsed = parseColumnId(remapped);
		if (!parsed) return undefined;
		({ providerId, fieldKey } = parsed);
	} else {
		({ providerId, fieldKey } = input);
	}
	fieldKey = RENAMED[fieldKey] ?? fieldKey;
	if (providerId === BASE_METADATA_PROVIDER_ID && isFilesystemDateFieldKey(fieldKey)) return fieldKey;
	if (!providerId || !fieldKey) return undefined;
	return `meta:${providerId}:${fieldKey}`;
}

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
	typeof v === 'object' && v !== null && !Array.isArray(v) && [Object.prototype, null].includes(Object.getPrototypeOf(v));

/** Valid format ids under their field ids; later entries of one field win. */
export function normalizeFileMetadataDisplayAsDefaults(raw: unknown): Record<string, string> {
	const out: Record<string, string> = {};
	if (!isPlainObject(raw)) return out;
	for (const [key, value] of Object.entries(raw)) {
		if (key === '' || !isDateDisplayAsId(value)) continue;
		const parsed = parseColumnId(key);
		const id =
			fileMetadataDisplayAsFieldId({ columnId: key }) ??
			(parsed ? fileMetadataDisplayAsFieldId({ providerId: parsed.providerId, fieldKey: key }) : undefined);
		if (id === undefined) continue;
		delete out[id];
		out[id] = value;
	}
	return out;
}

export function lookupFileMetadataDisplayAsDefault(
	defaults: Readonly<Record<string, string>> | null | undefined,
	input: DisplayAsFieldInput
): DateDisplayAsId | undefined {
	const id = fileMetadataDisplayAsFieldId(input);
	const stored = id === undefined ? undefined : defaults?.[id];
	return isDateDisplayAsId(stored) ? stored : undefined;
}

/** The live preference map; {} before the preferences are loaded. */
export const readFileMetadataDisplayAsDefaults = (): Readonly<Record<string, string>> => currentFileMetadataDisplayAsDefaults();
