// Extracts file metadata only for files something needs, in order of need, one snapshot per path.
import { SvelteMap } from 'svelte/reactivity';
import TinyQueue from 'tinyqueue';
import { getExtension } from 'brenmoor-ui';
import { listingStepOf } from '../directory-runtime/listing-changes';
import { isParentEntry, type FileEntry } from '../file-entry';
import { selectedOptionId } from './workspace-fields';

export type MetadataExtractionLane = 'native' | 'external';
export type MetadataDemandPriority = 'visible' | 'overscan' | 'semantic';
export type MetadataStatus = 'idle' | 'loading' | 'ready' | 'error';

export interface MetadataPathSnapshot {
	contentKey: string | null;
	status: MetadataStatus;
	data?: Record<string, unknown>;
	revision: number;
}

export type MetadataMetric =
	| { type: 'path-notification'; path: string; count: 1; reason?: string }
	| { type: 'wait'; path: string; priority: MetadataDemandPriority; lane: MetadataExtractionLane; ms: number }
	| { type: 'completion'; path: string; priority: MetadataDemandPriority; lane: MetadataExtractionLane; count: 1; status: MetadataStatus }
	| { type: 'cancellation'; path: string; priority: MetadataDemandPriority; lane: MetadataExtractionLane; count: 1; reason: string }
	| { type: 'queue-depth'; queued: number; running: number };

export interface MetadataExtractor {
	/** The merged metadata of the file from every provider. */
	extract(file: FileEntry): Promise<Record<string, unknown>>;
	/** Forgets what the providers hold for a path. */
	forgetPath?(path: string): void;
}

const EXTERNAL_EXTENSIONS = new Set(
	(
		'raw dng cr2 cr3 crw nef nrw arw srf sr2 orf rw2 raf pef ptx rwl srw x3f dcr kdc 3fr fff iiq mef mrw erf mos bay ' +
		'mp4 webm ogg ogv mov m4v avi mkv mpeg mpg 3gp'
	).split(' ')
);
const RANK: Record<MetadataDemandPriority, number> = { visible: 3, overscan: 2, semantic: 1 };
const BURST_LIMIT = 8;
const IDLE: MetadataPathSnapshot = Object.freeze({ contentKey: null, status: 'idle', revision: 0 });

export const extractionLane = (name: string): MetadataExtractionLane => (EXTERNAL_EXTENSIONS.has(getExtension(name)) ? 'external' : 'native');
export const contentKey = (f: FileEntry) => `${f.path}\0${f.size}\0${f.modified ?? ''}`;
export const isExtractable = (f: FileEntry) => f.is_file && !f.is_dir && !isParentEntry(f);

interface Job {
	key: string;
	file: FileEntry;
	lane: MetadataExtractionLane;
	owners: Map<string, MetadataDemandPriority>;
	sequence: number;
	queuedAt: number;
	generation: number;
	state: 'queued' | 'running';
	/** Its place in the queues while queued; entries it left behind are skipped when they come up. */
	entry: QueueEntry | null;
	done: Promise<void>;
	finish: () => void;
}

interface QueueEntry {
	job: Job;
	priority: MetadataDemandPriority;
}

const PRIORITIES: readonly MetadataDemandPriority[] = ['visible', 'overscan', 'semantic'];
// Left-behind entries are swept out once they outnumber the queued jobs by this much.
const STALE_SLACK = 1024;

const effective = (job: Job): MetadataDemandPriority => {
	let best: MetadataDemandPriority = 'semantic';
	for (const p of job.owners.values()) if (RANK[p] > RANK[best]) best = p;
	return best;
};

const oldestFirst = (a: QueueEntry, b: QueueEntry) => a.job.sequence - b.job.sequence;
const older = (a: QueueEntry | undefined, b: QueueEntry | undefined) => (!a ? b : !b ? a : a.job.sequence <= b.job.sequence ? a : b);
type LaneQueues = Record<MetadataDemandPriority, TinyQueue<QueueEntry>>;
const emptyQueues = (): LaneQueues => ({ visible: new TinyQueue([], oldestFirst), overscan: new TinyQueue([], oldestFirst), semantic: new TinyQueue([], oldestFirst) });

export class MetadataValueCache {
	#snapshots = new SvelteMap<string, MetadataPathSnapshot>();
	#jobs = new Map<string, Job>();
	#jobsByPath = new Map<string, Job[]>();
	// Per lane, one queue per priority, oldest first: picking the next job reads three heads.
	#queues: Record<MetadataExtractionLane, LaneQueues> = { native: emptyQueues(), external: emptyQueues() };
	#queued = 0;
	#stale = 0;
	// Bumped once per batch of queue changes, so readers of the counts update once per batch.
	#published = $state(0);
	#publishPending = false;
	// The listing's paths, built only when a check needs them: hashing 100,000 paths on every
	// listing would delay the listing's first rows.
	#listing: readonly FileEntry[] | null = null;
	#allowedPaths: Set<string> | null = null;
	#generation = new Map<string, number>();
	#running: Record<MetadataExtractionLane, number> = { native: 0, external: 0 };
	#burst: Record<MetadataExtractionLane, number> = { native: 0, external: 0 };
	#limits: Record<MetadataExtractionLane, number>;
	#sequence = 0;
	#listeners = new Set<(m: MetadataMetric) => void>();
	#pathListeners = new Set<(path: string) => void>();
	#extractor: MetadataExtractor;
	#onceOwner = 0;
	#destroyed = false;

	constructor(extractor: MetadataExtractor, limits: { native?: number; external?: number } = {}) {
		this.#extractor = extractor;
		this.#limits = { native: Math.max(1, limits.native ?? 4), external: Math.max(1, limits.external ?? 1) };
	}

	/** Jobs waiting to start. */
	get queueDepth(): number {
		void this.#published;
		return this.#queued;
	}

	/** Extractions under way. */
	get runningCount(): number {
		void this.#published;
		return this.#running.native + this.#running.external;
	}

	pathSnapshot(path: string): MetadataPathSnapshot {
		return this.#snapshots.get(path) ?? IDLE;
	}

	pathRevision(path: string): number {
		return this.pathSnapshot(path).revision;
	}

	peek(file: FileEntry): Record<string, unknown> | undefined {
		const s = this.pathSnapshot(file.path);
		return s.status === 'ready' && s.contentKey === contentKey(file) ? s.data : undefined;
	}

	getStatus(file: FileEntry): MetadataStatus {
		if (!isExtractable(file)) return 'idle';
		const s = this.pathSnapshot(file.path);
		return s.contentKey === contentKey(file) ? s.status : 'idle';
	}

	/** Per-path change notifications (the calculation engine listens). */
	subscribe(listener: (path: string) => void): () => void {
		this.#pathListeners.add(listener);
		return () => this.#pathListeners.delete(listener);
	}

	onMetric(listener: (m: MetadataMetric) => void): () => void {
		this.#listeners.add(listener);
		return () => this.#listeners.delete(listener);
	}

	pruneToListing(files: readonly FileEntry[]): void {
		// A listing brought up to date from the one held changes only the paths its step names.
		const step = listingStepOf(files);
		const kept = this.#allowedPaths;
		if (step && kept && step.from === this.#listing) {
			this.#listing = files;
			for (const entry of step.removed) kept.delete(entry.path);
			for (const entry of step.added) kept.add(entry.path);
			for (const entry of step.removed) if (!kept.has(entry.path) && this.#snapshots.has(entry.path)) this.#evict(entry.path, 'listing-prune');
			this.#cancelQueuedOutside(kept);
		} else {
			this.#listing = files;
			this.#allowedPaths = null;
			if (this.#snapshots.size > 0 || this.#jobs.size > 0) {
				const allowed = this.#allowed!;
				for (const path of [...this.#snapshots.keys()]) if (!allowed.has(path)) this.#evict(path, 'listing-prune');
				this.#cancelQueuedOutside(allowed);
			}
		}
		this.#publishQueue();
		this.#pump();
	}

	#cancelQueuedOutside(allowed: ReadonlySet<string>) {
		for (const job of [...this.#jobs.values()]) {
			if (job.state === 'queued' && !allowed.has(job.file.path)) this.#cancel(job, 'listing-prune');
		}
	}

	get #allowed(): Set<string> | null {
		if (this.#listing && !this.#allowedPaths) this.#allowedPaths = new Set(this.#listing.map((f) => f.path));
		return this.#allowedPaths;
	}

	request(ownerId: string, file: FileEntry, priority: MetadataDemandPriority): Promise<void> {
		if (!isExtractable(file)) return Promise.resolve();
		if (this.#allowed && !this.#allowed.has(file.path)) return Promise.resolve();
		const key = contentKey(file);
		const snap = this.#snapshots.get(file.path);
		if (snap && snap.contentKey === key && (snap.status === 'ready' || snap.status === 'error')) return Promise.resolve();
		let job = this.#jobs.get(key);
		if (!job) {
			let finish = () => {};
			const done = new Promise<void>((resolve) => (finish = resolve));
			job = {
				key,
				file,
				lane: extractionLane(file.name),
				owners: new Map(),
				sequence: ++this.#sequence,
				queuedAt: Date.now(),
				generation: this.#generation.get(file.path) ?? 0,
				state: 'queued',
				entry: null,
				done,
				finish
			};
			this.#add(job);
		}
		job.owners.set(ownerId, priority);
		if (job.state === 'queued') this.#enqueue(job);
		this.#publishQueue();
		this.#pump();
		return job.done;
	}

	release(ownerId: string, file: FileEntry): void {
		const job = this.#jobs.get(contentKey(file));
		if (!job || !job.owners.delete(ownerId) || job.state !== 'queued') return;
		if (job.owners.size === 0) this.#cancel(job, 'released');
		else this.#enqueue(job);
		this.#publishQueue();
		this.#pump();
	}

	async ensureLoaded(file: FileEntry): Promise<void> {
		const owner = `ensure:${++this.#onceOwner}`;
		try {
			await this.request(owner, file, 'semantic');
		} finally {
			this.release(owner, file);
		}
	}

	invalidatePath(path: string, providerId?: string): void {
		this.#generation.set(path, (this.#generation.get(path) ?? 0) + 1);
		this.#extractor.forgetPath?.(path);
		this.#evict(path, providerId ? `provider:${providerId}` : 'path');
		for (const job of [...(this.#jobsByPath.get(path) ?? [])]) if (job.state === 'queued') this.#cancel(job, 'invalidated');
		this.#publishQueue();
		this.#pump();
	}

	/** Cancels queued work and starts none; running extractions finish unseen. */
	destroy(): void {
		this.#destroyed = true;
		for (const job of [...this.#jobs.values()]) if (job.state === 'queued') this.#cancel(job, 'destroyed');
		this.#publishQueue();
		this.#pathListeners.clear();
		this.#listeners.clear();
	}

	#add(job: Job) {
		this.#jobs.set(job.key, job);
		const jobs = this.#jobsByPath.get(job.file.path);
		if (jobs) jobs.push(job);
		else this.#jobsByPath.set(job.file.path, [job]);
		this.#queued++;
	}

	#remove(job: Job) {
		this.#jobs.delete(job.key);
		const jobs = this.#jobsByPath.get(job.file.path);
		if (!jobs) return;
		if (jobs.length === 1) this.#jobsByPath.delete(job.file.path);
		else jobs.splice(jobs.indexOf(job), 1);
	}

	/** Files the job under its current priority, unless it is there already. */
	#enqueue(job: Job) {
		const priority = effective(job);
		if (job.entry?.priority === priority) return;
		this.#unqueue(job);
		job.entry = { job, priority };
		this.#queues[job.lane][priority].push(job.entry);
	}

	#unqueue(job: Job) {
		if (!job.entry) return;
		job.entry = null;
		if (++this.#stale > this.#queued + STALE_SLACK) this.#sweep();
	}

	#sweep() {
		const queues = { native: emptyQueues(), external: emptyQueues() };
		for (const job of this.#jobs.values()) if (job.entry) queues[job.lane][job.entry.priority].push(job.entry);
		this.#queues = queues;
		this.#stale = 0;
	}

	/** The oldest job still queued under this priority. */
	#head(lane: MetadataExtractionLane, priority: MetadataDemandPriority): QueueEntry | undefined {
		const queue = this.#queues[lane][priority];
		for (;;) {
			const top = queue.peek();
			if (!top || top.job.entry === top) return top;
			queue.pop();
			this.#stale--;
		}
	}

	#pick(lane: MetadataExtractionLane): QueueEntry | undefined {
		if (this.#running[lane] >= this.#limits[lane]) return undefined;
		if (this.#burst[lane] >= BURST_LIMIT) {
			const other = older(this.#head(lane, 'overscan'), this.#head(lane, 'semantic'));
			if (other) return other;
		}
		for (const priority of PRIORITIES) {
			const head = this.#head(lane, priority);
			if (head) return head;
		}
		return undefined;
	}

	#pump() {
		if (this.#destroyed) return;
		for (;;) {
			const native = this.#pick('native');
			const external = this.#pick('external');
			let next = native ?? external;
			if (native && external) {
				const d = RANK[external.priority] - RANK[native.priority];
				next = d > 0 || (d === 0 && external.job.sequence < native.job.sequence) ? external : native;
			}
			if (!next) return;
			this.#start(next.job);
		}
	}

	#start(job: Job) {
		const priority = effective(job);
		this.#burst[job.lane] = priority === 'visible' ? this.#burst[job.lane] + 1 : 0;
		this.#unqueue(job);
		job.state = 'running';
		this.#queued--;
		this.#running[job.lane]++;
		this.#emit({ type: 'wait', path: job.file.path, priority, lane: job.lane, ms: Date.now() - job.queuedAt });
		this.#setSnapshot(job.file.path, { contentKey: job.key, status: 'loading' });
		this.#publishQueue();
		this.#extractor.extract(job.file).then(
			(data) => this.#complete(job, priority, 'ready', data),
			() => this.#complete(job, priority, 'error')
		);
	}

	#complete(job: Job, priority: MetadataDemandPriority, status: MetadataStatus, data?: Record<string, unknown>) {
		const path = job.file.path;
		const current = this.#snapshots.get(path);
		const stillWanted =
			(!this.#allowed || this.#allowed.has(path)) &&
			(this.#generation.get(path) ?? 0) === job.generation &&
			current?.contentKey === job.key;
		if (stillWanted) this.#setSnapshot(path, { contentKey: job.key, status, data });
		this.#remove(job);
		this.#running[job.lane]--;
		job.finish();
		this.#emit({ type: 'completion', path, priority, lane: job.lane, count: 1, status });
		this.#publishQueue();
		this.#pump();
	}

	#cancel(job: Job, reason: string) {
		this.#unqueue(job);
		this.#remove(job);
		this.#queued--;
		job.finish();
		this.#emit({ type: 'cancellation', path: job.file.path, priority: effective(job), lane: job.lane, count: 1, reason });
	}

	#evict(path: string, reason: string) {
		if (!this.#snapshots.has(path)) return;
		this.#setSnapshot(path, { contentKey: null, status: 'idle' }, reason);
		this.#snapshots.delete(path);
	}

	#setSnapshot(path: string, next: Omit<MetadataPathSnapshot, 'revision'>, reason?: string) {
		const revision = (this.#snapshots.get(path)?.revision ?? 0) + 1;
		this.#snapshots.set(path, { ...next, revision });
		this.#emit({ type: 'path-notification', path, count: 1, ...(reason ? { reason } : {}) });
		for (const listener of this.#pathListeners) listener(path);
	}

	/** Tells the counts once the current batch of requests and completions is over. */
	#publishQueue() {
		if (this.#publishPending) return;
		this.#publishPending = true;
		queueMicrotask(() => {
			this.#publishPending = false;
			this.#published++;
			this.#emit({ type: 'queue-depth', queued: this.#queued, running: this.#running.native + this.#running.external });
		});
	}

	#emit(metric: MetadataMetric) {
		for (const listener of this.#listeners) listener(metric);
	}
}

export interface CaptionColumn {
	id: string;
	visibilitySource?: string;
}

/** Visible columns other than name and metadata columns shown automatically. */
export function thumbnailCaptionEligibleColumns<T extends CaptionColumn>(visible: readonly T[]): T[] {
	return visible.filter((c) => c.id !== 'name' && !(c.id.startsWith('meta:') && c.visibilitySource === 'auto'));
}

export const CAPTION_LINE_HEIGHT = 16;
export const CAPTION_NAME_ROW_HEIGHT = 24;
export const CAPTION_MAX_FIXED_LINES = 3;

export function thumbnailCaptionSlotCount(visible: readonly CaptionColumn[], naturalHeight: boolean): number {
	return naturalHeight ? 0 : Math.min(CAPTION_MAX_FIXED_LINES, thumbnailCaptionEligibleColumns(visible).length);
}

export function thumbnailCaptionColumns<T extends CaptionColumn>(visible: readonly T[], naturalHeight: boolean): T[] {
	const eligible = thumbnailCaptionEligibleColumns(visible);
	return naturalHeight ? eligible : eligible.slice(0, CAPTION_MAX_FIXED_LINES);
}

export function thumbnailTextAlignClass(visible: readonly CaptionColumn[], naturalHeight: boolean): 'left' | 'center' {
	if (naturalHeight) return 'left';
	return thumbnailCaptionSlotCount(visible, false) > 0 ? 'left' : 'center';
}

export function thumbnailCaptionSelectedOptions<O extends { id: string }>(
	property: { type: string; options?: O[] },
	value: { valueText?: string | null; selectedOptions?: string[] | null } | string | null | undefined
): O[] {
	const options = property.options ?? [];
	if (property.type === 'multi-select' || property.type === 'tags') {
		const ids = new Set(typeof value === 'object' && value ? (value.selectedOptions ?? []) : []);
		return options.filter((o) => ids.has(o.id));
	}
	if (property.type === 'select' || property.type === 'status') {
		const id = typeof value === 'string' ? value : selectedOptionId(value);
		return options.filter((o) => o.id === id);
	}
	return [];
}
