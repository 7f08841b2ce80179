// Which folders the Columns view shows: the browse path while the pane has not navigated since it
// was set, its ancestors from the root down, and each folder's entries as a column lists them.
import { isFilesystemRoot, normalizeForCompare, parentDir } from 'brenmoor-ui';
import { PARENT_ENTRY_NAME, type FileEntry } from '../../file-entry';

export interface BrowseState {
	/** The pane's current path when the state was set. */
	anchor: string;
	/** The folder whose column is last. */
	path: string;
	/** The pane's navigation revision when the state was set. */
	revision: number;
}

const samePath = (a: string, b: string) => normalizeForCompare(a) === normalizeForCompare(b);

/** The stored browse path while the pane stays where it was; otherwise the pane's current path. */
export function effectiveBrowsePath(state: BrowseState | null, currentPath: string, revision: number): string {
	if (state && state.revision === revision && samePath(state.anchor, currentPath)) return state.path;
	return currentPath;
}

/** The folders from the file-system root down to the browse path, one column each. */
export function columnPaths(browsePath: string): string[] {
	if (browsePath === '') return [];
	const chain = [browsePath];
	let at = browsePath;
	while (!isFilesystemRoot(at)) {
		const up = parentDir(at);
		if (up === '' || samePath(up, at)) break;
		chain.push(up);
		at = up;
	}
	return chain.reverse();
}

/** The entry of `folder`'s column that leads towards the browse path, if any. */
export function childTowards(folder: string, browsePath: string): string | null {
	const paths = columnPaths(browsePath);
	const i = paths.findIndex((p) => samePath(p, folder));
	return i >= 0 && i + 1 < paths.length ? paths[i + 1] : null;
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** Folders first, then by name in locale order; ".." and the entries the explorer hides are dropped. */
export function columnEntries(entries: readonly FileEntry[], visible: (entry: FileEntry) => boolean): FileEntry[] {
	return entries
		.filter((e) => e.name !== PARENT_ENTRY_NAME && visible(e))
		.sort((a, b) => (a.is_dir === b.is_dir ? collator.compare(a.name, b.name) : a.is_dir ? -1 : 1));
}

/** The browse path after `from` was renamed to `to`: the same folder, or one inside it, under the new name. */
export function renamedBrowsePath(browsePath: string, from: string, to: string): string {
	if (samePath(browsePath, from)) return to;
	const sep = from.includes('\\') ? '\\' : '/';
	const base = normalizeForCompare(from);
	if (!normalizeForCompare(browsePath).startsWith(base.endsWith(sep) ? base : base + sep)) return browsePath;
	const trim = (p: string) => p.replace(/[\\/]+$/, '');
	return trim(to) + sep + browsePath.slice(trim(from).length + 1);
}
