// The folder picker's own pane: how it starts, where it falls back to, and what it answers.
import type { PaneContext } from '$lib/layout/center/pane-context.svelte';
import type { NavigatorBookmark } from '../navigator/locations';
import type { PathBarHost } from '../pathbar/path-bar-host';
import {
	resolveFolderPickerPath,
	resolveFolderPickerStartPath,
	shouldFallbackFolderPickerToHome,
	type PickerEntry,
	type PickerFavorite
} from './folder-picker';

/** What the picker reads of its pane's explorer half. */
export interface PickerExplorer {
	fileSystem: {
		readonly loadError: string | null;
		readonly drives: readonly unknown[];
		readonly cloudLocations: readonly unknown[];
		loadDrives(): Promise<void>;
	};
	viewManager: { readonly selectedFile: PickerEntry | null };
}

/** What the picker needs of the application. */
export interface FolderPickerHost {
	/** A new pane in picker mode. */
	createPane(): PaneContext;
	storageReady(): Promise<void>;
	systemPaths(): Record<string, string>;
	loadSystemPaths(): Promise<void>;
	newTabDirectory(): string;
	favorites(): readonly PickerFavorite[];
	bookmarks(): readonly NavigatorBookmark[];
	/** The picker's reduced path bar draws from it; without it the picker has none. */
	pathBar?: PathBarHost;
}

export class FolderPickerSession {
	readonly pane: PaneContext;
	readonly host: FolderPickerHost;
	readonly #initialPath: string | undefined;
	#stopped = false;
	#started: Promise<void> | null = null;

	constructor(host: FolderPickerHost, initialPath?: string) {
		this.host = host;
		this.#initialPath = initialPath;
		this.pane = host.createPane();
	}

	get explorer(): PickerExplorer | null {
		return (this.pane.explorer as unknown as PickerExplorer | null) ?? null;
	}

	get currentPath(): string {
		return this.pane.currentPath;
	}

	/** The folder "Select Folder" answers: a selected folder, else the folder shown. */
	get previewPath(): string {
		return resolveFolderPickerPath(this.explorer?.viewManager.selectedFile ?? null, this.pane.currentPath);
	}

	start(): Promise<void> {
		this.#started ??= this.#start();
		return this.#started;
	}

	async #start(): Promise<void> {
		const pane = this.pane;
		pane.init();
		pane.closeSubToolbar();
		void this.explorer?.fileSystem.loadDrives().catch(() => {});
		await this.host.storageReady().catch(() => {});
		if (this.#stopped) return;
		if (!this.host.systemPaths().home) await this.host.loadSystemPaths().catch(() => {});
		if (this.#stopped) return;
		const home = this.host.systemPaths().home;
		const start = resolveFolderPickerStartPath(this.#initialPath, this.host.newTabDirectory(), home);
		await pane.navigation.navigateTo(start);
		if (this.#stopped) return;
		if (home && shouldFallbackFolderPickerToHome(this.explorer?.fileSystem.loadError != null, home, start))
			await pane.navigation.restoreState(home, [home], 0, true);
	}

	navigate(path: string | null): void {
		if (path && !this.#stopped) void this.pane.navigation.navigateTo(path);
	}

	/** Stops the start-up steps, then lets go of the pane. */
	close(): void {
		if (this.#stopped) return;
		this.#stopped = true;
		this.pane.destroy();
	}
}
