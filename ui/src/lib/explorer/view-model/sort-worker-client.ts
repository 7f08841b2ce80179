// Sorts of large listings on a worker, so the window keeps answering while they run.
import type { FileEntry } from '../file-entry';
import { applySortOrder, encodeListing, transferablesOf, type SortJob } from './sort-job';
import { createComparator, entryLeadingKeys, type LeadingKeys, type SortContext, type SortCriteria } from './sorting';

/** Lists shorter than this sort on the calling thread. */
export const OFF_THREAD_SORT_MIN = 5_000;

/** How many leading entries the provisional order puts in their final place. */
export const PROVISIONAL_HEAD = 256;

interface Queued {
	files: readonly FileEntry[];
	job: SortJob;
	resolve(sorted: FileEntry[] | null): void;
	reject(err: Error): void;
}

type WorkerFactory = () => Worker;

const defaultFactory: WorkerFactory = () => new Worker(new URL('./sort-worker.ts', import.meta.url), { type: 'module' });

/**
 * One worker, one sort at a time. A sort asked for while another runs waits, and a later request
 * replaces a waiting one (which then answers null), so bursts of listings never pile up.
 */
export class OffThreadSorter {
	#factory: WorkerFactory;
	#worker: Worker | null = null;
	#running: (Queued & { id: number }) | null = null;
	#waiting: Queued | null = null;
	#nextId = 1;
	// The listing the worker holds, so sorting it again sends only the criteria.
	#sent: readonly FileEntry[] | null = null;

	constructor(factory: WorkerFactory = defaultFactory) {
		this.#factory = factory;
	}

	static get supported(): boolean {
		return typeof Worker !== 'undefined';
	}

	/** The files in sorted order; null when a later request replaced this one before it ran. */
	sort(files: readonly FileEntry[], job: SortJob): Promise<FileEntry[] | null> {
		return new Promise((resolve, reject) => {
			this.#waiting?.resolve(null);
			this.#waiting = { files, job, resolve, reject };
			this.#pump();
		});
	}

	destroy(): void {
		this.#worker?.terminate();
		this.#worker = null;
		this.#sent = null;
		const gone = new Error('sort worker stopped');
		this.#running?.reject(gone);
		this.#waiting?.reject(gone);
		this.#running = this.#waiting = null;
	}

	#pump() {
		if (this.#running || !this.#waiting) return;
		const next = { ...this.#waiting, id: this.#nextId++ };
		this.#waiting = null;
		this.#running = next;
		try {
			const worker = this.#ensureWorker();
			const job = next.job.listing || this.#holds(next.files) ? next.job : { ...next.job, listing: encodeListing(next.files) };
			if (job.listing) this.#sent = next.files;
			worker.postMessage({ id: next.id, job }, transferablesOf(job));
		} catch (err) {
			this.#fail(err instanceof Error ? err : new Error(String(err)));
		}
	}

	#holds(files: readonly FileEntry[]): boolean {
		const sent = this.#sent;
		if (!sent || sent.length !== files.length) return false;
		for (let i = 0; i < files.length; i++) if (sent[i] !== files[i]) return false;
		return true;
	}

	#ensureWorker(): Worker {
		if (this.#worker) return this.#worker;
		const worker = this.#factory();
		worker.onmessage = (event: MessageEvent<{ id: number; order?: Int32Array; error?: string }>) => {
			const running = this.#running;
			if (!running || running.id !== event.data.id) return;
			this.#running = null;
			if (event.data.order) running.resolve(applySortOrder(running.files, event.data.order));
			else running.reject(new Error(event.data.error ?? 'sort failed'));
			this.#pump();
		};
		worker.onerror = (event) => {
			event.preventDefault?.();
			this.#fail(new Error(event.message || 'sort worker failed'));
		};
		worker.onmessageerror = () => this.#fail(new Error('sort worker message could not be read'));
		this.#worker = worker;
		return worker;
	}

	#fail(err: Error) {
		this.#worker?.terminate();
		this.#worker = null;
		this.#sent = null;
		this.#running?.reject(err);
		this.#waiting?.reject(err);
		this.#running = this.#waiting = null;
	}
}

/**
 * The first `head` of `count` candidates in the criteria's order, ties in listed order, in one
 * pass: `probe(i)` is the candidate to compare (null to leave it out), `keep(i, probe)` the entry
 * kept for it. With `lead`, the leading keys of the candidates, most of a large listing is passed
 * over by its keys against the last kept entry's, before the probe. Answers the kept entries in
 * order and their indexes.
 */
export function firstInOrder(
	count: number,
	probe: (i: number) => FileEntry | null,
	keep: (i: number, probe: FileEntry) => FileEntry,
	criteria: readonly SortCriteria[],
	context: SortContext,
	head = PROVISIONAL_HEAD,
	lead: LeadingKeys | null = null
): { entries: FileEntry[]; indexes: number[] } {
	const compare = createComparator(criteria, context, 'uncached');
	const group = lead?.group;
	const key = lead?.key;
	const nextKey = lead?.nextKey ?? null;
	// The candidate's next key, read once it is needed.
	let next = NaN;
	let nextOf = -1;
	// Candidate `i` (`entry`) against the kept entry at `at`: by the keys where they tell.
	const order = (i: number, entry: FileEntry, at: number): number => {
		if (group && key) {
			const j = topAt[at];
			if (group[i] !== group[j]) return group[i] - group[j];
			// NaN where either key tells nothing (or both are the parent entry's).
			const d = key[i] - key[j];
			if (d === d && d !== 0) return d;
			if (d === 0 && nextKey) {
				if (nextOf !== i) {
					next = nextKey(i);
					nextOf = i;
				}
				const e = next - topNext[at];
				if (e === e && e !== 0) return e;
			}
		}
		return compare(entry, top[at]);
	};
	// The last kept entry's keys once `head` are kept.
	let lastGroup = Infinity;
	let lastKey = NaN;
	const top: FileEntry[] = [];
	const topAt: number[] = [];
	const topNext: number[] = [];
	for (let i = 0; i < count; i++) {
		if (group && key && (group[i] > lastGroup || (group[i] === lastGroup && key[i] > lastKey))) continue;
		const entry = probe(i);
		if (entry === null) continue;
		if (top.length === head && order(i, entry, head - 1) >= 0) continue;
		let lo = 0;
		let hi = top.length;
		while (lo < hi) {
			const mid = (lo + hi) >> 1;
			if (order(i, entry, mid) < 0) hi = mid;
			else lo = mid + 1;
		}
		top.splice(lo, 0, keep(i, entry));
		topAt.splice(lo, 0, i);
		if (nextKey) {
			if (nextOf !== i) {
				next = nextKey(i);
				nextOf = i;
			}
			topNext.splice(lo, 0, next);
		}
		if (top.length > head) {
			top.pop();
			topAt.pop();
			topNext.pop();
		}
		if (group && key && top.length === head) {
			lastGroup = group[topAt[head - 1]];
			lastKey = key[topAt[head - 1]];
		}
	}
	return { entries: top, indexes: topAt };
}

/**
 * What a large list shows while its sort runs elsewhere: the first `head` entries of the final
 * order, found in one pass, then the rest as listed. Entries that are neither folder nor file are
 * left out, as the full sort does.
 */
export function provisionalOrder(
	files: readonly FileEntry[],
	criteria: readonly SortCriteria[],
	context: SortContext,
	head = PROVISIONAL_HEAD
): FileEntry[] {
	const probe = (i: number) => (files[i].is_dir || files[i].is_file ? files[i] : null);
	const lead = files.length > head ? entryLeadingKeys(files, criteria, context) : null;
	const { entries, indexes } = firstInOrder(files.length, probe, (_i, entry) => entry, criteria, context, head, lead);
	// Marked by index: a set of entries would give each of a large listing's objects a hash.
	const placed = new Uint8Array(files.length);
	for (const i of indexes) placed[i] = 1;
	const out = entries;
	for (let i = 0; i < files.length; i++) {
		const entry = files[i];
		if ((entry.is_dir || entry.is_file) && placed[i] === 0) out.push(entry);
	}
	return out;
}

/**
 * A listing's order while its sort runs, when its first rows were shown before the rest was made:
 * those rows (the same objects, in their shown order), then the other entries of `source` as listed.
 */
export function firstRowsThenRest(first: readonly FileEntry[], source: readonly FileEntry[]): FileEntry[] {
	const shown = new Set(first);
	const out = first.slice();
	for (const entry of source) if ((entry.is_dir || entry.is_file) && !shown.has(entry)) out.push(entry);
	return out;
}

/** How many entries may differ for a new listing to keep the shown order while its sort runs. */
export const KEPT_ORDER_MAX_CHANGES = 256;

/**
 * The shown order carried over to a new listing of the same folder: entries gone or changed drop
 * out, new and changed ones go in by binary search with `compare`. Null when more than `max`
 * entries differ, so a listing of another folder gets its own provisional order. Entries are
 * matched as the same objects, which a listing brought up to date keeps where nothing changed,
 * or else by path and the facts the comparator reads. Linear in the listing's length.
 */
export function keepShownOrder(
	shown: readonly FileEntry[],
	files: readonly FileEntry[],
	compare: (a: FileEntry, b: FileEntry) => number,
	max = KEPT_ORDER_MAX_CHANGES
): FileEntry[] | null {
	// Counted first, stopping once too many are new, so another folder's listing costs little.
	let count = 0;
	for (const f of files) if ((f.is_dir || f.is_file) && ++count - shown.length > max) return null;
	if (shown.length - count > max) return null;
	const listed = count === files.length ? files : files.filter((f) => f.is_dir || f.is_file);
	return keepSameObjects(shown, listed, compare, max) ?? keepSameFacts(shown, listed, compare, max);
}

function keepSameObjects(
	shown: readonly FileEntry[],
	listed: readonly FileEntry[],
	compare: (a: FileEntry, b: FileEntry) => number,
	max: number
): FileEntry[] | null {
	const wasShown = new Set(shown);
	const added: FileEntry[] = [];
	for (const entry of listed) {
		if (wasShown.has(entry)) continue;
		if (added.length === max) return null;
		added.push(entry);
	}
	const dropped = shown.length - (listed.length - added.length);
	if (dropped > max) return null;
	let kept: FileEntry[];
	if (dropped === 0) kept = shown.slice();
	else {
		const stillListed = new Set(listed);
		kept = shown.filter((entry) => stillListed.has(entry));
	}
	return mergeIn(kept, added, compare).sorted;
}

// The fields the comparator reads of a listing entry; the pane's other values are keyed by path.
const sameFacts = (a: FileEntry, b: FileEntry) =>
	a.name === b.name && a.is_dir === b.is_dir && a.is_file === b.is_file && a.size === b.size && a.modified === b.modified && a.created === b.created;

function keepSameFacts(
	shown: readonly FileEntry[],
	listed: readonly FileEntry[],
	compare: (a: FileEntry, b: FileEntry) => number,
	max: number
): FileEntry[] | null {
	const fresh = new Map<string, FileEntry>();
	for (const f of listed) fresh.set(f.path, f);
	if (fresh.size !== listed.length) return null;
	const kept: FileEntry[] = [];
	let dropped = 0;
	for (const old of shown) {
		const now = fresh.get(old.path);
		if (now && sameFacts(old, now)) {
			kept.push(now);
			fresh.delete(old.path);
		} else if (++dropped > max) return null;
	}
	if (fresh.size > max) return null;
	return mergeIn(kept, [...fresh.values()], compare).sorted;
}

/**
 * `kept` with `added` put in by binary search, each after its equals, in one pass over `kept`;
 * `tie` when an entry put in compares equal to the one before it, where a full sort could
 * order them the other way.
 */
function mergeIn(kept: FileEntry[], added: FileEntry[], compare: (a: FileEntry, b: FileEntry) => number): { sorted: FileEntry[]; tie: boolean } {
	if (added.length === 0) return { sorted: kept, tie: false };
	added.sort(compare);
	const out = new Array<FileEntry>(kept.length + added.length);
	let k = 0;
	let o = 0;
	let tie = false;
	for (const entry of added) {
		let lo = k;
		let hi = kept.length;
		while (lo < hi) {
			const mid = (lo + hi) >> 1;
			if (compare(entry, kept[mid]) < 0) hi = mid;
			else lo = mid + 1;
		}
		while (k < lo) out[o++] = kept[k++];
		if (o > 0 && compare(entry, out[o - 1]) === 0) tie = true;
		out[o++] = entry;
	}
	while (k < kept.length) out[o++] = kept[k++];
	return { sorted: out, tie };
}

/**
 * The shown order carried over one step of the listing (`removed` objects gone, `added` ones
 * new), without looking at the entries that stayed: `listedCount` is how many folders and files
 * the new list holds, to check the step accounts for all of them. `exact` when it is the order
 * a full sort would give, given that `shown` was: no entry put in ties with its neighbour.
 * Any number may go; more than `max` come in only when they come in order (as rows moved from a
 * pane sorted the same way do), so the merge costs no sort.
 */
export function stepShownOrder(
	shown: readonly FileEntry[],
	removed: readonly FileEntry[],
	added: readonly FileEntry[],
	listedCount: number,
	compare: (a: FileEntry, b: FileEntry) => number,
	max = KEPT_ORDER_MAX_CHANGES
): { sorted: FileEntry[]; exact: boolean } | null {
	const fresh = added.filter((f) => f.is_dir || f.is_file);
	if (fresh.length > max && !inOrder(fresh, compare)) return null;
	let kept: FileEntry[];
	if (removed.length === 0) kept = shown.slice();
	else {
		const gone = new Set(removed);
		kept = shown.filter((entry) => !gone.has(entry));
	}
	if (kept.length + fresh.length !== listedCount) return null;
	const { sorted, tie } = mergeIn(kept, fresh, compare);
	return { sorted, exact: !tie };
}

function inOrder(entries: readonly FileEntry[], compare: (a: FileEntry, b: FileEntry) => number): boolean {
	for (let i = 1; i < entries.length; i++) if (compare(entries[i - 1], entries[i]) > 0) return false;
	return true;
}
