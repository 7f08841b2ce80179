// The Raw Metadata panel's rows: every key, sorted without regard to case or accents.
import type { RawMetadata } from '$lib/plugins/types';

export interface RawMetadataEntry {
	key: string;
	value: string;
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

export function rawMetadataEntries(raw: RawMetadata | null | undefined): RawMetadataEntry[] {
	if (!raw) return [];
	return Object.entries(raw)
		.map(([key, value]) => ({ key, value: String(value ?? '') }))
		.sort((a, b) => collator.compare(a.key, b.key));
}
