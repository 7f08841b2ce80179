// What a finished drag does: the conflict check and dialog, the core's copy or move, and the follow-up work.
import type { ToastOptions } from 'brenmoor-ui';
import type { CalendarTransfer, ConflictResolution, FileOperation } from '../clipboard/clipboard-service.svelte';
import type { FileEntry } from '../file-entry';
import { dropFailureToast } from './drop-messages';
import { progressMessage } from '../operation-progress.svelte';
import { parentOf, samePath, type DragOperation } from './drop-targets';
import { followMovedItems, type MoveFollowers } from '../clipboard/follow-moves';

/** An open tab's pane, as the follow-up of a drop or a paste sees it. */
export interface DropPane {
	readonly currentPath: string;
	/** The entries the pane lists. */
	readonly files: readonly FileEntry[];
	/** Takes a copy or move into the pane's listing: `removed` leave it and `added` come now, the folder's change brings the rest. */
	follow(path: string, removed: readonly string[], added: readonly FileEntry[]): void;
	/** Holds the pane's folder changes until the answer is called, so the operation's own rows come first. */
	hold?(path: string): () => void;
}

export interface DropEnvironment {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	chooseConflict(names: string[], operation: DragOperation): Promise<ConflictResolution | null | undefined>;
	favorites?: MoveFollowers['favorites'];
	/** The window's bus, on which each item a move dropped is announced as renamed. */
	announce?: MoveFollowers['announce'];
	calendarTransfer?(): CalendarTransfer | undefined;
	panes(): readonly DropPane[];
	/** The progress overlay's text, or null to hide it. */
	progress(message: string | null): void;
	toast(options: ToastOptions): void;
}

export interface DropRequest {
	sources: string[];
	/** The dragged folders, whose header presentations follow a move. */
	folders: ReadonlySet<string>;
	destDir: string;
	operation: DragOperation;
}

const foldersOf = new WeakMap<readonly string[], string[]>();

/**
 * The folders the sources sit in, each text once: thousands of sources mostly share one. Worked
 * out once for a list, which one paste or drop asks about several times.
 */
function sourceFolders(sources: readonly string[]): string[] {
	let folders = foldersOf.get(sources);
	if (!folders) foldersOf.set(sources, (folders = [...new Set(sources.map(parentOf))]));
	return folders;
}

async function isWorkspace(env: DropEnvironment, path: string): Promise<boolean> {
	try {
		return (await env.invoke<boolean>('is_workspace_cmd', { path })) === true;
	} catch {
		return false;
	}
}

/** The Workspace Folders among the sources' parents (moves) and the destination, all asked about at once. */
async function affectedWorkspaces(env: DropEnvironment, req: DropRequest): Promise<string[]> {
	const candidates: string[] = [];
	const add = (p: string) => {
		if (p && !candidates.some((c) => samePath(c, p))) candidates.push(p);
	};
	if (req.operation === 'move') for (const folder of sourceFolders(req.sources)) add(folder);
	add(req.destDir);
	const answers = await Promise.all(candidates.map((folder) => isWorkspace(env, folder)));
	return candidates.filter((_, i) => answers[i]);
}

/** Reconciles the Workspace Folders one after another. */
async function reconcileAffected(env: DropEnvironment, workspaces: Promise<string[]>): Promise<void> {
	for (const folder of await workspaces) await env.invoke('reconcile_workspace_cmd', { path: folder, allowHashRecovery: false }).catch(() => {});
}

/** The sources' entries as the open panes list them, taken before they move. */
function listedSources(panes: readonly DropPane[], sources: readonly string[]): Map<string, FileEntry> {
	const wanted = new Set(sources);
	const folders = sourceFolders(sources);
	const found = new Map<string, FileEntry>();
	for (const pane of panes) {
		if (!pane.currentPath || !folders.some((f) => samePath(f, pane.currentPath))) continue;
		for (const entry of pane.files) if (wanted.has(entry.path)) found.set(entry.path, entry);
	}
	return found;
}

/** The open pane of each folder an operation changes: the destination's, and for a move each source folder's. */
function affectedPanes(panes: readonly DropPane[], req: Pick<DropRequest, 'sources' | 'destDir' | 'operation'>): { folder: string; pane: DropPane }[] {
	const folders = [req.destDir, ...(req.operation === 'move' ? sourceFolders(req.sources) : [])].filter((p) => p !== '');
	const found: { folder: string; pane: DropPane }[] = [];
	for (const folder of folders) {
		if (found.some((d) => samePath(d.folder, folder))) continue;
		const pane = panes.find((p) => p.currentPath && samePath(p.currentPath, folder));
		if (pane) found.push({ folder, pane });
	}
	return found;
}

/** Holds the changes of the folders an operation changes, until the answer is called (after the panes followed it). */
function holdAffectedPanes(panes: readonly DropPane[], req: Pick<DropRequest, 'sources' | 'destDir' | 'operation'>): () => void {
	const releases = affectedPanes(panes, req).map(({ pane }) => pane.hold?.(pane.currentPath) ?? (() => {}));
	return () => releases.forEach((release) => release());
}

/**
 * Has one open pane of each moved source's parent and of the destination follow the operation:
 * what moved leaves its folder's listing, and comes into the destination's as it was listed.
 */
async function followAffectedPanes(
	panes: readonly DropPane[],
	req: Pick<DropRequest, 'sources' | 'destDir' | 'operation'>,
	rows: readonly FileOperation[],
	listed: ReadonlyMap<string, FileEntry> = new Map()
): Promise<void> {
	const isMove = req.operation === 'move';
	const moved = isMove ? rows.filter((r) => r.success && r.destination && r.destination !== r.source) : [];
	const removed = moved.map((r) => r.source);
	const added = moved.flatMap((r) => {
		const entry = listed.get(r.source);
		return entry ? [{ ...entry, name: r.destination.slice(r.destination.lastIndexOf('/') + 1), path: r.destination }] : [];
	});
	// The destination first; each further pane in a task of its own, so that two large listings
	// never change in one long task.
	const order = affectedPanes(panes, req);
	for (let i = 0; i < order.length; i++) {
		if (i > 0) await nextTask();
		const { folder, pane } = order[i];
		pane.follow(pane.currentPath, removed, samePath(folder, req.destDir) ? added : []);
	}
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Sends a copy or move (`send`, the core's command) with the open panes of the folders it changes
 * held, and has them follow its rows. A move's entries are taken from the panes while the core
 * works: the held panes list them unchanged until they follow.
 */
export async function transferFollowingPanes(
	panes: readonly DropPane[],
	req: Pick<DropRequest, 'sources' | 'destDir' | 'operation'>,
	send: () => Promise<FileOperation[] | null | undefined> | FileOperation[]
): Promise<FileOperation[]> {
	const release = holdAffectedPanes(panes, req);
	try {
		const answer = send();
		const listed = req.operation === 'move' ? listedSources(panes, req.sources) : undefined;
		const rows = (await answer) ?? [];
		await followAffectedPanes(panes, req, rows, listed);
		return rows;
	} finally {
		release();
	}
}

/**
 * Runs a drop: asks about clashing names, copies or moves, has the panes follow, follows up. Answers the
 * rows, or null when nothing ran (no sources, a cancelled dialog) or the drop failed, which a toast reports.
 */
export async function executeDropRequest(env: DropEnvironment, req: DropRequest): Promise<FileOperation[] | null> {
	if (req.sources.length === 0 || !req.destDir) return null;
	try {
		const conflicts = (await env.invoke<string[]>('check_conflicts_cmd', { sources: req.sources, destDir: req.destDir })) ?? [];
		let resolution: ConflictResolution = 'rename';
		if (conflicts.length > 0) {
			const choice = await env.chooseConflict(conflicts, req.operation);
			if (!choice) return null;
			resolution = choice;
		}
		env.progress(progressMessage(req.operation, req.sources.length));
		const transfer = env.calendarTransfer?.();
		const prepared = transfer ? await transfer.prepare(req.sources, req.destDir, req.operation) : undefined;
		if (transfer && prepared === null) return [];
		// Which folders are Workspace Folders is asked beside the copy or move.
		const workspaces = affectedWorkspaces(env, req);
		const rows = await transferFollowingPanes(env.panes(), req, () =>
			env.invoke<FileOperation[]>(req.operation === 'copy' ? 'copy_files_cmd' : 'move_files_cmd', {
				sources: req.sources,
				destDir: req.destDir,
				conflictResolution: resolution
			})
		);
		if (req.operation === 'move') await followMovedItems(env, rows, req.folders);
		if (transfer) await transfer.apply(prepared, rows);
		await reconcileAffected(env, workspaces);
		const toast = dropFailureToast(req.operation, { rows });
		if (toast) env.toast(toast);
		return rows;
	} catch (error) {
		env.toast(dropFailureToast(req.operation, { error })!);
		return null;
	} finally {
		env.progress(null);
	}
}
