// The session store: machine-local working state kept under "state" in state/session.json.
import { KeyValueStore, type PluginInvoke } from './kv-store';
import {
	defaultSessionRecord,
	migrateSessionRecord,
	savedViewActiveKey,
	type FavoriteItem,
	type KnownWorkspaceFolderEntry,
	type NavigatorSectionFlags,
	type SessionRecord
} from './session-record';
import type { ColorLibraryState } from './color-library';
import { whenFirstRowsDrawn } from '../core/first-rows';
import { mergeWorkspaceFolderPresentation, type WorkspaceFolderSummary } from './known-workspaces';

export type Invoke = <T>(name: string, args?: Record<string, unknown>, options?: { keepalive?: boolean }) => Promise<T>;

export const SELECTED_PATH_WRITE_DELAY_MS = 400;
export const MAX_RECENT_COMMANDS = 20;
const RECORD_KEY = 'state';

export interface StateManagerHost {
	invoke: Invoke;
	invokePlugin: PluginInvoke;
	emit?: (id: string, payload: unknown) => void;
	warmFolderPresentation?: (summaries: WorkspaceFolderSummary[]) => Promise<void> | void;
	invalidateWorkspaceTags?: () => void;
	/** Tells the user that part of the session was reset; `backupPath` holds the old text. */
	reportRecovery?: (message: string, backupPath: string | null) => void;
	now?: () => number;
	/**
	 * The tab's own storage (the page's `sessionStorage`): changes still unwritten when the page goes
	 * are kept there and written by the next page of the tab, in case the call sent as it went lost
	 * its race with that page's first read.
	 */
	pendingChanges?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
}

const PENDING_CHANGES_KEY = 'quorex.session.pending-changes';

type Member = Exclude<keyof SessionRecord, number>;

function errorText(err: unknown): string {
	if (typeof err === 'string') return err;
	if (err instanceof Error) return err.message;
	return String(err);
}

const sameFlags = (a: NavigatorSectionFlags, b: NavigatorSectionFlags) =>
	a.favorites === b.favorites &&
	a.drives === b.drives &&
	a.collections === b.collections &&
	a.layouts === b.layouts &&
	a.savedSearches === b.savedSearches;

export class StateManager {
	record = $state.raw<SessionRecord>(defaultSessionRecord());
	workspaceFolderSummaries = $state.raw<WorkspaceFolderSummary[]>([]);

	#host: StateManagerHost;
	#store: Promise<KeyValueStore> | null = null;
	#opened: KeyValueStore | null = null;
	// The record as this window last read or wrote it: the base of a write sent as the page goes.
	#stored: Record<string, unknown> | null = null;
	#loading: Promise<void> | null = null;
	#selectionTimer: ReturnType<typeof setTimeout> | null = null;
	// Members changed here and not yet written, each with the count of its latest change.
	#dirty = new Map<Member, number>();
	#changes = 0;
	#writes: Promise<unknown> = Promise.resolve();
	// Set when the file cannot be read at all: the window works from memory and leaves the file alone.
	#unreadable = false;

	constructor(host: StateManagerHost) {
		this.#host = host;
	}

	// Lifecycle

	init(): void {
		this.#loading ??= this.#load();
		this.#loading.catch(() => {});
	}

	ready(): Promise<void> {
		this.init();
		return this.#loading!;
	}

	reload(): Promise<void> {
		this.#loading = this.#load();
		return this.#loading;
	}

	destroy(): void {
		if (this.#selectionTimer) void this.#write().catch(() => {});
	}

	/**
	 * Sends the changes not yet written in one call that outlives the page, when it hides or goes
	 * (a reload, a closed tab): a change the window shows is not lost to a quick reload.
	 */
	flushOnPageHide(win: Pick<Window, 'addEventListener'>, doc?: Pick<Document, 'addEventListener' | 'visibilityState'>): void {
		win.addEventListener('pagehide', () => this.flushNow());
		doc?.addEventListener('visibilitychange', () => {
			if (doc.visibilityState === 'hidden') this.flushNow();
		});
	}

	flushNow(): void {
		const store = this.#opened;
		if (this.#unreadable || !store || !this.#stored || this.#dirty.size === 0) return;
		const next: Record<string, unknown> = { ...this.#stored, sessionVersion: this.record.sessionVersion };
		const changed: Record<string, unknown> = {};
		for (const member of this.#dirty.keys()) next[member] = changed[member] = this.record[member];
		this.#keepPending(changed);
		const keep = { keepalive: true };
		void this.#host
			.invoke('plugin:store|set', { rid: store.rid, key: RECORD_KEY, value: next }, keep)
			.then(() => this.#host.invoke('plugin:store|save', { rid: store.rid }, keep))
			.catch(() => undefined);
		// The save also goes at once: the page may not live to see the set answered.
		void this.#host.invoke('plugin:store|save', { rid: store.rid }, keep).catch(() => undefined);
	}

	// Getters

	get lastExplorerPath(): string {
		return this.record.lastExplorerPath ?? '';
	}
	get lastSelectedPath(): string {
		return this.record.lastSelectedPath ?? '';
	}
	get favoritesItems(): FavoriteItem[] {
		return this.record.favoritesItems ?? [];
	}
	get colorLibrary(): ColorLibraryState {
		return this.record.colorLibrary ?? { presets: [], recentColors: [] };
	}
	get knownCollections(): KnownWorkspaceFolderEntry[] {
		return this.record.knownCollections ?? [];
	}
	get detailsViewColumns(): unknown[] {
		return this.record.detailsViewColumns ?? [];
	}
	get navigatorCollapsedSections(): NavigatorSectionFlags {
		return this.record.navigatorCollapsedSections;
	}
	get navigatorSectionVisibility(): NavigatorSectionFlags {
		return this.record.navigatorSectionVisibility;
	}
	get hiddenContextMenuEntryKeys(): string[] {
		return this.record.hiddenContextMenuEntryKeys ?? [];
	}
	get hiddenToolbarCommands(): string[] {
		return this.record.hiddenToolbarCommands ?? [];
	}
	get toolbarCommandOrder(): string[] | null {
		return this.record.toolbarCommandOrder ?? null;
	}
	get recentCommands(): string[] {
		return this.record.recentCommands ?? [];
	}
	get hiddenFromCommandBar(): string[] {
		return this.record.hiddenFromCommandBar ?? [];
	}
	get searchDisplayInExplorer(): boolean {
		return this.record.searchDisplayInExplorer === true;
	}
	get savedSearches(): unknown[] {
		return this.record.savedSearches ?? [];
	}
	get savedViewActiveByPaneScope(): Record<string, string> {
		return this.record.savedViewActiveByPaneScope ?? {};
	}

	// Record operations

	setLastExplorerPath(path: string): Promise<void> {
		return this.#change({ lastExplorerPath: path });
	}

	setLastSelectedPath(path: string): void {
		if (path === this.record.lastSelectedPath) return;
		this.#replace({ lastSelectedPath: path });
		if (this.#selectionTimer) clearTimeout(this.#selectionTimer);
		this.#selectionTimer = setTimeout(() => {
			this.#selectionTimer = null;
			void this.#write().catch((err) => console.warn('Could not save the session:', errorText(err)));
		}, SELECTED_PATH_WRITE_DELAY_MS);
	}

	setFavoritesItems(items: FavoriteItem[]): Promise<void> {
		return this.#change({ favoritesItems: items });
	}
	/**
	 * Applies `apply` to the favourites as the file holds them when the write runs, so a change
	 * made meanwhile by another window is kept; answers the list written.
	 */
	updateFavoritesItems(apply: (stored: FavoriteItem[]) => FavoriteItem[]): Promise<FavoriteItem[]> {
		this.#replace({ favoritesItems: apply(this.favoritesItems) });
		return this.#enqueue(async () => {
			if (!this.#unreadable) {
				const current = await (await this.#openStore()).get(RECORD_KEY);
				this.#stored = asObject(current) ?? this.#stored;
				const stored = current !== null && typeof current === 'object' && !Array.isArray(current)
					? (current as Record<string, unknown>).favoritesItems
					: undefined;
				if (Array.isArray(stored)) this.#replace({ favoritesItems: apply(stored as FavoriteItem[]) });
			}
			await this.#persist(this.record, false);
			return this.favoritesItems;
		});
	}
	setColorLibrary(library: ColorLibraryState): Promise<void> {
		return this.#change({ colorLibrary: library });
	}
	setSavedSearches(searches: unknown[]): Promise<void> {
		return this.#change({ savedSearches: searches });
	}

	async setKnownWorkspaces(entries: KnownWorkspaceFolderEntry[]): Promise<void> {
		await this.#change({ knownCollections: [...entries] });
		this.#host.invalidateWorkspaceTags?.();
		this.#host.emit?.('core.known-workspaces.changed', { paths: entries.map((e) => e.path) });
	}

	reorderKnownWorkspaces(from: number, to: number): Promise<void> {
		const list = this.knownCollections;
		const inside = (i: number) => Number.isInteger(i) && i >= 0 && i < list.length;
		if (from === to || !inside(from) || !inside(to)) return Promise.resolve();
		const next = [...list];
		const [moved] = next.splice(from, 1);
		next.splice(to, 0, moved);
		return this.setKnownWorkspaces(next);
	}

	async refreshWorkspaceFolderSummaries(): Promise<WorkspaceFolderSummary[]> {
		const summaries = await this.#host.invoke<WorkspaceFolderSummary[]>('list_workspace_folder_summaries_cmd');
		const list = Array.isArray(summaries) ? summaries : [];
		this.workspaceFolderSummaries = list;
		const now = this.#host.now?.() ?? Date.now();
		const merged = mergeWorkspaceFolderPresentation(this.knownCollections, list, now);
		// Asked before every paste and drop: an unchanged list is not written again.
		if (JSON.stringify(merged) !== JSON.stringify(this.knownCollections)) await this.setKnownWorkspaces(merged);
		await this.#host.warmFolderPresentation?.(list);
		return list;
	}

	setNavigatorCollapsedSections(flags: NavigatorSectionFlags): Promise<void> {
		if (sameFlags(flags, this.record.navigatorCollapsedSections)) return Promise.resolve();
		return this.#change({ navigatorCollapsedSections: { ...flags } });
	}

	setNavigatorSectionVisibility(flags: NavigatorSectionFlags): Promise<void> {
		if (sameFlags(flags, this.record.navigatorSectionVisibility)) return Promise.resolve();
		return this.#change({ navigatorSectionVisibility: { ...flags } });
	}

	setHiddenContextMenuEntryKeys(keys: string[]): Promise<void> {
		return this.#change({ hiddenContextMenuEntryKeys: [...new Set(keys)] });
	}

	addRecentCommand(id: string): Promise<void> {
		const next = [id, ...this.recentCommands.filter((c) => c !== id)].slice(0, MAX_RECENT_COMMANDS);
		return this.#change({ recentCommands: next });
	}

	clearRecentCommands(): Promise<void> {
		return this.#change({ recentCommands: [] });
	}
	setDetailsViewColumns(columns: unknown[]): Promise<void> {
		return this.#change({ detailsViewColumns: columns });
	}
	setHiddenToolbarCommands(ids: string[]): Promise<void> {
		return this.#change({ hiddenToolbarCommands: [...ids] });
	}
	setToolbarCommandOrder(ids: string[] | null): Promise<void> {
		return this.#change({ toolbarCommandOrder: ids ? [...ids] : null });
	}
	resetToolbarCommandOrder(): Promise<void> {
		return this.setToolbarCommandOrder(null);
	}
	setHiddenFromCommandBar(ids: string[]): Promise<void> {
		return this.#change({ hiddenFromCommandBar: [...ids] });
	}
	setSearchDisplayInExplorer(on: boolean): Promise<void> {
		if (on === this.searchDisplayInExplorer) return Promise.resolve();
		return this.#change({ searchDisplayInExplorer: on });
	}
	toggleToolbarCommandHidden(id: string, hidden: boolean): Promise<void> {
		return this.#change({ hiddenToolbarCommands: toggled(this.hiddenToolbarCommands, id, hidden) });
	}
	toggleCommandBarCommandHidden(id: string, hidden: boolean): Promise<void> {
		return this.#change({ hiddenFromCommandBar: toggled(this.hiddenFromCommandBar, id, hidden) });
	}
	setSavedViewActive(paneId: string, scopePath: string, viewId: string): Promise<void> {
		const key = savedViewActiveKey(paneId, scopePath);
		return this.#change({ savedViewActiveByPaneScope: { ...this.savedViewActiveByPaneScope, [key]: viewId } });
	}

	// Generic keys ("plugin:<id>")

	async get(key: string): Promise<unknown> {
		const value = await (await this.#openStore()).get(key);
		return value === undefined ? null : value;
	}

	async getMany(keys: string[]): Promise<unknown[]> {
		const values = await (await this.#openStore()).getMany(keys);
		return values.map((value) => (value === undefined ? null : value));
	}

	async set(key: string, value: unknown): Promise<void> {
		const store = await this.#openStore();
		await store.set(key, value);
		await store.save();
	}

	async remove(key: string): Promise<void> {
		const store = await this.#openStore();
		await store.delete(key);
		await store.save();
	}

	// Internals

	#openStore(): Promise<KeyValueStore> {
		this.#store ??= (async () => {
			const path = await this.#host.invoke<string>('get_state_file_path_cmd', { name: 'session' });
			const store = await KeyValueStore.open(this.#host.invokePlugin, path);
			this.#opened = store;
			return store;
		})();
		// A failed open is tried again next time.
		this.#store.catch(() => (this.#store = null));
		return this.#store;
	}

	async #load(): Promise<void> {
		let store: KeyValueStore;
		try {
			store = await this.#openStore();
		} catch (err) {
			if (!/parse/i.test(errorText(err))) throw errorText(err);
			await this.#recoverUnreadable(err);
			return;
		}
		this.#unreadable = false;
		const loadedOnce = this.#stored !== null;
		const stored = await store.get(RECORD_KEY);
		const { record, needsRewrite, problems } = migrateSessionRecord(stored);
		this.#stored = asObject(stored) ?? { ...record };
		let rewrite = stored !== undefined && needsRewrite;
		if (problems.length > 0) {
			const backupPath = await this.#backup();
			// Without a copy the bad text stays in the file until the user changes those members.
			if (backupPath === null) rewrite = false;
			this.#host.reportRecovery?.(
				`Some session data could not be read and was reset (${problems.join('; ')}).`,
				backupPath
			);
		}
		// A change made here while the file was read again (another window's preferences) is not
		// written yet: it stays over what was read, still to be written.
		const unwritten = loadedOnce ? [...this.#dirty.keys()] : [];
		this.record = { ...record, ...Object.fromEntries(unwritten.map((member) => [member, this.record[member]])) };
		if (!loadedOnce) this.#dirty.clear();
		if (rewrite) await this.#enqueue(() => this.#persist(this.record, true));
		await this.#replayPending();
		// The Workspace Folders' names and icons wait for the first rows: their reads share the
		// profile's lock with the shown folder's saved views and its Workspace's opening checks.
		void whenFirstRowsDrawn().then(() => setTimeout(() => void this.refreshWorkspaceFolderSummaries().catch(() => {}), 0));
		this.#host.invalidateWorkspaceTags?.();
	}

	async #recoverUnreadable(err: unknown): Promise<void> {
		this.#unreadable = true;
		this.record = defaultSessionRecord();
		this.#dirty.clear();
		const backupPath = await this.#backup();
		this.#host.reportRecovery?.(
			`The session file could not be read (${errorText(err)}). This window starts with defaults and will not change the file.`,
			backupPath
		);
	}

	async #backup(): Promise<string | null> {
		try {
			return await this.#host.invoke<string>('backup_session_state_cmd');
		} catch (err) {
			console.warn('Could not back up the session file:', errorText(err));
			return null;
		}
	}

	#keepPending(changed: Record<string, unknown>): void {
		try {
			this.#host.pendingChanges?.setItem(PENDING_CHANGES_KEY, JSON.stringify(changed));
		} catch {
			// A full or refused storage leaves only the call sent as the page goes.
		}
	}

	/** Writes the changes the tab's previous page kept as it went; they are the person's latest. */
	async #replayPending(): Promise<void> {
		const pending = this.#host.pendingChanges;
		let text: string | null = null;
		try {
			text = pending?.getItem(PENDING_CHANGES_KEY) ?? null;
		} catch {
			return;
		}
		if (text === null || this.#unreadable) return;
		let changed: Record<string, unknown> | null = null;
		try {
			changed = asObject(JSON.parse(text));
		} catch {
			changed = null;
		}
		const known = defaultSessionRecord() as Record<string, unknown>;
		const patch = Object.fromEntries(Object.entries(changed ?? {}).filter(([member]) => member in known || member in this.record));
		if (Object.keys(patch).length > 0) {
			this.#replace(patch as Partial<SessionRecord>);
			await this.#write();
		}
		this.#forgetPending();
	}

	#replace(patch: Partial<SessionRecord>): void {
		this.record = { ...this.record, ...patch };
		for (const member of Object.keys(patch)) this.#dirty.set(member, ++this.#changes);
	}

	#change(patch: Partial<SessionRecord>): Promise<void> {
		this.#replace(patch);
		return this.#write();
	}

	#write(): Promise<void> {
		if (this.#selectionTimer) clearTimeout(this.#selectionTimer);
		this.#selectionTimer = null;
		return this.#enqueue(() => this.#persist(this.record, false));
	}

	#enqueue<T>(task: () => Promise<T>): Promise<T> {
		const run = this.#writes.catch(() => {}).then(task);
		this.#writes = run;
		return run;
	}

	/** Writes the members this window changed over what the file holds now, so windows keep each other's. */
	async #persist(record: SessionRecord, whole: boolean): Promise<void> {
		if (this.#unreadable) return;
		const changed = new Map(this.#dirty);
		if (!whole && changed.size === 0) return;
		const store = await this.#openStore();
		let next: Record<string, unknown> = record;
		if (!whole) {
			const current = await store.get(RECORD_KEY);
			this.#stored = asObject(current) ?? this.#stored;
			const base = current !== null && typeof current === 'object' && !Array.isArray(current) ? current : record;
			next = { ...base, sessionVersion: record.sessionVersion };
			for (const member of changed.keys()) next[member] = record[member];
		}
		await store.set(RECORD_KEY, next);
		this.#stored = next;
		await store.save();
		for (const [member, count] of changed) if (this.#dirty.get(member) === count) this.#dirty.delete(member);
		// The page lived on after it hid: what it kept for the next page is written now.
		if (this.#dirty.size === 0) this.#forgetPending();
	}

	#forgetPending(): void {
		try {
			this.#host.pendingChanges?.removeItem(PENDING_CHANGES_KEY);
		} catch {
			// Nothing kept, or nothing to keep it in.
		}
	}
}

function asObject(value: unknown): Record<string, unknown> | null {
	return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function toggled(list: string[], id: string, hidden: boolean): string[] {
	const rest = list.filter((c) => c !== id);
	return hidden ? [...rest, id] : rest;
}
