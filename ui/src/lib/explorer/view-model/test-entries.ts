import type { FileEntry } from '../file-entry';

/** A listed entry for tests: a file unless `is_dir` is given. */
export function entry(name: string, fields: Partial<FileEntry> = {}): FileEntry {
	const isDir = fields.is_dir ?? false;
	return {
		name,
		path: `/t/${name}`,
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
