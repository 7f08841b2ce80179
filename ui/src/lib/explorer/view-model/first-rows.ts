// The first rows of a large listing, picked from its columns before its entries are made, so a
// pane draws them before the listing's other objects and its full sort.
import type { FileEntry } from '../file-entry';
import { listingEntryReader, type FirstRows, type ListingColumns } from '../directory-runtime/listing-encoding';
import { plainVisibility, type CompiledHiddenGlobs } from '../visibility';
import { firstInOrder, PROVISIONAL_HEAD } from './sort-worker-client';
import { isPrintableAscii } from './collation-keys';
import { createTextLeadRejection, type SortContext, type SortCriteria } from './sorting';
import { propertyValueOf } from './workspace-fields';

// The fields every listing entry carries.
const LISTED_FIELDS = new Set(['name', 'size', 'created', 'modified', 'type', 'extension', 'fileType']);

export interface FirstRowsFilter {
	showHidden: boolean;
	showFiles: boolean;
	globs: CompiledHiddenGlobs;
}

/**
 * The first `head` entries that a plain filter (`filterPlainVisible`) and a full sort by listing
 * fields (or, `withPaths`, also by values found by each entry's path) would show, in that order,
 * and their indexes in the listing. Only those entries are made; the others are compared through
 * one reused record, and most names are passed over by their first characters in the joined
 * names, without being made.
 */
export function pickFirstRows(
	folder: string,
	columns: ListingColumns,
	criteria: readonly SortCriteria[],
	context: SortContext,
	filter: FirstRowsFilter,
	head = PROVISIONAL_HEAD,
	withPaths = false
): FirstRows {
	if (columns.count === 0) return { entries: [], indexes: [] };
	const reader = listingEntryReader(folder, columns);
	const { names, bounds, nameAt, pathAt, isDir, isFile } = reader;
	if (withPaths) {
		// A property none of the entries has a value of yet ties them all: the pick goes without it.
		const held = (property: string) => {
			const holds = context.workspace.holdsValuesOf?.(property);
			if (holds !== undefined) return holds;
			for (let i = 0; i < columns.count; i++) if (propertyValueOf(context.workspace, { path: pathAt(i) } as FileEntry, property) !== undefined) return true;
			return false;
		};
		criteria = criteria.filter((c) => LISTED_FIELDS.has(c.property) || held(c.property));
		withPaths = !criteria.every((c) => LISTED_FIELDS.has(c.property));
	}
	const visible = plainVisibility(filter.showHidden, filter.showFiles, filter.globs);
	const probe: FileEntry = reader.entryAt(0);
	const { size, created, modified } = columns;
	const at = (i: number): FileEntry | null => {
		const dir = isDir(i);
		const file = isFile(i);
		if (!dir && !file) return null;
		const name = nameAt(i);
		if (!visible(name, dir, pathAt, i)) return null;
		// The fields the comparator reads of a listing entry.
		probe.name = name;
		probe.is_dir = dir;
		probe.is_file = file;
		probe.size = size[i];
		const c = created[i];
		const m = modified[i];
		probe.created = c === null || c !== c ? null : c;
		probe.modified = m === null || m !== m ? null : m;
		// A Workspace value is found by the entry's path.
		if (withPaths) probe.path = pathAt(i);
		return probe;
	};
	const leadRejects = createTextLeadRejection(criteria, context, isPrintableAscii(names));
	const after = leadRejects && ((i: number, bound: FileEntry) => leadRejects(names, bounds[i], bounds[i + 1] - 1, isDir(i), bound));
	return firstInOrder(columns.count, at, (i) => reader.entryAt(i), criteria, context, head, after ?? undefined);
}
