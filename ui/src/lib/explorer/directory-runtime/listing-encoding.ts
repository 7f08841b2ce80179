// The columns form of a listing, which the core sends in place of the entries' JSON when the
// call asks for it: one array per field, names joined with '/' (no name holds one), and the
// paths, link targets and EXIF tables only where an entry has them.
import type { FileEntry } from '../file-entry';
import { mayHoldEncodedPaths, rememberEncodedPaths } from '$lib/core/lossless-paths';

export const LISTING_COLUMNS_TYPE = 'application/vnd.quorex.listing-columns+json';
/** The packed form of an open's answer: the numbers as typed arrays, the rest in a JSON header. */
export const LISTING_PACKED_TYPE = 'application/vnd.quorex.listing-packed';

const IS_FILE = 1;
const IS_DIR = 2;
const IS_WORKSPACE = 4;
const IS_CHILD_WORKSPACE = 8;
const IS_SYMLINK = 16;
const SYMLINK_BROKEN = 32;
const ONLINE_ONLY = 64;

export interface ListingColumns {
	count: number;
	names: string;
	flags: ArrayLike<number>;
	size: ArrayLike<number>;
	/** Null, or NaN in the packed form, where a time is absent. */
	created: ArrayLike<number | null>;
	modified: ArrayLike<number | null>;
	/** [index, path] where an entry's path is not the folder's joined with its name. */
	paths: [number, string][];
	symlinkTargets: [number, string][];
	exif: [number, Record<string, string>][];
}

/** Each entry's place (ascending, equal values sharing one) by a Workspace property's stored values, as the core gives it. */
export interface ListingRanks {
	property: string;
	ranks: ArrayLike<number>;
}

// Names are split once per listing: the first rows' pick and the whole listing share them.
const splitNames = new WeakMap<ListingColumns, string[]>();

/** The columns' names, one per entry. */
export function listingNames(columns: ListingColumns): string[] {
	let names = splitNames.get(columns);
	if (!names) {
		names = columns.count === 0 ? [] : columns.names.split('/');
		if (names.length !== columns.count) throw new Error(`Malformed listing from the core: ${names.length} names for ${columns.count} entries`);
		splitNames.set(columns, names);
	}
	return names;
}

const folderPrefix = (folder: string) => (folder === '/' ? '/' : folder + '/');

function entryOf(name: string, path: string, columns: ListingColumns, i: number): FileEntry {
	const f = columns.flags[i];
	const c = columns.created[i];
	const m = columns.modified[i];
	return {
		name,
		path,
		is_file: (f & IS_FILE) !== 0,
		is_dir: (f & IS_DIR) !== 0,
		is_workspace: (f & IS_WORKSPACE) !== 0,
		is_child_workspace: (f & IS_CHILD_WORKSPACE) !== 0,
		is_symlink: (f & IS_SYMLINK) !== 0,
		symlink_target: null,
		symlink_broken: (f & SYMLINK_BROKEN) !== 0,
		online_only: (f & ONLINE_ONLY) !== 0,
		size: columns.size[i],
		created: c === null || c !== c ? null : c,
		modified: m === null || m !== m ? null : m,
		exif_data: null
	};
}

/**
 * The entries the columns stand for, as the entries' JSON would have given them. Entries already
 * made for some of them (`made`, by index) are taken as they are.
 */
export function expandListingColumns(folder: string, columns: ListingColumns, made?: ReadonlyMap<number, FileEntry>): FileEntry[] {
	const n = columns.count;
	if (n === 0) return [];
	const names = listingNames(columns);
	const prefix = folderPrefix(folder);
	const entries = new Array<FileEntry>(n);
	for (let i = 0; i < n; i++) entries[i] = made?.get(i) ?? entryOf(names[i], prefix + names[i], columns, i);
	for (const [i, path] of columns.paths) entries[i].path = path;
	for (const [i, target] of columns.symlinkTargets) entries[i].symlink_target = target;
	for (const [i, exif] of columns.exif) entries[i].exif_data = exif;
	return entries;
}

/** Where each name lies in the joined names: name `i` runs from `bounds[i]` to `bounds[i + 1] - 1`. */
function nameBounds(columns: ListingColumns): Int32Array {
	const { names, count } = columns;
	const bounds = new Int32Array(count + 1);
	if (count === 0) return bounds;
	const malformed = () => new Error(`Malformed listing from the core: ${names.split('/').length} names for ${count} entries`);
	let from = 0;
	for (let i = 1; i < count; i++) {
		const at = names.indexOf('/', from);
		if (at < 0) throw malformed();
		bounds[i] = from = at + 1;
	}
	if (names.indexOf('/', from) >= 0) throw malformed();
	bounds[count] = names.length + 1;
	return bounds;
}

/**
 * Reads single entries of the columns without making the others, nor their names: `names` is the
 * joined text, and `bounds` tell where each name lies in it.
 */
export function listingEntryReader(folder: string, columns: ListingColumns) {
	const names = columns.names;
	const bounds = nameBounds(columns);
	const prefix = folderPrefix(folder);
	const rare = <T>(pairs: [number, T][]) => (pairs.length === 0 ? null : new Map(pairs));
	const paths = rare(columns.paths);
	const targets = rare(columns.symlinkTargets);
	const exif = rare(columns.exif);
	const nameAt = (i: number) => names.slice(bounds[i], bounds[i + 1] - 1);
	const pathAt = (i: number) => paths?.get(i) ?? prefix + nameAt(i);
	return {
		names,
		bounds,
		nameAt,
		pathAt,
		isDir: (i: number) => (columns.flags[i] & IS_DIR) !== 0,
		isFile: (i: number) => (columns.flags[i] & IS_FILE) !== 0,
		/** The entry at `i`, as `expandListingColumns` makes it. */
		entryAt(i: number): FileEntry {
			const entry = entryOf(nameAt(i), pathAt(i), columns, i);
			entry.symlink_target = targets?.get(i) ?? null;
			entry.exif_data = exif?.get(i) ?? null;
			return entry;
		}
	};
}

/**
 * The first rows of a large listing as a pane shows them, picked from its columns before the
 * other entries are made: the entries in their shown order and their indexes in the listing.
 */
export interface FirstRows {
	entries: FileEntry[];
	indexes: number[];
}

const PACKED_MAGIC = 'QXLP';
const PACKED_VERSION = 1;
const PACKED_FIXED = 20;
const utf8 = new TextDecoder('utf-8', { fatal: false });

/** The packed answer's header: the answer's other members and the rare columns. */
export type PackedHeader = Record<string, unknown> & Pick<ListingColumns, 'paths' | 'symlinkTargets' | 'exif'>;

/** Reads the packed form: its header and its columns, the numbers viewed where they lie. */
export function readPackedListing(buffer: ArrayBuffer): { header: PackedHeader; columns: ListingColumns } {
	const malformed = (why: string) => new Error(`Malformed listing from the core: ${why}`);
	if (buffer.byteLength < PACKED_FIXED) throw malformed('too short');
	const bytes = new Uint8Array(buffer);
	const view = new DataView(buffer);
	if (String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) !== PACKED_MAGIC) throw malformed('not a packed listing');
	if (view.getUint32(4, true) !== PACKED_VERSION) throw malformed(`version ${view.getUint32(4, true)}`);
	const count = view.getUint32(8, true);
	const headerBytes = view.getUint32(12, true);
	const nameBytes = view.getUint32(16, true);
	const numbers = Math.ceil((PACKED_FIXED + headerBytes) / 8) * 8;
	if (buffer.byteLength !== numbers + count * 25 + nameBytes) throw malformed('its length does not match its counts');
	const headerText = utf8.decode(bytes.subarray(PACKED_FIXED, PACKED_FIXED + headerBytes));
	const header = JSON.parse(headerText) as PackedHeader;
	if (mayHoldEncodedPaths(headerText)) rememberEncodedPaths(header);
	const { paths = [], symlinkTargets = [], exif = [] } = header;
	return {
		header,
		columns: {
			count,
			names: utf8.decode(bytes.subarray(numbers + count * 25)),
			size: new Float64Array(buffer, numbers, count),
			created: new Float64Array(buffer, numbers + count * 8, count),
			modified: new Float64Array(buffer, numbers + count * 16, count),
			flags: bytes.subarray(numbers + count * 24, numbers + count * 25),
			paths,
			symlinkTargets,
			exif
		}
	};
}

// A listing applied as its first rows alone, and the whole listing made after them.
const firstRowsOnly = new WeakSet<readonly FileEntry[]>();
const wholeAfter = new WeakMap<readonly FileEntry[], readonly FileEntry[]>();

export function markFirstRowsOnly(files: readonly FileEntry[]): void {
	firstRowsOnly.add(files);
}

/** Whether `files` are a listing's first rows, shown before the listing was made whole. */
export const isFirstRowsOnly = (files: readonly FileEntry[]) => firstRowsOnly.has(files);

export function markWholeAfter(files: readonly FileEntry[], first: readonly FileEntry[]): void {
	wholeAfter.set(files, first);
}

/** The first-rows listing that `files` were made whole after, if they were. */
export const firstRowsBefore = (files: readonly FileEntry[]) => wholeAfter.get(files);
