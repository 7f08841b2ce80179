// Reads an audio file's fields from the tags and stream facts the core gives.
import { numericMetadataValue } from '$lib/metadata/metadata-values';
import type { RawMetadata } from '../../../types';

/** Field key and raw keys in order: the tag reader's name first, older aliases after. */
export const TEXT_SOURCES: [string, string[]][] = [
	['title', ['Title', 'TrackTitle']],
	['artist', ['Artist', 'TrackArtist']],
	['albumArtist', ['AlbumArtist']],
	['album', ['Album', 'AlbumTitle']],
	['year', ['Year']],
	['genre', ['Genre']],
	['trackNumber', ['TrackNumber', 'Track']],
	['trackTotal', ['TrackTotal']],
	['discNumber', ['DiscNumber', 'Disk']],
	['discTotal', ['DiscTotal']],
	['subtitle', ['TrackSubtitle']],
	['setSubtitle', ['SetSubtitle']],
	['contentGroup', ['ContentGroup']],
	['composer', ['Composer']],
	['conductor', ['Conductor']],
	['lyricist', ['Lyricist']],
	['writer', ['Writer']],
	['remixer', ['Remixer']],
	['producer', ['Producer']],
	['arranger', ['Arranger']],
	['engineer', ['Engineer']],
	['performer', ['Performer']],
	['label', ['Label', 'Publisher']],
	['publisher', ['Publisher']],
	['isrc', ['Isrc']],
	['catalogNumber', ['CatalogNumber']],
	['barcode', ['Barcode']],
	['copyright', ['CopyrightMessage']],
	['comment', ['Comment']],
	['lyrics', ['Lyrics']],
	['language', ['Language']],
	['recordingDate', ['RecordingDate']],
	['releaseDate', ['ReleaseDate']],
	['originalReleaseDate', ['OriginalReleaseDate']],
	['bpm', ['Bpm', 'IntegerBpm']],
	['initialKey', ['InitialKey']],
	['mood', ['Mood']],
	['mediaType', ['OriginalMediaType']],
	['work', ['Work']],
	['movement', ['Movement']],
	['movementNumber', ['MovementNumber']],
	['movementTotal', ['MovementTotal']],
	['encoder', ['EncoderSoftware']],
	['encodedBy', ['EncodedBy']],
	['encoderSettings', ['EncoderSettings']],
	['replayGainTrackGain', ['ReplayGainTrackGain']],
	['replayGainAlbumGain', ['ReplayGainAlbumGain']],
	['replayGainTrackPeak', ['ReplayGainTrackPeak']],
	['replayGainAlbumPeak', ['ReplayGainAlbumPeak']],
	['musicBrainzRecordingId', ['MusicBrainzRecordingId']],
	['musicBrainzTrackId', ['MusicBrainzTrackId']],
	['musicBrainzReleaseId', ['MusicBrainzReleaseId']],
	['musicBrainzReleaseGroupId', ['MusicBrainzReleaseGroupId']],
	['musicBrainzArtistId', ['MusicBrainzArtistId']],
	['musicBrainzReleaseArtistId', ['MusicBrainzReleaseArtistId']],
	['musicBrainzWorkId', ['MusicBrainzWorkId']]
];

const channelsText = (n: number) => (n === 1 ? 'Mono' : n === 2 ? 'Stereo' : `${n} channels`);

export function extractAudioMetadata(raw: RawMetadata): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	for (const [key, sources] of TEXT_SOURCES) {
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
