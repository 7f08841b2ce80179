import { relocatePath } from './relocate-path';

// The window's renames of the last moments: a surface drawn for a path they moved is kept. Only
// the last moments: a surface kept for a path that is another file now would show the old one.
export const SUBJECT_RENAME_MS = 2_000;
const renames: { from: string; to: string; at: number }[] = [];

function forgetPastRenames(now: number): void {
	while (renames.length > 0 && now - renames[0].at > SUBJECT_RENAME_MS) renames.shift();
}

export function noteSubjectRenamed(oldPath: string, newPath: string): void {
	const now = Date.now();
	forgetPastRenames(now);
	renames.push({ from: oldPath, to: newPath, at: now });
}

/** Whether a rename of the last moments (since `since`) moved `from`, or a folder above it, to `to`. */
export function movedByRename(from: string, to: string, since = 0): boolean {
	forgetPastRenames(Date.now());
	return from !== to && renames.some((r) => r.at >= since && r.from !== r.to && relocatePath(from, r.from, r.to) === to);
}

/** Where the latest rename of the last moments that moved `from`, or a folder above it, put it. */
export function renamedTo(from: string): string | undefined {
	forgetPastRenames(Date.now());
	for (let i = renames.length - 1; i >= 0; i--) {
		const to = relocatePath(from, renames[i].from, renames[i].to);
		if (to !== from) return to;
	}
	return undefined;
}

/**
 * The key of a surface showing one file: the same while its file is renamed or moved with its
 * folder, so an editor keeps its caret and its typing, and a new one for another file.
 */
export class SubjectKey {
	#path: string | undefined;
	#since = 0;
	#key = 0;

	of(path: string | undefined): number {
		if (path === this.#path) return this.#key;
		// Only a rename after the surface was drawn moved its file: one before moved another file away.
		if (this.#path === undefined || path === undefined || !movedByRename(this.#path, path, this.#since)) this.#key++;
		this.#path = path;
		this.#since = Date.now();
		return this.#key;
	}
}
