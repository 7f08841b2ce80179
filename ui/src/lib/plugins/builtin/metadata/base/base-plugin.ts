import { PropertyIcons } from 'brenmoor-ui';
import { numericMetadataValue } from '$lib/metadata/metadata-values';
import { formatFileSizeHtml } from '$lib/metadata/model/metadata-html.logic';
import type { FileFacts, MetadataProvider, MetadataSchemaField, QuorexPlugin, RawMetadata } from '../../../types';

const ID = 'quorex.metadata.base';

const FIELDS: MetadataSchemaField[] = [
	{ key: 'sizeFormatted', label: 'Size', type: 'number', format: 'html', rawKey: 'size', icon: PropertyIcons.size },
	{ key: 'durationFormatted', label: 'Duration', type: 'string', icon: PropertyIcons.duration, timedMedia: true },
	{ key: 'bitrateFormatted', label: 'Bitrate', type: 'string', icon: PropertyIcons.bitrate, timedMedia: true },
	{ key: 'created', label: 'Created', type: 'date', icon: PropertyIcons.created },
	{ key: 'modified', label: 'Modified', type: 'date', icon: PropertyIcons.modified }
];

/** Minutes and seconds without an hour part: 3725 s gives "62:05". */
const formatDuration = (seconds: number) => `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, '0')}`;

export function extractBaseMetadata(entry: Pick<FileFacts, 'size'>, raw: RawMetadata): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	if (typeof entry.size === 'number' && Number.isFinite(entry.size)) {
		out.size = entry.size;
		out.sizeFormatted = formatFileSizeHtml(entry.size);
	}
	for (const key of ['created', 'modified'] as const) {
		const ms = numericMetadataValue(raw[key]);
		if (ms !== undefined) out[key] = ms;
	}
	const duration = numericMetadataValue(raw.Duration);
	if (duration !== undefined) {
		out.duration = duration;
		out.durationFormatted = formatDuration(duration);
	}
	const bitrate = numericMetadataValue(raw.Bitrate);
	if (bitrate !== undefined) {
		out.bitrate = bitrate;
		out.bitrateFormatted = `${Math.round(bitrate / 1000)} kbps`;
	}
	return out;
}

export const baseMetadataProvider: MetadataProvider = {
	type: 'metadata',
	id: ID,
	name: 'Base File Metadata',
	priority: 0,
	extract: (entry, raw) => extractBaseMetadata(entry, raw),
	schema: { fields: FIELDS },
	columnPolicy: { showInColumnMenu: false, excludeFromDominance: true }
};

export const baseMetadataPlugin = (): QuorexPlugin => ({
	id: ID,
	name: 'Base Metadata',
	version: '1.0.0',
	icons: FIELDS.map((f) => f.icon!),
	providers: [baseMetadataProvider]
});
