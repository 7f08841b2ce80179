// A sort handed to the sort worker: the fields the comparator reads, as flat arrays, and back the
// sorted order as indexes into the list that was sent.
import type { FileEntry } from '../file-entry';
import { sortFiles, type SortContext, type SortCriteria } from './sorting';
import {
	isMetadataColumn,
	propertyValueOf,
	type MetadataFields,
	type MetadataValue,
	type PropertyDef,
	type PropertyValue,
	type WorkspaceFields
} from './workspace-fields';

const IS_DIR = 1;
const IS_FILE = 2;
const BUILT_IN_FIELDS = new Set(['name', 'size', 'created', 'modified', 'type', 'extension', 'fileType']);

// Names are joined into one text: posting one long string costs far less than 100,000 short ones.
// NUL never occurs in a file name.
const NAME_SEPARATOR = '\0';

/** The fields of a listing that the comparator reads, as flat arrays. */
export interface SortListing {
	count: number;
	names: string;
	kinds: Uint8Array;
	size: Float64Array;
	created: Float64Array;
	modified: Float64Array;
}

export interface SortJob {
	/** The listing to sort; null to sort the one the previous job sent again. */
	listing: SortListing | null;
	criteria: SortCriteria[];
	foldersFirst: boolean;
	inWorkspace: boolean;
	/** Each entry's ready value, per metadata criterion. */
	metadata: Record<string, (MetadataValue | undefined)[]>;
	/** The definition and each entry's value, per Workspace property criterion. */
	properties: Record<string, { def: PropertyDef; values: (PropertyValue | undefined)[] }>;
}

export function encodeListing(files: readonly FileEntry[]): SortListing {
	const n = files.length;
	const names = new Array<string>(n);
	const listing: SortListing = {
		count: n,
		names: '',
		kinds: new Uint8Array(n),
		size: new Float64Array(n),
		created: new Float64Array(n),
		modified: new Float64Array(n)
	};
	for (let i = 0; i < n; i++) {
		const f = files[i];
		names[i] = f.name;
		listing.kinds[i] = (f.is_dir ? IS_DIR : 0) | (f.is_file ? IS_FILE : 0);
		listing.size[i] = f.size ?? 0;
		listing.created[i] = f.created ?? 0;
		listing.modified[i] = f.modified ?? 0;
	}
	listing.names = names.join(NAME_SEPARATOR);
	return listing;
}

/**
 * The job for `files`, with their listing unless `withListing` is false (the sender adds it when
 * the worker lacks it). Metadata and Workspace values are read here, once per entry, so the worker
 * compares the same values the pane would; `plain` strips reactive wrappers so they can be posted.
 */
export function encodeSortJob(
	files: readonly FileEntry[],
	criteria: readonly SortCriteria[],
	context: SortContext,
	plain: <T>(value: T) => T = (v) => v,
	withListing = true
): SortJob {
	const job: SortJob = {
		listing: withListing ? encodeListing(files) : null,
		criteria: criteria.map((c) => ({ property: c.property, order: c.order })),
		foldersFirst: context.foldersFirst,
		inWorkspace: context.workspace.isInWorkspace,
		metadata: {},
		properties: {}
	};
	for (const { property } of criteria) {
		if (BUILT_IN_FIELDS.has(property)) continue;
		if (isMetadataColumn(property)) {
			job.metadata[property] = files.map((f) => plain(context.metadata.readyValue(f, property)));
			continue;
		}
		const def = context.workspace.isInWorkspace ? context.workspace.getProperty(property) : undefined;
		if (!def) continue;
		const read = context.workspace.valueReader?.() ?? ((path: string, id: string) => propertyValueOf(context.workspace, { path } as FileEntry, id));
		job.properties[property] = { def: plain(def), values: files.map((f) => sortedFields(read(f.path, property), plain)) };
	}
	return job;
}

/** The fields of a value the comparator reads, copied: a whole value costs more to copy and post. */
function sortedFields(value: PropertyValue | undefined, plain: <T>(value: T) => T): PropertyValue | undefined {
	if (!value) return undefined;
	const out: PropertyValue = {};
	if (value.valueNumber != null) out.valueNumber = value.valueNumber;
	if (value.valueText != null) out.valueText = value.valueText;
	if (value.valueDate != null) out.valueDate = value.valueDate;
	if (value.valueBoolean != null) out.valueBoolean = value.valueBoolean;
	if (value.selectedOptions != null) out.selectedOptions = [...value.selectedOptions];
	if (value.formulaResult != null) out.formulaResult = plain(value.formulaResult);
	return out;
}

export const transferablesOf = (job: SortJob): ArrayBuffer[] =>
	job.listing ? [job.listing.kinds, job.listing.size, job.listing.created, job.listing.modified].map((a) => a.buffer as ArrayBuffer) : [];

interface JobEntry extends FileEntry {
	index: number;
}

function decodeListing(listing: SortListing): JobEntry[] {
	const names = listing.count === 0 ? [] : listing.names.split(NAME_SEPARATOR);
	return names.map((name, index) => ({
		index,
		name,
		path: String(index),
		is_dir: (listing.kinds[index] & IS_DIR) !== 0,
		is_file: (listing.kinds[index] & IS_FILE) !== 0,
		is_workspace: false,
		is_child_workspace: false,
		is_symlink: false,
		symlink_target: null,
		symlink_broken: false,
		online_only: false,
		size: listing.size[index],
		created: listing.created[index],
		modified: listing.modified[index],
		exif_data: null
	}));
}

/**
 * The worker's side: keeps the last listing it was sent, so sorting it again by other criteria
 * sends only the criteria, and its name keys are computed once.
 */
export class SortJobRunner {
	#entries: JobEntry[] | null = null;

	/** Sorts with the pane's own comparator; answers the sorted indexes. */
	run(job: SortJob): Int32Array {
		if (job.listing) this.#entries = decodeListing(job.listing);
		const entries = this.#entries;
		if (!entries) throw new Error('no listing to sort');
		const metadata: MetadataFields = { readyValue: (entry, id) => job.metadata[id]?.[(entry as JobEntry).index] };
		const workspace: WorkspaceFields = {
			isInWorkspace: job.inWorkspace,
			properties: Object.values(job.properties).map((p) => p.def),
			getProperty: (id) => job.properties[id]?.def,
			fileIdForPath: (path) => path,
			getPropertyValueByFileId: (fileId, id) => job.properties[id]?.values[Number(fileId)],
			getPropertyValue: () => undefined
		};
		const sorted = sortFiles(entries, job.criteria, { foldersFirst: job.foldersFirst, workspace, metadata }) as JobEntry[];
		const order = new Int32Array(sorted.length);
		for (let i = 0; i < sorted.length; i++) order[i] = sorted[i].index;
		return order;
	}
}

/** One job on its own. */
export const runSortJob = (job: SortJob): Int32Array => new SortJobRunner().run(job);

/** The listing in the order the worker answered. */
export function applySortOrder(files: readonly FileEntry[], order: Int32Array): FileEntry[] {
	const out = new Array<FileEntry>(order.length);
	for (let i = 0; i < order.length; i++) out[i] = files[order[i]];
	return out;
}
