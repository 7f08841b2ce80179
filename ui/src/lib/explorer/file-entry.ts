// One listed item as the core sends it (snake_case keys), with the fields the interface adds.
export interface FileEntry {
	name: string;
	path: string;
	is_file: boolean;
	is_dir: boolean;
	is_workspace: boolean;
	is_child_workspace: boolean;
	is_symlink: boolean;
	symlink_target: string | null;
	symlink_broken: boolean;
	online_only: boolean;
	size: number;
	created: number | null;
	modified: number | null;
	exif_data: Record<string, string> | null;
	icon?: string;
	category?: string;
	mimeType?: string;
}

export const PARENT_ENTRY_NAME = '..';
export const isParentEntry = (entry: Pick<FileEntry, 'name'>) => entry.name === PARENT_ENTRY_NAME;

/** An entry with every optional fact empty; a folder when `is_dir` is given. */
export function makeFileEntry(name: string, path: string, fields: Partial<FileEntry> = {}): FileEntry {
	const isDir = fields.is_dir ?? false;
	return {
		name,
		path,
		is_file: !isDir,
		is_dir: isDir,
		is_workspace: false,
		is_child_workspace: false,
		is_symlink: false,
		symlink_target: null,
		symlink_broken: false,
		online_only: false,
		size: 0,
		created: null,
		modified: null,
		exif_data: null,
		...fields
	};
}
