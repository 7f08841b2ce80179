// Changes of a listing as the core sends them to a window that opened the folder in the columns
// form: each names the listing it follows, and gives either the whole new listing or the paths
// removed and the entries new or changed since. Many are folded into one pass over the listing,
// and entries that did not change stay the same objects.
import type { FileEntry } from '../file-entry';
import { expandListingColumns, type ListingColumns } from './listing-encoding';

export interface ColumnsChangePayload {
	path: string;
	revision: { filesystemGeneration: number };
	folderUnavailable: boolean;
	listingVersion: number;
	/** Set when the change is a difference from the listing of this version. */
	changesSince?: number;
	removedPaths?: string[];
	entryColumns: ListingColumns;
}

/** What turned one listing into the next: its entries gone (or replaced) and the new objects. */
export interface ListingStep {
	from: readonly FileEntry[];
	removed: readonly FileEntry[];
	added: readonly FileEntry[];
	/** The entries changed where they stood: the object before to the one now in its place. */
	placed: ReadonlyMap<FileEntry, FileEntry>;
}

// Listings brought up to date here, each with its step from the listing before; the view
// carries its order over by these alone instead of comparing every entry.
const steps = new WeakMap<readonly FileEntry[], ListingStep>();

/** How `files` was made from the listing before it, when it was brought up to date by changes. */
export const listingStepOf = (files: readonly FileEntry[]): ListingStep | undefined => steps.get(files);

// The paths of the newest listing of a line of changes, handed on to the next one, so changes
// that only add entries are applied without a pass over the listing.
const pathIndexes = new WeakMap<readonly FileEntry[], Set<string>>();

function takePaths(files: readonly FileEntry[]): Set<string> {
	const known = pathIndexes.get(files);
	if (known) {
		pathIndexes.delete(files);
		return known;
	}
	const paths = new Set<string>();
	for (const entry of files) paths.add(entry.path);
	return paths;
}

/** Indexes a listing's paths ahead of its first change, so that change costs no pass either. */
export function preparePathIndex(files: readonly FileEntry[]): void {
	if (!pathIndexes.has(files)) pathIndexes.set(files, takePaths(files));
}

export const isColumnsChange = (payload: object): payload is ColumnsChangePayload =>
	typeof (payload as ColumnsChangePayload).listingVersion === 'number' && 'entryColumns' in payload;

/**
 * Removed paths and new or changed entries, in the order they came. An entry whose path is
 * listed takes its place; any other goes at the end, in the order given, as the core appends it.
 */
export class ListingChanges {
	readonly #removed = new Set<string>();
	readonly #upserts = new Map<string, FileEntry>();

	get isEmpty(): boolean {
		return this.#removed.size === 0 && this.#upserts.size === 0;
	}

	add(removedPaths: readonly string[], upserted: readonly FileEntry[]): void {
		for (const path of removedPaths) {
			this.#upserts.delete(path);
			this.#removed.add(path);
		}
		// A path put back after its removal is set anew, so it goes to the end as the core puts it;
		// one changed again keeps its turn.
		for (const entry of upserted) this.#upserts.set(entry.path, entry);
	}

	/** The listing with the changes applied; `files` is left as it is. */
	applyTo(files: readonly FileEntry[]): FileEntry[] {
		const removed = this.#removed;
		const upserts = this.#upserts;
		const paths = takePaths(files);
		if (removed.size === 0) {
			let fresh = true;
			for (const path of upserts.keys()) if (paths.has(path)) fresh = false;
			if (fresh) {
				const added = [...upserts.values()];
				const out = files.concat(added);
				for (const path of upserts.keys()) paths.add(path);
				pathIndexes.set(out, paths);
				steps.set(out, { from: files, removed: [], added, placed: new Map() });
				return out;
			}
		}
		const placed = new Map<FileEntry, FileEntry>();
		const out: FileEntry[] = [];
		const gone: FileEntry[] = [];
		for (const entry of files) {
			if (removed.has(entry.path)) {
				gone.push(entry);
				continue;
			}
			const changed = upserts.get(entry.path);
			if (changed === undefined) out.push(entry);
			else {
				out.push(changed);
				gone.push(entry);
				placed.set(entry, changed);
			}
		}
		const inPlace = new Set(placed.values());
		for (const entry of upserts.values()) if (!inPlace.has(entry)) out.push(entry);
		for (const path of removed) paths.delete(path);
		for (const path of upserts.keys()) paths.add(path);
		pathIndexes.set(out, paths);
		steps.set(out, { from: files, removed: gone, added: [...upserts.values()], placed });
		return out;
	}
}

// The facts the core sends of an entry; the interface's own fields follow from them.
function sameFacts(a: FileEntry, b: FileEntry): boolean {
	if (
		a.name !== b.name ||
		a.path !== b.path ||
		a.is_file !== b.is_file ||
		a.is_dir !== b.is_dir ||
		a.is_workspace !== b.is_workspace ||
		a.is_child_workspace !== b.is_child_workspace ||
		a.is_symlink !== b.is_symlink ||
		(a.symlink_target ?? null) !== (b.symlink_target ?? null) ||
		a.symlink_broken !== b.symlink_broken ||
		a.online_only !== b.online_only ||
		a.size !== b.size ||
		(a.created ?? null) !== (b.created ?? null) ||
		(a.modified ?? null) !== (b.modified ?? null)
	) {
		return false;
	}
	const x = a.exif_data ?? null;
	const y = b.exif_data ?? null;
	if (x === y) return true;
	if (!x || !y) return false;
	const keys = Object.keys(x);
	return keys.length === Object.keys(y).length && keys.every((k) => x[k] === y[k]);
}

/**
 * A whole listing read again, with each entry that the held listing already has, fact for fact,
 * replaced by the held object; the held listing itself when they list the same entries (as after
 * this window's own move, whose rows it put in first).
 */
export function keepHeldEntries(held: readonly FileEntry[], fresh: FileEntry[]): FileEntry[] {
	if (held.length === 0) return fresh;
	const byPath = new Map<string, FileEntry>();
	for (const entry of held) byPath.set(entry.path, entry);
	let same = held.length === fresh.length;
	const out = new Array<FileEntry>(fresh.length);
	for (let i = 0; i < fresh.length; i++) {
		const kept = byPath.get(fresh[i].path);
		if (kept !== undefined && sameFacts(kept, fresh[i])) out[i] = kept;
		else {
			out[i] = fresh[i];
			same = false;
		}
	}
	return same ? (held as FileEntry[]) : out;
}

export interface FoldedChanges {
	/** The listing after the changes, or null when none of them was newer than `version`. */
	files: FileEntry[] | null;
	version: number | null;
	/** The newest change applied, for its revision and availability. */
	last: ColumnsChangePayload | null;
	/** A change followed a listing this one never had: the listing must be read again. */
	gap: boolean;
}

/**
 * Folds changes, oldest first, into the listing `files` of `version` (null: unknown). Changes
 * not newer than what is held are skipped; one that follows another listing stops the fold.
 */
export function foldColumnsChanges(files: readonly FileEntry[], version: number | null, changes: readonly ColumnsChangePayload[]): FoldedChanges {
	let base: readonly FileEntry[] = files;
	let pending = new ListingChanges();
	let last: ColumnsChangePayload | null = null;
	let gap = false;
	for (const change of changes) {
		if (version !== null && change.listingVersion <= version) continue;
		if (change.changesSince === undefined) {
			base = keepHeldEntries(files, expandListingColumns(change.path, change.entryColumns));
			pending = new ListingChanges();
		} else if (change.changesSince === version) {
			pending.add(change.removedPaths ?? [], expandListingColumns(change.path, change.entryColumns));
		} else {
			gap = true;
			break;
		}
		version = change.listingVersion;
		last = change;
	}
	if (last === null) return { files: null, version, last, gap };
	return { files: pending.isEmpty ? (base as FileEntry[]) : pending.applyTo(base), version, last, gap };
}
