// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { rawMetadataEntries } from './raw-metadata-entries.logic';
import { parseRawMetadataJson, RAW_METADATA_JSON_MAX_CHARS } from './raw-metadata-json.logic';

describe('raw dump', () => {
	it('sorts keys without regard to case or accents and keeps empty values', () => {
		const entries = rawMetadataEntries({ bitrate: '128', Artist: 'A', album: '', Éclair: 'e', Zed: 'z' });
		expect(entries.map((e) => e.key)).toEqual(['album', 'Artist', 'bitrate', 'Éclair', 'Zed']);
		expect(entries[0]).toEqual({ key: 'album', value: '' });
		expect(rawMetadataEntries(undefined)).toEqual([]);
	});

	it.each([
		['a JSON array of two numbers', '[1, 2]', [1, 2]],
		['an object', ' {"a":{"b":1}} ', { a: { b: 1 } }],
		['an empty array', '[]', undefined],
		['an empty object', '{ }', undefined],
		['broken JSON', '{"a":', undefined],
		['a JSON scalar', '"text"', undefined],
		['plain text', 'Canon', undefined],
		['an oversized array', `[${'1,'.repeat(RAW_METADATA_JSON_MAX_CHARS / 2)}1]`, undefined]
	])('reads %s', (_, value, parsed) => {
		expect(parseRawMetadataJson(value)).toEqual(parsed);
	});
});
