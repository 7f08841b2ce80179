import { PropertyIcons } from 'brenmoor-ui';
import { numericMetadataValue } from '$lib/metadata/metadata-values';
import type { MetadataProvider, MetadataSchemaField, QuorexPlugin, RawMetadata } from '../../../types';

const ID = 'quorex.metadata.audio';

/** Field key, label, raw keys in order (the tag reader's name first, older aliases after), icon key when it differs. */
const TEXT_FIELDS: [string, string, string[], string?][] = [
	['title', 'Title', ['Title', 'TrackTitle'], 'audioTitle'],
	['artist', 'Artist', ['Artist', 'TrackArtist'], 'audioArtist'],
	['albumArtist', 'Album Artist', ['AlbumArtist']],
	['album', 'Album', ['Album', 'AlbumTitle']],
	['year', 'Year', ['Year']],
	['genre', 'Genre', ['Genre']],
	['trackNumber', 'Track', ['TrackNumber', 'Track']],
	['trackTotal', 'Track Total', ['TrackTotal']],
	['discNumber', 'Disc', ['DiscNumber', 'Disk']],
	['discTotal', 'Disc Total', ['DiscTotal']],
	['subtitle', 'Subtitle', ['TrackSubtitle']],
	['setSubtitle', 'Disc Subtitle', ['SetSubtitle']],
	['contentGroup', 'Grouping', ['ContentGroup']],
	['composer', 'Composer', ['Composer']],
	['conductor', 'Conductor', ['Conductor']],
	['lyricist', 'Lyricist', ['Lyricist']],
	['writer', 'Writer', ['Writer']],
	['remixer', 'Remixer', ['Remixer']],
	['producer', 'Producer', ['Producer']],
	['arranger', 'Arranger', ['Arranger']],
	['engineer', 'Engineer', ['Engineer']],
	['performer', 'Performer', ['Performer']],
	['label', 'Label', ['Label', 'Publisher']],
	['publisher', 'Publisher', ['Publisher']],
	['isrc', 'ISRC', ['Isrc']],
	['catalogNumber', 'Catalog #', ['CatalogNumber']],
	['barcode', 'Barcode', ['Barcode']],
	['copyright', 'Copyright', ['CopyrightMessage']],
	['comment', 'Comment', ['Comment'], 'audioComment'],
	['lyrics', 'Lyrics', ['Lyrics']],
	['language', 'Language', ['Language'], 'audioLanguage'],
	['recordingDate', 'Recording Date', ['RecordingDate']],
	['releaseDate', 'Release Date', ['ReleaseDate']],
	['originalReleaseDate', 'Original Release', ['OriginalReleaseDate']],
	['bpm', 'BPM', ['Bpm', 'IntegerBpm']],
	['initialKey', 'Key', ['InitialKey']],
	['mood', 'Mood', ['Mood']],
	['mediaType', 'Media Type', ['OriginalMediaType']],
	['work', 'Work', ['Work']],
	['movement', 'Movement', ['Movement']],
	['movementNumber', 'Movement #', ['MovementNumber']],
	['movementTotal', 'Movement Total', ['MovementTotal']],
	['encoder', 'Encoder', ['EncoderSoftware'], 'audioEncoder'],
	['encodedBy', 'Encoded By', ['EncodedBy']],
	['encoderSettings', 'Encoder Settings', ['EncoderSettings']],
	['replayGainTrackGain', 'ReplayGain Track Gain', ['ReplayGainTrackGain']],
	['replayGainAlbumGain', 'ReplayGain Album Gain', ['ReplayGainAlbumGain']],
	['replayGainTrackPeak', 'ReplayGain Track Peak', ['ReplayGainTrackPeak']],
	['replayGainAlbumPeak', 'ReplayGain Album Peak', ['ReplayGainAlbumPeak']],
	['musicBrainzRecordingId', 'MusicBrainz Recording ID', ['MusicBrainzRecordingId']],
	['musicBrainzTrackId', 'MusicBrainz Track ID', ['MusicBrainzTrackId']],
	['musicBrainzReleaseId', 'MusicBrainz Release ID', ['MusicBrainzReleaseId']],
	['musicBrainzReleaseGroupId', 'MusicBrainz Release Group ID', ['MusicBrainzReleaseGroupId']],
	['musicBrainzArtistId', 'MusicBrainz Artist ID', ['MusicBrainzArtistId']],
	['musicBrainzReleaseArtistId', 'MusicBrainz Release Artist ID', ['MusicBrainzReleaseArtistId']],
	['musicBrainzWorkId', 'MusicBrainz Work ID', ['MusicBrainzWorkId']]
];

const STREAM_FIELDS: [string, string, string][] = [
	['sampleRateFormatted', 'Sample Rate', 'sampleRate'],
	['channelsFormatted', 'Channels', 'channels'],
	['bitDepthFormatted', 'Bit Depth', 'audioBitDepth'],
	['overallBitrateFormatted', 'Overall Bitrate', 'overallBitrate']
];

const FIELDS: MetadataSchemaField[] = [
	...TEXT_FIELDS.map(([key, label, , icon]) => ({ key, label, type: 'string', icon: PropertyIcons[icon ?? key] })),
	...STREAM_FIELDS.map(([key, label, icon]) => ({ key, label, type: 'string', icon: PropertyIcons[icon] }))
];

const channelsText = (n: number) => (n === 1 ? 'Mono' : n === 2 ? 'Stereo' : `${n} channels`);

export function extractAudioMetadata(raw: RawMetadata): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	for (const [key, , sources] of TEXT_FIELDS) {
		for (const source of sources) {
			const value = raw[source]?.trim();
			if (value) {
				out[key] = value;
				break;
			}
		}
	}
	const rate = numericMetadataValue(raw.SampleRate);
	if (rate !== undefined) {
		out.sampleRate = rate;
		out.sampleRateFormatted = `${Math.round(rate / 1000)} kHz`;
	}
	const channels = numericMetadataValue(raw.Channels);
	if (channels !== undefined) {
		out.channels = channels;
		out.channelsFormatted = channelsText(channels);
	}
	const bits = numericMetadataValue(raw.BitsPerSample);
	if (bits !== undefined) {
		out.bitsPerSample = bits;
		out.bitDepthFormatted = `${bits}-bit`;
	}
	const overall = numericMetadataValue(raw.OverallBitrate);
	if (overall !== undefined && overall > 0) out.overallBitrateFormatted = `${Math.round(overall)} kbps (overall)`;
	return out;
}

export const audioMetadataProvider: MetadataProvider = {
	type: 'metadata',
	id: ID,
	name: 'Audio Metadata',
	priority: 60,
	extensions: ['mp3', 'flac', 'wav', 'ogg', 'm4a', 'aac', 'wma', 'aiff', 'opus'],
	mimeTypes: ['audio/mpeg', 'audio/flac', 'audio/wav', 'audio/ogg', 'audio/mp4', 'audio/aac', 'audio/x-ms-wma', 'audio/aiff', 'audio/opus'],
	categories: ['audio - lossless', 'audio - lossy'],
	extract: (_entry, raw) => extractAudioMetadata(raw),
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
