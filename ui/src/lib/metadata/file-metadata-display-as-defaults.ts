// Where the metadata date formats live: the preferences (metadata.display_as_defaults), bound once
// by the window; a choice is written through the config manager, so it lands in config.toml.

export interface FileMetadataDisplayAsSource {
	get(): Readonly<Record<string, string>>;
	set(fieldId: string, formatId: string | null): Promise<void>;
}

let source: FileMetadataDisplayAsSource | null = null;

export function bindFileMetadataDisplayAsDefaults(next: FileMetadataDisplayAsSource | null): void {
	source = next;
}

export const currentFileMetadataDisplayAsDefaults = (): Readonly<Record<string, string>> => source?.get() ?? {};

/** Stores the format of one field, or removes the choice with null. */
export function setFileMetadataDisplayAs(fieldId: string, formatId: string | null): Promise<void> {
	return source ? source.set(fieldId, formatId) : Promise.reject(new Error('The preferences are not available'));
}
