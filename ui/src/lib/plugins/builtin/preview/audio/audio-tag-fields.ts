// The tag editor's fields: the audio metadata provider's extracted keys, grouped as the editor shows them.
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

const group = (id: string, title: string, fields: [string, string][], readOnly = false): AudioTagFieldGroup => ({
	id,
	title,
	...(readOnly ? { readOnly } : {}),
	fields: fields.map(([key, label]) => ({ key, label }))
});

export const AUDIO_TAG_FIELD_GROUPS: readonly AudioTagFieldGroup[] = [
	group('track-album', 'Track & album', [
		['title', 'Title'],
		['artist', 'Artist'],
		['albumArtist', 'Album Artist'],
		['album', 'Album'],
		['year', 'Year'],
		['genre', 'Genre'],
		['trackNumber', 'Track'],
		['trackTotal', 'Track Total'],
		['discNumber', 'Disc'],
		['discTotal', 'Disc Total'],
		['subtitle', 'Subtitle'],
		['setSubtitle', 'Disc Subtitle'],
		['contentGroup', 'Grouping']
	]),
	group('credits', 'Credits & publishing', [
		['composer', 'Composer'],
		['conductor', 'Conductor'],
		['lyricist', 'Lyricist'],
		['writer', 'Writer'],
		['remixer', 'Remixer'],
		['producer', 'Producer'],
		['arranger', 'Arranger'],
		['engineer', 'Engineer'],
		['performer', 'Performer'],
		['label', 'Label'],
		['publisher', 'Publisher'],
		['copyright', 'Copyright'],
		['comment', 'Comment']
	]),
	group('dates-tempo', 'Dates & tempo', [
		['recordingDate', 'Recording Date'],
		['releaseDate', 'Release Date'],
		['originalReleaseDate', 'Original Release'],
		['bpm', 'BPM'],
		['initialKey', 'Key'],
		['mood', 'Mood'],
		['mediaType', 'Media Type'],
		['work', 'Work'],
		['movement', 'Movement'],
		['movementNumber', 'Movement #'],
		['movementTotal', 'Movement Total']
	]),
	group('identifiers', 'Identifiers', [
		['isrc', 'ISRC'],
		['catalogNumber', 'Catalog #'],
		['barcode', 'Barcode'],
		['musicBrainzRecordingId', 'MusicBrainz Recording ID'],
		['musicBrainzTrackId', 'MusicBrainz Track ID'],
		['musicBrainzReleaseId', 'MusicBrainz Release ID'],
		['musicBrainzReleaseGroupId', 'MusicBrainz Release Group ID'],
		['musicBrainzArtistId', 'MusicBrainz Artist ID'],
		['musicBrainzReleaseArtistId', 'MusicBrainz Release Artist ID'],
		['musicBrainzWorkId', 'MusicBrainz Work ID']
	]),
	group('replaygain', 'ReplayGain', [
		['replayGainTrackGain', 'ReplayGain Track Gain'],
		['replayGainAlbumGain', 'ReplayGain Album Gain'],
		['replayGainTrackPeak', 'ReplayGain Track Peak'],
		['replayGainAlbumPeak', 'ReplayGain Album Peak']
	]),
	group(
		'technical',
		'Technical',
		[
			['sampleRateFormatted', 'Sample Rate'],
			['channelsFormatted', 'Channels'],
			['bitDepthFormatted', 'Bit Depth'],
			['overallBitrateFormatted', 'Overall Bitrate']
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

