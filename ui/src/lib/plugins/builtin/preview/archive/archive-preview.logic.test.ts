// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { archiveListingDeferred, compactSize, compressedRatioText, isArchiveFileName } from './archive-preview.logic';

const MiB = 1024 * 1024;

describe('archive preview texts', () => {
	it.each([
		[0, '0 B'],
		[512, '512 B'],
		[1536, '1.5 KB'],
		[12 * MiB, '12 MB'],
		[1.5 * 1024 * MiB, '1.5 GB'],
		[3 * 1024 * 1024 * MiB, '3 TB']
	])('%d bytes read %s', (bytes, text) => expect(compactSize(bytes)).toBe(text));

	it.each([
		[{ totalUncompressed: 50 * MiB, totalCompressed: 20 * MiB, archiveSize: 21 * MiB }, '40% of uncompressed'],
		[{ totalUncompressed: 3000, totalCompressed: null, archiveSize: 1000 }, '33.3% of uncompressed'],
		[{ totalUncompressed: 100, totalCompressed: 0, archiveSize: 50 }, '50% of uncompressed'],
		[{ totalUncompressed: 0, totalCompressed: null, archiveSize: 22 }, '-']
	])('%o reads %s', (listing, text) => expect(compressedRatioText(listing)).toBe(text));

	it('defers listing above 500 MiB only', () => {
		expect(archiveListingDeferred(500 * MiB)).toBe(false);
		expect(archiveListingDeferred(600 * MiB)).toBe(true);
		expect(archiveListingDeferred(undefined)).toBe(false);
	});

	it.each([
		['photos.tar.gz', true],
		['A.ZIP', true],
		['x.tgz', true],
		['x.7z', true],
		['x.tar', true],
		['notes.gz', false],
		['x.rar', false]
	])('%s is an archive: %s', (name, yes) => expect(isArchiveFileName(name)).toBe(yes));
});
