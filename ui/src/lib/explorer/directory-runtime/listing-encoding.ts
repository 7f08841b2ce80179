// The columns form of a listing, which the core sends in place of the entries' JSON when the
// call asks for it: one array per field, names joined with '/' (no name holds one), and the
// paths, link targets and EXIF tables only where an entry has them.
import type { FileEntry } from '../file-entry';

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
		const c = created[i];
		const m = modified[i];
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
			created: c === null || c !== c ? null : c,
			modified: m === null || m !== m ? null : m,
			exif_data: null
		};
	}
	for (const [i, path] of columns.paths) entries[i].path = path;
	for (const [i, target] of columns.symlinkTargets) entries[i].symlink_target = target;
	for (const [i, exif] of columns.exif) entries[i].exif_data = exif;
	return entries;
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
	const header = JSON.parse(utf8.decode(bytes.subarray(PACKED_FIXED, PACKED_FIXED + headerBytes))) as PackedHeader;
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
