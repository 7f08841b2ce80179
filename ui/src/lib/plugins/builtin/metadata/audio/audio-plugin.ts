import { PropertyIcons } from 'brenmoor-ui';
import type { MetadataProvider, MetadataSchemaField, QuorexPlugin } from '../../../types';

const ID = 'quorex.metadata.audio';

/** Field key, label, icon key when it differs. */
const TEXT_FIELDS: [string, string, string?][] = [
	['title', 'Title', 'audioTitle'],
	['artist', 'Artist', 'audioArtist'],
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
	['contentGroup', 'Grouping'],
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
	['isrc', 'ISRC'],
	['catalogNumber', 'Catalog #'],
	['barcode', 'Barcode'],
	['copyright', 'Copyright'],
	['comment', 'Comment', 'audioComment'],
	['lyrics', 'Lyrics'],
	['language', 'Language', 'audioLanguage'],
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
	['movementTotal', 'Movement Total'],
	['encoder', 'Encoder', 'audioEncoder'],
	['encodedBy', 'Encoded By'],
	['encoderSettings', 'Encoder Settings'],
	['replayGainTrackGain', 'ReplayGain Track Gain'],
	['replayGainAlbumGain', 'ReplayGain Album Gain'],
	['replayGainTrackPeak', 'ReplayGain Track Peak'],
	['replayGainAlbumPeak', 'ReplayGain Album Peak'],
	['musicBrainzRecordingId', 'MusicBrainz Recording ID'],
	['musicBrainzTrackId', 'MusicBrainz Track ID'],
	['musicBrainzReleaseId', 'MusicBrainz Release ID'],
	['musicBrainzReleaseGroupId', 'MusicBrainz Release Group ID'],
	['musicBrainzArtistId', 'MusicBrainz Artist ID'],
	['musicBrainzReleaseArtistId', 'MusicBrainz Release Artist ID'],
	['musicBrainzWorkId', 'MusicBrainz Work ID']
];

const STREAM_FIELDS: [string, string, string][] = [
	['sampleRateFormatted', 'Sample Rate', 'sampleRate'],
	['channelsFormatted', 'Channels', 'channels'],
	['bitDepthFormatted', 'Bit Depth', 'audioBitDepth'],
	['overallBitrateFormatted', 'Overall Bitrate', 'overallBitrate']
];

const LABELS = new Map<string, string>([...TEXT_FIELDS, ...STREAM_FIELDS].map(([key, label]) => [key, label]));

/** The label of an audio field's key, as its column and the tag editor show it. */
export const audioFieldLabel = (key: string): string => LABELS.get(key) ?? key;

const FIELDS: MetadataSchemaField[] = [
	...TEXT_FIELDS.map(([key, label, icon]) => ({ key, label, type: 'string', icon: PropertyIcons[icon ?? key] })),
	...STREAM_FIELDS.map(([key, label, icon]) => ({ key, label, type: 'string', icon: PropertyIcons[icon] }))
];

export const audioMetadataProvider: MetadataProvider = {
	type: 'metadata',
	id: ID,
	name: 'Audio Metadata',
	priority: 60,
	extensions: ['mp3', 'flac', 'wav', 'ogg', 'm4a', 'aac', 'wma', 'aiff', 'opus'],
	mimeTypes: ['audio/mpeg', 'audio/flac', 'audio/wav', 'audio/ogg', 'audio/mp4', 'audio/aac', 'audio/x-ms-wma', 'audio/aiff', 'audio/opus'],
	categories: ['audio - lossless', 'audio - lossy'],
	// The extraction's code loads with the first audio file read; each extraction waits for it.
	extract: async (_entry, raw) => (await import('./audio-extract')).extractAudioMetadata(raw),
	schema: { fields: FIELDS },
	columnPolicy: { autoVisible: 'when-dominant', defaultVisibleFields: ['title', 'artist', 'album', 'year', 'genre', 'trackNumber'] }
};

export const audioMetadataPlugin = (): QuorexPlugin => ({
	id: ID,
	name: 'Audio Metadata',
	version: '1.0.0',
	icons: [...new Set(FIELDS.map((f) => f.icon!))],
	providers: [audioMetadataProvider]
});
