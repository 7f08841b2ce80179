// Choosing the folder the Workspaces demo writes in: it only ever writes in a folder it made.

export const DEMO_FOLDER_NAME = 'Quorex Demo';
export const DEMO_MARKER_NAME = '.quorex-demo';
export const DEMO_MARKER_TEXT = 'This folder is a Quorex demo Workspace Folder created by the tutorial. Safe to delete.\n';
export const DEMO_LAST_NUMBER = 99;
export const NO_FREE_DEMO_NAME = 'No free name for the demo folder in your home folder';

export interface DemoPathEntry {
	isDir: boolean;
	isFile: boolean;
	isSymlink: boolean;
}

/** The file system as the choice reads it; `entry` does not follow a final link and is null when nothing is there. */
export interface DemoFolderReader {
	entry(path: string): Promise<DemoPathEntry | null>;
	readText(path: string): Promise<string | null>;
}

/** A folder path's separator: a backslash for a path with backslashes and no slash. */
export function demoSeparator(folder: string): string {
	return folder.includes('\\') && !folder.includes('/') ? '\\' : '/';
}

export function joinDemoPath(folder: string, leaf: string): string {
	const sep = demoSeparator(folder);
	const trimmed = folder.replace(/[\\/]+$/, '');
	return `${trimmed}${sep}${leaf}`;
}

export function demoFolderCandidates(home: string): string[] {
	const names = [DEMO_FOLDER_NAME];
	for (let n = 2; n <= DEMO_LAST_NUMBER; n++) names.push(`${DEMO_FOLDER_NAME} ${n}`);
	return names.map((name) => joinDemoPath(home, name));
}

/** A real folder (not a link) holding a regular marker file with the marker's exact text. */
export async function isMarkedDemoFolder(path: string, fs: DemoFolderReader, entry?: DemoPathEntry | null): Promise<boolean> {
	const own = entry === undefined ? await fs.entry(path) : entry;
	if (!own || own.isSymlink || !own.isDir) return false;
	const markerPath = joinDemoPath(path, DEMO_MARKER_NAME);
	const marker = await fs.entry(markerPath);
	if (!marker || marker.isSymlink || !marker.isFile) return false;
	return (await fs.readText(markerPath)) === DEMO_MARKER_TEXT;
}

export type DemoFolderChoice = { path: string; reuse: boolean } | null;

/**
 * The first free name, or the first folder an earlier demo made (to be cleared and made again).
 * Anything else of that name, a link included, is the user's and is passed over.
 */
export async function chooseDemoFolder(home: string, fs: DemoFolderReader): Promise<DemoFolderChoice> {
	for (const candidate of demoFolderCandidates(home)) {
		const entry = await fs.entry(candidate);
		if (!entry) return { path: candidate, reuse: false };
		if (await isMarkedDemoFolder(candidate, fs, entry)) return { path: candidate, reuse: true };
	}
	return null;
}
