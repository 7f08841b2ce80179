// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { makeFileEntry, type FileEntry } from '../file-entry';
import { foldColumnsChanges, keepHeldEntries, ListingChanges, listingStepOf, preparePathIndex, type ColumnsChangePayload } from './listing-changes';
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

describe('keepHeldEntries', () => {
	const held = [file('a', 1), file('b', 2), { ...file('c'), exif_data: { Model: 'X' } }];
	it.each<[string, FileEntry[], boolean[] | 'held']>([
		['the same entries in another order, as new objects, answer the held listing', [file('b', 2), { ...file('c'), exif_data: { Model: 'X' } }, file('a', 1)], 'held'],
		['a changed size replaces that entry only', [file('a', 1), file('b', 5), { ...file('c'), exif_data: { Model: 'X' } }], [true, false, true]],
		['changed photo facts replace that entry', [file('a', 1), file('b', 2), { ...file('c'), exif_data: { Model: 'Y' } }], [true, true, false]],
		['a new entry comes as it is, the others held', [file('a', 1), file('b', 2), { ...file('c'), exif_data: { Model: 'X' } }, file('d')], [true, true, true, false]],
		['one gone leaves the rest held', [file('a', 1), file('b', 2)], [true, true]]
	])('%s', (_, fresh, kept) => {
		const out = keepHeldEntries(held, fresh);
		if (kept === 'held') return expect(out).toBe(held);
		expect(out).not.toBe(held);
		expect(out.map((e) => e.path)).toEqual(fresh.map((e) => e.path));
		out.forEach((e, i) => expect(held.includes(e)).toBe(kept[i]));
	});
});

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

describe('ListingChanges over a line of listings', () => {
	const apply = (files: readonly FileEntry[], removed: string[], upserted: FileEntry[]) => {
		const changes = new ListingChanges();
		changes.add(removed.map((n) => `/t/${n}`), upserted);
		return changes.applyTo(files);
	};

	it.each([false, true])('adds, changes in place, removes and puts back, each step telling what it placed where (paths indexed ahead: %s)', (prepared) => {
		let files: FileEntry[] = [file('a'), file('b'), file('c')];
		if (prepared) preparePathIndex(files);
		const a = files[0];
		const steps: [string[], FileEntry[], string[], string[]][] = [
			// removed, upserted, listing after, entries changed in place (before → after)
			[[], [file('d')], ['a', 'b', 'c', 'd'], []],
			[[], [file('e'), file('a', 3)], ['a:3', 'b', 'c', 'd', 'e'], ['a→a:3']],
			[['b'], [file('f')], ['a:3', 'c', 'd', 'e', 'f'], []],
			[[], [file('b')], ['a:3', 'c', 'd', 'e', 'f', 'b'], []],
			[['c'], [file('c', 9)], ['a:3', 'd', 'e', 'f', 'b', 'c:9'], []],
			[[], [file('g'), file('d', 4)], ['a:3', 'd:4', 'e', 'f', 'b', 'c:9', 'g'], ['d→d:4']]
		];
		for (const [removed, upserted, after, inPlace] of steps) {
			const before = files;
			files = apply(before, removed, upserted);
			expect(shown(files)).toEqual(after);
			const step = listingStepOf(files)!;
			expect(step.from).toBe(before);
			expect(step.added).toEqual(upserted);
			expect([...step.placed].map(([from, to]) => `${shown([from])}→${shown([to])}`)).toEqual(inPlace);
			expect(new Set(step.removed)).toEqual(new Set(before.filter((e) => !files.includes(e))));
		}
		expect(shown([a])).toEqual(['a']);
	});

	it('a listing applied to again, after a newer one was made from it, gives the same result', () => {
		const base = [file('a'), file('b')];
		const first = apply(base, [], [file('c')]);
		apply(first, [], [file('d')]);
		expect(shown(apply(first, [], [file('b', 2), file('e')]))).toEqual(['a', 'b:2', 'c', 'e']);
		expect(shown(apply(base, [], [file('c')]))).toEqual(['a', 'b', 'c']);
	});
});
