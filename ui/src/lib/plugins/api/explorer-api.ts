// A plug-in's live view of the explorer panes.
import { checkAbsolutePath, PluginFileError, toPluginFileError, type PluginFileFailure } from './files-api';
import type { PathGuard } from './path-guard';
import type { FileEntry } from '$lib/explorer/file-entry';

interface Entry {
	path: string;
}

/** A pane's listing: whether it is loading, its entries, why it failed to load, and a re-read. */
export interface PluginPaneListing {
	readonly loading: boolean;
	readonly entries: readonly FileEntry[];
	readonly failures: readonly PluginFileFailure[];
	refresh(): Promise<void>;
}

/** A pane's selection: the selected paths and listed entries, and ways to change it. */
export interface PluginPaneSelection {
	readonly entries: readonly FileEntry[];
	readonly paths: readonly string[];
	/** Selects the listed entries among the paths, and nothing else. */
	set(paths: string[]): void;
	selectAll(): void;
	clear(): void;
}

/** A pane's location and history. */
export interface PluginPaneNavigation {
	readonly currentPath: string | null;
	readonly canGoBack: boolean;
	readonly canGoForward: boolean;
	readonly canGoUp: boolean;
	navigateTo(path: string): Promise<void>;
	/** Acts as a double-click on the path would: a folder is entered, a file opens. */
	openPath(path: string): Promise<void>;
	back(): Promise<void>;
	forward(): Promise<void>;
	up(): Promise<void>;
}

/** One column of a pane's details view. */
export interface PluginPaneColumn {
	id: string;
	visible: boolean;
	width?: number;
	order: number;
}

/** One sort key of a pane. */
export interface PluginPaneSort {
	property: string;
	order: 'asc' | 'desc';
}

/** How a pane shows its listing: view mode, item size, columns and sorting. */
export interface PluginPaneView {
	readonly mode: string;
	readonly itemSize: number | null;
	readonly columns: readonly PluginPaneColumn[];
	readonly sorting: readonly PluginPaneSort[];
	readonly options: Readonly<Record<string, unknown>>;
}

/** The Workspace Folder a pane shows. */
export interface PluginPaneWorkspaceFolder {
	id: string;
	rootPath: string;
	available: boolean;
}

/** A plug-in's live view of one explorer pane; one object per pane, reused. */
export interface PluginPaneContext {
	readonly id: string;
	readonly listing: PluginPaneListing;
	readonly selection: PluginPaneSelection;
	readonly navigation: PluginPaneNavigation;
	readonly view: PluginPaneView;
	readonly workspaceFolder: PluginPaneWorkspaceFolder | null;
}

/** The `explorer` member: the explorer panes. */
export interface ExplorerAPI {
	/** The active explorer pane, or null. */
	getActivePane(): PluginPaneContext | null;
	/** The explorer pane of that id, or null. */
	getPane(id: string): PluginPaneContext | null;
}

/** What the window offers of one explorer pane. */
export interface ExplorerPaneSource {
	id: string;
	loading(): boolean;
	entries(): readonly Entry[];
	sortedEntries?(): readonly Entry[];
	loadError(): string | null;
	refresh(): Promise<void> | void;
	selectedPaths(): readonly string[];
	setSelectedPaths(paths: string[]): void;
	currentPath(): string | null;
	canGoBack(): boolean;
	canGoForward(): boolean;
	canGoUp(): boolean;
	navigateTo(path: string): Promise<void> | void;
	back(): Promise<void> | void;
	forward(): Promise<void> | void;
	up(): Promise<void> | void;
	/** Where `back`, `forward` or `up` would go now; none when it cannot move. */
	moveTarget?(move: PaneMove): string | undefined;
	/** Acts as a double-click on the entry would; `byPlugin`: no other program starts for it. */
	activate(entry: Entry, options?: { byPlugin?: boolean }): Promise<void> | void;
	view(): { mode: string; itemSize: number | null; columns: readonly PluginPaneColumn[]; sorting: readonly PluginPaneSort[] };
	workspaceFolder(): { id?: string | null; rootPath?: string | null } | null;
}

export interface ExplorerHost {
	activePane(): ExplorerPaneSource | undefined;
	pane(id: string): ExplorerPaneSource | undefined;
	pathEntry(path: string): Promise<Entry>;
	compareForm?: (path: string) => string;
}

/** The moves a plug-in makes without naming the path they lead to. */
export type PaneMove = 'back' | 'forward' | 'up';

const EMPTY_OPTIONS = Object.freeze({});
const NO_ENTRIES: readonly FileEntry[] = Object.freeze([]);

/** A community plug-in's reach: every path it names passes the core's guard, and its navigations are directory reads. */
export interface ExplorerConfinement {
	guard: PathGuard;
	canRead: boolean;
}

// The folder each pane was last taken to by a plug-in's call, until the person goes elsewhere.
const pluginNavigated = new WeakMap<ExplorerPaneSource, string>();

const normal = (path: string) => {
	try {
		return checkAbsolutePath(path);
	} catch {
		return path;
	}
};

export function createExplorerAPI(host: ExplorerHost, confinement?: ExplorerConfinement): ExplorerAPI {
	const views = new WeakMap<ExplorerPaneSource, PluginPaneContext>();
	const form = (path: string) => host.compareForm?.(path) ?? path;
	const needRead = () => {
		if (confinement && !confinement.canRead) throw new PluginFileError('permission-denied', 'filesystem.read is required');
	};
	/** The guarded entry of a path the plug-in named (the host's own entry when unconfined). */
	const entryOf = async (pane: ExplorerPaneSource, p: string, listed: () => readonly FileEntry[]): Promise<Entry & { is_dir?: boolean }> => {
		if (!confinement) return listed().find((e) => form(normal(e.path)) === form(p)) ?? (await host.pathEntry(p));
		needRead();
		return confinement.guard(p);
	};
	/**
	 * A move the plug-in made: the pane's new listing is one the plug-in read. A move by history or
	 * to the parent leads where the plug-in named nothing: the guard is asked for that path first.
	 */
	const navigated = async (pane: ExplorerPaneSource, move: () => Promise<void> | void, kind?: PaneMove) => {
		if (confinement) needRead();
		if (confinement && kind) {
			if (!pane.moveTarget) throw new PluginFileError('unsupported', `This pane cannot check where ${kind} leads`);
			const target = pane.moveTarget(kind);
			if (target === undefined) return;
			try {
				await confinement.guard(checkAbsolutePath(target));
			} catch (err) {
				throw toPluginFileError(err, normal(target));
			}
			// The history moved meanwhile: the move would lead somewhere the guard was not asked about.
			if (pane.moveTarget(kind) !== target) throw new PluginFileError('aborted', `The pane's ${kind} target changed`, normal(target));
		}
		await move();
		if (confinement) {
			const path = pane.currentPath();
			if (path) pluginNavigated.set(pane, normal(path));
		}
	};

	const viewOf = (pane: ExplorerPaneSource): PluginPaneContext => {
		// Where a plug-in's call took the pane, a plug-in without filesystem.read sees no entries.
		const hidden = () => {
			if (!confinement || confinement.canRead) return false;
			const at = pluginNavigated.get(pane);
			const path = pane.currentPath();
			if (at === undefined || !path) return false;
			if (form(normal(path)) === form(at)) return true;
			pluginNavigated.delete(pane);
			return false;
		};
		// The window's panes list full entries; the source needs only their paths.
		const listed = () => (hidden() ? NO_ENTRIES : (pane.entries() as readonly FileEntry[]));
		const listing: PluginPaneListing = {
			get loading() {
				return pane.loading();
			},
			get entries() {
				return listed();
			},
			get failures() {
				const error = pane.loadError();
				const path = pane.currentPath();
				return error ? [Object.freeze<PluginFileFailure>({ code: 'io-error', message: error, path: path ? normal(path) : undefined })] : [];
			},
			refresh: async () => {
				await pane.refresh();
			}
		};
		const selection: PluginPaneSelection = {
			get paths() {
				if (hidden()) return [];
				return pane.selectedPaths().map(normal);
			},
			get entries() {
				if (hidden()) return NO_ENTRIES;
				const selected = new Set(pane.selectedPaths().map((p) => form(normal(p))));
				return listed().filter((e) => selected.has(form(normal(e.path))));
			},
			set(paths: string[]) {
				pane.setSelectedPaths([]);
				const wanted = new Set((Array.isArray(paths) ? paths : []).map((p) => form(normal(String(p)))));
				pane.setSelectedPaths(listed().filter((e) => wanted.has(form(normal(e.path)))).map((e) => e.path));
			},
			selectAll() {
				pane.setSelectedPaths((pane.sortedEntries?.() ?? listed()).map((e) => e.path));
			},
			clear() {
				pane.setSelectedPaths([]);
			}
		};
		const navigation: PluginPaneNavigation = {
			get currentPath() {
				const path = pane.currentPath();
				return path ? normal(path) : null;
			},
			get canGoBack() {
				return pane.canGoBack();
			},
			get canGoForward() {
				return pane.canGoForward();
			},
			get canGoUp() {
				return pane.canGoUp();
			},
			navigateTo: async (path: string) => {
				const p = checkAbsolutePath(path);
				if (!confinement) return void (await pane.navigateTo(p));
				try {
					const entry = await entryOf(pane, p, listed);
					await navigated(pane, () => pane.navigateTo(entry.path));
				} catch (err) {
					throw toPluginFileError(err, p);
				}
			},
			openPath: async (path: string) => {
				const p = checkAbsolutePath(path);
				try {
					const entry = await entryOf(pane, p, listed);
					if (confinement && entry.is_dir) await navigated(pane, () => pane.navigateTo(entry.path));
					else await pane.activate(entry, confinement ? { byPlugin: true } : undefined);
				} catch (err) {
					throw toPluginFileError(err, p);
				}
			},
			back: () => navigated(pane, () => pane.back(), 'back'),
			forward: () => navigated(pane, () => pane.forward(), 'forward'),
			up: () => navigated(pane, () => pane.up(), 'up')
		};
		const view: PluginPaneView = {
			get mode() {
				return pane.view().mode;
			},
			get itemSize() {
				return pane.view().itemSize;
			},
			get columns() {
				return pane.view().columns.map((c) => Object.freeze({ ...c }));
			},
			get sorting() {
				return pane.view().sorting.map((s) => Object.freeze({ ...s }));
			},
			get options() {
				return EMPTY_OPTIONS;
			}
		};
		return Object.freeze({
			id: pane.id,
			listing: Object.freeze(listing),
			selection: Object.freeze(selection),
			navigation: Object.freeze(navigation),
			view: Object.freeze(view),
			get workspaceFolder() {
				const w = pane.workspaceFolder();
				return w?.id && w.rootPath ? Object.freeze({ id: w.id, rootPath: normal(w.rootPath), available: true }) : null;
			}
		});
	};

	const paneView = (pane: ExplorerPaneSource | undefined) => {
		if (!pane) return null;
		let view = views.get(pane);
		if (!view) views.set(pane, (view = viewOf(pane)));
		return view;
	};

	return {
		getActivePane: () => paneView(host.activePane()),
		getPane: (id: string) => paneView(host.pane(String(id)))
	};
}
