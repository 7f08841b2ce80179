// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatFileSizeHtml } from '$lib/metadata/model/metadata-html.logic';
import { extractBaseMetadata } from './base-plugin';

describe('base metadata extract', () => {
	it.each([
		['size and times', { size: 1536 }, { created: '100', modified: '200' }, { size: 1536, sizeFormatted: formatFileSizeHtml(1536), created: 100, modified: 200 }],
		['no size, blank and non-numeric times', {}, { created: '', modified: 'soon' }, {}],
		['a duration without hours', {}, { Duration: '3725' }, { duration: 3725, durationFormatted: '62:05' }],
		['a duration under a minute', {}, { Duration: '59.9' }, { duration: 59.9, durationFormatted: '0:59' }],
		['a bitrate in kbps', {}, { Bitrate: '320499' }, { bitrate: 320499, bitrateFormatted: '320 kbps' }],
		['non-numeric stream facts', {}, { Duration: 'long', Bitrate: '' }, {}]
	])('%s', (_name, entry, raw, expected) => {
		expect(extractBaseMetadata(entry, raw)).toEqual(expected);
	});
});
