// The first rows of a large listing, picked from its columns before its entries are made, so a
// pane draws them before the listing's other objects and its full sort.
import { PARENT_ENTRY_NAME, type FileEntry } from '../file-entry';
import { listingEntryReader, type FirstRows, type ListingColumns } from '../directory-runtime/listing-encoding';
import { plainVisibility, type CompiledHiddenGlobs } from '../visibility';
import { firstInOrder, PROVISIONAL_HEAD } from './sort-worker-client';
import { isPrintableAscii } from './collation-keys';
import { leadingKeys, namePrefixKey, type LeadingKeys, type SortContext, type SortCriteria } from './sorting';
import { propertyValueOf } from './workspace-fields';
import type { PropertyDef, PropertyValue, WorkspaceFields } from './workspace-fields';

// The fields every listing entry carries.
const LISTED_FIELDS = new Set(['name', 'size', 'created', 'modified', 'type', 'extension', 'fileType']);

export interface FirstRowsFilter {
	showHidden: boolean;
	showFiles: boolean;
	globs: CompiledHiddenGlobs;
}

/** Entry `i`'s value of the leading property, read by its index in the listing. */
export type LeadAt = (i: number, propertyId: string) => PropertyValue | undefined;

/**
 * The first `head` entries that a plain filter (`filterPlainVisible`) and a full sort by listing
 * fields (or, `withPaths`, also by values found by each entry's path) would show, in that order,
 * and their indexes in the listing. Only those entries are made; the others are compared through
 * one reused record, and most are passed over by their leading keys, read from the joined names
 * and the number columns without making the names; `leadAt`, when given, reads the leading
 * property's values by index, without making the paths.
 */
export function pickFirstRows(
	folder: string,
	columns: ListingColumns,
	criteria: readonly SortCriteria[],
	context: SortContext,
	filter: FirstRowsFilter,
	head = PROVISIONAL_HEAD,
	withPaths = false,
	leadAt?: LeadAt
): FirstRows {
	if (columns.count === 0) return { entries: [], indexes: [] };
	const direct = context.workspace;
	// The leading keys read each entry's value of the leading property once, straight from the
	// values held, into `leadValues`; the comparisons of the probed and the kept entries take it from there.
	const leadValues: (PropertyValue | undefined)[] = [];
	const probed = { path: '', index: -1 };
	const kept = new Map<string, number>();
	const reader = listingEntryReader(folder, columns);
	const { nameAt, pathAt, isDir, isFile } = reader;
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
		const leading = criteria[0]?.property;
		const seed = (path: string, propertyId: string) => {
			if (propertyId !== leading) return undefined;
			const i = path === probed.path ? probed.index : kept.get(path);
			return i !== undefined && i in leadValues ? { value: leadValues[i] } : undefined;
		};
		if (withPaths) context = { ...context, workspace: readingOnce(context.workspace, seed) };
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
		if (withPaths) {
			probe.path = pathAt(i);
			probed.path = probe.path;
			probed.index = i;
		}
		return probe;
	};
	let readLead: ((path: string, propertyId: string) => PropertyValue | undefined) | undefined;
	if (withPaths) {
		const read = valuesOf(direct);
		readLead = (path, propertyId) => read(path, propertyId);
	}
	const lead = columns.count > head ? columnLeadingKeys(columns, reader, criteria, context, readLead, leadValues, leadAt) : null;
	const keep = (i: number) => {
		const entry = reader.entryAt(i);
		if (withPaths) kept.set(entry.path, i);
		return entry;
	};
	return firstInOrder(columns.count, at, keep, criteria, context, head, lead);
}

/**
 * The Workspace fields with each entry's value of a property read once, by the entry's path: the
 * pick compares each candidate with several kept entries, which would read it each time.
 */
function readingOnce(
	workspace: WorkspaceFields,
	seed: (path: string, propertyId: string) => { value: PropertyValue | undefined } | undefined
): WorkspaceFields {
	const definitions = new Map<string, PropertyDef | undefined>();
	const read = new Map<string, Map<string, PropertyValue | undefined>>();
	return {
		isInWorkspace: workspace.isInWorkspace,
		properties: workspace.properties,
		getProperty(id) {
			if (!definitions.has(id)) definitions.set(id, workspace.getProperty(id));
			return definitions.get(id);
		},
		// Every value is found by its path, below.
		fileIdForPath: () => undefined,
		getPropertyValueByFileId: () => undefined,
		getPropertyValue(path, propertyId) {
			let values = read.get(propertyId);
			if (!values) read.set(propertyId, (values = new Map()));
			if (values.has(path)) return values.get(path);
			const seeded = seed(path, propertyId);
			const value = seeded ? seeded.value : propertyValueOf(workspace, { path } as FileEntry, propertyId);
			values.set(path, value);
			return value;
		},
		holdsValuesOf: workspace.holdsValuesOf ? (id) => workspace.holdsValuesOf!(id) : undefined
	};
}

/** Reads many values by path, untracked: the Workspace's own reader where it has one. */
const valuesOf = (workspace: WorkspaceFields): ((path: string, propertyId: string) => PropertyValue | undefined) =>
	workspace.valueReader?.() ?? ((path, propertyId) => propertyValueOf(workspace, { path } as FileEntry, propertyId));

/** The leading keys of the columns' entries, each name's read in the joined names; `value` reads an entry's Workspace value. */
function columnLeadingKeys(
	columns: ListingColumns,
	reader: ReturnType<typeof listingEntryReader>,
	criteria: readonly SortCriteria[],
	context: SortContext,
	value: (path: string, propertyId: string) => PropertyValue | undefined = (path, propertyId) =>
		propertyValueOf(context.workspace, { path } as FileEntry, propertyId),
	read: (PropertyValue | undefined)[] = [],
	leadAt?: LeadAt
): LeadingKeys | null {
	const { names, bounds, isDir, pathAt } = reader;
	// Found once a name key is read.
	let mixed: Uint8Array | null | undefined;
	const { size, created, modified } = columns;
	const numbers = { size, created, modified };
	return leadingKeys(criteria, context, columns.count, {
		isDir,
		isParent: (i) => bounds[i + 1] - 1 - bounds[i] === PARENT_ENTRY_NAME.length && names.startsWith(PARENT_ENTRY_NAME, bounds[i]),
		nameKey: (i, from) => {
			if (mixed === undefined) mixed = outsidePrintableAscii(names, bounds);
			return mixed !== null && mixed[i] === 1 ? NaN : namePrefixKey(names, bounds[i] + from, bounds[i + 1] - 1, true);
		},
		number: (i, field) => {
			const value = numbers[field][i];
			return value === null || value !== value ? null : value;
		},
		propertyValue: leadAt ? (i, propertyId) => (read[i] = leadAt(i, propertyId)) : (i, propertyId) => (read[i] = value(pathAt(i), propertyId))
	});
}

/** Marks the names that hold a character outside printable ASCII; null when none does. */
function outsidePrintableAscii(names: string, bounds: Int32Array): Uint8Array | null {
	if (isPrintableAscii(names)) return null;
	const count = bounds.length - 1;
	const mixed = new Uint8Array(count);
	const outside = /[^\x20-\x7e]/g;
	let i = 0;
	for (let found = outside.exec(names); found !== null; found = outside.exec(names)) {
		while (bounds[i + 1] <= found.index) i++;
		mixed[i] = 1;
		// On to the next name.
		outside.lastIndex = bounds[i + 1];
	}
	return mixed;
}
