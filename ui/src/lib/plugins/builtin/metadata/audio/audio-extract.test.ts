// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { extractAudioMetadata, TEXT_SOURCES } from './audio-extract';
import { audioMetadataProvider } from './audio-plugin';

describe('audio metadata extract', () => {
	it.each([
		['tag reader names', { Title: ' Song ', Artist: 'Ann', Album: 'LP', Year: '1999', Genre: 'Jazz', TrackNumber: '3' }, { title: 'Song', artist: 'Ann', album: 'LP', year: '1999', genre: 'Jazz', trackNumber: '3' }],
		['a blank title falls back to the alias', { Title: '   ', TrackTitle: 'Old' }, { title: 'Old' }],
		['older aliases alone', { TrackArtist: 'B', AlbumTitle: 'C', Track: '4', Disk: '1', IntegerBpm: '120' }, { artist: 'B', album: 'C', trackNumber: '4', discNumber: '1', bpm: '120' }],
		['a publisher also fills the label', { Publisher: 'Blue Note' }, { label: 'Blue Note', publisher: 'Blue Note' }],
		['a label wins over the publisher', { Label: 'Impulse', Publisher: 'Blue Note' }, { label: 'Impulse', publisher: 'Blue Note' }],
		['renamed tag keys', { CopyrightMessage: '© A', EncoderSoftware: 'LAME', OriginalMediaType: 'CD', Isrc: 'X1', TrackSubtitle: 'live' }, { copyright: '© A', encoder: 'LAME', mediaType: 'CD', isrc: 'X1', subtitle: 'live' }],
		[
			'a CD-quality stereo stream',
			{ SampleRate: '44100', Channels: '2', BitsPerSample: '16', OverallBitrate: '1411.2' },
			{ sampleRate: 44100, sampleRateFormatted: '44 kHz', channels: 2, channelsFormatted: 'Stereo', bitsPerSample: 16, bitDepthFormatted: '16-bit', overallBitrateFormatted: '1411 kbps (overall)' }
		],
		['mono', { Channels: '1' }, { channels: 1, channelsFormatted: 'Mono' }],
		['six channels', { Channels: '6' }, { channels: 6, channelsFormatted: '6 channels' }],
		['non-numeric and zero stream facts', { SampleRate: 'fast', Channels: '', BitsPerSample: 'x', OverallBitrate: '0' }, {}]
	])('%s', (_name, raw, expected) => {
		expect(extractAudioMetadata(raw)).toEqual(expected);
	});

	// The schema and the extraction are kept in two modules: each text column must have its raw keys.
	it('reads every text field the schema offers, and no other', () => {
		const stream = ['sampleRateFormatted', 'channelsFormatted', 'bitDepthFormatted', 'overallBitrateFormatted'];
		const text = audioMetadataProvider.schema!.fields.map((f) => f.key).filter((key) => !stream.includes(key));
		expect(TEXT_SOURCES.map(([key]) => key)).toEqual(text);
	});
});
