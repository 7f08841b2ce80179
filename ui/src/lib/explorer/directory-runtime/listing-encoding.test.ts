// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { makeFileEntry } from '../file-entry';
import { expandListingColumns, readPackedListing, type ListingColumns } from './listing-encoding';
import { packListing } from './listing-fixture';

const columns = (fields: Partial<ListingColumns>): ListingColumns => ({
	count: 0,
	names: '',
	flags: [],
	size: [],
	created: [],
	modified: [],
	paths: [],
	symlinkTargets: [],
	exif: [],
	...fields
});

describe('expandListingColumns', () => {
	it('gives the entries the JSON form would, every field and the rare ones by index', () => {
		const got = expandListingColumns(
			'/data',
			columns({
				count: 4,
				names: 'a.txt/Sub/link ü "q"/IMG.jpg',
				flags: [1, 2 | 4 | 8, 16 | 32 | 64, 1],
				size: [12, 0, 3, 9_007_199_254_740_000],
				created: [1, null, 3, 4],
				modified: [5, 6, null, 8],
				paths: [[1, '/elsewhere/Sub']],
				symlinkTargets: [[2, '../gone']],
				exif: [[3, { Make: 'Canon' }]]
			})
		);
		expect(got).toEqual([
			makeFileEntry('a.txt', '/data/a.txt', { size: 12, created: 1, modified: 5 }),
			makeFileEntry('Sub', '/elsewhere/Sub', { is_dir: true, is_workspace: true, is_child_workspace: true, created: null, modified: 6 }),
			makeFileEntry('link ü "q"', '/data/link ü "q"', {
				is_file: false,
				is_symlink: true,
				symlink_target: '../gone',
				symlink_broken: true,
				online_only: true,
				size: 3,
				created: 3,
				modified: null
			}),
			makeFileEntry('IMG.jpg', '/data/IMG.jpg', { size: 9_007_199_254_740_000, created: 4, modified: 8, exif_data: { Make: 'Canon' } })
		]);
		// Key order as the core writes it, so expanded and parsed entries share one shape.
		expect(Object.keys(got[0])).toEqual(Object.keys(JSON.parse(JSON.stringify(makeFileEntry('x', '/x')))));
	});

	it.each([
		['/', 'etc/home', ['/etc', '/home']],
		['/data', '', []]
	])('joins names under %s', (folder, names, paths) => {
		const count = paths.length;
		const flags = Array(count).fill(2);
		const nums = Array(count).fill(0);
		const got = expandListingColumns(folder, columns({ count, names, flags, size: nums, created: nums, modified: nums }));
		expect(got.map((e) => e.path)).toEqual(paths);
	});

	it('refuses names that do not match the count', () => {
		expect(() => expandListingColumns('/d', columns({ count: 3, names: 'a/b', flags: [1, 1, 1] }))).toThrow(/2 names for 3 entries/);
	});
});

describe('readPackedListing', () => {
	const varied = columns({
		count: 3,
		names: 'a.txt/Sub/link ü "q"',
		flags: [1, 2 | 4, 16 | 32],
		size: [12, 0, 9_007_199_254_740_000],
		created: [1_700_000_000_123, null, 3],
		modified: [null, 6, 1_700_000_000_456],
		paths: [[1, '/elsewhere/Sub']],
		symlinkTargets: [[2, '../gone']],
		exif: [[0, { Make: 'Canon' }]]
	});

	it('gives the header and the entries the columns form would', () => {
		const { header, columns: read } = readPackedListing(packListing({ path: '/data', listingVersion: 3 }, varied));
		expect(header).toMatchObject({ path: '/data', listingVersion: 3 });
		expect(expandListingColumns('/data', read)).toEqual(expandListingColumns('/data', varied));
		const empty = readPackedListing(packListing({ path: '/e' }, columns({})));
		expect(expandListingColumns('/e', empty.columns)).toEqual([]);
	});

	it.each([
		['too short', (b: ArrayBuffer) => b.slice(0, 12), /too short/],
		['another kind of bytes', (b: ArrayBuffer) => new TextEncoder().encode('{"path":"/data","entries":[]}').buffer as ArrayBuffer, /not a packed listing/],
		['another version', (b: ArrayBuffer) => (new DataView(b).setUint32(4, 2, true), b), /version 2/],
		['cut short', (b: ArrayBuffer) => b.slice(0, b.byteLength - 1), /does not match/]
	])('refuses a packed answer that is %s', (_name, spoil, message) => {
		expect(() => readPackedListing(spoil(packListing({ path: '/data' }, varied)))).toThrow(message);
	});
});
