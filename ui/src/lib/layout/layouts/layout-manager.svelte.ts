// The Layout catalog and the active Layout, which is the live center: every change of the
// center is saved into it, and switching replaces the whole center.
import { normalizeCustomColor, type CustomColor } from 'brenmoor-ui';
import { randomId } from '../deps';
import type { CenterSnapshot } from '../center/center-manager.svelte';
import type { CenterReplacementHooks } from '../center/center-operations.svelte';
import {
	activeExplorerPane,
	createLayoutCenterSnapshot,
	duplicateLayoutCenterSnapshot,
	parseStoredLayoutSnapshot,
	patchCenterLayoutActiveIdentity,
	type ActiveExplorerPane,
	type LayoutCenterSnapshot
} from './layout-snapshot';

export const ACTIVE_IDENTITY_SAVE_DELAY = 150;
/** Center changes come in bursts (a drag, a tab restore); one save covers the burst. */
export const CENTER_SAVE_DELAY = ACTIVE_IDENTITY_SAVE_DELAY;
/** After its delay a save waits for an idle page (a tab still drawing), at most this long. */
export const SAVE_IDLE_WAIT_LIMIT_MS = 1000;

type IdleWait = { cancel(): void };
const afterIdle = (run: () => void): IdleWait => {
	if (typeof requestIdleCallback === 'function') {
		const handle = requestIdleCallback(run, { timeout: SAVE_IDLE_WAIT_LIMIT_MS });
		return { cancel: () => cancelIdleCallback(handle) };
	}
	// Without idle callbacks there is no busy page to wait for.
	run();
	return { cancel: () => {} };
};

export interface Layout {
	id: string;
	name: string;
	icon?: string;
	color?: CustomColor;
	createdAt: number;
	updatedAt: number;
	snapshot?: LayoutCenterSnapshot;
}

export interface LayoutIdentityRecord {
	id: string;
	name: string;
	icon?: string | null;
	colorJson?: string | null;
	createdAtUnixMs: number;
	updatedAtUnixMs: number;
}

export interface LayoutRecord extends LayoutIdentityRecord {
	snapshotJson: string;
}

export interface WorkEnvironmentCatalog {
	activeLayoutId: string | null;
	layouts: LayoutIdentityRecord[];
}

export interface LayoutCommit {
	upsert?: LayoutRecord;
	activeLayoutId?: string;
	deleteId?: string;
}

export interface LayoutIdentityPatch {
	name?: string;
	icon?: string;
	color?: CustomColor | null;
}

export type LayoutSaveFailureAction = 'discard' | 'return' | 'retry';

export interface LayoutHost {
	storageReady(): Promise<void>;
	loadCatalog(): Promise<WorkEnvironmentCatalog>;
	loadSnapshot(layoutId: string): Promise<string | null>;
	/** `keepalive` marks the save made while the page unloads. */
	commit(commit: LayoutCommit, options?: { keepalive?: boolean }): Promise<void>;
	captureCenter(): CenterSnapshot;
	createDefaultCenter(): Promise<CenterSnapshot>;
	replaceCenter(snapshot: CenterSnapshot, hooks?: CenterReplacementHooks): Promise<boolean>;
	activeGroupId(): string;
	activeTabId(): string | undefined;
	backupStore(): Promise<string>;
	reportPersistenceError(error: unknown): void;
	reportRestoreRecovery(failedName: string, recoveredName: string, backupPath: string): void;
	/** Where hidden-page flushes are installed; absent in tests. */
	document?: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;
	now?: () => number;
}

/** The host the core object gives the Layout manager, built from the command bridge. */
export function layoutCommandHost(
	invoke: <T>(name: string, args?: Record<string, unknown>, options?: { keepalive?: boolean }) => Promise<T>
): Pick<LayoutHost, 'loadCatalog' | 'loadSnapshot' | 'commit' | 'backupStore'> {
	return {
		loadCatalog: () => invoke<WorkEnvironmentCatalog>('list_work_environment_catalog_cmd'),
		loadSnapshot: (layoutId) => invoke<string | null>('get_layout_snapshot_cmd', { layoutId }),
		commit: (commit, options) => invoke<void>('commit_layout_cmd', { commit }, options),
		backupStore: () => invoke<string>('backup_app_database_cmd')
	};
}

function parseColor(json: string | null | undefined): CustomColor | undefined {
	if (!json) return undefined;
	try {
		return normalizeCustomColor(JSON.parse(json)) ?? undefined;
	} catch {
		return undefined;
	}
}

// Layouts are plain data, copied natively; one that still holds live state (which the native
// copy refuses) is copied by Svelte's snapshot, which clones each value on its own.
function copyLayout(layout: Layout): Layout {
	try {
		return structuredClone(layout);
	} catch {
		return $state.snapshot(layout) as Layout;
	}
}

/** A copy of `layout` holding `snapshot` in place of its own, which is not copied. */
function withSnapshot(layout: Layout, snapshot: LayoutCenterSnapshot | undefined): Layout {
	return { ...copyLayout({ ...layout, snapshot: undefined }), snapshot };
}

export class LayoutManager {
	layouts = $state.raw<Layout[]>([]);
	activeLayoutId = $state<string | null>(null);
	lastSaveError = $state<unknown>(null);
	readonly #host: LayoutHost;
	#load: Promise<void> | null = null;
	#saveTimer: ReturnType<typeof setTimeout> | null = null;
	#saveIdle: IdleWait | null = null;
	/** What the pending timer saves; a whole-center save covers an identity save. */
	#pendingSave: 'center' | 'identity' | null = null;
	#chain: Promise<void> = Promise.resolve();
	#lastSaved: Layout | null = null;
	#restored = false;
	#skipNextFlush = false;
	#offPageHide: (() => void) | null = null;

	constructor(host: LayoutHost) {
		this.#host = host;
	}

	#now(): number {
		return this.#host.now?.() ?? Date.now();
	}

	// Core module contract

	init(): void {
		if (this.#load) return;
		this.#load = this.#loadCatalog();
		this.#installPageHideFlush();
	}

	ready(): Promise<void> {
		this.init();
		return this.#load!;
	}

	destroy(): void {
		this.#cancelPendingSave();
		this.#offPageHide?.();
		this.#offPageHide = null;
	}

	#installPageHideFlush(): void {
		const doc = this.#host.document;
		if (!doc) return;
		const onHide = () => void this.flush({ keepalive: true }).catch(() => undefined);
		const onVisibility = () => {
			if (doc.visibilityState === 'hidden') onHide();
		};
		doc.addEventListener('pagehide', onHide);
		doc.addEventListener('visibilitychange', onVisibility);
		this.#offPageHide = () => {
			doc.removeEventListener('pagehide', onHide);
			doc.removeEventListener('visibilitychange', onVisibility);
		};
	}

	// Reads

	get activeLayout(): Layout | undefined {
		return this.layouts.find((l) => l.id === this.activeLayoutId);
	}

	get hasPendingSaveError(): boolean {
		return this.lastSaveError !== null;
	}

	get isRestored(): boolean {
		return this.#restored;
	}

	get(id: string): Layout | undefined {
		return this.layouts.find((l) => l.id === id);
	}

	isActive(id: string): boolean {
		return this.activeLayoutId === id;
	}

	nameAvailable(name: string, excludedId?: string): boolean {
		const wanted = name.trim().toLowerCase();
		if (wanted === '') return false;
		return !this.layouts.some((l) => l.id !== excludedId && l.name.toLowerCase() === wanted);
	}

	#checkName(name: string, excludedId?: string): string {
		const trimmed = name.trim();
		if (trimmed === '') throw new Error('Layout name is required');
		if (!this.nameAvailable(trimmed, excludedId)) throw new Error(`A Layout named "${trimmed}" already exists`);
		return trimmed;
	}

	#replace(layout: Layout): void {
		this.layouts = this.layouts.map((l) => (l.id === layout.id ? layout : l));
	}

	#toRecord(layout: Layout, snapshot: LayoutCenterSnapshot): LayoutRecord {
		return {
			id: layout.id,
			name: layout.name,
			icon: layout.icon ?? null,
			colorJson: layout.color ? JSON.stringify(layout.color) : null,
			createdAtUnixMs: layout.createdAt,
			updatedAtUnixMs: layout.updatedAt,
			snapshotJson: JSON.stringify(snapshot)
		};
	}

	// Loading

	async #loadCatalog(): Promise<void> {
		// The catalog is read beside the stores it does not depend on.
		const reading = Promise.resolve().then(() => this.#host.loadCatalog());
		reading.catch(() => {});
		await this.#host.storageReady();
		const catalog = await reading;
		const records = Array.isArray(catalog?.layouts) ? catalog.layouts : [];
		if (records.length === 0) {
			const now = this.#now();
			const layout: Layout = {
				id: randomId(),
				name: 'Default',
				createdAt: now,
				updatedAt: now,
				snapshot: createLayoutCenterSnapshot(await this.#host.createDefaultCenter())
			};
			this.layouts = [layout];
			this.activeLayoutId = layout.id;
			// Written beside the rest of start-up, which need not wait for it; a failure stays the
			// last save error, as a background save's does.
			this.#commit({ upsert: this.#toRecord(layout, layout.snapshot!), activeLayoutId: layout.id }).catch(() => {});
			return;
		}
		const used = new Set<string>();
		this.layouts = records.map((record) => {
			let name = (record.name ?? '').trim() || 'Layout';
			if (used.has(name.toLowerCase())) {
				let n = 2;
				while (used.has(`${name} ${n}`.toLowerCase())) n++;
				name = `${name} ${n}`;
			}
			used.add(name.toLowerCase());
			const layout: Layout = {
				id: record.id,
				name,
				createdAt: record.createdAtUnixMs,
				updatedAt: record.updatedAtUnixMs
			};
			if (record.icon) layout.icon = record.icon;
			const color = parseColor(record.colorJson);
			if (color) layout.color = color;
			return layout;
		});
		this.activeLayoutId = this.layouts.some((l) => l.id === catalog.activeLayoutId)
			? catalog.activeLayoutId
			: this.layouts[0].id;
	}

	async #requireSnapshot(layout: Layout): Promise<LayoutCenterSnapshot> {
		if (layout.snapshot) return layout.snapshot;
		let text: string | null;
		try {
			text = await this.#host.loadSnapshot(layout.id);
		} catch {
			throw new Error('Layout snapshot is malformed');
		}
		return parseStoredLayoutSnapshot(text);
	}

	// Committing

	async #commit(commit: LayoutCommit, options?: { keepalive?: boolean }): Promise<void> {
		const run = this.#chain.catch(() => undefined).then(() => this.#host.commit(commit, options));
		this.#chain = run;
		try {
			await run;
		} catch (err) {
			this.lastSaveError = err;
			throw err;
		}
		const active = this.activeLayout;
		if (active?.snapshot) this.#lastSaved = copyLayout(active);
		this.lastSaveError = null;
	}

	// Restore at start-up

	/**
	 * The folder the active Layout's active tab shows and its view mode, read as soon as the catalog
	 * is in, so start-up can ask for its rows while the rest of it runs; the restore reuses the read.
	 */
	async activeExplorerPane(): Promise<ActiveExplorerPane | null> {
		await this.ready();
		const active = this.activeLayout;
		if (!active) return null;
		try {
			return activeExplorerPane(await this.#activeSnapshotOf(active));
		} catch {
			return null;
		}
	}

	#earlySnapshot: { id: string; snapshot: Promise<LayoutCenterSnapshot> } | null = null;

	#activeSnapshotOf(layout: Layout): Promise<LayoutCenterSnapshot> {
		if (this.#restored) return this.#requireSnapshot(layout);
		if (this.#earlySnapshot?.id !== layout.id) this.#earlySnapshot = { id: layout.id, snapshot: this.#requireSnapshot(layout) };
		return this.#earlySnapshot.snapshot;
	}

	/** `loadsAfter`: the restored tabs' folders are listed once it settles. */
	async restoreActive(options: { loadsAfter?: Promise<unknown> } = {}): Promise<boolean> {
		await this.ready();
		const active = this.activeLayout;
		if (!active) throw new Error('Layout catalog has no active Layout');
		let snapshot: LayoutCenterSnapshot | undefined;
		try {
			snapshot = await this.#activeSnapshotOf(active);
		} catch {
			snapshot = undefined;
		}
		const replace = (center: CenterSnapshot) =>
			options.loadsAfter ? this.#host.replaceCenter(center, { loadsAfter: options.loadsAfter }) : this.#host.replaceCenter(center);
		if (snapshot && (await replace(structuredClone($state.snapshot(snapshot)) as CenterSnapshot))) {
			this.#replace(withSnapshot(active, snapshot));
			this.#restored = true;
			this.#lastSaved = copyLayout(this.activeLayout!);
			return true;
		}
		return this.#recover(active);
	}

	async #recover(failed: Layout): Promise<boolean> {
		const backupPath = await this.#host.backupStore();
		const adopt = async (layout: Layout, snapshot: LayoutCenterSnapshot, isNew: boolean) => {
			const held = withSnapshot(layout, snapshot);
			if (isNew) this.layouts = [...this.layouts, held];
			else this.layouts = this.layouts.map((l) => (l.id === held.id ? held : { ...l, snapshot: undefined }));
			this.activeLayoutId = held.id;
			this.#restored = true;
			await this.#commit({ upsert: this.#toRecord(held, snapshot), activeLayoutId: held.id });
			this.#host.reportRestoreRecovery(failed.name, held.name, backupPath);
		};

		for (const other of this.layouts) {
			if (other.id === failed.id) continue;
			let snapshot: LayoutCenterSnapshot;
			try {
				snapshot = await this.#requireSnapshot(other);
			} catch {
				continue;
			}
			if (await this.#host.replaceCenter(structuredClone(snapshot))) {
				await adopt(other, snapshot, false);
				return true;
			}
		}

		let name = 'Default';
		for (let n = 2; !this.nameAvailable(name); n++) name = `Default ${n}`;
		const now = this.#now();
		const fresh: Layout = { id: randomId(), name, createdAt: now, updatedAt: now };
		const snapshot = createLayoutCenterSnapshot(await this.#host.createDefaultCenter());
		if (await this.#host.replaceCenter(structuredClone(snapshot))) {
			await adopt(fresh, snapshot, true);
			return true;
		}
		throw new Error(`Could not restore Layout "${failed.name}" or a fresh recovery Layout`);
	}

	// Saving the live center

	#captureIntoActive(): { layout: Layout; snapshot: LayoutCenterSnapshot } | undefined {
		const active = this.activeLayout;
		if (!active) return undefined;
		const snapshot = createLayoutCenterSnapshot(this.#host.captureCenter());
		const layout: Layout = { ...withSnapshot(active, snapshot), updatedAt: this.#now() };
		this.#replace(layout);
		return { layout, snapshot };
	}

	scheduleSave(): void {
		if (!this.#restored) return;
		this.#schedule('center', CENTER_SAVE_DELAY);
	}

	scheduleActiveIdentitySave(): void {
		if (!this.#restored) return;
		this.#schedule(this.#pendingSave === 'center' ? 'center' : 'identity', ACTIVE_IDENTITY_SAVE_DELAY);
	}

	#schedule(kind: 'center' | 'identity', delay: number): void {
		this.#cancelPendingTimers();
		this.#pendingSave = kind;
		this.#saveTimer = setTimeout(() => {
			this.#saveTimer = null;
			// The save's capture and its request wait until the page has drawn what it is opening.
			const wait = afterIdle(() => {
				const pending = this.#pendingSave;
				this.#saveIdle = null;
				this.#pendingSave = null;
				const save = pending === 'center' ? this.#saveCenter() : this.#saveActiveIdentity();
				void save.catch((err) => {
					this.lastSaveError = err;
					this.#host.reportPersistenceError(err);
				});
			});
			if (this.#pendingSave !== null) this.#saveIdle = wait;
		}, delay);
	}

	#cancelPendingTimers(): void {
		if (this.#saveTimer !== null) clearTimeout(this.#saveTimer);
		this.#saveTimer = null;
		this.#saveIdle?.cancel();
		this.#saveIdle = null;
	}

	async #saveCenter(options?: { keepalive?: boolean }): Promise<void> {
		const captured = this.#captureIntoActive();
		if (captured) await this.#commit({ upsert: this.#toRecord(captured.layout, captured.snapshot) }, options);
	}

	async #saveActiveIdentity(): Promise<void> {
		const active = this.activeLayout;
		if (!active?.snapshot) return;
		const snapshot = patchCenterLayoutActiveIdentity(
			$state.snapshot(active.snapshot) as LayoutCenterSnapshot,
			this.#host.activeGroupId(),
			this.#host.activeTabId()
		);
		const layout: Layout = { ...withSnapshot(active, snapshot), updatedAt: this.#now() };
		this.#replace(layout);
		await this.#commit({ upsert: this.#toRecord(layout, snapshot) });
	}

	#cancelPendingSave(): void {
		this.#cancelPendingTimers();
		this.#pendingSave = null;
	}

	async flush(options?: { keepalive?: boolean }): Promise<void> {
		this.#cancelPendingSave();
		if (this.#skipNextFlush) {
			this.#skipNextFlush = false;
			return;
		}
		if (!this.#restored) {
			await this.#chain.catch(() => undefined);
			return;
		}
		await this.#saveCenter(options);
	}

	discardPendingChanges(): void {
		this.#cancelPendingSave();
		const saved = this.#lastSaved;
		if (saved) {
			const copy = copyLayout(saved);
			this.layouts = this.layouts.map((l) => (l.id === copy.id ? copy : l));
			this.activeLayoutId = copy.id;
		}
		this.#chain = Promise.resolve();
		this.lastSaveError = null;
		this.#skipNextFlush = true;
	}

	retryPendingSave(): Promise<void> {
		return this.flush();
	}

	// Catalog operations

	async switchTo(id: string): Promise<boolean> {
		await this.ready();
		if (id === this.activeLayoutId) return true;
		const target = this.get(id);
		if (!target) return false;
		const incoming = await this.#requireSnapshot(target);
		return this.#host.replaceCenter(structuredClone($state.snapshot(incoming)) as CenterSnapshot, {
			beforeCommit: () => this.flush(),
			afterCommit: async () => {
				const before = this.#catalogCopy();
				this.layouts = this.layouts.map((l) =>
					l.id === id ? withSnapshot(l, incoming) : l.snapshot ? withSnapshot(l, undefined) : l
				);
				this.activeLayoutId = id;
				try {
					await this.#commit({ activeLayoutId: id });
				} catch (err) {
					this.#restoreCatalog(before);
					throw err;
				}
			}
		});
	}

	#catalogCopy(): { layouts: Layout[]; activeLayoutId: string | null } {
		return { layouts: this.layouts.map(copyLayout), activeLayoutId: this.activeLayoutId };
	}

	#restoreCatalog(copy: { layouts: Layout[]; activeLayoutId: string | null }): void {
		this.layouts = copy.layouts;
		this.activeLayoutId = copy.activeLayoutId;
	}

	/** Makes a new Layout active by replacing the center; `insertAfter` places it in the catalog. */
	async #activateNew(layout: Layout, snapshot: LayoutCenterSnapshot, insertAfter?: string): Promise<Layout> {
		const accepted = await this.#host.replaceCenter(structuredClone(snapshot), {
			beforeCommit: () => this.flush(),
			afterCommit: async () => {
				const before = this.#catalogCopy();
				const held: Layout = { ...layout, snapshot };
				const others = this.layouts.map((l) => (l.snapshot ? withSnapshot(l, undefined) : l));
				const at = insertAfter === undefined ? -1 : others.findIndex((l) => l.id === insertAfter);
				if (at < 0) others.push(held);
				else others.splice(at + 1, 0, held);
				this.layouts = others;
				this.activeLayoutId = held.id;
				try {
					await this.#commit({ upsert: this.#toRecord(held, snapshot), activeLayoutId: held.id });
				} catch (err) {
					this.#restoreCatalog(before);
					throw err;
				}
			}
		});
		if (!accepted) throw new Error('Layout switch cancelled');
		return this.activeLayout!;
	}

	async create(name: string, icon?: string, color?: CustomColor | null): Promise<Layout> {
		await this.ready();
		const trimmed = this.#checkName(name);
		const now = this.#now();
		const layout: Layout = { id: randomId(), name: trimmed, createdAt: now, updatedAt: now };
		if (icon) layout.icon = icon;
		if (color) layout.color = color;
		const snapshot = createLayoutCenterSnapshot(await this.#host.createDefaultCenter());
		return this.#activateNew(layout, snapshot);
	}

	async duplicate(sourceId: string, name: string): Promise<Layout> {
		await this.ready();
		const source = this.get(sourceId);
		if (!source) throw new Error('Layout is no longer available');
		const trimmed = this.#checkName(name);
		if (this.isActive(sourceId)) await this.flush();
		const snapshot = duplicateLayoutCenterSnapshot(await this.#requireSnapshot(this.get(sourceId) ?? source));
		const now = this.#now();
		const layout: Layout = { id: randomId(), name: trimmed, createdAt: now, updatedAt: now };
		if (source.icon) layout.icon = source.icon;
		if (source.color) layout.color = structuredClone($state.snapshot(source.color)) as CustomColor;
		return this.#activateNew(layout, snapshot, sourceId);
	}

	async updateIdentity(id: string, patch: LayoutIdentityPatch): Promise<boolean> {
		await this.ready();
		const layout = this.get(id);
		if (!layout) return false;
		const name = patch.name === undefined ? layout.name : this.#checkName(patch.name, id);
		const snapshot = await this.#requireSnapshot(layout);
		const before = this.#catalogCopy();
		const next: Layout = { ...copyLayout(layout), name, updatedAt: this.#now() };
		if (patch.icon !== undefined) {
			if (patch.icon === '') delete next.icon;
			else next.icon = patch.icon;
		}
		if (patch.color !== undefined) {
			if (patch.color === null) delete next.color;
			else next.color = patch.color;
		}
		if (this.isActive(id)) next.snapshot = snapshot;
		else delete next.snapshot;
		this.#replace(next);
		try {
			await this.#commit({ upsert: this.#toRecord(next, snapshot) });
		} catch (err) {
			this.#restoreCatalog(before);
			throw err;
		}
		return true;
	}

	async delete(id: string): Promise<boolean> {
		await this.ready();
		if (this.isActive(id) || this.layouts.length <= 1 || !this.get(id)) return false;
		const before = this.#catalogCopy();
		this.layouts = this.layouts.filter((l) => l.id !== id);
		try {
			await this.#commit({ deleteId: id });
		} catch (err) {
			this.#restoreCatalog(before);
			throw err;
		}
		return true;
	}
}
