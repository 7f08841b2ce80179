// The one way an item is renamed, whatever started it (F2, the slow second click, the command bar,
// the context menu): one validation, one carry-over of ratings and tags, one event, one selection update.
import type { FileEntry } from '../file-entry';
import { planRename } from '../new-items';

/** Ratings and tags of the Workspace interface; absent until that feature exists. */
export interface RatingsAndTags {
	getRating(path: string): Promise<number> | number;
	setRating(path: string, rating: number): Promise<void> | void;
	getTagNames(path: string): Promise<string[]> | string[];
	setTagNames(path: string, tags: string[]): Promise<void> | void;
}

/** The selection a rename keeps pointing at the item. */
export interface RenameSelection {
	selectedFile: FileEntry | null;
	replaceSelectedPath(from: string, to: string): void;
}

export interface RenameEnvironment {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	favorites?: { updatePath(oldPath: string, newPath: string, label?: string): unknown };
	workspace?: RatingsAndTags;
	emit(id: string, payload: unknown): void;
	/** Re-reads the folder the item is listed in. */
	refresh(): Promise<void>;
	/** The selection of the pane that shows the item, once the listing is read again. */
	selection(): RenameSelection | undefined;
}

export type RenameOutcome =
	| { kind: 'unchanged' }
	| { kind: 'invalid'; message: string }
	| { kind: 'failed'; message: string }
	| { kind: 'renamed'; newPath: string };

const messageOf = (e: unknown) => (typeof e === 'string' && e ? e : e instanceof Error && e.message ? e.message : 'Unknown error');

async function readOr<T>(read: () => Promise<T> | T, fallback: T): Promise<T> {
	try {
		return (await read()) ?? fallback;
	} catch {
		// a path the Workspace does not know has nothing to carry
		return fallback;
	}
}

/** Carries a file's rating and tags from one path to another: set on the new, then cleared on the old. */
export async function moveRatingAndTags(workspace: RatingsAndTags | undefined, from: string, to: string): Promise<void> {
	if (!workspace) return;
	const rating = await readOr(() => workspace.getRating(from), 0);
	if (rating > 0) {
		await workspace.setRating(to, rating);
		await workspace.setRating(from, 0);
	}
	const tags = await readOr(() => workspace.getTagNames(from), [] as string[]);
	if (tags.length > 0) {
		await workspace.setTagNames(to, tags);
		await workspace.setTagNames(from, []);
	}
}

/**
 * Renames an entry to the typed name. A blank or unchanged name changes nothing; forbidden
 * characters fail before the core is asked; the core's failure comes back as its message.
 */
export async function renameEntry(env: RenameEnvironment, entry: FileEntry, typed: string): Promise<RenameOutcome> {
	const plan = planRename(entry.name, typed);
	if (plan.kind !== 'rename') return plan;
	const oldPath = entry.path;
	let newPath: string;
	try {
		newPath = await env.invoke<string>('rename_path_cmd', { path: oldPath, newName: plan.newName });
	} catch (e) {
		return { kind: 'failed', message: messageOf(e) };
	}
	try {
		await env.favorites?.updatePath(oldPath, newPath);
	} catch {
		// The rename itself succeeded; a favourite left behind is not worth failing it.
	}
	if (!entry.is_dir) await moveRatingAndTags(env.workspace, oldPath, newPath).catch(() => {});
	await env.refresh().catch(() => {});
	const selection = env.selection();
	if (selection) {
		const focused = selection.selectedFile;
		if (focused?.path === oldPath) selection.selectedFile = { ...focused, name: plan.newName, path: newPath };
		selection.replaceSelectedPath(oldPath, newPath);
	}
	env.emit(entry.is_dir ? 'core.directory.renamed' : 'core.file.renamed', { oldPath, newPath });
	return { kind: 'renamed', newPath };
}
