// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseMetadataDateToMs, remapMetadataDateColumnConfigs, remapMetadataDateColumnId } from './metadata-date-column-remap.logic';

describe('date column ids', () => {
	it.each([
		['meta:quorex.metadata.base:createdFormatted', 'meta:quorex.metadata.base:created'],
		['meta:p:modifiedFormatted', 'meta:p:modified'],
		['meta:p:a:createdFormatted', 'meta:p:a:created'],
		['meta:createdFormatted', 'meta:createdFormatted'],
		['createdFormatted', 'createdFormatted'],
		['meta:p:createdFormattedX', 'meta:p:createdFormattedX'],
		['modified', 'modified']
	])('%s becomes %s', (id, remapped) => {
		expect(remapMetadataDateColumnId(id)).toBe(remapped);
	});

	it('keeps unchanged configs as the same objects', () => {
		const kept = { id: 'name', width: 1 };
		const old = { id: 'meta:p:createdFormatted', width: 2 };
		const [a, b] = remapMetadataDateColumnConfigs([kept, old]);
		expect(a).toBe(kept);
		expect(b).toEqual({ id: 'meta:p:created', width: 2 });
		expect(old.id).toBe('meta:p:createdFormatted');
	});
});

describe('metadata dates', () => {
	it.each([
		['a number', 12.5, 12.5],
		['a string of digits', ' 1700000000000 ', 1700000000000],
		['an EXIF date in local time', '2021:05:06 07:08:09', new Date(2021, 4, 6, 7, 8, 9).getTime()],
		['an EXIF date with T and a zone after the seconds', '2021:05:06T07:08:09+02:00', new Date(2021, 4, 6, 7, 8, 9).getTime()],
		['an ISO date', '2020-01-02T03:04:05Z', Date.UTC(2020, 0, 2, 3, 4, 5)],
		['blank text', '   ', undefined],
		['nonsense', 'yesterday-ish', undefined],
		['null', null, undefined],
		['an object', {}, undefined],
		['infinity', Infinity, undefined]
	])('parseMetadataDateToMs reads %s', (_name, raw, ms) => {
		expect(parseMetadataDateToMs(raw)).toBe(ms);
	});
});
