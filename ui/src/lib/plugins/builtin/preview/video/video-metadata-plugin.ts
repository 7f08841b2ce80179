// The video fields of the metadata panel and the columns, from the probe's raw keys.
import type { FileFacts, MetadataProvider, MetadataSchemaField, RawMetadata } from '$lib/plugins/types';
import { extensionOf } from '$lib/plugins/file-facts';
import { VIDEO_EXTENSIONS, VIDEO_MIME_TYPES } from './video-constants';
import { formatFrameRate } from './video-player.logic';

const text = (raw: RawMetadata, key: string) => {
	const value = raw[key];
	return typeof value === 'string' && value.trim() !== '' ? value : undefined;
};

const numeric = (value: string | undefined) => (value !== undefined && Number.isFinite(Number(value)) ? Number(value) : undefined);

export function extractVideoMetadata(raw: RawMetadata): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	const width = text(raw, 'Width');
	const height = text(raw, 'Height');
	if (width !== undefined && height !== undefined) {
		const w = numeric(width);
		const h = numeric(height);
		if (w !== undefined) out.width = w;
		if (h !== undefined) out.height = h;
		if (w !== undefined && h !== undefined) out.dimensions = `${width} × ${height}`;
	}
	const frameRate = text(raw, 'FrameRate');
	if (frameRate !== undefined) {
		const n = numeric(frameRate);
		if (n !== undefined) out.frameRate = n;
		out.frameRateFormatted = formatFrameRate(frameRate);
	}
	const copies: [string, string][] = [
		['videoCodec', 'VideoCodec'],
		['audioCodec', 'AudioCodec'],
		['title', 'Title'],
		['description', 'Description'],
		['creationTime', 'CreationTime'],
		['encoder', 'Encoder']
	];
	for (const [key, rawKey] of copies) {
		const value = text(raw, rawKey);
		if (value !== undefined) out[key] = value;
	}
	return out;
}

/** The core reads an .ogg holding audio alone for its tags: those belong to the audio fields. */
export function extractVideoEntryMetadata(entry: FileFacts, raw: RawMetadata): Record<string, unknown> {
	if (extensionOf(entry.name) === 'ogg' && text(raw, 'VideoCodec') === undefined) return {};
	return extractVideoMetadata(raw);
}

const FIELDS: MetadataSchemaField[] = [
	['dimensions', 'Dimensions'],
	['durationFormatted', 'Duration'],
	['frameRateFormatted', 'Frame Rate'],
	['videoCodec', 'Video Codec'],
	['audioCodec', 'Audio Codec'],
	['title', 'Title'],
	['description', 'Description'],
	['creationTime', 'Media Created'],
	['encoder', 'Encoder']
].map(([key, label]) => ({ key, label, type: 'string' }));

export const videoMetadataProvider: MetadataProvider = {
	type: 'metadata',
	id: 'quorex.video.metadata',
	name: 'Video Metadata',
	priority: 50,
	extensions: VIDEO_EXTENSIONS,
	mimeTypes: VIDEO_MIME_TYPES,
	categories: ['video'],
	extract: (entry, raw) => extractVideoEntryMetadata(entry, raw),
	schema: { fields: FIELDS },
	columnPolicy: {
		autoVisible: 'when-dominant',
		defaultVisibleFields: ['dimensions', 'durationFormatted', 'frameRateFormatted', 'videoCodec']
	}
};
