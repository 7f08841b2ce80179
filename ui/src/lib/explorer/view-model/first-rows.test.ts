// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { FileEntry } from '../file-entry';
import { expandListingColumns, type ListingColumns } from '../directory-runtime/listing-encoding';
import { compileHiddenGlobMatchers, filterPlainVisible, hiddenGlobsReady } from '../visibility';
import { pickFirstRows } from './first-rows';
import { rankedWorkspace, ranksByPath } from './ranked-values';
import { sortFiles, type SortContext, type SortCriteria } from './sorting';
import { NO_METADATA, NO_WORKSPACE, type PropertyDef, type PropertyValue, type WorkspaceFields } from './workspace-fields';

const STEMS = ['file', 'File', 'école', 'Éclair', 'IMG_', 'img-', '日本', 'a b', '.hidden', 'Z'];
// Printable ASCII alone: the pick then reads the names' first characters in the joined text.
const ASCII_STEMS = ['file', 'File', 'IMG_', 'img-', 'a b', '.hidden', 'Z', 'draft_', '~x', '(1) '];
// Starts longer than a prefix key, some equal but for case or one character, so keys tie.
const SHARED_STEMS = ['IMG_20240101_', 'img_20240101_', 'IMG_20240101-', 'IMG_2024010', 'Report 2024 draft ', 'report 2024 Draft ', 'Report 2024 drafts', 'photo_é_'];
const EXTS = ['txt', 'TXT', 'jpg', 'md', ''];

/** A listing's columns: mixed names, dot-files, folders, tied sizes and dates, and one entry neither folder nor file. */
function listing(count: number, stems = STEMS): ListingColumns {
	const names: string[] = [];
	const flags: number[] = [];
	const size: number[] = [];
	const created: (number | null)[] = [];
	const modified: (number | null)[] = [];
	for (let i = 0; i < count; i++) {
		const dir = i % 11 === 0;
		const ext = EXTS[(i * 7) % EXTS.length];
		names.push(i === 3 ? '.DS_Store' : `${stems[(i * 13) % stems.length]}${(i * 7919) % 997}${dir || !ext ? '' : '.' + ext}`);
		flags.push(i === 5 ? 16 : dir ? 2 : 1);
		size.push((i % 9) * 100);
		created.push(i % 4 === 0 ? null : (i % 7) * 10);
		modified.push(i % 6 === 0 ? null : (i % 31) * 1000);
	}
	return {
		count,
		names: names.join('/'),
		flags,
		size,
		created,
		modified,
		paths: count > 8 ? [[8, '/elsewhere/moved']] : [],
		symlinkTargets: count > 9 ? [[9, '../target']] : [],
		exif: []
	};
}

const paths = (list: readonly FileEntry[]) => list.map((f) => f.path);
// The settings load the glob engine before they publish a pattern with glob syntax.
await hiddenGlobsReady(['img-1*']);
const globs = compileHiddenGlobMatchers(['.DS_Store', 'img-1*']);

describe.each([
	['mixed names', STEMS],
	['printable ASCII names', ASCII_STEMS],
	['names sharing long starts', SHARED_STEMS]
])('pickFirstRows over %s', (_kind, stems) => {
	const columns = listing(6_000, stems);
	const whole = expandListingColumns('/t', columns);

	it.each<[string, SortCriteria[], boolean, boolean, boolean]>([
		['names ascending, folders first', [{ property: 'name', order: 'asc' }], true, false, true],
		['names descending, folders among files, hidden files shown', [{ property: 'name', order: 'desc' }], false, true, true],
		['size descending, then names', [{ property: 'size', order: 'desc' }, { property: 'name', order: 'asc' }], true, false, true],
		['modified, then created', [{ property: 'modified', order: 'asc' }, { property: 'created', order: 'desc' }], false, false, true],
		['kind, then extension', [{ property: 'type', order: 'asc' }, { property: 'extension', order: 'desc' }], true, false, true],
		['folders only', [{ property: 'name', order: 'asc' }], true, false, false]
	])('gives the full sort\'s first rows of the plainly filtered listing: %s', (_name, criteria, foldersFirst, showHidden, showFiles) => {
		const context: SortContext = { foldersFirst, workspace: NO_WORKSPACE, metadata: NO_METADATA };
		const final = sortFiles(filterPlainVisible(whole, showHidden, showFiles, globs), criteria, context);
		for (const head of [1, 256]) {
			const first = pickFirstRows('/t', columns, criteria, context, { showHidden, showFiles, globs }, head);
			expect(paths(first.entries)).toEqual(paths(final.slice(0, head)));
			// Each is the entry the whole listing holds at its index, field for field.
			expect(first.entries).toEqual(first.indexes.map((i) => whole[i]));
		}
	});

	it('gives every visible entry of a folder smaller than the pick, with the rare columns', () => {
		const small = listing(12, stems);
		const all = expandListingColumns('/t', small);
		const context: SortContext = { foldersFirst: true, workspace: NO_WORKSPACE, metadata: NO_METADATA };
		const criteria: SortCriteria[] = [{ property: 'name', order: 'asc' }];
		const first = pickFirstRows('/t', small, criteria, context, { showHidden: false, showFiles: true, globs });
		const visible = sortFiles(filterPlainVisible(all, false, true, globs), criteria, context);
		expect(first.entries).toEqual(visible);
		expect(first.entries.map((e) => e.name)).not.toContain('.DS_Store');
		expect(first.entries.find((e) => e.path === '/elsewhere/moved')).toBeDefined();
		expect(first.entries.find((e) => e.symlink_target === '../target')).toBeDefined();
		expect(pickFirstRows('/t', listing(0), criteria, context, { showHidden: false, showFiles: true, globs }).entries).toEqual([]);
	});

	it('refuses names that do not match the count of entries', () => {
		const context: SortContext = { foldersFirst: true, workspace: NO_WORKSPACE, metadata: NO_METADATA };
		const filter = { showHidden: false, showFiles: true, globs };
		for (const [names, count] of [['a/b', 3], ['a/b/c/d', 3]] as const) {
			const columns = { ...listing(count, stems), names };
			expect(() => pickFirstRows('/t', columns, [{ property: 'name', order: 'asc' }], context, filter)).toThrow(
				`Malformed listing from the core: ${names.split('/').length} names for ${count} entries`
			);
		}
	});
});

describe('pickFirstRows by Workspace values', () => {
	const columns = listing(6_000);
	const whole = expandListingColumns('/t', columns);
	const price: PropertyDef = { id: 'price', name: 'Price', type: 'number' };
	const note: PropertyDef = { id: 'note', name: 'Note', type: 'text' };
	const done: PropertyDef = { id: 'done', name: 'Done', type: 'boolean' };
	const due: PropertyDef = { id: 'due', name: 'Due', type: 'date' };
	// Every third entry without a value, tied prices, one entry found at a path of its own.
	const values = new Map<string, Record<string, PropertyValue>>();
	whole.forEach((f, i) => {
		if (i % 3 !== 0)
			values.set(f.path, {
				price: { valueNumber: i % 17 },
				note: { valueText: `n${i % 23}` },
				done: { valueBoolean: i % 5 === 0 },
				due: { valueDate: (i % 13) * 86_400_000 }
			});
	});
	const held: WorkspaceFields = {
		isInWorkspace: true,
		properties: [price, note, done, due],
		getProperty: (id) => [price, note, done, due].find((p) => p.id === id),
		fileIdForPath: (path) => path,
		getPropertyValueByFileId: (path, id) => values.get(path)?.[id],
		getPropertyValue: () => undefined
	};

	it.each<[string, SortCriteria[]]>([
		['a number descending', [{ property: 'price', order: 'desc' }]],
		['a text ascending, then size', [{ property: 'note', order: 'asc' }, { property: 'size', order: 'desc' }]],
		['a checkbox descending, then a number', [{ property: 'done', order: 'desc' }, { property: 'price', order: 'asc' }]],
		['a date descending', [{ property: 'due', order: 'desc' }]]
	])('gives the full sort\'s first rows by the values held: %s', (_name, criteria) => {
		const context: SortContext = { foldersFirst: true, workspace: held, metadata: NO_METADATA };
		const filter = { showHidden: false, showFiles: true, globs };
		const final = sortFiles(filterPlainVisible(whole, false, true, globs), criteria, context);
		// Each entry's value of a property is read once, however often the pick compares it.
		const reads = new Map<string, number>();
		const counted: WorkspaceFields = {
			...held,
			holdsValuesOf: () => true,
			getPropertyValueByFileId: (path, id) => {
				reads.set(`${path}:${id}`, (reads.get(`${path}:${id}`) ?? 0) + 1);
				return held.getPropertyValueByFileId(path, id);
			}
		};
		const first = pickFirstRows('/t', columns, criteria, { ...context, workspace: counted }, filter, 64, true);
		expect(paths(first.entries)).toEqual(paths(final.slice(0, 64)));
		expect(Math.max(...reads.values())).toBe(1);
		// Read without the paths, every entry would be compared by the first entry's values.
		expect(paths(pickFirstRows('/t', columns, criteria, context, filter, 64).entries)).not.toEqual(paths(final.slice(0, 64)));
	});

	it('gives the full sort\'s first rows while no value of the property is held yet', () => {
		const empty: WorkspaceFields = { ...held, getPropertyValueByFileId: () => undefined };
		const context: SortContext = { foldersFirst: false, workspace: empty, metadata: NO_METADATA };
		const filter = { showHidden: true, showFiles: true, globs };
		for (const criteria of [[{ property: 'price', order: 'desc' }], [{ property: 'note', order: 'asc' }, { property: 'size', order: 'desc' }]] as SortCriteria[][]) {
			const final = sortFiles(filterPlainVisible(whole, true, true, globs), criteria, context);
			expect(paths(pickFirstRows('/t', columns, criteria, context, filter, 64, true).entries)).toEqual(paths(final.slice(0, 64)));
		}
	});

	it.each<[string, SortCriteria[]]>([
		['ascending', [{ property: 'price', order: 'asc' }]],
		['descending, then size', [{ property: 'price', order: 'desc' }, { property: 'size', order: 'asc' }]]
	])("gives the full sort's first rows by the core's places read by index, %s, before any path is made", (_name, criteria) => {
		// Tied places, and the last place for the entries without a value.
		const ranks = whole.map((_f, i) => (i % 3 === 0 ? 17 : i % 17));
		// The places the table reads, by index.
		const read = new Set<number>();
		const counted = new Proxy(ranks, { get: (t, k) => (typeof k === 'string' && /^\d+$/.test(k) && read.add(Number(k)), Reflect.get(t, k)) });
		const none: WorkspaceFields = { ...held, getPropertyValueByFileId: () => undefined };
		const places = ranksByPath('/t', columns, { property: 'price', ranks: counted });
		const context: SortContext = { foldersFirst: true, workspace: rankedWorkspace(none, 'price', places), metadata: NO_METADATA };
		const filter = { showHidden: false, showFiles: true, globs };
		const leadAt = (i: number, id: string) => (id === 'price' ? { valueNumber: ranks[i] } : undefined);
		const first = pickFirstRows('/t', columns, criteria, context, filter, 64, true, leadAt);
		places.hold(first.entries, first.indexes);
		// The first rows sorted alone keep their order and read only their own places.
		expect(paths(sortFiles(first.entries, criteria, context))).toEqual(paths(first.entries));
		expect(read.size).toBe(64);
		const final = sortFiles(filterPlainVisible(whole, false, true, globs), criteria, context);
		expect(read.size).toBe(whole.length);
		expect(paths(first.entries)).toEqual(paths(final.slice(0, 64)));
	});
});
