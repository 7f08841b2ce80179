// A pane's selection: the selected paths, the focused path and the range anchor. The focus is
// kept as a path; its entry is looked up in the current listing, so it never goes stale.
import { isParentEntry, type FileEntry } from '../file-entry';

function cleaned(paths: readonly string[]): string[] {
	const seen = new Set<string>();
	const out: string[] = [];
	for (const raw of paths) {
		const path = raw.trim();
		if (path === '' || seen.has(path)) continue;
		seen.add(path);
		out.push(path);
	}
	return out;
}

/** The listed entry of a path, when the listing holds it. */
export type EntryLookup = (path: string) => FileEntry | undefined;

export class SelectionService {
	// The entry last given for the focused path: the answer while the listing does not hold it.
	#given = $state.raw<FileEntry | null>(null);
	// Replaced whole at every change, never changed in place: a proxy over thousands of paths
	// would cost more than the change.
	#paths = $state.raw<string[]>([]);
	#set = $derived(new Set(this.#paths));
	#anchor = $state<string | null>(null);
	readonly #lookup: EntryLookup;

	constructor(lookup: EntryLookup = () => undefined) {
		this.#lookup = lookup;
	}

	get #focused(): FileEntry | null {
		const given = this.#given;
		return given ? (this.#lookup(given.path) ?? given) : null;
	}

	set #focused(entry: FileEntry | null) {
		this.#given = entry;
	}

	get focusedPath(): string | null {
		return this.#given?.path ?? null;
	}

	get selectedFile(): FileEntry | null {
		return this.#focused;
	}

	set selectedFile(entry: FileEntry | null) {
		this.#focused = entry;
	}

	get selectedPaths(): string[] {
		return this.#paths;
	}

	set selectedPaths(paths: readonly string[]) {
		this.#paths = cleaned(paths);
		if (this.#paths.length === 0) this.#anchor = null;
	}

	get selectedCount(): number {
		return this.#paths.length;
	}

	get anchorPath(): string | null {
		return this.#anchor;
	}

	isPathSelected(path: string): boolean {
		return path !== '' && this.#set.has(path);
	}

	clear(): void {
		this.#focused = null;
		this.#paths = [];
		this.#anchor = null;
	}

	removeSelectedPath(raw: string): void {
		const path = raw.trim();
		if (path === '') return;
		this.#paths = this.#paths.filter((p) => p !== path);
		if (this.#given?.path === path) this.#focused = null;
		if (this.#anchor === path) this.#anchor = this.#paths[0] ?? null;
	}

	replaceSelectedPath(rawOld: string, rawNew: string): void {
		const from = rawOld.trim();
		const to = rawNew.trim();
		if (from === '' || to === '' || from === to) return;
		// Unchanged unless it held the path: a selection set anew is a new selection to its readers.
		if (this.#set.has(from)) this.selectedPaths = this.#paths.map((p) => (p === from ? to : p));
		if (this.#anchor === from) this.#anchor = to;
	}

	selectSingle(entry: FileEntry | null | undefined): void {
		if (!entry?.path) {
			this.clear();
			return;
		}
		this.#focused = entry;
		this.#paths = [entry.path];
		this.#anchor = entry.path;
	}

	/** A click on an entry of `files` (the order on screen); toggle is Ctrl, range is Shift. */
	applyFileSelectionClick(files: readonly FileEntry[], entry: FileEntry, toggle: boolean, range: boolean): void {
		if (!entry.path) return;
		if (range) {
			const anchor = this.#anchor ?? entry.path;
			let from = files.findIndex((f) => f.path === anchor);
			let to = files.findIndex((f) => f.path === entry.path);
			if (from < 0 && to < 0) {
				this.selectSingle(entry);
				return;
			}
			if (from < 0) from = to;
			if (to < 0) to = from;
			const [lo, hi] = from <= to ? [from, to] : [to, from];
			const span = files.slice(lo, hi + 1).filter((f) => f.path).map((f) => f.path);
			this.#paths = cleaned(toggle ? [...this.#paths, ...span] : span);
			this.#focused = entry;
			if (this.#anchor === null) this.#anchor = anchor;
			return;
		}
		if (toggle) {
			if (this.#set.has(entry.path)) {
				this.#paths = this.#paths.filter((p) => p !== entry.path);
				if (this.#given?.path === entry.path) this.#focused = null;
			} else {
				this.#paths = [...this.#paths, entry.path];
				this.#focused = entry;
			}
			this.#anchor = this.#paths.length === 0 ? null : entry.path;
			return;
		}
		if (this.#paths.length === 1 && this.#paths[0] === entry.path) {
			this.clear();
			return;
		}
		this.selectSingle(entry);
	}

	selectAll(files: readonly FileEntry[]): void {
		const chosen = files.filter((f) => f.path && !isParentEntry(f));
		if (chosen.length === 0) return;
		this.#paths = cleaned(chosen.map((f) => f.path));
		this.#anchor = chosen[0].path;
		this.#focused = chosen[0];
	}

	invertSelection(files: readonly FileEntry[]): void {
		const chosen = files.filter((f) => f.path && !isParentEntry(f) && !this.#set.has(f.path));
		this.#paths = cleaned(chosen.map((f) => f.path));
		this.#anchor = chosen[0]?.path ?? null;
	}
}
