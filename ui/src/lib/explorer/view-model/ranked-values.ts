// A view's first screen ordered by the core's places of a listing's entries by one Workspace
// property, before that property's values have arrived: each entry reads its place as a number.
import type { FileEntry } from '../file-entry';
import { listingEntryReader, type ListingColumns, type ListingRanks } from '../directory-runtime/listing-encoding';
import { propertyValueOf, type PropertyDef, type PropertyValue, type WorkspaceFields } from './workspace-fields';

/** An entry's place by its path. */
export interface RankedPlaces {
	(path: string): number | undefined;
	/** Holds the places of the listing's entries at `indexes` (the first rows), read without the whole table. */
	hold(entries: readonly { path: string }[], indexes: readonly number[]): void;
}

/**
 * The places by the entries' paths. The table of every entry's path is made on the first read of
 * a place not held: the first rows are picked by index and hold their own places, so it waits for the full sort.
 */
export function ranksByPath(folder: string, columns: ListingColumns, ranked: ListingRanks): RankedPlaces {
	let byPath: Map<string, number> | null = null;
	const held = new Map<string, number | undefined>();
	const places = ((path: string) => {
		if (!byPath && held.has(path)) return held.get(path);
		if (!byPath) {
			const { pathAt } = listingEntryReader(folder, columns);
			byPath = new Map();
			for (let i = 0; i < columns.count; i++) byPath.set(pathAt(i), ranked.ranks[i]);
		}
		return byPath.get(path);
	}) as RankedPlaces;
	places.hold = (entries, indexes) => {
		for (let k = 0; k < entries.length; k++) held.set(entries[k].path, ranked.ranks[indexes[k]]);
	};
	return places;
}

/**
 * `workspace` with `property` read as a number: each entry's place. A sort by it ascending or
 * descending, ties by the next criteria and the name, gives the order its values give.
 */
export function rankedWorkspace(workspace: WorkspaceFields, property: string, placeOf: (path: string) => number | undefined): WorkspaceFields {
	const def = { ...(workspace.getProperty(property) ?? { id: property, name: property }), type: 'number' } as PropertyDef;
	const place = (path: string): PropertyValue | undefined => {
		const rank = placeOf(path);
		return rank === undefined ? undefined : { valueNumber: rank };
	};
	return {
		isInWorkspace: true,
		get properties() {
			return workspace.properties;
		},
		getProperty: (id) => (id === property ? def : workspace.getProperty(id)),
		fileIdForPath: (path) => workspace.fileIdForPath(path),
		getPropertyValueByFileId: (fileId, id) => (id === property ? undefined : workspace.getPropertyValueByFileId(fileId, id)),
		getPropertyValue: (path, id) => (id === property ? place(path) : workspace.getPropertyValue(path, id)),
		valuesRevision: (id) => workspace.valuesRevision?.(id) ?? 0,
		holdsValuesOf: (id) => id === property || (workspace.holdsValuesOf?.(id) ?? false),
		valueReader: (onLoading) => {
			const read = workspace.valueReader?.(onLoading) ?? ((path: string, id: string) => propertyValueOf(workspace, { path } as FileEntry, id));
			return (path, id) => (id === property ? place(path) : read(path, id));
		}
	};
}
