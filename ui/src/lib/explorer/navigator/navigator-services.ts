// What the Navigator's sections use of the window: session, favourites, bookmarks, Layouts, panes.
import type { MenuItem } from 'brenmoor-ui';
import type { FavoritesManager } from '../favorites/favorites-manager.svelte';
import type { NetworkBookmark, NetworkBookmarksManager } from '../network/network-bookmarks.svelte';
import type { NavigatorSectionFlags, KnownWorkspaceFolderEntry } from '$lib/session/session-record';
import type { LayoutManager } from '$lib/layout';
import type { FolderDisplayIdentitySources } from '../folder-identity';
import type { NavigatorCloudLocation, NavigatorDrive } from './locations';

export interface NavigatorSession {
	readonly navigatorSectionVisibility: NavigatorSectionFlags;
	readonly navigatorCollapsedSections: NavigatorSectionFlags;
	readonly knownCollections: KnownWorkspaceFolderEntry[];
	readonly hiddenContextMenuEntryKeys: string[];
	setNavigatorSectionVisibility(flags: NavigatorSectionFlags): Promise<void>;
	setNavigatorCollapsedSections(flags: NavigatorSectionFlags): Promise<void>;
	reorderKnownWorkspaces(from: number, to: number): Promise<void>;
}

export interface NavigatorDialogs {
	prompt(options: { title: string; message?: string; defaultValue?: string; placeholder?: string; confirmLabel?: string }): Promise<string | null>;
	confirm(options: { title: string; message?: string; confirmLabel?: string; danger?: boolean }): Promise<boolean>;
	alert(options: { title: string; message?: string }): Promise<void>;
}

export interface NavigatorServices {
	readonly session: NavigatorSession;
	readonly favorites: FavoritesManager;
	readonly bookmarks: NetworkBookmarksManager;
	readonly layouts: LayoutManager | null;
	readonly dialogs: NavigatorDialogs;
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	/** Drives and cloud folders of the inspector explorer pane. */
	drives(): readonly NavigatorDrive[];
	cloudLocations(): readonly NavigatorCloudLocation[];
	reloadDrives(): Promise<void>;
	/** Reads them only if the inspector pane never has. */
	ensureDrives(): Promise<void>;
	/** The active explorer pane's folder; rows at it are highlighted. */
	currentPath(): string;
	identitySources(): FolderDisplayIdentitySources;
	open(path: string, disposition?: 'current' | 'new-tab'): void;
	openFile(path: string): void;
	openInFileManager(path: string, isFile: boolean): void;
	copyPath(path: string): void;
	openMenu(items: MenuItem[], x: number, y: number, ariaLabel?: string): void;
	closeMenu(): void;
	/** The file browser's menu for a path, composed with the caller's rows. */
	openPathMenu(event: MouseEvent, entry: import('../file-entry').FileEntry, compose: (fileItems: MenuItem[]) => MenuItem[]): void;
	fileManagerLabel(): string;
	/** The "Edit Workspace Folder" submenu of a known workspace; none without a workspace manager. */
	workspaceIdentityMenu?(path: string): MenuItem | null;
	toastError(message: string, options?: { description?: string; duration?: number }): void;
	connectToServer(): void;
	reconnect(bookmark: NetworkBookmark): Promise<boolean>;
	disconnect(mountPath: string): Promise<boolean>;
	isNetworkConnectSupported(): boolean;
	/** The folder picker; answers the chosen folder. */
	pickFolder(initialPath: string | undefined, title: string): Promise<string | undefined>;
	runCommand(id: string, pane?: unknown): void;
	linkInfo(paths: readonly string[]): Promise<Record<string, { is_symlink?: boolean; symlink_broken?: boolean }>>;
}
