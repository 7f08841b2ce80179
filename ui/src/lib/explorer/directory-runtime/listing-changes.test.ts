import { describe, expect, it } from 'vitest';
import { makeFileEntry, type FileEntry } from '../file-entry';
import { foldColumnsChanges, type ColumnsChangePayload } from './listing-changes';
import type { ListingColumns } from './listing-encoding';

const file = (name: string, size = 0) => makeFileEntry(name, `/t/${name}`, { size });

const columnsOf = (entries: FileEntry[]): ListingColumns => ({
	count: entries.length,
	names: entries.map((e) => e.name).join('/'),
	flags: entries.map(() => 1),
	size: entries.map((e) => e.size),
	created: entries.map(() => null),
	modified: entries.map(() => null),
	paths: [],
	symlinkTargets: [],
	exif: []
});

const diff = (since: number, version: number, removed: string[], upserted: FileEntry[]): ColumnsChangePayload => ({
	path: '/t',
	revision: { filesystemGeneration: version },
	folderUnavailable: false,
	listingVersion: version,
	changesSince: since,
	removedPaths: removed.map((n) => `/t/${n}`),
	entryColumns: columnsOf(upserted)
});

const whole = (version: number, entries: FileEntry[]): ColumnsChangePayload => ({
	path: '/t',
	revision: { filesystemGeneration: version },
	folderUnavailable: false,
	listingVersion: version,
	entryColumns: columnsOf(entries)
});

const shown = (files: readonly FileEntry[] | null) => files?.map((f) => `${f.name}${f.size ? `:${f.size}` : ''}`);

describe('foldColumnsChanges', () => {
	it('folds differences into one listing in the order the core keeps, the untouched entries the same objects', () => {
		const base = [file('a'), file('b'), file('c'), file('e')];
		const folded = foldColumnsChanges(base, 1, [
			diff(1, 2, ['b'], [file('d')]),
			// b put back after its removal goes to the end; c changes in place.
			diff(2, 3, [], [file('b'), file('c', 5)]),
			// d, appended, changes where it stands; a goes.
			diff(3, 4, ['a'], [file('d', 7)]),
			// a path new and gone within the batch leaves nothing.
			diff(4, 5, [], [file('x')]),
			diff(5, 6, ['x'], [])
		]);
		expect(shown(folded.files)).toEqual(['c:5', 'e', 'd:7', 'b']);
		expect(folded.files![1]).toBe(base[3]);
		expect(folded).toMatchObject({ version: 6, gap: false, last: { listingVersion: 6 } });
		expect(shown(base)).toEqual(['a', 'b', 'c', 'e']);
	});

	it.each([
		{ name: 'skips changes it already holds', version: 3, changes: [diff(2, 3, ['a'], [])], files: null, to: 3, gap: false },
		{ name: 'starts again from a whole listing', version: 1, changes: [diff(1, 2, ['a'], []), whole(3, [file('z')]), diff(3, 4, [], [file('y')])], files: ['z', 'y'], to: 4, gap: false },
		{ name: 'stops at a change that follows a listing it never had', version: 1, changes: [diff(1, 2, [], [file('c')]), diff(5, 6, [], [file('d')])], files: ['a', 'b', 'c'], to: 2, gap: true },
		{ name: 'cannot apply a difference to a listing of unknown version', version: null, changes: [diff(1, 2, [], [file('c')])], files: null, to: null, gap: true }
	])('$name', ({ version, changes, files, to, gap }) => {
		const folded = foldColumnsChanges([file('a'), file('b')], version, changes);
		expect(shown(folded.files)).toEqual(files ?? undefined);
		expect(folded.version).toBe(to);
		expect(folded.gap).toBe(gap);
	});
});
