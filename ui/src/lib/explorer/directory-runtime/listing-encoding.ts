// The columns form of a listing, which the core sends in place of the entries' JSON when the
// call asks for it: one array per field, names joined with '/' (no name holds one), and the
// paths, link targets and EXIF tables only where an entry has them.
import type { FileEntry } from '../file-entry';

export const LISTING_COLUMNS_TYPE = 'application/vnd.quorex.listing-columns+json';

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
	flags: number[];
	size: number[];
	created: (number | null)[];
	modified: (number | null)[];
	/** [index, path] where an entry's path is not the folder's joined with its name. */
	paths: [number, string][];
	symlinkTargets: [number, string][];
	exif: [number, Record<string, string>][];
}

/** The entries the columns stand for, as the entries' JSON would have given them. */
export function expandListingColumns(folder: string, columns: ListingColumns): FileEntry[] {
	const n = columns.count;
	if (n === 0) return [];
	const names = columns.names.split('/');
	if (names.length !== n) throw new Error(`Malformed listing from the core: ${names.length} names for ${n} entries`);
	const prefix = folder === '/' ? '/' : folder + '/';
	const { flags, size, created, modified } = columns;
	const entries = new Array<FileEntry>(n);
	for (let i = 0; i < n; i++) {
		const f = flags[i];
		entries[i] = {
			name: names[i],
			path: prefix + names[i],
			is_file: (f & IS_FILE) !== 0,
			is_dir: (f & IS_DIR) !== 0,
			is_workspace: (f & IS_WORKSPACE) !== 0,
			is_child_workspace: (f & IS_CHILD_WORKSPACE) !== 0,
			is_symlink: (f & IS_SYMLINK) !== 0,
			symlink_target: null,
			symlink_broken: (f & SYMLINK_BROKEN) !== 0,
			online_only: (f & ONLINE_ONLY) !== 0,
			size: size[i],
			created: created[i],
			modified: modified[i],
			exif_data: null
		};
	}
	for (const [i, path] of columns.paths) entries[i].path = path;
	for (const [i, target] of columns.symlinkTargets) entries[i].symlink_target = target;
	for (const [i, exif] of columns.exif) entries[i].exif_data = exif;
	return entries;
}
