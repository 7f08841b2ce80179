// What metadata the Details view asks for: the mounted rows' window and the files sorting,
// filtering, grouping or calculations need. New demand is placed before old demand is let go,
// so a row moving from overscan to visible never loses its place in the queue.
import { isParentEntry, type FileEntry } from '../../file-entry';
import type { MetadataDemandPriority } from '../../view-model/metadata-value-cache.svelte';

export const VISIBLE_OWNER = 'details:visible';
export const OVERSCAN_OWNER = 'details:overscan';
export const SEMANTIC_OWNER = 'details:semantic';

export interface MetadataDemandTarget {
	request(ownerId: string, file: FileEntry, priority: MetadataDemandPriority): Promise<void>;
	release(ownerId: string, file: FileEntry): void;
}

type Demand = Map<string, FileEntry>;

const isDemandable = (f: FileEntry) => f.is_file && !f.is_dir && !isParentEntry(f);
const sameContent = (a: FileEntry, b: FileEntry) => a.size === b.size && a.modified === b.modified;

function demandOf(files: readonly FileEntry[], without?: Demand): Demand {
	const out: Demand = new Map();
	for (const f of files) if (isDemandable(f) && !without?.has(f.path)) out.set(f.path, f);
	return out;
}

function sameDemand(a: Demand, b: Demand): boolean {
	if (a.size !== b.size) return false;
	for (const [path, f] of a) {
		const other = b.get(path);
		if (!other || !sameContent(f, other)) return false;
	}
	return true;
}

export class DetailsMetadataDemand {
	readonly #target: MetadataDemandTarget;
	#key = '';
	#visible: Demand = new Map();
	#overscan: Demand = new Map();
	#semantic: Demand = new Map();

	constructor(target: MetadataDemandTarget) {
		this.#target = target;
	}

	/** The mounted rows split by the viewport; key names the visible metadata columns (empty: none). */
	setWindow(key: string, visible: readonly FileEntry[], overscan: readonly FileEntry[]): void {
		const nextVisible = key ? demandOf(visible) : new Map();
		const nextOverscan = key ? demandOf(overscan, nextVisible) : new Map();
		if (key === this.#key && sameDemand(nextVisible, this.#visible) && sameDemand(nextOverscan, this.#overscan)) return;
		for (const f of nextVisible.values()) void this.#target.request(VISIBLE_OWNER, f, 'visible');
		for (const f of nextOverscan.values()) void this.#target.request(OVERSCAN_OWNER, f, 'overscan');
		this.#releaseGone(VISIBLE_OWNER, this.#visible, nextVisible);
		this.#releaseGone(OVERSCAN_OWNER, this.#overscan, nextOverscan);
		this.#key = key;
		this.#visible = nextVisible;
		this.#overscan = nextOverscan;
	}

	/** The files a sort, filter, group or calculation on a metadata field needs. */
	setSemantic(files: readonly FileEntry[]): void {
		const next = demandOf(files);
		if (sameDemand(next, this.#semantic)) return;
		for (const f of next.values()) {
			const had = this.#semantic.get(f.path);
			if (!had || !sameContent(had, f)) void this.#target.request(SEMANTIC_OWNER, f, 'semantic');
		}
		this.#releaseGone(SEMANTIC_OWNER, this.#semantic, next);
		this.#semantic = next;
	}

	dispose(): void {
		this.setWindow('', [], []);
		this.setSemantic([]);
	}

	#releaseGone(owner: string, previous: Demand, next: Demand): void {
		for (const [path, f] of previous) {
			const now = next.get(path);
			if (!now || !sameContent(now, f)) this.#target.release(owner, f);
		}
	}
}

/** The semantic files: every listed file when a sort, filter or group names a metadata field,
 *  plus the sorted files when a shown calculation runs on a metadata column. */
export function semanticMetadataFiles(input: {
	listed: readonly FileEntry[];
	sorted: readonly FileEntry[];
	namedFields: readonly string[];
	calculatesMetadata: boolean;
}): FileEntry[] {
	const byPath = new Map<string, FileEntry>();
	if (input.namedFields.some((id) => id.startsWith('meta:'))) for (const f of input.listed) byPath.set(f.path, f);
	if (input.calculatesMetadata) for (const f of input.sorted) byPath.set(f.path, f);
	return [...byPath.values()];
}
