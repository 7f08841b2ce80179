// Paths the operating system handed to the program (its arguments, a second start): the main
// window takes them from the core's queue and opens folders as explorer locations and files as
// page tabs.

export interface OsOpenResolvedPath {
	path: string;
	kind: 'file' | 'folder';
}

export interface OsOpenPlan {
	files: string[];
	folders: string[];
	/** Paths that could not be classified. */
	skipped: number;
}

/** Where the opened paths go. */
export interface OsOpenCenter {
	openExternalLocation(path: string): Promise<unknown>;
	openFileTab(path: string, options: { skipReplacement: boolean }): Promise<unknown>;
}

/** The window as the intake reads it; the state fields are read at each consume. */
export interface OsOpenIntakeHost {
	readonly shellKind: string;
	readonly startupError: string | null;
	readonly isReady: boolean;
	readonly center: OsOpenCenter | null;
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	listen(event: string, handler: () => void): Promise<() => void>;
	emit(id: string, payload: unknown): void;
	notifyError(message: string): void;
	/** Hands over, once, a batch taken while the window started (`takeOsOpenEarly`). */
	takeHeldBatch?(): Promise<OsOpenBatch | null> | null;
}

/** Paths taken from the core's queue, with the plan of their lookups. */
export interface OsOpenBatch {
	/** How many paths the queue answered, strings or not. */
	count: number;
	plan: OsOpenPlan;
}

interface PathEntryReply {
	is_dir?: boolean;
	is_file?: boolean;
	symlink_broken?: boolean;
}

/** Files and folders in input order; an unresolved path counts as skipped. */
export function planOsOpen(resolved: readonly (OsOpenResolvedPath | null)[]): OsOpenPlan {
	const plan: OsOpenPlan = { files: [], folders: [], skipped: 0 };
	for (const item of resolved) {
		if (item?.kind === 'file') plan.files.push(item.path);
		else if (item?.kind === 'folder') plan.folders.push(item.path);
		else plan.skipped++;
	}
	return plan;
}

/** True when paths came and none of them is a file or a folder. */
export const osOpenBatchFailed = (plan: OsOpenPlan, receivedCount: number): boolean =>
	receivedCount > 0 && plan.files.length === 0 && plan.folders.length === 0;

async function resolvePath(host: OsOpenIntakeHost, path: string): Promise<OsOpenResolvedPath | null> {
	try {
		const entry = await host.invoke<PathEntryReply | null>('get_path_entry_cmd', { path });
		if (!entry || entry.symlink_broken) return null;
		if (entry.is_dir) return { path, kind: 'folder' };
		if (entry.is_file) return { path, kind: 'file' };
	} catch {
		// an unreadable path is skipped
	}
	return null;
}

async function takeBatch(host: OsOpenIntakeHost, onTaken?: (paths: string[]) => void): Promise<OsOpenBatch | null> {
	let paths: unknown;
	try {
		paths = await host.invoke<string[]>('take_pending_os_open_cmd');
	} catch {
		return null;
	}
	if (!Array.isArray(paths) || paths.length === 0) return null;
	const received = paths.filter((p): p is string => typeof p === 'string');
	onTaken?.(received);
	const plan = planOsOpen(await Promise.all(received.map((path) => resolvePath(host, path))));
	return { count: paths.length, plan };
}

async function openBatch(host: OsOpenIntakeHost, { count, plan }: OsOpenBatch): Promise<void> {
	let opened = 0;
	const center = host.center;
	if (center && !osOpenBatchFailed(plan, count)) {
		for (const folder of plan.folders) {
			try {
				await center.openExternalLocation(folder);
				opened++;
			} catch {
				// a folder that cannot open is skipped
			}
		}
		for (const file of plan.files) {
			try {
				await center.openFileTab(file, { skipReplacement: true });
				opened++;
				host.emit('core.file.opened', { path: file });
			} catch {
				// a file that cannot open is skipped
			}
		}
	}
	if (opened === 0) host.notifyError(count === 1 ? 'Could not open that file' : 'Could not open those files');
}

/**
 * Takes the core's queue while the main window starts, so that the first folder's rows can be
 * asked for beside the rest of start-up: `onTaken` hears the paths before their lookups. Nothing
 * opens here: the batch is handed to the first consume once the window is ready (`takeHeldBatch`).
 */
export function takeOsOpenEarly(host: OsOpenIntakeHost, onTaken?: (paths: string[]) => void): Promise<OsOpenBatch | null> {
	if (host.shellKind !== 'main' || host.startupError !== null) return Promise.resolve(null);
	return takeBatch(host, onTaken);
}

/**
 * Opens a batch held from start-up, then takes what the core's queue holds and opens it. Before
 * the main window is ready nothing is taken, so the paths wait for a later consume; overlapping
 * consumes each take their own paths.
 */
export async function consumePendingOsOpen(host: OsOpenIntakeHost): Promise<void> {
	if (host.shellKind !== 'main' || host.startupError !== null || !host.isReady) return;
	const held = await host.takeHeldBatch?.();
	if (held) await openBatch(host, held);
	const batch = await takeBatch(host);
	if (batch) await openBatch(host, batch);
}

/** Consumes at each "os-open" and once now; answers the unsubscribe function. */
export function startOsOpenIntake(host: OsOpenIntakeHost): () => void {
	let stopped = false;
	let unlisten: (() => void) | null = null;
	host
		.listen('os-open', () => void consumePendingOsOpen(host))
		.then((off) => (stopped ? off() : (unlisten = off)))
		.catch(() => {});
	void consumePendingOsOpen(host);
	return () => {
		stopped = true;
		unlisten?.();
	};
}
