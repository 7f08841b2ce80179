// The explorer's file clipboard: cut, copy and link lists, paste into a folder, and other programs' file lists.
import { setDesktopClipboardReadable, setExplorerClipboardSource, type ExplorerClipboardState } from '$lib/app/commands/clipboard-state';
import type { DropPane } from '../drag-drop/drop-execution';
import type { MoveFollowers } from './follow-moves';

export type ClipboardOperation = 'cut' | 'copy' | 'copySymlink';
export type ConflictResolution = 'replace' | 'skip' | 'rename';

export type PasteToastOutcome =
	| { kind: 'noop' }
	| { kind: 'error'; reason?: string }
	| { kind: 'result'; succeeded: number; failed: number; reason?: string; renamed?: string[] };

/** One row of a copy, move or link answer. */
export interface FileOperation {
	source: string;
	destination: string;
	success: boolean;
	error: string | null;
	was_renamed: string | null;
}

/** The file list on the system clipboard; `ours` when this program put it there. */
export interface SystemFileList {
	paths: string[];
	operation: 'copy' | 'cut';
	ours?: boolean;
}

/**
 * The system clipboard's file lists. Where the shell cannot reach them (a browser page), every
 * call fails, which reads as "no other program's list".
 */
export interface SystemFileClipboard {
	write(paths: readonly string[], operation: 'copy' | 'cut'): Promise<void>;
	read(): Promise<SystemFileList | null>;
	/** Called when another program takes the clipboard; answers the unsubscribe. */
	onChanged(handler: () => void): Promise<() => void>;
}

/** Hook: the workspace interface's calendar transfer; null from `prepare` means the user called it off. */
export interface CalendarTransfer {
	prepare(sources: readonly string[], target: string, kind: 'copy' | 'move'): Promise<unknown | null>;
	apply(prepared: unknown, rows: readonly FileOperation[]): Promise<void>;
}

export interface ClipboardServiceHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	system?: SystemFileClipboard;
	favorites?: MoveFollowers['favorites'];
	/** The window's bus, on which each item a cut and paste moved is announced as renamed. */
	announce?: MoveFollowers['announce'];
	calendarTransfer?(): CalendarTransfer | undefined;
	/** The open panes, which follow what a paste copied or moved. */
	panes?(): readonly DropPane[];
	/** After a paste, a Workspace Folder's active pane checks its members and views again. */
	refreshWorkspacePane(): Promise<void> | void;
	/** The progress overlay's text while a long paste runs, or null to hide it. */
	progress?(message: string | null): void;
}

/** A paste that runs longer than this shows its progress. */
export const PASTE_PROGRESS_DELAY_MS = 300;

/** What a paste pastes. */
export interface PasteContent {
	paths: string[];
	directoryPaths: Set<string>;
	operation: ClipboardOperation;
}

/** What the system clipboard held when last looked at: our list, another program's, or none. */
const OURS = '\0ours';

const signature = (paths: readonly string[], operation: string) => `${operation}\0${paths.join('\0')}`;

/** Only absolute local paths: a list of remote items leaves nothing to paste. */
function localPaths(list: SystemFileList | null | undefined): string[] {
	if (!list || !Array.isArray(list.paths)) return [];
	return list.paths.filter((p): p is string => typeof p === 'string' && p.startsWith('/'));
}

export class ClipboardService {
	/** What was put on the clipboard last, by us or by another program: what a paste uses. */
	#content = $state.raw<PasteContent | null>(null);
	#outcome: PasteToastOutcome | null = null;
	/** What the system clipboard held when last looked at; undefined before the first look. */
	#seen: string | undefined = undefined;
	/** Counts our puts: a look begun before the last one reports something older than it. */
	#puts = 0;
	#host: ClipboardServiceHost;
	#stop: (() => void) | null = null;
	#started = false;

	constructor(host: ClipboardServiceHost) {
		this.#host = host;
	}

	/** Installs the command context's reader and follows the system clipboard. */
	start(): () => void {
		setExplorerClipboardSource(() => this.#state());
		setDesktopClipboardReadable(this.#host.system !== undefined);
		if (!this.#started && this.#host.system) {
			this.#started = true;
			const system = this.#host.system;
			system
				.onChanged(() => void this.#systemChanged())
				.then((stop) => (this.#stop = stop))
				.catch(() => {});
			void this.#readSystem();
		}
		return () => this.stop();
	}

	stop(): void {
		setExplorerClipboardSource(null);
		setDesktopClipboardReadable(false);
		this.#stop?.();
		this.#stop = null;
		this.#started = false;
	}

	get paths(): readonly string[] {
		return this.#content?.paths ?? [];
	}
	get directoryPaths(): ReadonlySet<string> {
		return this.#content?.directoryPaths ?? new Set();
	}
	get operation(): ClipboardOperation | null {
		return this.#content?.operation ?? null;
	}
	get hasContent(): boolean {
		return this.paths.length > 0;
	}
	get isCut(): boolean {
		return this.operation === 'cut';
	}
	get isCopy(): boolean {
		return this.operation === 'copy';
	}
	get isCopySymlink(): boolean {
		return this.operation === 'copySymlink';
	}

	cut(paths: readonly string[], directoryPaths: Iterable<string> = []): void {
		this.#put(paths, 'cut', new Set(directoryPaths));
	}

	copy(paths: readonly string[]): void {
		this.#put(paths, 'copy', new Set());
	}

	copySymlink(paths: readonly string[]): void {
		this.#put(paths, 'copySymlink', new Set());
	}

	clear(): void {
		this.#content = null;
	}

	takePasteToastOutcome(): PasteToastOutcome | null {
		const outcome = this.#outcome;
		this.#outcome = null;
		return outcome;
	}

	async paste(targetDir: string, resolution: ConflictResolution = 'rename'): Promise<FileOperation[] | null> {
		this.#outcome = { kind: 'noop' };
		await this.#readSystem();
		const content = this.#content;
		if (!content || content.paths.length === 0 || !targetDir) return null;
		// The transfer's code loads with the first paste.
		const { runPaste } = await import('./clipboard-paste');
		const { rows, outcome } = await runPaste(this.#host, content, targetDir, resolution, () => {
			// A cut moves once, ours or another program's; nothing older comes back in its place.
			if (this.#content === content) this.#content = null;
		});
		if (outcome) this.#outcome = outcome;
		return rows;
	}

	#put(paths: readonly string[], operation: ClipboardOperation, directoryPaths: Set<string>): void {
		const list = paths.filter((p) => p !== '');
		if (list.length === 0) return;
		this.#content = { paths: [...list], directoryPaths, operation };
		this.#puts++;
		const system = this.#host.system;
		// Other file managers read cut and copy lists; a link has no form there, so the system
		// clipboard keeps what it held.
		if (operation === 'copySymlink' || !system) return;
		const before = this.#seen;
		this.#seen = OURS;
		system.write(list, operation).catch(() => {
			if (this.#seen === OURS) this.#seen = before;
		});
	}

	#state(): ExplorerClipboardState | null {
		const current = this.#content;
		if (!current || current.paths.length === 0) return null;
		return { paths: current.paths, operation: current.operation === 'copySymlink' ? 'copy-symlink' : current.operation };
	}

	// The shell says some program, this one included, put something new on the clipboard.
	async #systemChanged(): Promise<void> {
		const puts = this.#puts;
		const list = await this.#readList();
		if (list !== undefined && puts === this.#puts) this.#look(list, true);
	}

	// A look before a paste, or at start, catches a change whose notice never came.
	async #readSystem(): Promise<void> {
		if (!this.#host.system) return;
		const puts = this.#puts;
		const list = await this.#readList();
		if (list !== undefined && puts === this.#puts) this.#look(list, false);
	}

	/** undefined when the system clipboard cannot be read at all. */
	async #readList(): Promise<SystemFileList | null | undefined> {
		try {
			return (await this.#host.system?.read()) ?? null;
		} catch {
			return undefined;
		}
	}

	/**
	 * Once another program holds the clipboard, what it put there is the content, and ours is
	 * gone: its local files, or nothing for text or a list of remote items.
	 */
	#look(list: SystemFileList | null, changed: boolean): void {
		if (list?.ours === true) {
			this.#seen = OURS;
			return;
		}
		const paths = localPaths(list);
		const operation = list?.operation === 'cut' ? 'cut' : 'copy';
		const seen = list ? signature(list.paths ?? [], operation) : '';
		// Without a notice, the same list as before is nothing new (a cut of theirs already moved).
		if (!changed && seen === this.#seen) return;
		this.#seen = seen;
		this.#content = paths.length > 0 ? { paths, directoryPaths: new Set(), operation } : null;
	}
}
