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

export interface SortJob {
	count: number;
	names: string;
	kinds: Uint8Array;
	size: Float64Array;
	created: Float64Array;
	modified: Float64Array;
	criteria: SortCriteria[];
	foldersFirst: boolean;
	inWorkspace: boolean;
	/** Each entry's ready value, per metadata criterion. */
	metadata: Record<string, (MetadataValue | undefined)[]>;
	/** The definition and each entry's value, per Workspace property criterion. */
	properties: Record<string, { def: PropertyDef; values: (PropertyValue | undefined)[] }>;
}

/**
 * The job for `files`. Metadata and Workspace values are read here, once per entry, so the worker
 * compares the same values the pane would; `plain` strips reactive wrappers so they can be posted.
 */
export function encodeSortJob(
	files: readonly FileEntry[],
	criteria: readonly SortCriteria[],
	context: SortContext,
	plain: <T>(value: T) => T = (v) => v
): SortJob {
	const n = files.length;
	const names = new Array<string>(n);
	const job: SortJob = {
		count: n,
		names: '',
		kinds: new Uint8Array(n),
		size: new Float64Array(n),
		created: new Float64Array(n),
		modified: new Float64Array(n),
		criteria: criteria.map((c) => ({ property: c.property, order: c.order })),
		foldersFirst: context.foldersFirst,
		inWorkspace: context.workspace.isInWorkspace,
		metadata: {},
		properties: {}
	};
	for (let i = 0; i < n; i++) {
		const f = files[i];
		names[i] = f.name;
		job.kinds[i] = (f.is_dir ? IS_DIR : 0) | (f.is_file ? IS_FILE : 0);
		job.size[i] = f.size ?? 0;
		job.created[i] = f.created ?? 0;
		job.modified[i] = f.modified ?? 0;
	}
	job.names = names.join(NAME_SEPARATOR);
	for (const { property } of criteria) {
		if (BUILT_IN_FIELDS.has(property)) continue;
		if (isMetadataColumn(property)) {
			job.metadata[property] = files.map((f) => plain(context.metadata.readyValue(f, property)));
			continue;
		}
		const def = context.workspace.isInWorkspace ? context.workspace.getProperty(property) : undefined;
		if (def) job.properties[property] = { def: plain(def), values: files.map((f) => plain(propertyValueOf(context.workspace, f, property))) };
	}
	return job;
}

export const transferablesOf = (job: SortJob): ArrayBuffer[] =>
	[job.kinds, job.size, job.created, job.modified].map((a) => a.buffer as ArrayBuffer);

interface JobEntry extends FileEntry {
	index: number;
}

/** Sorts the job with the pane's own comparator; answers the sorted indexes. */
export function runSortJob(job: SortJob): Int32Array {
	const names = job.count === 0 ? [] : job.names.split(NAME_SEPARATOR);
	const entries: JobEntry[] = names.map((name, index) => ({
		index,
		name,
		path: String(index),
		is_dir: (job.kinds[index] & IS_DIR) !== 0,
		is_file: (job.kinds[index] & IS_FILE) !== 0,
		is_workspace: false,
		is_child_workspace: false,
		is_symlink: false,
		symlink_target: null,
		symlink_broken: false,
		online_only: false,
		size: job.size[index],
		created: job.created[index],
		modified: job.modified[index],
		exif_data: null
	}));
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
	return Int32Array.from(sorted, (e) => e.index);
}

/** The listing in the order the worker answered. */
export const applySortOrder = (files: readonly FileEntry[], order: Int32Array): FileEntry[] => Array.from(order, (i) => files[i]);
