// The tag editor's fields: the audio metadata provider's extracted keys, grouped as the editor shows them.
import { audioFieldLabel } from '../../metadata/audio/audio-plugin';

export interface AudioTagField {
	key: string;
	label: string;
}

export interface AudioTagFieldGroup {
	id: string;
	title: string;
	readOnly?: boolean;
	fields: AudioTagField[];
}

const group = (id: string, title: string, keys: string[], readOnly = false): AudioTagFieldGroup => ({
	id,
	title,
	...(readOnly ? { readOnly } : {}),
	fields: keys.map((key) => ({ key, label: audioFieldLabel(key) }))
});

export const AUDIO_TAG_FIELD_GROUPS: readonly AudioTagFieldGroup[] = [
	group('track-album', 'Track & album', [
		'title',
		'artist',
		'albumArtist',
		'album',
		'year',
		'genre',
		'trackNumber',
		'trackTotal',
		'discNumber',
		'discTotal',
		'subtitle',
		'setSubtitle',
		'contentGroup'
	]),
	group('credits', 'Credits & publishing', [
		'composer',
		'conductor',
		'lyricist',
		'writer',
		'remixer',
		'producer',
		'arranger',
		'engineer',
		'performer',
		'label',
		'publisher',
		'copyright',
		'comment'
	]),
	group('dates-tempo', 'Dates & tempo', [
		'recordingDate',
		'releaseDate',
		'originalReleaseDate',
		'bpm',
		'initialKey',
		'mood',
		'mediaType',
		'work',
		'movement',
		'movementNumber',
		'movementTotal'
	]),
	group('identifiers', 'Identifiers', [
		'isrc',
		'catalogNumber',
		'barcode',
		'musicBrainzRecordingId',
		'musicBrainzTrackId',
		'musicBrainzReleaseId',
		'musicBrainzReleaseGroupId',
		'musicBrainzArtistId',
		'musicBrainzReleaseArtistId',
		'musicBrainzWorkId'
	]),
	group('replaygain', 'ReplayGain', [
		'replayGainTrackGain',
		'replayGainAlbumGain',
		'replayGainTrackPeak',
		'replayGainAlbumPeak'
	]),
	group(
		'technical',
		'Technical',
		[
			'sampleRateFormatted',
			'channelsFormatted',
			'bitDepthFormatted',
			'overallBitrateFormatted'
		],
		true
	)
];

export const AUDIO_LYRICS_FIELD: AudioTagField = { key: 'lyrics', label: 'Lyrics' };

export const EDITABLE_AUDIO_TAG_KEYS: readonly string[] = [
	...AUDIO_TAG_FIELD_GROUPS.filter((g) => !g.readOnly).flatMap((g) => g.fields.map((f) => f.key)),
	AUDIO_LYRICS_FIELD.key
];

export const READ_ONLY_AUDIO_TAG_KEYS: readonly string[] = AUDIO_TAG_FIELD_GROUPS.filter((g) => g.readOnly).flatMap((g) =>
	g.fields.map((f) => f.key)
);

export type AudioTagValues = Record<string, string>;

/** Each editable, then each read-only key whose value is neither absent, null nor empty, as text. */
export function valuesFromExtracted(extracted: Record<string, unknown> | null | undefined): AudioTagValues {
	const out: AudioTagValues = {};
	for (const key of [...EDITABLE_AUDIO_TAG_KEYS, ...READ_ONLY_AUDIO_TAG_KEYS]) {
		const value = extracted?.[key];
		if (value === undefined || value === null || value === '') continue;
		out[key] = String(value);
	}
	return out;
}

/** Equal over the union of keys, a missing key counting as the empty text. */
export function valuesEqual(a: AudioTagValues, b: AudioTagValues): boolean {
	for (const key of new Set([...Object.keys(a), ...Object.keys(b)])) if ((a[key] ?? '') !== (b[key] ?? '')) return false;
	return true;
}

