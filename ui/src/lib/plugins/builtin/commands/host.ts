// What the built-in commands use of the window, and how they read an explorer pane.
import { isFilesystemRoot, parentDir } from 'brenmoor-ui';
import { isParentEntry, type FileEntry } from '$lib/explorer/file-entry';
import type { BuiltinCommandContext } from './types';
import type { FavoritesManager } from '$lib/explorer/favorites/favorites-manager.svelte';
import type { OpenWithHandler } from '$lib/explorer/open-with/open-with';
import type { FileBrowserViewProvider } from '$lib/plugins/types';
import type { ClipboardService } from '$lib/explorer/clipboard/clipboard-service.svelte';

export type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export interface CommandDialogs {
	prompt(options: {
		title: string;
		message?: string;
		defaultValue?: string;
		selection?: readonly [number, number];
		placeholder?: string;
	}): Promise<string | null>;
	confirm(options: { title: string; message?: string; confirmLabel?: string; cancelLabel?: string; danger?: boolean }): Promise<boolean>;
	alert(options: { title: string; message?: string }): Promise<void>;
}

/** Ratings and tags of the Workspace interface; absent until that feature exists. */
export interface RatingsAndTags {
	getRating(path: string): Promise<number> | number;
	setRating(path: string, rating: number): Promise<void> | void;
	getTagNames(path: string): Promise<string[]> | string[];
	setTagNames(path: string, tags: string[]): Promise<void> | void;
}

export type TabSplitDirection = 'left' | 'right' | 'above' | 'below';

/** The center's tabs as the tab commands use them. */
export interface TabCenter {
	readonly activeTabId: string | undefined;
	/** The active group's id and its tab ids in order. */
	readonly activeGroup: { id: string; tabIds: readonly string[] } | undefined;
	createTab(): unknown;
	requestCloseTab(tabId: string): Promise<unknown>;
	duplicateTab(tabId: string): Promise<unknown>;
	switchToTab(tabId: string): void;
	canSplitGroup(groupId: string, direction: TabSplitDirection): boolean;
	moveCenterTabToNewGroup(tabId: string, groupId: string, direction: TabSplitDirection): unknown;
}

export type DockSide = 'left' | 'right' | 'bottom';

export interface DockHost {
	isCollapsed(side: DockSide): boolean;
	/** True when none of the dock's groups holds a module. */
	isEmpty(side: DockSide): boolean;
	addModule(side: DockSide, type: string): unknown;
	toggle(side: DockSide): void;
}

/** The window-wide preferences the window and settings commands change. */
export interface WindowPreferences {
	readonly uiZoomLevel: number;
	/** Keeps the level within its bounds, applies and saves it. */
	setUiZoomLevel(level: number): Promise<void>;
	readonly showHiddenFiles: boolean;
	setShowHiddenFiles(show: boolean): Promise<void>;
	readonly showParentDirectory: boolean;
	setShowParentDirectory(show: boolean): Promise<void>;
}

/** The pieces of the workspace feature the built-in commands call; absent until it exists. */
export interface WorkspacePages {
	isPageActionTarget(entry: FileEntry): boolean;
	openPageForFile(pane: CommandPane, entry: FileEntry): Promise<unknown>;
}

export interface WorkspaceDiscovery {
	/** Opens the scan's progress dialog; the handle closes it. */
	openProgress(scanId: string): { close(): void };
	mergeDiscoveredWorkspacePaths(pane: CommandPane, paths: readonly string[]): Promise<unknown> | unknown;
}

export interface BuiltinCommandHost {
	invoke: Invoke;
	emit(id: string, payload: unknown): void;
	dialogs: CommandDialogs;
	toastError(message: string): void;
	platform(): 'windows' | 'macos' | 'linux';
	openPath(path: string): Promise<void>;
	revealItemInDir(path: string): Promise<void>;
	homePath(): string | undefined;
	/** The pane commands fall back to when their context has none. */
	activePane(): CommandPane | undefined;
	activeTabIsExplorer(): boolean;
	/** The favourites manager once its code is in. */
	favorites?: FavoritesManager;
	/** The favourites manager, waiting for its code: what a command does to them while it loads is kept. */
	loadFavorites?(): Promise<FavoritesManager | undefined>;
	workspace?: RatingsAndTags;
	refreshWorkspaceFolderSummaries?(): Promise<void> | void;
	openCommandBar?(): void;
	/** Opens "Connect to Server"; absent where shares cannot be mounted. */
	openConnectToServer?(): Promise<unknown>;
	/** The application picker: the chosen handler's `appBundlePath`, or null when cancelled. */
	chooseApplication?(fileName: string, handlers: readonly OpenWithHandler[]): Promise<string | null>;
	tabs?: TabCenter;
	docks?: DockHost;
	preferences?: WindowPreferences;
	reloadWindow?(): void;
	openSettings?(): Promise<unknown>;
	openHelp?(): Promise<unknown>;
	/** The explorer clipboard; absent in windows without one. */
	clipboard?: ClipboardService;
	copyText?(text: string): Promise<boolean>;
	/** The file views registered now, in the registry's order. */
	views?(): readonly FileBrowserViewProvider[];
	/** Hook: Open Page of the workspace interface. */
	workspacePages?: WorkspacePages;
	/** Hook: the Workspace Folder scan's dialog and merge. */
	workspaceDiscovery?: WorkspaceDiscovery;
	/** Opens the Debug File view of one listed entry with the active context keys. */
	openDebugFile?(entry: FileEntry, pane: CommandPane | undefined, contextKeys: readonly string[]): Promise<unknown>;
	/** Opens the Bulk Rename dialog on entries of a pane. */
	openBulkRename?(pane: CommandPane | undefined, entries: FileEntry[]): Promise<unknown>;
}

export interface CommandViewManager {
	readonly sortedFiles: readonly FileEntry[];
	readonly displayOrderFiles?: readonly FileEntry[];
	selectedPaths: string[];
	selectedFile: FileEntry | null;
	selectAll(files: readonly FileEntry[]): void;
	clearSelection(): void;
	replaceSelectedPath(from: string, to: string): void;
	removeSelectedPath(path: string): void;
}

export interface CommandExplorer {
	readonly viewManager: CommandViewManager;
	refresh(): Promise<void>;
}

export interface CommandNavigation {
	readonly currentPath: string;
	readonly canBack: boolean;
	readonly canForward: boolean;
	navigateTo(path: string): Promise<void>;
	back(): Promise<void>;
	forward(): Promise<void>;
	up?(): Promise<void>;
	refresh?(): Promise<void>;
}

/** The parts of a pane the built-in commands use. */
export interface CommandPane {
	readonly id: string;
	readonly currentPath: string;
	readonly navigation: CommandNavigation;
	readonly explorer?: unknown;
	requestTypedPath?(): void;
	readonly pickerMode?: boolean;
	readonly view?: { viewMode: string };
	readonly searchPanelOpen?: boolean;
	readonly sortFilterPanelOpen?: boolean;
	readonly viewConfigurationPanelOpen?: boolean;
	readonly generalOptionsPanelOpen?: boolean;
	toggleSearchPanel?(): void;
	/** Opens the create dialog of a saved view for the pane's folder. */
	openCreateSavedView?(): Promise<unknown>;
	openSearchPanel?(reset?: boolean): void;
	/** Hook: focuses the search panel's field once the panel is drawn. */
	focusSearchField?(): void;
	toggleSortFilterPanelOpen?(): void;
	toggleViewConfigurationPanel?(): void;
	toggleGeneralOptionsPanel?(): void;
	openNewFolderModal?(targetFolder?: string): Promise<string | undefined>;
	openNewFileModal?(
		extension: string,
		defaultContent?: string,
		options?: { openPageTab?: boolean },
		targetFolder?: string
	): Promise<string | undefined>;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

export function asPane(value: unknown): CommandPane | undefined {
	return isObject(value) && isObject(value.navigation) ? (value as unknown as CommandPane) : undefined;
}

/** The pane's explorer half (listing and view services), when it has one. */
export function explorerOf(pane: CommandPane | undefined): CommandExplorer | undefined {
	const explorer = pane?.explorer;
	return isObject(explorer) && isObject(explorer.viewManager) ? (explorer as unknown as CommandExplorer) : undefined;
}

export function paneOf(ctx: BuiltinCommandContext, host: BuiltinCommandHost): CommandPane | undefined {
	return asPane(ctx.pane) ?? host.activePane();
}

export const isTargetable = (entry: FileEntry | null | undefined): entry is FileEntry =>
	!!entry && !!entry.path && !isParentEntry(entry);

export const nonParent = (files: readonly FileEntry[]) => files.filter((f) => !isParentEntry(f));

export const canGoUp = (path: string) => path !== '' && !isFilesystemRoot(path) && parentDir(path) !== path;

export const errorText = (err: unknown) =>
	typeof err === 'string' ? err : err instanceof Error ? err.message : String(err);

/** The favourites manager, waiting for its code if it is not in yet. */
export const awaitFavorites = async (host: BuiltinCommandHost): Promise<FavoritesManager | undefined> => host.favorites ?? (await host.loadFavorites?.());

/** What follows a rename or move in the favourites, waiting for their code. */
export const favoritesFollower = (host: BuiltinCommandHost) => ({
	updatePath: async (oldPath: string, newPath: string, label?: string) => (await awaitFavorites(host))?.updatePath(oldPath, newPath, label),
	updateMovedPaths: async (changes: readonly { from: string; to: string }[]) => (await awaitFavorites(host))?.updateMovedPaths(changes)
});

/** Re-reads the folder a command changed; the active pane, else the context's. */
export async function refreshPane(host: BuiltinCommandHost, fallback?: CommandPane): Promise<void> {
	const pane = host.activePane() ?? fallback;
	const explorer = explorerOf(pane);
	if (explorer) await explorer.refresh();
	else await pane?.navigation.refresh?.();
}
