// Cell keys in maps: the file id, a NUL, the property id. Paths compare in one form.
import type { WorkspaceCellKey } from '../model/workspace-types';

export const cellKey = (fileId: string, propertyId: string) => `${fileId}\u0000${propertyId}`;

/** How a cell key splits into its file id (its row) and its property id (its group). */
export const CELL_KEY_PARTS = { rowOf: (key: string) => key.slice(0, key.indexOf('\u0000')), keyOf: cellKey };

/** The property id of a cell key, without making the pair. */
export const cellKeyPropertyId = (key: string) => key.slice(key.indexOf('\u0000') + 1);

export function parseCellKey(key: string): WorkspaceCellKey {
	const at = key.indexOf('\u0000');
	return { fileId: key.slice(0, at), propertyId: key.slice(at + 1) };
}

export const validCellKey = (cell: Partial<WorkspaceCellKey> | null | undefined): cell is WorkspaceCellKey =>
	!!cell && typeof cell.fileId === 'string' && cell.fileId !== '' && typeof cell.propertyId === 'string' && cell.propertyId !== '';

/** Trailing separator dropped, separators of the path's own kind, lower-cased for backslash paths. */
export function comparisonPath(path: string): string {
	// The common case, read for every value a view shows or sorts by: nothing to change.
	if (!path.includes('\\') && !(path.length > 1 && path.endsWith('/'))) return path;
	const backslash = path.includes('\\') && !path.startsWith('/');
	let p = backslash ? path.replace(/\//g, '\\') : path.replace(/\\/g, '/');
	const sep = backslash ? '\\' : '/';
	while (p.length > 1 && p.endsWith(sep) && !(backslash && /^[A-Za-z]:\\$/.test(p))) p = p.slice(0, -1);
	return backslash ? p.toLowerCase() : p;
}

export const samePath = (a: string | null | undefined, b: string | null | undefined) =>
	typeof a === 'string' && typeof b === 'string' && comparisonPath(a) === comparisonPath(b);

/** The path lies at or below the folder. */
export function pathWithin(path: string, folder: string): boolean {
	const p = comparisonPath(path);
	const f = comparisonPath(folder);
	if (p === f) return true;
	const sep = f.includes('\\') ? '\\' : '/';
	return p.startsWith(f.endsWith(sep) ? f : f + sep);
}

export const leafName = (path: string) => {
	const p = path.replace(/[\\/]+$/, '');
	return p.slice(Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\')) + 1) || p;
};

export const parentPath = (path: string) => {
	const p = path.replace(/[\\/]+$/, '');
	const at = Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\'));
	return at <= 0 ? (p.startsWith('/') ? '/' : '') : p.slice(0, at);
};
