// One shared live listing per folder, however many panes and tabs show it.
import { SvelteSet } from 'svelte/reactivity';
import { normalizeForCompare } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';
import type { PerfTrace } from '$lib/app/debug/perf';
import { foldColumnsChanges, isColumnsChange, ListingChanges, preparePathIndex, type ColumnsChangePayload } from './listing-changes';
import {
	expandListingColumns,
	LISTING_PACKED_TYPE,
	markFirstRowsOnly,
	markWholeAfter,
	readPackedListing,
	type FirstRows,
	type ListingColumns,
	type ListingRanks
} from './listing-encoding';
import { FOREGROUND_WAIT_LIMIT_MS, foregroundLoad, holdForeground } from '../../core/foreground-loads';
import { afterRowsDrawn } from '../../core/secondary-chrome.svelte';

export const UNAVAILABLE_FOLDER_MESSAGE = 'This folder is currently unavailable';
export const LISTING_LOADING_CHROME_DELAY_MS = 100;

export interface DirectoryListingRevision {
	filesystemGeneration: number;
}

export interface DirectoryOpenResult {
	path: string;
	entries: FileEntry[];
	revision: DirectoryListingRevision;
	folderUnavailable: boolean;
	/** Which of the core's listings the entries are; only the columns form tells it. */
	listingVersion?: number;
}

export interface DirectoryChangePayload extends DirectoryOpenResult {
	evidence?: unknown[];
}

export interface ListingState {
	isLoading: boolean;
	loadError: string | null;
	loaded: boolean;
}

/** What the host needs of an explorer pane. */
export interface HostPane {
	readonly id: string;
	/** The navigation's current path ("" before the first navigation). */
	currentPath(): string;
	notifySharedListingUpdated(files: FileEntry[], path: string, state: ListingState): void;
	/** The Workspace check before a listing; afterwards `workspaceRoot` tells the pane's Workspace. */
	checkWorkspace(path: string, options?: { reconcile?: 'foreground'; valuesBeside?: boolean }): Promise<void>;
	/** After `checkWorkspace` with `valuesBeside`: the values the view arranges by, once they are in. */
	arrangedValues?(): Promise<void>;
	workspaceRoot(): string | null;
	reloadSavedViews?(): Promise<void>;
	/**
	 * The first rows this pane would show of a large listing, picked from its columns (by the core's
	 * places of its entries when given); null when it cannot tell.
	 */
	firstRowsOf?(folder: string, columns: ListingColumns, ranked?: ListingRanks): FirstRows | null;
	/** The Workspace property the view this pane shows (or restores) is led by, whose places the core is asked for. */
	listingOrderProperty?(): string | null;
	/** Whether the view's first screen is drawn from the core's places by `property` alone, before its values. */
	ordersByRanks?(property: string): boolean;
	/** The pane's running navigation trace, which times the folder's read. */
	navigationTrace?(): PerfTrace | null;
}

/** An event frame whose payload is parsed only when asked for (the bridge's `EventFrame`). */
export interface HostEventFrame<T> {
	leadingString(key: string): string | undefined;
	payload(): T;
}

/**
 * Changes to one folder are applied at most this often: the newest whole listing wins and older
 * frames are never parsed; differences after it are folded into one pass.
 */
export const CHANGE_APPLY_INTERVAL_MS = 250;
/** How long a folder opened ahead waits for a pane before it is let go. */
export const PREFETCH_CLAIM_MS = 30_000;

/** How long a folder this window copied or moved files into or out of waits for its change before it is read again. */
export const OPERATION_CHANGE_WAIT_MS = 2_000;

/** Listings from this size on show their first rows before their other entries are made. */
export const FIRST_ROWS_MIN = 5_000;

// A large listing is made ready for its changes once the page is idle.
const PREPARED_LISTING_MIN = 5_000;
const whenIdle = (run: () => void) =>
	typeof requestIdleCallback === 'function' ? requestIdleCallback(run, { timeout: 2_000 }) : setTimeout(run, 500);

export interface HostBridge {
	invoke<T>(name: string, args?: Record<string, unknown>, options?: { accept?: string }): Promise<T>;
	listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
	/** Calls the handler each time the event channel comes back after it dropped. */
	onReconnected?(handler: () => void): () => void;
	listenFrames?<T>(event: string, handler: (frame: HostEventFrame<T>) => void): Promise<() => void>;
	toastError(message: string): void;
	abortThumbnails?(folder: string): void;
}

export class PathBucket {
	files = $state.raw<FileEntry[]>([]);
	isLoading = $state(false);
	loadError = $state<string | null>(null);
	loaded = $state(false);
	folderUnavailable = $state(false);
	revision = $state<DirectoryListingRevision | null>(null);
	readonly boundPaneIds = new SvelteSet<string>();
	readonly watchTabIds = new SvelteSet<string>();
	/** Opens made in the core for this folder and not yet released; each release drops one. */
	opens = 0;
	/** The folder's key in the core's change events, once an open told it. */
	sessionKey: string | null = null;
	/** Loads running for this folder; each opens it and applies its listing. */
	loadsInFlight = 0;
	/** The load a pane arriving at this folder waits for rather than starting its own. */
	pendingLoad: Promise<void> | null = null;
	/** Counts listings applied, so an open reply can tell that a newer one came while it ran. */
	applied = 0;
	/** The core's version of `files`, when it told it; the changes it sends name the one they follow. */
	listingVersion: number | null = null;
	/** Opens of this folder awaiting their reply; changes wait for them. */
	opensInFlight = 0;
	/** This window's own copies and moves into or out of the folder still running; changes wait for them. */
	operationsInFlight = 0;
	/** Set while the listing is read again after a change that followed a listing never shown. */
	recovering = false;
	/** An open asked for before any pane showed the folder (`prefetch`), until a load takes its reply. */
	prefetch: Promise<{ result: OpenedListing; superseded: boolean }> | null = null;
	/** A listing shown by its first rows alone, until it is made whole after they are drawn. */
	completion: { listing: OpenedListing & { columns: ListingColumns }; first: FirstRows; applied: number } | null = null;
	/** Opened ahead of its pane and not yet shown by one: its changes are kept meanwhile. */
	awaitingPane = false;
	/** A large listing opened ahead, kept unmade until a pane comes to pick its first rows. */
	held: { result: OpenedListing; superseded: boolean } | null = null;
	/** A Workspace Folder opened ahead with its Workspace and the property its view is led by, until a load asks the same. */
	ahead: { root: string; sortByProperty: string | null; reply: Promise<{ result: OpenedListing; superseded: boolean }> } | null = null;
	/** Opened with its Workspace: an open ahead would come after it. */
	rooted = false;

	constructor(readonly path: string) {}
}

export const shouldReuseLoadedListing = (s: { loaded: boolean; force?: boolean; loadError: string | null; folderUnavailable: boolean }) =>
	!s.loaded || s.force ? false : s.folderUnavailable ? true : s.loadError === null;
export const isListingSettled = (s: { loaded?: boolean; isLoading: boolean }) => (s.loaded === false ? false : !s.isLoading);
export const shouldKeepStaleListing = (s: { settled: boolean; loadError: string | null }) => !s.settled && !s.loadError;
export const shouldShowEmptyFolder = (s: { isPending: boolean; loadError: string | null; visibleCount: number; isSearchLoading: boolean }) =>
	!s.isSearchLoading && !s.isPending && !s.loadError && s.visibleCount === 0;
export const shouldShowLoadingChromeImmediately = (staleRowCount: number) => staleRowCount === 0;

/** The open reply in any form: the entries' JSON, their columns, or the packed form's bytes. */
type DirectoryOpenReply = (Omit<DirectoryOpenResult, 'entries'> & { entries?: FileEntry[]; entryColumns?: ListingColumns }) | ArrayBuffer;

/** An open's answer; a packed one keeps its columns, whose entries are made when it is applied. */
type OpenedListing =
	| DirectoryOpenResult
	| (Omit<DirectoryOpenResult, 'entries'> & { entries?: undefined; columns: ListingColumns; sortRanks?: ListingRanks });

/** The core's places of the reply's entries by `property`, when it gave them for every entry. */
function ranksOf(opened: OpenedListing, property: string | null): ListingRanks | null {
	if (!property || opened.entries) return null;
	const ranked = opened.sortRanks;
	return ranked?.property === property && ranked.ranks?.length === opened.columns.count ? ranked : null;
}

const wholeListing = (opened: OpenedListing, made?: ReadonlyMap<number, FileEntry>): DirectoryOpenResult => {
	if (opened.entries) return opened;
	const { columns, sortRanks: _ranks, ...rest } = opened;
	return { ...rest, entries: expandListingColumns(opened.path, columns, made) };
};


function openResultOf(reply: DirectoryOpenReply): OpenedListing {
	if (reply instanceof ArrayBuffer) {
		const { header, columns } = readPackedListing(reply);
		const { paths: _paths, symlinkTargets: _targets, exif: _exif, ...rest } = header;
		return { ...(rest as unknown as Omit<DirectoryOpenResult, 'entries'>), columns };
	}
	if (!reply.entryColumns) return reply as DirectoryOpenResult;
	const { entryColumns, entries: _entries, ...rest } = reply;
	return { ...rest, columns: entryColumns };
}

/** A change as the core sends it: the whole listing's entries, or the columns form. */
type ChangePayload = DirectoryChangePayload | ColumnsChangePayload;

const isWholeListing = (payload: ChangePayload) => !isColumnsChange(payload) || payload.changesSince === undefined;

/** The payloads from the newest whole listing on, oldest first; frames before it are never parsed. */
function fromNewestListing(frames: readonly HostEventFrame<ChangePayload>[]): ChangePayload[] {
	const out: ChangePayload[] = [];
	for (let i = frames.length - 1; i >= 0; i--) {
		let payload: ChangePayload;
		try {
			payload = frames[i].payload();
		} catch {
			continue;
		}
		if (!payload || typeof payload.path !== 'string') continue;
		out.push(payload);
		if (isWholeListing(payload)) break;
	}
	return out.reverse();
}

const messageOf = (e: unknown) => (typeof e === 'string' && e ? e : e instanceof Error && e.message ? e.message : 'Unknown error');
const samePath = (a: string, b: string) => normalizeForCompare(a) === normalizeForCompare(b);

export class DirectoryRuntimeHost {
	#buckets = new Map<string, PathBucket>();
	/** Core session key → bucket keys opened under another form of the path. */
	#aliases = new Map<string, Set<string>>();
	#panePath = new Map<string, string>();
	#panes = new Map<string, HostPane>();
	#paneTab = new Map<string, string>();
	/** The folder whose Workspace each pane last checked; a pane shown a listing loaded before checks its own. */
	#workspaceChecked = new Map<string, string>();
	#activeTabs = new Set<string>();
	#unlisten: (() => void) | null = null;
	#registering: Promise<void> | null = null;
	#stopReconnected: (() => void) | null = null;
	#bridge: HostBridge;
	/** Per folder of the core's events: the newest change not yet applied, and when one last was. */
	#pendingChanges = new Map<string, { frames: HostEventFrame<ChangePayload>[]; timer: ReturnType<typeof setTimeout> | null }>();
	#lastChangeApplied = new Map<string, number>();

	readonly #onShownRename?: (from: string, to: string) => void;

	/** `onShownRename` hears each rename a change shows, as its rows move (before they are drawn). */
	constructor(bridge: HostBridge, onShownRename?: (from: string, to: string) => void) {
		this.#bridge = bridge;
		this.#onShownRename = onShownRename;
		this.#stopReconnected = bridge.onReconnected?.(() => this.#onReconnected()) ?? null;
	}

	getBucket(path: string): PathBucket | undefined {
		return this.#buckets.get(path);
	}

	getBoundPathForPane(pane: HostPane): string | undefined {
		return this.#panePath.get(pane.id);
	}

	getListingForPane(pane: HostPane): FileEntry[] {
		const path = this.#panePath.get(pane.id);
		return path === undefined ? [] : (this.#buckets.get(path)?.files ?? []);
	}

	isPathLoaded(path: string): boolean {
		const b = this.#buckets.get(path);
		return !!b && b.loaded && b.loadError === null && !b.folderUnavailable;
	}

	bindPane(pane: HostPane, path: string, tabId?: string | null): void {
		if (!path) return;
		this.#panes.set(pane.id, pane);
		this.#paneTab.set(pane.id, tabId || pane.id);
		const previous = this.#panePath.get(pane.id);
		if (previous !== undefined && previous !== path) this.#unbindFromPath(pane, previous);
		let bucket = this.#buckets.get(path);
		if (!bucket) {
			bucket = new PathBucket(path);
			this.#buckets.set(path, bucket);
		}
		this.#panePath.set(pane.id, path);
		bucket.boundPaneIds.add(pane.id);
		this.#pushToPane(bucket, pane);
		const tab = this.#paneTab.get(pane.id)!;
		if (this.#activeTabs.has(tab)) void this.#ensureOpenDemand(path, tab);
	}

	/** Subscribes to folder changes ahead of the first open, which then need not wait for it. */
	listenAhead(): void {
		void this.#ensureListener();
	}

	/**
	 * Opens a folder before any pane shows it, so start-up can ask for the active tab's rows as soon
	 * as the restored Layout names its folder: the pane that comes to it takes the reply. Answers
	 * what lets it go at once when no pane has come to it (a path found not to be a folder).
	 */
	prefetch(path: string): () => void {
		if (!path || this.#buckets.has(path)) return () => {};
		const bucket = new PathBucket(path);
		this.#buckets.set(path, bucket);
		bucket.awaitingPane = true;
		const early = this.#ensureListener().then(() => this.#open(bucket, null, false));
		bucket.prefetch = early;
		early.then(
			({ result, superseded }) => {
				if (bucket.prefetch !== early) return;
				bucket.prefetch = null;
				if (this.#buckets.get(path) !== bucket || superseded) return;
				// A pane's load under way takes the reply once its saved views and Workspace are known
				// (a Workspace Folder's load opens the folder again): it is not shown before.
				if (bucket.loadsInFlight > 0 || (!result.entries && result.columns.count >= FIRST_ROWS_MIN && bucket.boundPaneIds.size === 0))
					bucket.held = { result, superseded };
				else void this.#applyOpened(bucket, result);
			},
			() => {
				// The pane's own load asks again and reports the failure.
				if (bucket.prefetch === early) bucket.prefetch = null;
			}
		);
		const letGo = () => {
			if (!bucket.awaitingPane) return;
			bucket.awaitingPane = false;
			if (this.#buckets.get(path) !== bucket || bucket.boundPaneIds.size > 0) return;
			this.#buckets.delete(path);
			// An open still under way gives its reference back when it answers.
			this.#releaseAll(bucket);
			this.#forgetAlias(bucket);
		};
		setTimeout(letGo, PREFETCH_CLAIM_MS);
		return letGo;
	}

	/**
	 * Opens a folder read ahead (`prefetch`) again with its Workspace `root`, placed by
	 * `sortByProperty`, once start-up knows them from its saved views: the load that asks the same
	 * takes the reply rather than asking after its Workspace is bound. With `restoredView` (the
	 * pane's choice of view, the empty text for none) the core places it by the view it restores,
	 * as the page's early start asks. Answers whether that listing came placed by `sortByProperty`
	 * (false when it is not opened ahead here).
	 */
	openAhead(path: string, root: string, sortByProperty: string | null, restoredView?: string): Promise<boolean> {
		const bucket = this.#buckets.get(path);
		if (!bucket || bucket.loaded || bucket.rooted || bucket.ahead) return Promise.resolve(false);
		const reply = restoredView === undefined ? this.#open(bucket, root, false, sortByProperty) : this.#openRestored(bucket, root, restoredView, sortByProperty);
		// A failure reaches the load that takes it, which reports it.
		reply.catch(() => {});
		bucket.ahead = { root, sortByProperty, reply };
		return reply.then(
			({ result }) => ranksOf(result, sortByProperty) !== null,
			() => false
		);
	}

	unbindPane(pane: HostPane): void {
		const path = this.#panePath.get(pane.id);
		if (path !== undefined) this.#unbindFromPath(pane, path);
		this.#panes.delete(pane.id);
		this.#paneTab.delete(pane.id);
		this.#workspaceChecked.delete(pane.id);
	}

	/** A listing read ahead or by another pane: this pane still binds the folder's Workspace (its columns, its values). */
	async #checkWorkspaceOnce(pane: HostPane, path: string): Promise<void> {
		if (this.#workspaceChecked.get(pane.id) === path) return;
		this.#workspaceChecked.set(pane.id, path);
		// The rows are pushed once the check is done: the page waits on it as on a folder read.
		const shown = holdForeground(FOREGROUND_WAIT_LIMIT_MS);
		try {
			await pane.checkWorkspace(path);
		} finally {
			shown();
		}
	}

	async loadForPane(pane: HostPane, path: string, tabId?: string | null, options: { force?: boolean; skipWorkspace?: boolean } = {}): Promise<void> {
		this.bindPane(pane, path, tabId);
		const bucket = this.#buckets.get(path);
		if (!bucket) return;
		const tab = this.#paneTab.get(pane.id)!;
		this.#activeTabs.add(tab);
		if (bucket.awaitingPane) {
			bucket.awaitingPane = false;
			bucket.watchTabIds.add(tab);
		}
		const trace = pane.navigationTrace?.() ?? null;
		if (this.#reusable(bucket, options.force)) {
			trace?.logStep('read-directory', 0, { cacheHit: true });
			if (!options.skipWorkspace) await this.#checkWorkspaceOnce(pane, path);
			this.#pushToPane(bucket, pane);
			return;
		}
		// The load belongs to its bucket: one started for a bucket since removed never fills this one.
		const running = bucket.pendingLoad;
		if (running && !options.force) {
			trace?.mark('read-directory-start');
			await running;
			trace?.measure('read-directory', 'read-directory-start', { inFlightReuse: true });
			if (!options.skipWorkspace) await this.#checkWorkspaceOnce(pane, path);
		} else {
			const load = this.#loadPath(path, pane, { force: options.force, skipWorkspace: options.skipWorkspace, tabId: tab }).finally(() => {
				if (bucket.pendingLoad === load) bucket.pendingLoad = null;
			});
			bucket.pendingLoad = load;
			await load;
		}
		const now = this.#buckets.get(path);
		if (now && this.#panePath.get(pane.id) === path) this.#pushToPane(now, pane);
	}

	async bindClonePane(source: HostPane, target: HostPane, path: string, tabId?: string | null): Promise<void> {
		this.bindPane(target, path, tabId);
		const bucket = this.#buckets.get(path);
		if (bucket && this.#reusable(bucket)) {
			await target.checkWorkspace(path);
			this.#workspaceChecked.set(target.id, path);
			this.#pushToPane(bucket, target);
			return;
		}
		await this.loadForPane(source, path, this.#paneTab.get(source.id));
		const loaded = this.#buckets.get(path);
		if (loaded) this.#pushToPane(loaded, target);
	}

	async reloadPath(path: string, options: { listingOnly?: boolean } = {}): Promise<void> {
		const bucket = this.#buckets.get(path);
		if (!bucket || bucket.boundPaneIds.size === 0) return;
		const panes = [...bucket.boundPaneIds].map((id) => this.#panes.get(id)).filter((p): p is HostPane => !!p);
		const lead = panes[0];
		if (!lead) return;
		if (!options.listingOnly) {
			await lead.checkWorkspace(path, { reconcile: 'foreground' });
			this.#workspaceChecked.set(lead.id, path);
			await Promise.all(panes.map((p) => p.reloadSavedViews?.()));
		}
		await this.#loadPath(path, lead, {
			force: true,
			background: !!options.listingOnly && bucket.loaded && bucket.loadError === null,
			skipWorkspace: !!options.listingOnly,
			tabId: this.#paneTab.get(lead.id)
		});
		for (const p of panes) this.#pushToPane(bucket, p);
	}

	/**
	 * Takes this window's own copy or move into a folder's listing: the entries in `removed` leave it
	 * and those in `added` come into it now; the watcher's change brings the rest, and a folder no
	 * listing comes for meanwhile is read again.
	 */
	followOperation(path: string, removed: readonly string[], added: readonly FileEntry[] = []): void {
		const bucket = this.#buckets.get(path);
		if (!bucket || bucket.boundPaneIds.size === 0) return;
		this.#applyHeld(bucket);
		this.#completeListing(bucket);
		const gone = new Set(removed);
		const leaving = gone.size === 0 ? [] : bucket.files.filter((f) => gone.has(f.path)).map((f) => f.path);
		// A change that came first already lists an entry under its new path, as it is now.
		const listed = added.length === 0 ? null : new Set(bucket.files.map((f) => f.path));
		const arriving = listed ? added.filter((e) => !listed.has(e.path)) : [];
		if (leaving.length > 0 || arriving.length > 0) {
			const changes = new ListingChanges();
			changes.add(leaving, arriving);
			this.#apply(bucket, {
				path: bucket.path,
				entries: changes.applyTo(bucket.files),
				revision: bucket.revision!,
				folderUnavailable: bucket.folderUnavailable,
				listingVersion: bucket.listingVersion ?? undefined
			});
		}
		const applied = bucket.applied;
		setTimeout(() => {
			if (this.#buckets.get(path) === bucket && bucket.applied === applied) this.reloadPath(path, { listingOnly: true }).catch(() => {});
		}, OPERATION_CHANGE_WAIT_MS);
	}

	/**
	 * Holds the folder's changes while this window's own copy or move into or out of it runs, for
	 * `OPERATION_CHANGE_WAIT_MS` at most: a long copy's files still come in as they are made.
	 * Answers the release.
	 */
	holdChanges(path: string): () => void {
		const bucket = this.#buckets.get(path);
		if (!bucket) return () => {};
		bucket.operationsInFlight++;
		let held = true;
		const release = () => {
			if (!held) return;
			held = false;
			clearTimeout(limit);
			bucket.operationsInFlight--;
			this.#resumeChanges(bucket);
		};
		const limit = setTimeout(release, OPERATION_CHANGE_WAIT_MS);
		return release;
	}

	setTabWatchActive(tabId: string, active: boolean): void {
		if (active) {
			this.#activeTabs.add(tabId);
			void this.#ensureListener();
			for (const path of this.#pathsOfTab(tabId)) void this.#ensureOpenDemand(path, tabId);
		} else {
			this.#activeTabs.delete(tabId);
			for (const path of this.#pathsOfTab(tabId)) this.#syncOpenDemand(path);
		}
	}

	async catchUpTab(tabId: string): Promise<void> {
		await Promise.all(
			this.#pathsOfTab(tabId).map(async (path) => {
				if (this.#buckets.get(path)?.folderUnavailable) return;
				try {
					await this.reloadPath(path, { listingOnly: true });
				} catch {
					// Catching up is best effort; the next change event brings the listing.
				}
			})
		);
	}

	destroyTab(tabId: string): void {
		this.#activeTabs.delete(tabId);
		for (const [paneId, tab] of [...this.#paneTab]) {
			if (tab !== tabId) continue;
			const pane = this.#panes.get(paneId);
			if (pane) this.unbindPane(pane);
		}
	}

	ensureWatch(path: string, tabId: string): void {
		if (this.#activeTabs.has(tabId)) void this.#ensureOpenDemand(path, tabId);
	}

	destroy(): void {
		this.#unlisten?.();
		this.#unlisten = null;
		this.#registering = null;
		this.#stopReconnected?.();
		this.#stopReconnected = null;
		for (const { timer } of this.#pendingChanges.values()) if (timer) clearTimeout(timer);
		this.#pendingChanges.clear();
	}

	// The core released this window's folders when its event channel closed: what the buckets
	// counted open is gone there, so the active tabs open their folders again and catch up.
	#onReconnected() {
		for (const bucket of this.#buckets.values()) bucket.opens = 0;
		const paths = new Set([...this.#activeTabs].flatMap((tab) => this.#pathsOfTab(tab)));
		for (const path of paths) {
			if (this.#buckets.get(path)?.folderUnavailable) continue;
			// Best effort, as a tab's catch-up: the next change event brings the listing.
			this.reloadPath(path, { listingOnly: true }).catch(() => {});
		}
	}

	#reusable(bucket: PathBucket, force = false): boolean {
		return shouldReuseLoadedListing({ loaded: bucket.loaded, force, loadError: bucket.loadError, folderUnavailable: bucket.folderUnavailable });
	}

	#pathsOfTab(tabId: string): string[] {
		const paths = new Set<string>();
		for (const [paneId, tab] of this.#paneTab) {
			if (tab !== tabId) continue;
			const path = this.#panePath.get(paneId);
			if (path !== undefined) paths.add(path);
		}
		return [...paths];
	}

	#unbindFromPath(pane: HostPane, path: string) {
		this.#panePath.delete(pane.id);
		const tab = this.#paneTab.get(pane.id);
		const bucket = this.#buckets.get(path);
		if (!bucket) return;
		bucket.boundPaneIds.delete(pane.id);
		if (tab && ![...this.#paneTab].some(([id, t]) => t === tab && id !== pane.id && this.#panePath.has(id))) {
			this.#activeTabs.delete(tab);
		}
		if (bucket.boundPaneIds.size === 0) {
			bucket.watchTabIds.clear();
			this.#releaseAll(bucket);
			if (bucket.loaded) this.#bridge.abortThumbnails?.(path);
			this.#buckets.delete(path);
			this.#forgetAlias(bucket);
		} else {
			this.#syncOpenDemand(path);
		}
	}

	async #ensureOpenDemand(path: string, tabId: string) {
		const bucket = this.#buckets.get(path);
		if (!bucket) return;
		const already = bucket.watchTabIds.has(tabId);
		bucket.watchTabIds.add(tabId);
		if (bucket.folderUnavailable || (already && bucket.loaded)) return;
		if (bucket.opens > 0 && bucket.loaded) return;
		await this.#ensureListener();
		// A load under way opens the folder itself: a second open would read a large folder twice.
		if (bucket.loadsInFlight > 0) return;
		try {
			const { result, superseded } = await this.#takeOpen(bucket, null, false);
			if (this.#buckets.get(path) === bucket && !superseded) void this.#applyOpened(bucket, result);
		} catch {
			// The load path reports open failures.
		}
	}

	#syncOpenDemand(path: string) {
		const bucket = this.#buckets.get(path);
		if (!bucket) return;
		for (const tab of [...bucket.watchTabIds]) if (!this.#activeTabs.has(tab)) bucket.watchTabIds.delete(tab);
		const anyActive = [...bucket.boundPaneIds].some((id) => this.#activeTabs.has(this.#paneTab.get(id) ?? ''));
		if (!anyActive) {
			bucket.watchTabIds.clear();
			this.#releaseAll(bucket);
		}
	}

	/** Opens the folder in the core; `superseded` when a newer listing was applied while the open ran. */
	async #open(
		bucket: PathBucket,
		activeWorkspaceRoot: string | null,
		force: boolean,
		sortByProperty: string | null = null,
		restoredView?: string
	): Promise<{ result: OpenedListing; superseded: boolean }> {
		const appliedBefore = bucket.applied;
		if (activeWorkspaceRoot !== null) bucket.rooted = true;
		bucket.opensInFlight++;
		let reply: DirectoryOpenReply;
		try {
			reply = await foregroundLoad(() =>
				this.#bridge.invoke<DirectoryOpenReply>(
					'open_directory_cmd',
					sortByProperty
						? { path: bucket.path, activeWorkspaceRoot, force, sortByProperty }
						: restoredView !== undefined
							? { path: bucket.path, activeWorkspaceRoot, force, restoredView }
							: { path: bucket.path, activeWorkspaceRoot, force },
					{ accept: LISTING_PACKED_TYPE }
				)
			);
		} finally {
			bucket.opensInFlight--;
			// Changes held for the reply go once the caller has applied it.
			this.#resumeChanges(bucket);
		}
		const result = openResultOf(reply);
		if (this.#buckets.get(bucket.path) === bucket) {
			bucket.opens++;
			this.#alias(bucket, result.path);
		} else {
			// The bucket went away while the open ran: give the reference back.
			void this.#bridge.invoke('release_directory_cmd', { path: bucket.path }).catch(() => {});
		}
		// Change events and replies travel apart: a reply read before a change that has been
		// applied since would take the changed entries away again. The same generation is a fresh read.
		const shown = bucket.revision?.filesystemGeneration ?? 0;
		const older =
			result.listingVersion !== undefined && bucket.listingVersion !== null
				? result.listingVersion < bucket.listingVersion
				: (result.revision?.filesystemGeneration ?? 0) < shown;
		return { result, superseded: bucket.applied !== appliedBefore && older };
	}

	/**
	 * The open placed by the view the pane restores (the core's choice): kept when its places are
	 * by `sortByProperty` or none are wanted, else the folder is opened again placed by it.
	 */
	async #openRestored(bucket: PathBucket, root: string, restoredView: string, sortByProperty: string | null) {
		const opened = await this.#open(bucket, root, false, null, restoredView);
		if (sortByProperty === null || ranksOf(opened.result, sortByProperty)) return opened;
		return this.#open(bucket, root, false, sortByProperty);
	}

	/** The reply of an open asked for ahead with the same arguments, else a new open. */
	#takeOpen(bucket: PathBucket, activeWorkspaceRoot: string | null, force: boolean, sortByProperty: string | null = null) {
		const held = bucket.held;
		bucket.held = null;
		const ahead = bucket.ahead;
		bucket.ahead = null;
		if (ahead && !force && ahead.root === activeWorkspaceRoot && ahead.sortByProperty === sortByProperty) return ahead.reply;
		if (held && !force && activeWorkspaceRoot === null) return Promise.resolve(held);
		const early = bucket.prefetch;
		if (early && !force && activeWorkspaceRoot === null) {
			bucket.prefetch = null;
			return early;
		}
		return this.#open(bucket, activeWorkspaceRoot, force, sortByProperty);
	}

	#releaseAll(bucket: PathBucket) {
		const count = bucket.opens;
		bucket.opens = 0;
		for (let i = 0; i < count; i++) void this.#bridge.invoke('release_directory_cmd', { path: bucket.path }).catch(() => {});
	}

	async #loadPath(path: string, lead: HostPane, options: { force?: boolean; background?: boolean; skipWorkspace?: boolean; tabId?: string }) {
		const bucket = this.#buckets.get(path);
		if (!bucket) return;
		if (this.#reusable(bucket, options.force)) return;
		if (bucket.loaded) this.#bridge.abortThumbnails?.(path);
		if (!options.background) {
			bucket.isLoading = true;
			bucket.loadError = null;
			bucket.folderUnavailable = false;
			this.#pushAll(bucket);
		}
		bucket.loadsInFlight++;
		// The page waits on the load from its start, not only while the folder is read: what waits for
		// the first rows (the dock panels, the icon sets) waits for a Workspace Folder's check and views too.
		const shown = options.background ? null : holdForeground(FOREGROUND_WAIT_LIMIT_MS);
		try {
			// The values a stored sort or filter reads are asked for beside the listing, not before it.
			let values: Promise<void> | undefined;
			if (!options.skipWorkspace) {
				await lead.checkWorkspace(path, { valuesBeside: true });
				this.#workspaceChecked.set(lead.id, path);
				values = lead.arrangedValues?.();
				values?.catch(() => {});
			}
			await this.#ensureListener();
			if (options.tabId) {
				bucket.watchTabIds.add(options.tabId);
				this.#activeTabs.add(options.tabId);
			}
			// A forced open replaces the listing; references from earlier opens stay counted.
			const trace = options.background ? null : (lead.navigationTrace?.() ?? null);
			const root = lead.workspaceRoot();
			// A read asked for ahead answers the open: already there, or still under way.
			const ahead = trace && !options.force && root === null ? (bucket.held ? { cacheHit: true } : bucket.prefetch ? { inFlightReuse: true } : undefined) : undefined;
			// A Workspace Folder's listing comes with its entries' places by the property the view is led by.
			const orderBy = root !== null && !options.background ? (lead.listingOrderProperty?.() ?? null) : null;
			trace?.mark('read-directory-start');
			const { result, superseded } = await this.#takeOpen(bucket, root, options.force ?? false, orderBy);
			// A reply read ahead and held while this open ran is older than it.
			bucket.held = null;
			trace?.measure('read-directory', 'read-directory-start', ahead);
			// The first rows are picked in the view's order, so they wait for its values, unless the
			// core placed the entries by the property the view is led by.
			const ranked = orderBy && lead.ordersByRanks?.(orderBy) ? ranksOf(result, orderBy) : null;
			if (!ranked) await values;
			const whole = superseded ? null : this.#applyOpened(bucket, result, ranked);
			shown?.();
			if (whole) {
				// The first rows show now; the load ends once the listing is whole.
				if (!options.background) {
					bucket.isLoading = false;
					this.#pushAll(bucket);
				}
				await whole;
			}
		} catch (e) {
			const message = messageOf(e);
			bucket.files = [];
			bucket.loadError = message;
			bucket.loaded = true;
			this.#bridge.toastError(`Could not refresh folder: ${message}`);
			this.#pushAll(bucket);
		} finally {
			shown?.();
			bucket.loadsInFlight--;
			if (!options.background) {
				bucket.isLoading = false;
				this.#pushAll(bucket);
			}
		}
	}

	/**
	 * Applies an open's answer. A large packed listing that the panes showing it can pick their first
	 * rows of is applied as those rows first, and made whole after they are drawn: the answer is then
	 * when that is done.
	 */
	#applyOpened(bucket: PathBucket, opened: OpenedListing, ranked: ListingRanks | null = null): Promise<void> | null {
		// A listing still to be made whole is replaced by this one.
		bucket.completion = null;
		const first = opened.entries ? null : this.#firstRows(bucket, opened.path, opened.columns, ranked);
		if (!first || opened.entries) {
			this.#apply(bucket, wholeListing(opened));
			this.#resumeChanges(bucket);
			return null;
		}
		const rows = first.entries;
		markFirstRowsOnly(rows);
		const { columns: _columns, sortRanks: _ranks, ...rest } = opened;
		this.#apply(bucket, { ...rest, entries: rows });
		bucket.completion = { listing: opened, first, applied: bucket.applied };
		return new Promise((resolve) =>
			afterRowsDrawn(() => {
				this.#completeListing(bucket);
				resolve();
			})
		);
	}

	// The same first rows from every pane the listing goes to, or none.
	#firstRows(bucket: PathBucket, folder: string, columns: ListingColumns, ranked: ListingRanks | null): FirstRows | null {
		if (columns.count < FIRST_ROWS_MIN) return null;
		let chosen: FirstRows | null = null;
		for (const id of bucket.boundPaneIds) {
			const pane = this.#panes.get(id);
			const current = pane?.currentPath();
			if (!pane || (current && !samePath(current, bucket.path))) continue;
			const first = pane.firstRowsOf?.(folder, columns, ranked ?? undefined) ?? null;
			if (!first || first.entries.length === 0) return null;
			if (chosen && (chosen.indexes.length !== first.indexes.length || chosen.indexes.some((i, k) => first.indexes[k] !== i))) return null;
			chosen ??= first;
		}
		return chosen;
	}

	/** Applies a listing kept for its pane, whole. */
	#applyHeld(bucket: PathBucket) {
		const held = bucket.held;
		bucket.held = null;
		if (held) this.#apply(bucket, wholeListing(held.result));
	}

	/** Makes whole a listing shown by its first rows, keeping their objects; nothing when none is. */
	#completeListing(bucket: PathBucket) {
		const completion = bucket.completion;
		if (!completion) return;
		bucket.completion = null;
		// A listing applied since replaced the first rows.
		if (bucket.applied === completion.applied && this.#buckets.get(bucket.path) === bucket) {
			const { first } = completion;
			const made = new Map(first.indexes.map((i, k) => [i, first.entries[k]]));
			const whole = wholeListing(completion.listing, made);
			markWholeAfter(whole.entries, first.entries);
			this.#apply(bucket, whole);
		}
		this.#resumeChanges(bucket);
	}

	#apply(bucket: PathBucket, result: DirectoryOpenResult) {
		bucket.files = result.entries ?? [];
		bucket.listingVersion = result.listingVersion ?? null;
		bucket.revision = result.revision ?? null;
		bucket.folderUnavailable = !!result.folderUnavailable;
		bucket.loaded = true;
		bucket.loadError = result.folderUnavailable ? UNAVAILABLE_FOLDER_MESSAGE : null;
		bucket.applied++;
		this.#pushAll(bucket);
		const files = bucket.files;
		if (files.length >= PREPARED_LISTING_MIN) whenIdle(() => bucket.files === files && preparePathIndex(files));
	}

	#alias(bucket: PathBucket, sessionKey: string) {
		if (!sessionKey || sessionKey === bucket.path) return;
		bucket.sessionKey = sessionKey;
		let keys = this.#aliases.get(sessionKey);
		if (!keys) this.#aliases.set(sessionKey, (keys = new Set()));
		keys.add(bucket.path);
	}

	#forgetAlias(bucket: PathBucket) {
		if (!bucket.sessionKey) return;
		const keys = this.#aliases.get(bucket.sessionKey);
		keys?.delete(bucket.path);
		if (keys && keys.size === 0) this.#aliases.delete(bucket.sessionKey);
	}

	#ensureListener(): Promise<void> {
		if (this.#unlisten) return Promise.resolve();
		if (!this.#registering) {
			const bridge = this.#bridge;
			const listening = bridge.listenFrames
				? bridge.listenFrames<ChangePayload>('directory-change', (frame) => this.#onChangeFrame(frame))
				: bridge.listen<ChangePayload>('directory-change', (payload) => this.#onChange(payload));
			this.#registering = listening
				.then((unlisten) => {
					this.#unlisten = unlisten;
				})
				.catch(() => {
					this.#registering = null;
				});
		}
		return this.#registering;
	}

	// A frame for a folder no pane here shows is dropped unread; the rest wait for their folder's
	// next turn, so a folder changing many times a second is parsed and shown a few times.
	#onChangeFrame(frame: HostEventFrame<ChangePayload>) {
		const path = frame.leadingString('path');
		if (path === undefined) {
			this.#onChange(frame.payload());
			return;
		}
		if (!this.#holdsEventPath(path)) return;
		const pending = this.#pendingChanges.get(path);
		if (pending) pending.frames.push(frame);
		else this.#pendingChanges.set(path, { frames: [frame], timer: null });
		this.#scheduleChanges(path);
	}

	#onChange(payload: ChangePayload) {
		if (!payload || typeof payload.path !== 'string') return;
		for (const bucket of this.#bucketsOfEvent(payload.path)) this.#applyChanges(bucket, [payload]);
	}

	#scheduleChanges(path: string) {
		const pending = this.#pendingChanges.get(path);
		if (!pending || pending.timer) return;
		const wait = Math.max(0, (this.#lastChangeApplied.get(path) ?? -Infinity) + CHANGE_APPLY_INTERVAL_MS - Date.now());
		pending.timer = setTimeout(() => this.#flushChanges(path), wait);
	}

	#flushChanges(path: string) {
		const pending = this.#pendingChanges.get(path);
		if (!pending) return;
		pending.timer = null;
		const buckets = this.#bucketsOfEvent(path);
		// An open under way answers a listing the changes may follow: they wait for it.
		// So does this window's own move: its rows come first, and the change then finds them listed.
		if (buckets.some((b) => b.opensInFlight > 0 || b.operationsInFlight > 0 || b.recovering || b.completion !== null || b.held !== null)) return;
		this.#pendingChanges.delete(path);
		if (buckets.length === 0) return;
		this.#lastChangeApplied.set(path, Date.now());
		const payloads = fromNewestListing(pending.frames);
		for (const bucket of buckets) this.#applyChanges(bucket, payloads);
	}

	#resumeChanges(bucket: PathBucket) {
		for (const path of [bucket.path, bucket.sessionKey]) if (path !== null && this.#pendingChanges.has(path)) this.#scheduleChanges(path);
	}

	#holdsEventPath(path: string): boolean {
		const shown = (bucket: PathBucket | undefined) => !!bucket && (bucket.boundPaneIds.size > 0 || bucket.awaitingPane);
		if (shown(this.#buckets.get(path))) return true;
		for (const key of this.#aliases.get(path) ?? []) if (shown(this.#buckets.get(key))) return true;
		return false;
	}

	// The core keys events by the folder's canonical path; a listing opened under another form follows it.
	#bucketsOfEvent(path: string): PathBucket[] {
		const found: PathBucket[] = [];
		for (const key of new Set<string>([path, ...(this.#aliases.get(path) ?? [])])) {
			const bucket = this.#buckets.get(key);
			if (!bucket || (bucket.boundPaneIds.size === 0 && !bucket.awaitingPane)) continue;
			if (key !== path && bucket.sessionKey !== path) continue;
			found.push(bucket);
		}
		return found;
	}

	/** Applies changes, oldest first; only the first may be a whole listing in the entries' form. */
	#applyChanges(bucket: PathBucket, payloads: readonly ChangePayload[]) {
		this.#applyListedChanges(bucket, payloads);
		// Only renames to a path the rows now show: a file replaced in place also has its old self "renamed" away.
		for (const payload of payloads)
			for (const e of (payload as { evidence?: { kind: string; fromPath: string; toPath: string }[] }).evidence ?? [])
				if (e.kind === 'rename' && bucket.files.some((f) => f.path === e.toPath)) this.#onShownRename?.(e.fromPath, e.toPath);
	}

	#applyListedChanges(bucket: PathBucket, payloads: readonly ChangePayload[]) {
		this.#applyHeld(bucket);
		this.#completeListing(bucket);
		let rest = payloads;
		const first = payloads[0];
		if (first && !isColumnsChange(first)) {
			this.#apply(bucket, first);
			rest = payloads.slice(1);
		}
		if (rest.length === 0) return;
		const folded = foldColumnsChanges(bucket.files, bucket.listingVersion, rest as ColumnsChangePayload[]);
		if (folded.last && folded.files) {
			this.#apply(bucket, {
				path: bucket.path,
				entries: folded.files,
				revision: folded.last.revision,
				folderUnavailable: folded.last.folderUnavailable,
				listingVersion: folded.version ?? undefined
			});
		}
		if (folded.gap) void this.#recover(bucket);
	}

	// A change followed a listing this window never had (a read it missed, or one made by another
	// window's forced open): the folder's current listing is asked for again.
	async #recover(bucket: PathBucket) {
		if (bucket.recovering) return;
		bucket.recovering = true;
		try {
			const lead = [...bucket.boundPaneIds].map((id) => this.#panes.get(id)).find((p) => !!p);
			const { result, superseded } = await this.#open(bucket, lead?.workspaceRoot() ?? null, false);
			if (this.#buckets.get(bucket.path) === bucket && !superseded) this.#apply(bucket, wholeListing(result));
		} catch {
			// The next change asks again.
		} finally {
			bucket.recovering = false;
			this.#resumeChanges(bucket);
		}
	}

	#pushAll(bucket: PathBucket) {
		for (const id of bucket.boundPaneIds) {
			const pane = this.#panes.get(id);
			if (pane) this.#pushToPane(bucket, pane);
		}
	}

	#pushToPane(bucket: PathBucket, pane: HostPane) {
		const bound = this.#panePath.get(pane.id);
		if (bound === undefined || !samePath(bound, bucket.path)) return;
		const current = pane.currentPath();
		if (current && !samePath(current, bucket.path)) return;
		pane.notifySharedListingUpdated(bucket.files, bucket.path, {
			isLoading: bucket.isLoading,
			loadError: bucket.loadError,
			loaded: bucket.loaded
		});
	}
}

/** The per-tab facade of the host. */
export class TabDirectoryHost {
	constructor(
		readonly host: DirectoryRuntimeHost,
		readonly tabId: string
	) {}

	bindPane = (pane: HostPane, path: string) => this.host.bindPane(pane, path, this.tabId);
	unbindPane = (pane: HostPane) => this.host.unbindPane(pane);
	loadForPane = (pane: HostPane, path: string, options?: { force?: boolean; skipWorkspace?: boolean }) =>
		this.host.loadForPane(pane, path, this.tabId, options);
	bindClonePane = (source: HostPane, target: HostPane, path: string) => this.host.bindClonePane(source, target, path, this.tabId);
	reloadPath = (path: string, options?: { listingOnly?: boolean }) => this.host.reloadPath(path, options);
	followOperation = (path: string, removed: readonly string[], added?: readonly FileEntry[]) => this.host.followOperation(path, removed, added);
	holdChanges = (path: string) => this.host.holdChanges(path);
	ensureWatch = (path: string) => this.host.ensureWatch(path, this.tabId);

	onTabActivated(): void {
		this.host.setTabWatchActive(this.tabId, true);
		void this.host.catchUpTab(this.tabId);
	}

	onTabDeactivated(): void {
		this.host.setTabWatchActive(this.tabId, false);
	}

	destroy(): void {
		this.host.destroyTab(this.tabId);
	}
}
