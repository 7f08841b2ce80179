// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatFileSize, formatFileSizeHtml, formatMetadataSemiboldHtml, parseMetadataDateToMs } from './metadata-values';

describe('metadata values', () => {
	it.each([
		[0, '0 B'],
		[1023, '1023 B'],
		[1536, '1.5 KB'],
		[3 * 1024 ** 2, '3 MB'],
		[2 * 1024 ** 4, '2 TB'],
		[2048 * 1024 ** 4, '2048 TB']
	])('formatFileSize(%d) is %s', (bytes, text) => {
		expect(formatFileSize(bytes)).toBe(text);
	});

	it('splits the HTML size into number and unit spans', () => {
		expect(formatFileSizeHtml(1536)).toBe('<span class="font-medium text-txt-secondary">1.5</span><span class="text-txt-tertiary"> KB</span>');
		expect(formatFileSizeHtml(0)).toBe('<span class="font-medium text-txt-secondary">0</span><span class="text-txt-tertiary"> B</span>');
	});

	it('escapes the semibold value', () => {
		expect(formatMetadataSemiboldHtml('<a & "b">')).toBe('<span class="font-semibold text-txt-secondary">&lt;a &amp; &quot;b&quot;&gt;</span>');
	});

	it.each([
		['a number', 12.5, 12.5],
		['a numeric text', ' 1700000000000 ', 1700000000000],
		['an EXIF date in local time', '2021:05:06 07:08:09', new Date(2021, 4, 6, 7, 8, 9).getTime()],
		['an EXIF date with T and a zone after the seconds', '2021:05:06T07:08:09+02:00', new Date(2021, 4, 6, 7, 8, 9).getTime()],
		['an ISO date', '2020-01-02T03:04:05Z', Date.UTC(2020, 0, 2, 3, 4, 5)],
		['blank text', '   ', undefined],
		['nonsense', 'yesterday-ish', undefined],
		['null', null, undefined],
		['infinity', Infinity, undefined]
	])('parseMetadataDateToMs reads %s', (_name, raw, ms) => {
		expect(parseMetadataDateToMs(raw)).toBe(ms);
	});
});
