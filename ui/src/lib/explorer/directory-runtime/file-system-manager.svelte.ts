// A pane's view of the shared listing: pending state, loading indicator, drives and the recursive listing.
import { normalizeForCompare } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';
import {
	isListingSettled,
	LISTING_LOADING_CHROME_DELAY_MS,
	shouldKeepStaleListing,
	shouldShowLoadingChromeImmediately,
	type HostPane,
	type ListingState,
	type TabDirectoryHost
} from './directory-runtime-host.svelte';
import { isFirstRowsOnly } from './listing-encoding';

export interface DriveInfo {
	[key: string]: unknown;
}

export interface CloudLocationInfo {
	[key: string]: unknown;
}

export interface FileSystemPane extends HostPane {
	tabHost(): TabDirectoryHost;
	/** Publishes the folder's metadata profile: prunes the value cache, syncs the columns, asks for values. */
	publishListing(path: string, files: readonly FileEntry[]): void;
	requestActiveViewSemanticDemand(): void;
	abortThumbnails?(folder: string): void;
}

export interface FileSystemBridge {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
}

const messageOf = (e: unknown) => (typeof e === 'string' && e ? e : e instanceof Error && e.message ? e.message : 'Unknown error');
const samePath = (a: string, b: string) => normalizeForCompare(a) === normalizeForCompare(b);

// One drive and one cloud request shared by every pane while in flight.
let drivesInFlight: Promise<DriveInfo[]> | null = null;
let cloudInFlight: Promise<CloudLocationInfo[]> | null = null;

function shared<T>(current: Promise<T[]> | null, start: () => Promise<T[]>, set: (p: Promise<T[]> | null) => void): Promise<T[]> {
	if (current) return current;
	const p = start()
		.catch(() => [] as T[])
		.finally(() => set(null));
	set(p);
	return p;
}

export class FileSystemManager {
	files = $state.raw<FileEntry[]>([]);
	isLoading = $state(false);
	isPending = $state(false);
	showLoadingChrome = $state(false);
	loadError = $state<string | null>(null);
	recursiveFiles = $state.raw<FileEntry[]>([]);
	recursiveLoading = $state(false);
	recursivePath = $state<string | null>(null);
	recursiveError = $state<string | null>(null);
	drives = $state<DriveInfo[]>([]);
	cloudLocations = $state<CloudLocationInfo[]>([]);
	shownPath = $state<string | null>(null);
	#timer: ReturnType<typeof setTimeout> | null = null;
	// The listing last published: the same one pushed again (its loading state settling, a second
	// pane's load) is not profiled again.
	#published: { path: string; files: readonly FileEntry[] } | null = null;
	#drivesRead: Promise<void> | null = null;
	#pane: FileSystemPane;
	#bridge: FileSystemBridge;

	constructor(pane: FileSystemPane, bridge: FileSystemBridge) {
		this.#pane = pane;
		this.#bridge = bridge;
	}

	beginPending(): void {
		this.#clearTimer();
		this.isPending = true;
		this.loadError = null;
		if (shouldShowLoadingChromeImmediately(this.files.length)) {
			this.showLoadingChrome = true;
			return;
		}
		this.showLoadingChrome = false;
		this.#timer = setTimeout(() => {
			this.#timer = null;
			if (this.isPending) this.showLoadingChrome = true;
		}, LISTING_LOADING_CHROME_DELAY_MS);
	}

	/**
	 * A navigation's steps are over: a pending state no listing ended stops here, and rows of the
	 * folder shown before are dropped, so nothing acts on them under the new path.
	 */
	endPending(path: string, error?: string): void {
		if (!this.isPending && error === undefined) return;
		this.#clearTimer();
		this.isPending = false;
		this.showLoadingChrome = false;
		if (error !== undefined) this.loadError = error;
		if (this.shownPath !== null && samePath(this.shownPath, path) && error === undefined) return;
		if (this.shownPath !== null && !samePath(this.shownPath, path)) this.#pane.abortThumbnails?.(this.shownPath);
		this.shownPath = path;
		this.files = [];
		this.#published = { path, files: this.files };
		this.#pane.publishListing(path, this.files);
	}

	notifySharedListingUpdated(files: FileEntry[], path: string, state: Partial<ListingState> = {}): void {
		const current = this.#pane.currentPath();
		if (current && !samePath(current, path)) return;
		if (state.isLoading !== undefined) this.isLoading = state.isLoading;
		if (state.loadError !== undefined) this.loadError = state.loadError;
		const settled = isListingSettled({ loaded: state.loaded, isLoading: this.isLoading });
		if (shouldKeepStaleListing({ settled, loadError: this.loadError })) return;
		this.#clearTimer();
		this.isPending = false;
		this.showLoadingChrome = false;
		if (this.shownPath !== null && !samePath(this.shownPath, path)) this.#pane.abortThumbnails?.(this.shownPath);
		this.shownPath = path;
		this.files = files;
		// First rows alone are published with the whole listing that follows them.
		if (isFirstRowsOnly(files)) return;
		if (this.#published?.files === files && this.#published.path === path) return;
		this.#published = { path, files };
		this.#pane.publishListing(path, files);
	}

	async loadDirectory(path: unknown, options: { skipWorkspace?: boolean; force?: boolean } = {}): Promise<void> {
		if (typeof path !== 'string' || path === '') {
			this.#clearTimer();
			this.isPending = false;
			this.showLoadingChrome = false;
			this.files = [];
			this.#published = null;
			this.#pane.publishListing('', []);
			return;
		}
		await this.#pane.tabHost().loadForPane(this.#pane, path, options);
	}

	loadDrives(): Promise<void> {
		const read = (async () => {
			const cloud = this.loadCloudLocations();
			this.drives = await shared(drivesInFlight, () => this.#bridge.invoke<DriveInfo[]>('get_drives_cmd'), (p) => (drivesInFlight = p));
			await cloud;
		})();
		this.#drivesRead = read;
		return read;
	}

	/** The drives as this pane last read them; read now only if it never has. */
	ensureDrives(): Promise<void> {
		return this.#drivesRead ?? this.loadDrives();
	}

	async loadCloudLocations(): Promise<void> {
		this.cloudLocations = await shared(
			cloudInFlight,
			() => this.#bridge.invoke<CloudLocationInfo[]>('get_cloud_locations_cmd'),
			(p) => (cloudInFlight = p)
		);
	}

	async loadDirectoryRecursive(path: string, options: { force?: boolean } = {}): Promise<void> {
		if (!options.force && this.recursivePath === path && this.recursiveFiles.length > 0) return;
		this.recursiveLoading = true;
		try {
			this.recursiveFiles = await this.#bridge.invoke<FileEntry[]>('read_directory_recursive_cmd', { path });
			this.recursivePath = path;
			this.recursiveError = null;
		} catch (e) {
			this.recursiveFiles = [];
			this.recursivePath = null;
			this.recursiveError = messageOf(e);
		} finally {
			this.recursiveLoading = false;
			this.#pane.requestActiveViewSemanticDemand();
		}
	}

	clearRecursiveCache(): void {
		this.recursiveFiles = [];
		this.recursivePath = null;
		this.recursiveError = null;
		this.#pane.requestActiveViewSemanticDemand();
	}

	startWatching(path: string): void {
		this.#pane.tabHost().ensureWatch(path);
	}

	/** Demand ends when the pane unbinds. */
	stopWatching(): void {}

	destroy(): void {
		this.#clearTimer();
		this.#pane.tabHost().unbindPane(this.#pane);
	}

	#clearTimer() {
		if (this.#timer) clearTimeout(this.#timer);
		this.#timer = null;
	}
}

export const DRIVES_CHANGED_DEBOUNCE_MS = 500;

export interface DriveMonitorHost {
	listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
	/** Every tab's pane file-system managers. */
	managers(): FileSystemManager[];
	emitDrivesChanged(payload: unknown): void;
}

/** Refreshes every pane's drives once per burst of "drives-changed". */
export class DriveMonitorManager {
	#latest: unknown = null;
	#timer: ReturnType<typeof setTimeout> | null = null;
	#unlisten: (() => void) | null = null;
	#registering: Promise<void> | null = null;
	// Bumped by destroy, so a registration still under way then is undone when it lands.
	#lifetime = 0;
	#host: DriveMonitorHost;

	constructor(host: DriveMonitorHost) {
		this.#host = host;
	}

	/** Listens once, however often it is called; a failed registration is logged and may be tried again. */
	init(): Promise<void> {
		if (this.#unlisten) return Promise.resolve();
		if (this.#registering) return this.#registering;
		const lifetime = this.#lifetime;
		const registering = this.#host
			.listen('drives-changed', (payload) => {
				if (lifetime !== this.#lifetime) return;
				this.#latest = payload;
				if (this.#timer) clearTimeout(this.#timer);
				this.#timer = setTimeout(() => void this.#refresh(), DRIVES_CHANGED_DEBOUNCE_MS);
			})
			.then(
				(unlisten) => {
					if (lifetime === this.#lifetime) this.#unlisten = unlisten;
					else unlisten();
				},
				(err) => console.warn('Could not watch drive changes:', err)
			)
			.finally(() => {
				if (this.#registering === registering) this.#registering = null;
			});
		this.#registering = registering;
		return registering;
	}

	async #refresh() {
		this.#timer = null;
		const payload = this.#latest;
		await Promise.allSettled(this.#host.managers().map((m) => m.loadDrives()));
		this.#host.emitDrivesChanged(payload);
	}

	destroy(): void {
		if (this.#timer) clearTimeout(this.#timer);
		this.#timer = null;
		this.#latest = null;
		this.#lifetime++;
		this.#registering = null;
		this.#unlisten?.();
		this.#unlisten = null;
	}
}
