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
