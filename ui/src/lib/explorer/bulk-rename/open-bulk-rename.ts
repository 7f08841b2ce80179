// Opening the Bulk Rename dialog for a pane's selection, and what follows a rename: favourites,
// ratings and tags carried to the new paths, the pane's selection kept, and a one-time Undo.
import type { FileEntry } from '../file-entry';
import type { BulkRenamePath } from './bulk-rename-preview';
import type { BulkRenameBackendOutcome } from './bulk-rename-state.svelte';

export const BULK_RENAME_TOAST_ID = 'core.file.bulkRename.toast';
export const BULK_RENAME_UNDO_TOAST_ID = 'core.file.bulkRename.undo.toast';

export interface BulkRenameModalResult {
	renamed: BulkRenamePath[];
}

/** Ratings and tags of the Workspace interface. */
export interface BulkRenameRatingsAndTags {
	getRating(path: string): Promise<number> | number;
	setRating(path: string, rating: number): Promise<void> | void;
	getTagNames(path: string): Promise<string[]> | string[];
	setTagNames(path: string, tags: string[]): Promise<void> | void;
}

/** What the dialog's flow uses of the window. */
export interface BulkRenameEnvironment {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	emit(id: string, payload: unknown): void;
	favorites?: { updatePath(oldPath: string, newPath: string, label?: string): unknown };
	workspace?: BulkRenameRatingsAndTags;
	metadata?: { invalidateForPath(path: string): void };
	/** Opens the dialog on the files as a modal neither the backdrop nor Escape closes. */
	openModal(files: FileEntry[]): Promise<BulkRenameModalResult | null | undefined>;
	toast(options: {
		id: string;
		message: string;
		variant: 'success';
		duration: number;
		dismissible: boolean;
		action?: { label: string; onclick: () => void };
	}): void;
	alert(options: { title: string; message: string }): Promise<void>;
}

/** The pane the selection is in. */
export interface BulkRenamePane {
	readonly sortedFiles: readonly FileEntry[];
	selectedPaths: string[];
	selectedFile: FileEntry | null;
	refresh(): Promise<void>;
}

export interface BulkRenameSnapshot {
	entry: FileEntry;
	rating: number;
	tags: string[];
}

async function readOr<T>(read: () => Promise<T> | T, fallback: T): Promise<T> {
	try {
		return (await read()) ?? fallback;
	} catch {
		return fallback;
	}
}

/** The selection in the order the pane shows it; the given order when the pane lists a different number. */
export function orderAsShown(pane: Pick<BulkRenamePane, 'sortedFiles'>, entries: readonly FileEntry[]): FileEntry[] {
	const selected = new Set(entries.map((e) => e.path));
	const shown = pane.sortedFiles.filter((f) => selected.has(f.path));
	return shown.length === entries.length ? shown : [...entries];
}

export async function takeBulkRenameSnapshots(env: Pick<BulkRenameEnvironment, 'workspace'>, files: readonly FileEntry[]): Promise<Map<string, BulkRenameSnapshot>> {
	const snapshots = new Map<string, BulkRenameSnapshot>();
	const workspace = env.workspace;
	for (const entry of files) {
		const file = !entry.is_dir && workspace;
		const rating = file ? await readOr(() => workspace.getRating(entry.path), 0) : 0;
		const tags = file ? await readOr(() => workspace.getTagNames(entry.path), [] as string[]) : [];
		snapshots.set(entry.path, { entry, rating, tags });
	}
	return snapshots;
}

// Kept here so the window's first bundle holds no part of the dialog.
const errorText = (err: unknown) => (typeof err === 'string' ? err : err instanceof Error ? err.message : String(err));

const samePaths = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((p) => b.includes(p));

const nameOf = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

async function quietly(step: () => unknown): Promise<void> {
	try {
		await step();
	} catch {
		// The rename stands whatever happens to its favourites, ratings and tags.
	}
}

/**
 * Brings the window up to date with renamed pairs: favourites, ratings and tags (from the
 * snapshot `snapshotOf` gives for a pair's source), metadata, events, the listing and its selection.
 */
export async function reconcileRenamedPaths(
	env: BulkRenameEnvironment,
	pane: BulkRenamePane | undefined,
	renamed: readonly BulkRenamePath[],
	snapshotOf: (source: string) => BulkRenameSnapshot | undefined
): Promise<void> {
	const moved = new Map(renamed.map((p) => [p.source, p.destination]));
	const before = pane?.selectedPaths.slice();
	const selection = before?.map((p) => moved.get(p) ?? p);
	for (const { source, destination } of renamed) {
		await quietly(() => env.favorites?.updatePath(source, destination, nameOf(destination)));
		const snapshot = snapshotOf(source);
		const workspace = env.workspace;
		if (snapshot && !snapshot.entry.is_dir && workspace) {
			if (snapshot.rating > 0) {
				await quietly(() => workspace.setRating(destination, snapshot.rating));
				await quietly(() => workspace.setRating(source, 0));
			}
			if (snapshot.tags.length > 0) {
				await quietly(() => workspace.setTagNames(destination, snapshot.tags));
				await quietly(() => workspace.setTagNames(source, []));
			}
		}
		env.metadata?.invalidateForPath(source);
		env.metadata?.invalidateForPath(destination);
		env.emit(snapshot?.entry.is_dir ? 'core.directory.renamed' : 'core.file.renamed', { oldPath: source, newPath: destination });
	}
	if (!pane) return;
	await pane.refresh().catch(() => {});
	// A selection the person made meanwhile (a click as the dialog closed) stands.
	const now = pane.selectedPaths;
	if (!before || !selection || !(samePaths(now, before) || samePaths(now, selection))) return;
	pane.selectedPaths = selection;
	const focused = pane.selectedFile;
	const to = focused ? moved.get(focused.path) : undefined;
	if (focused && to) pane.selectedFile = { ...focused, path: to, name: nameOf(to) };
}

function undoFailureMessage(outcome: Extract<BulkRenameBackendOutcome, { status: 'failed' }>): string {
	if (!outcome.recovery?.length) return outcome.message;
	const lines = outcome.recovery.map((r) => `${r.currentPath ?? r.originalPath}: ${r.error}`);
	return `${outcome.message}\n\nPaths needing recovery:\n${lines.join('\n')}`;
}

/** Turns a committed rename round; the snapshots are those taken before the first rename. */
export async function undoBulkRename(
	env: BulkRenameEnvironment,
	pane: BulkRenamePane | undefined,
	renamed: readonly BulkRenamePath[],
	snapshots: ReadonlyMap<string, BulkRenameSnapshot>
): Promise<boolean> {
	const back = renamed.map((p) => ({ source: p.destination, destination: p.source }));
	let outcome: BulkRenameBackendOutcome;
	try {
		outcome = await env.invoke<BulkRenameBackendOutcome>('bulk_rename_paths_cmd', { paths: back });
	} catch (err) {
		await env.alert({ title: 'Could not undo Bulk Rename', message: errorText(err) });
		return false;
	}
	if (outcome.status === 'failed') {
		await env.alert({ title: 'Could not undo Bulk Rename', message: undoFailureMessage(outcome) });
		return false;
	}
	const original = new Map(back.map((p) => [p.source, p.destination]));
	await reconcileRenamedPaths(env, pane, outcome.renamed, (source) => snapshots.get(original.get(source) ?? source));
	env.toast({ id: BULK_RENAME_UNDO_TOAST_ID, message: 'Bulk Rename undone', variant: 'success', duration: 3500, dismissible: true });
	return true;
}

/** Opens the dialog on the selection; after a rename, reconciles it and offers Undo once. */
export async function openBulkRename(env: BulkRenameEnvironment, pane: BulkRenamePane | undefined, entries: readonly FileEntry[]): Promise<BulkRenameModalResult | null> {
	const files = pane ? orderAsShown(pane, entries) : [...entries];
	if (files.length === 0) return null;
	const snapshots = await takeBulkRenameSnapshots(env, files);
	const result = await env.openModal(files);
	if (!result || result.renamed.length === 0) return null;
	await reconcileRenamedPaths(env, pane, result.renamed, (source) => snapshots.get(source));
	let undone = false;
	env.toast({
		id: BULK_RENAME_TOAST_ID,
		message: `Renamed ${result.renamed.length.toLocaleString()} items`,
		variant: 'success',
		duration: 8000,
		dismissible: true,
		action: {
			label: 'Undo',
			onclick: () => {
				if (undone) return;
				undone = true;
				void undoBulkRename(env, pane, result.renamed, snapshots);
			}
		}
	});
	return result;
}
