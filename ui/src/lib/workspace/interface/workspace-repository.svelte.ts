// One application-wide store of Workspace Folder data: a record per workspace id, shared by every
// pane, holding the open snapshot and the cells that views demand. Three guards keep replies in
// order: a per-key request generation, a per-key mutation version, and a per-key write queue.
import { collectFormulaDependents } from '../model/formula-services';
import { normalizeProperty, type PropertyDef, type PropertyValue } from '../model/workspace-fields';
import {
	DEMAND_STRENGTH,
	messageOf,
	readOpenSnapshot,
	type WorkspaceBatchMutationResult,
	type WorkspaceCellDelta,
	type WorkspaceCellDemand,
	type WorkspaceCellKey,
	type WorkspaceChannel,
	type WorkspaceFile,
	type WorkspaceMutationResult,
	type WorkspaceOpenSnapshot,
	type WorkspaceRepositoryCellChange,
	type WorkspaceSchema,
	type WorkspaceValueCellState,
	type WorkspaceValueDemandResult
} from '../model/workspace-types';
import { CellMap } from './cell-map.svelte';
import { CELL_KEY_PARTS, cellKey, cellKeyPropertyId, comparisonPath, parseCellKey, pathWithin, samePath, validCellKey } from './cell-keys';
import type { WorkspaceEventBus } from './workspace-events';
import { computeClockDependencies, msToNextLocalMidnight, msToNextMinute, type ClockDependencies } from './clock-dependencies';
import { recordWorkspaceRuntimeMetric } from '$lib/app/debug/perf-metrics';
import { isDevelopmentBuild } from '$lib/app/build-flags';
import * as propertyCellText from '../formatting/property-cell-text';
import { providePropertyCellText } from '../formatting/property-cell-text-slot';

// The views' number, Relation and Rollup cell texts come with the repository that gives their values.
providePropertyCellText(propertyCellText);

export const RETRY_DELAYS_MS = [100, 250, 500] as const;
export const NOT_RETURNED = 'Workspace Folder property value was not returned';
const UNKNOWN: WorkspaceValueCellState = Object.freeze({ status: 'unknown' });
const readyCell = (value: PropertyValue | null | undefined): WorkspaceValueCellState => ({ status: 'ready', value: value ?? null });
const LOADING: WorkspaceValueCellState = Object.freeze({ status: 'loading' });
const NOTHING: WorkspaceValueDemandResult = Object.freeze({ requestedCells: 0, fetchedCells: 0, cacheHits: 0 });

type Subscriber = (changes: WorkspaceRepositoryCellChange[]) => void;

interface DemandedCell {
	owners: Map<string, WorkspaceCellDemand>;
	effective: WorkspaceCellDemand;
}

export interface DerivedInvalidation {
	allPropertyIds: Set<string>;
	filePropertyIds: Map<string, Set<string>>;
}


const toFile = (f: WorkspaceOpenSnapshot['files'][number]): WorkspaceFile => ({
	id: f.id,
	path: f.path,
	filename: f.filename,
	createdAt: 0,
	status: f.status ?? 'active',
	isDir: f.isDir === true,
	isChildWorkspace: f.isChildWorkspace === true
});

// Each demand has its own strength, so the strongest owner's demand is the only candidate; with
// no owner left the current one stays.
const strongest = (d: DemandedCell): WorkspaceCellDemand => {
	let best: WorkspaceCellDemand | undefined;
	for (const demand of d.owners.values()) if (best === undefined || DEMAND_STRENGTH[demand] > DEMAND_STRENGTH[best]) best = demand;
	return best ?? d.effective;
};

export interface RepositoryTimers {
	now(): number;
	setTimeout(fn: () => void, ms: number): unknown;
	clearTimeout(handle: unknown): void;
}

/** How long the values a view arranged by stay once it no longer does. */
export const ARRANGED_VALUES_KEPT_MS = 5_000;

const REAL_TIMERS: RepositoryTimers = {
	now: () => Date.now(),
	setTimeout: (fn, ms) => setTimeout(fn, ms),
	clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>)
};

// The window's own renames, announced on its bus with the old and the new path.
const MEMBER_MOVE_EVENTS = ['core.file.renamed', 'core.directory.renamed'];

export class WorkspaceRepositoryRecord {
	// Both are replaced whole, never changed in place, so they need no deep proxy.
	snapshot = $state.raw<WorkspaceOpenSnapshot>() as WorkspaceOpenSnapshot;
	workspaceFiles = $state.raw<WorkspaceFile[]>([]);
	readonly cells = new CellMap<WorkspaceValueCellState>(cellKeyPropertyId, CELL_KEY_PARTS);
	references = 0;

	readonly #channel: WorkspaceChannel;
	readonly #timers: RepositoryTimers;
	readonly #inFlight = new Map<string, Promise<void>>();
	readonly #versions = new Map<string, number>();
	readonly #pending = new Map<string, symbol>();
	readonly #writeTails = new Map<string, Promise<unknown>>();
	readonly #subscribers = new Set<Subscriber>();
	readonly #propertySubscribers = new Set<(sourceId: string) => void>();
	// Each member's row in `workspaceFiles` (kept here too, read untracked), by id and by path.
	#members: readonly WorkspaceFile[] = [];
	#rowById = new Map<string, number>();
	#rowByPath = new Map<string, number>();
	// The paths members were at before they were renamed or moved, with their ids: an editor opened
	// at the old path writes to the member still.
	readonly #formerPaths = new Map<string, string>();
	readonly #demanded = new Map<string, DemandedCell>();
	readonly #ownerKeys = new Map<string, Set<string>>();
	// What tells a demand placed again from the one in place: each owner's last change, and the last
	// time a demanded cell lost its value (invalidated, failed, forgotten) and wants asking again.
	#stamp = 0;
	readonly #ownerStamps = new Map<string, number>();
	#lostAt = 0;
	readonly #generations = new Map<string, number>();
	// Cells whose last owner let go, dropped at the end of the task unless an owner took them again.
	readonly #released = new Set<string>();
	readonly #releasedInFlight = new Set<string>();
	// Cells a view let go of after arranging by them (a filter cleared), kept a while in case the
	// next arrangement reads them again (a group by the same field).
	readonly #releasedLater = new Set<string>();
	readonly #releasedColumns = new Set<string>();
	#releasedLaterTimer: unknown = null;
	#clock: ClockDependencies = { minute: new Set(), day: new Set() };
	#minuteTimer: unknown = null;
	#dayTimer: unknown = null;
	#disposed = false;
	#requestRevision = 0;
	#removeListeners: (() => void) | null = null;

	constructor(snapshot: WorkspaceOpenSnapshot, channel: WorkspaceChannel, timers: RepositoryTimers = REAL_TIMERS) {
		this.#channel = channel;
		this.#timers = timers;
		this.updateSnapshot(snapshot);
		this.#listenForFocus();
	}

	get workspaceId(): string {
		return this.snapshot.descriptor.workspaceId;
	}

	get rootPath(): string {
		return this.snapshot.descriptor.rootPath;
	}

	get properties(): PropertyDef[] {
		return this.snapshot.properties;
	}

	get disposed(): boolean {
		return this.#disposed;
	}

	// Snapshot

	updateSnapshot(snapshot: WorkspaceOpenSnapshot): void {
		this.snapshot = { ...snapshot, properties: (snapshot.properties ?? []).map(normalizeProperty), files: snapshot.files ?? [] };
		this.#rebuildFiles(this.snapshot.files.map(toFile));
		this.#recomputeClock();
	}

	/**
	 * Cells read with the snapshot, held as read where nothing is held or asked for yet, one column
	 * a property; let go a while later, but for the cells a view demands meanwhile.
	 */
	holdOpenedValues(columns: NonNullable<WorkspaceOpenSnapshot['values']>, files: WorkspaceOpenSnapshot['files']): void {
		// The record's rows are the snapshot's files, in its order: the column is indexed by them.
		const rows = files === this.snapshot.files ? this.#rowById : new Map(files.map((f, i) => [f.id, i]));
		const ids = files.map((f) => f.id);
		for (const { propertyId, cells } of columns) {
			// A column holds one value per member, in the order of the reply's files.
			if (typeof propertyId !== 'string' || propertyId === '' || !Array.isArray(cells) || cells.length !== files.length) continue;
			this.cells.holdColumn(propertyId, { ids, rows, values: cells }, readyCell);
			this.#releaseColumnLater(propertyId);
		}
	}

	updateFiles(files: WorkspaceFile[]): void {
		this.snapshot = { ...this.snapshot, files: files.map((f) => ({ ...f })) };
		this.#rebuildFiles(files.map((f) => ({ ...f, createdAt: 0, isDir: f.isDir === true, isChildWorkspace: f.isChildWorkspace === true })));
	}

	updateProperties(properties: PropertyDef[]): void {
		this.snapshot = { ...this.snapshot, properties: properties.map(normalizeProperty) };
		this.#recomputeClock();
	}

	updateSchema(schema: WorkspaceSchema): void {
		this.snapshot = { ...this.snapshot, schema };
	}

	#rebuildFiles(files: WorkspaceFile[]): void {
		this.workspaceFiles = files;
		const byId = new Map<string, number>();
		const byPath = new Map<string, number>();
		for (let i = 0; i < files.length; i++) {
			byId.set(files[i].id, i);
			byPath.set(comparisonPath(files[i].path), i);
		}
		for (const member of this.#members) {
			const row = byId.get(member.id);
			if (row !== undefined && comparisonPath(files[row].path) !== comparisonPath(member.path)) this.#formerPaths.set(comparisonPath(member.path), member.id);
		}
		// A path a member holds now, or whose member has left, names no moved member.
		for (const [path, id] of [...this.#formerPaths]) if (byPath.has(path) || !byId.has(id)) this.#formerPaths.delete(path);
		this.#members = files;
		this.#rowById = byId;
		this.#rowByPath = byPath;
		for (const key of [...this.#demanded.keys()]) if (!byId.has(parseCellKey(key).fileId)) this.#forgetDemanded(key);
	}

	#recomputeClock(): void {
		const properties = this.snapshot.properties;
		const known = new Set(properties.map((p) => p.id));
		for (const key of [...this.#demanded.keys()]) if (!known.has(parseCellKey(key).propertyId)) this.#forgetDemanded(key);
		this.#clock = computeClockDependencies(properties);
		this.#scheduleClocks();
	}

	fileIdForPath(path: string): string | undefined {
		const row = this.#rowByPath.get(comparisonPath(path));
		return row === undefined ? undefined : this.#members[row].id;
	}

	/** The member at `path`, else the one that was at `path` before it was renamed or moved. */
	memberIdAt(path: string): string | undefined {
		return this.fileIdForPath(path) ?? this.#formerPaths.get(comparisonPath(path));
	}

	filePathForId(fileId: string): string | undefined {
		const row = this.#rowById.get(fileId);
		return row === undefined ? undefined : this.#members[row].path;
	}

	// Reading

	state(fileId: string, propertyId: string): WorkspaceValueCellState {
		if (!fileId || !propertyId) return UNKNOWN;
		return this.cells.get(cellKey(fileId, propertyId)) ?? UNKNOWN;
	}

	value(fileId: string, propertyId: string): PropertyValue | undefined {
		const s = this.state(fileId, propertyId);
		return s.status === 'ready' && s.value !== null ? s.value : undefined;
	}

	/** A member's cell by its path, untracked: for readers of every member's value at once. */
	stateByPath(path: string, propertyId: string): WorkspaceValueCellState | undefined {
		const row = this.#rowByPath.get(comparisonPath(path));
		return row === undefined || !propertyId ? undefined : this.cells.peek(this.#members[row].id, propertyId);
	}

	valueByPath(path: string, propertyId: string): PropertyValue | undefined {
		const s = this.stateByPath(path, propertyId);
		return s?.status === 'ready' && s.value !== null ? s.value : undefined;
	}

	/** Whether a value of the property is held for any file; untracked. */
	holdsValuesOf(propertyId: string): boolean {
		return this.cells.someOf(propertyId, (s) => s.status === 'ready' && s.value !== null);
	}

	subscribe(subscriber: Subscriber): () => void {
		this.#subscribers.add(subscriber);
		return () => this.#subscribers.delete(subscriber);
	}

	/** Hears committed changes of the property list, with the id of the pane that made them. */
	subscribeProperties(subscriber: (sourceId: string) => void): () => void {
		this.#propertySubscribers.add(subscriber);
		return () => this.#propertySubscribers.delete(subscriber);
	}

	announceProperties(sourceId: string): void {
		for (const s of [...this.#propertySubscribers])
			try {
				s(sourceId);
			} catch {
				// A subscriber's fault stays its own.
			}
	}

	#change(key: string, filePath?: string): WorkspaceRepositoryCellChange {
		const { fileId, propertyId } = parseCellKey(key);
		return { workspaceId: this.workspaceId, fileId, propertyId, filePath: filePath || this.filePathForId(fileId) || '' };
	}

	#announce(changes: WorkspaceRepositoryCellChange[]): void {
		if (changes.length === 0) return;
		for (const s of [...this.#subscribers])
			try {
				s(changes);
			} catch {
				// A subscriber's fault stays its own.
			}
	}

	#generation = (key: string) => this.#generations.get(key) ?? 0;
	#bump = (key: string) => this.#generations.set(key, this.#generation(key) + 1);

	// Requesting

	request(cells: readonly WorkspaceCellKey[], demand: WorkspaceCellDemand): Promise<WorkspaceValueDemandResult> {
		if (this.#disposed) return Promise.resolve({ ...NOTHING });
		const keys = new Set<string>();
		for (const c of cells) if (validCellKey(c)) keys.add(cellKey(c.fileId, c.propertyId));
		return this.#requestKeys(keys, demand);
	}

	// `owned`: asked for by an owner's demand, so a key its owners let go meanwhile is not asked again.
	async #requestKeys(keys: ReadonlySet<string>, demand: WorkspaceCellDemand, owned = false): Promise<WorkspaceValueDemandResult> {
		if (this.#disposed || keys.size === 0) return { ...NOTHING };
		let cacheHits = 0;
		const joined = new Set<Promise<void>>();
		const missing: string[] = [];
		for (const key of keys) {
			const s = this.cells.get(key);
			const flight = this.#inFlight.get(key);
			if (s?.status === 'ready') cacheHits++;
			else if (flight) joined.add(flight);
			else missing.push(key);
		}
		if (missing.length > 0) {
			for (const key of missing) this.cells.set(key, LOADING);
			const revision = ++this.#requestRevision;
			const generations = new Map(missing.map((k) => [k, this.#generation(k)]));
			let fetch: Promise<void> | undefined = undefined;
			fetch = (async () => {
				try {
					await this.#fetch(missing, generations, demand, revision);
				} finally {
					for (const key of missing) {
						if (this.#inFlight.get(key) !== fetch) continue;
						this.#inFlight.delete(key);
						if (this.#releasedInFlight.delete(key)) this.#release(key);
					}
				}
			})();
			for (const key of missing) this.#inFlight.set(key, fetch);
			joined.add(fetch!);
		}
		const result = { requestedCells: keys.size, fetchedCells: missing.length, cacheHits };
		// Every cell served from memory: nothing to wait for or ask again.
		if (joined.size === 0) return result;
		await Promise.all(joined);
		if (this.#disposed) return result;
		// Cells invalidated while their fetch ran are asked for again.
		const again = new Set<string>();
		for (const k of keys) {
			const status = this.cells.get(k)?.status ?? 'unknown';
			if ((status === 'loading' || status === 'unknown') && !this.#inFlight.has(k) && (!owned || this.#demanded.has(k))) again.add(k);
		}
		if (again.size === 0) return result;
		const more = await this.#requestKeys(again, demand, owned);
		return {
			requestedCells: result.requestedCells + more.requestedCells,
			fetchedCells: result.fetchedCells + more.fetchedCells,
			cacheHits: result.cacheHits + more.cacheHits
		};
	}

	async #fetch(keys: string[], generations: Map<string, number>, demand: WorkspaceCellDemand, requestRevision: number): Promise<void> {
		const waiting = () => keys.filter((k) => this.cells.get(k)?.status === 'loading' && this.#generation(k) === generations.get(k));
		let lastError = NOT_RETURNED;
		for (let attempt = 0; attempt <= RETRY_DELAYS_MS.length; attempt++) {
			const batch = waiting();
			if (batch.length === 0 || this.#disposed) return;
			try {
				const started = performance.now();
				const reply = await this.#channel.invoke<{ cells?: { fileId: string; propertyId: string; filePath?: string; value?: PropertyValue | null }[] }>(
					'get_workspace_cells_cmd',
					{ request: { workspaceId: this.workspaceId, cells: batch.map(parseCellKey), demand, requestRevision } }
				);
				if (isDevelopmentBuild) recordWorkspaceRuntimeMetric({
					metric: 'workspace-cells',
					workspaceId: this.workspaceId,
					durationMs: performance.now() - started,
					requestedCells: batch.length,
					returnedCells: reply?.cells?.length ?? 0
				});
				const changes: WorkspaceRepositoryCellChange[] = [];
				for (const c of reply?.cells ?? []) {
					const key = cellKey(c.fileId, c.propertyId);
					if (!generations.has(key) || this.#generation(key) !== generations.get(key) || this.cells.get(key)?.status !== 'loading') continue;
					this.cells.set(key, { status: 'ready', value: c.value ?? null });
					changes.push(this.#change(key, c.filePath));
				}
				this.#announce(changes);
				lastError = NOT_RETURNED;
			} catch (e) {
				lastError = messageOf(e, NOT_RETURNED);
			}
			if (this.#disposed || waiting().length === 0) return;
			if (attempt < RETRY_DELAYS_MS.length) await new Promise((r) => this.#timers.setTimeout(() => r(undefined), RETRY_DELAYS_MS[attempt]));
		}
		const failed = waiting();
		for (const key of failed) this.cells.set(key, { status: 'error', error: lastError });
		if (failed.some((k) => this.#demanded.has(k))) this.#lostAt = ++this.#stamp;
		this.#announce(failed.map((k) => this.#change(k)));
	}

	// Demand

	replaceDemand(ownerId: string, cells: readonly WorkspaceCellKey[], demand: WorkspaceCellDemand): Promise<WorkspaceValueDemandResult> {
		if (this.#disposed) return Promise.resolve({ ...NOTHING });
		const next = new Set(cells.filter(validCellKey).map((c) => cellKey(c.fileId, c.propertyId)));
		this.#dropOwnerKeys(ownerId, next);
		for (const key of next) {
			let d = this.#demanded.get(key);
			if (!d) this.#demanded.set(key, (d = { owners: new Map(), effective: demand }));
			d.owners.set(ownerId, demand);
			d.effective = strongest(d);
		}
		if (next.size > 0) this.#ownerKeys.set(ownerId, next);
		else this.#ownerKeys.delete(ownerId);
		this.#ownerStamps.set(ownerId, ++this.#stamp);
		this.#scheduleClocks();
		return this.#requestKeys(next, demand, true);
	}

	/**
	 * Changes whenever the cells `ownerId` demands change or a demanded cell loses its value: while
	 * it stays the same, placing the same demand again would change nothing.
	 */
	demandStamp(ownerId: string): string {
		return `${this.#ownerStamps.get(ownerId) ?? 0}:${this.#lostAt}`;
	}

	releaseDemandOwners(prefix: string): void {
		for (const owner of [...this.#ownerKeys.keys()])
			if (owner.startsWith(prefix)) {
				this.#dropOwnerKeys(owner, new Set());
				this.#ownerKeys.delete(owner);
				this.#ownerStamps.set(owner, ++this.#stamp);
			}
		this.#scheduleClocks();
	}

	#dropOwnerKeys(ownerId: string, keep: Set<string>): void {
		for (const key of this.#ownerKeys.get(ownerId) ?? []) {
			if (keep.has(key)) continue;
			const d = this.#demanded.get(key);
			if (!d) continue;
			const arranged = d.owners.get(ownerId) === 'semantic';
			d.owners.delete(ownerId);
			if (d.owners.size === 0) {
				this.#demanded.delete(key);
				if (arranged) this.#releaseLater(key);
				else this.#release(key);
			} else d.effective = strongest(d);
		}
	}

	// A row scrolled far off keeps no values: they are fetched again if it comes back. A cell being
	// written stays; one in flight goes once its answer is in.
	#release(key: string): void {
		if (this.#released.size === 0) queueMicrotask(() => this.#dropReleased());
		this.#released.add(key);
	}

	#releaseLater(key: string): void {
		this.#releasedLater.add(key);
		this.#releaseLaterSoon();
	}

	// A column held as read goes whole; the cells demanded by then stay, as each is asked for.
	#releaseColumnLater(propertyId: string): void {
		this.#releasedColumns.add(propertyId);
		this.#releaseLaterSoon();
	}

	#releaseLaterSoon(): void {
		this.#releasedLaterTimer ??= this.#timers.setTimeout(() => {
			this.#releasedLaterTimer = null;
			for (const k of this.#releasedLater) this.#released.add(k);
			this.#releasedLater.clear();
			const kept = [...this.#demanded.keys(), ...this.#pending.keys(), ...this.#writeTails.keys()];
			for (const propertyId of this.#releasedColumns) this.cells.releaseColumn(propertyId, kept);
			this.#releasedColumns.clear();
			this.#dropReleased();
		}, ARRANGED_VALUES_KEPT_MS);
	}

	#dropReleased(): void {
		for (const key of this.#released) {
			if (this.#demanded.has(key) || this.#pending.has(key) || this.#writeTails.has(key)) continue;
			if (this.#inFlight.has(key)) {
				this.#releasedInFlight.add(key);
				continue;
			}
			const status = this.cells.get(key)?.status;
			if (status === 'ready' || status === 'error') this.cells.delete(key);
		}
		this.#released.clear();
	}

	#forgetDemanded(key: string): void {
		this.#demanded.delete(key);
		this.#lostAt = ++this.#stamp;
		for (const [owner, keys] of this.#ownerKeys) {
			keys.delete(key);
			if (keys.size === 0) this.#ownerKeys.delete(owner);
		}
	}

	isDemanded(fileId: string, propertyId: string): boolean {
		return this.#demanded.has(cellKey(fileId, propertyId));
	}

	isPopulationReady(cells: readonly WorkspaceCellKey[]): boolean {
		return cells.every((c) => {
			const s = this.state(c.fileId, c.propertyId).status;
			return s === 'ready' || s === 'error';
		});
	}

	// Deltas and writes

	#belongs(delta: WorkspaceCellDelta): boolean {
		if (delta.workspaceId) return delta.workspaceId === this.workspaceId;
		return samePath(delta.workspacePath, this.rootPath);
	}

	applyCanonicalDeltas(deltas: readonly WorkspaceCellDelta[]): number {
		if (this.#disposed) return 0;
		let applied = 0;
		// Changes are collected only for someone to hear them.
		const changes = this.#subscribers.size > 0 ? new Map<string, WorkspaceRepositoryCellChange>() : null;
		let refetch: Set<string> | null = null;
		const workspaceId = this.workspaceId;
		for (const delta of deltas) {
			if (!delta) continue;
			if (delta.workspaceId ? delta.workspaceId !== workspaceId : !samePath(delta.workspacePath, this.rootPath)) continue;
			const { fileId, propertyId } = delta;
			if (typeof fileId !== 'string' || fileId === '' || typeof propertyId !== 'string' || propertyId === '') continue;
			const key = cellKey(fileId, propertyId);
			const version = typeof delta.mutationVersion === 'number' ? delta.mutationVersion : 0;
			const last = this.#versions.get(key);
			if (last !== undefined && last >= version) continue;
			this.#versions.set(key, version);
			applied++;
			if (delta.value?.rollupPending) {
				this.#bump(key);
				if (!this.#demanded.has(key)) {
					this.cells.delete(key);
					refetch?.delete(key);
					continue;
				}
				this.cells.set(key, LOADING);
				(refetch ??= new Set()).add(key);
			} else {
				this.cells.set(key, { status: 'ready', value: delta.operation === 'clear' ? null : (delta.value ?? null) });
				refetch?.delete(key);
			}
			changes?.set(key, { workspaceId, fileId, propertyId, filePath: delta.filePath || this.filePathForId(fileId) || '' });
		}
		if (changes) this.#announce([...changes.values()]);
		if (refetch && refetch.size > 0) void this.request([...refetch].map(parseCellKey), 'presentation');
		return applied;
	}

	async mutateCell(key: WorkspaceCellKey, optimisticValue: PropertyValue | null, task: () => Promise<WorkspaceMutationResult>): Promise<WorkspaceMutationResult> {
		const k = cellKey(key.fileId, key.propertyId);
		const token = Symbol(k);
		const previous = this.cells.get(k) ?? UNKNOWN;
		this.#pending.set(k, token);
		this.cells.set(k, { status: 'ready', value: optimisticValue });
		this.#announce([this.#change(k)]);
		const chain = (this.#writeTails.get(k) ?? Promise.resolve()).then(task);
		const tail = chain.catch(() => {});
		this.#writeTails.set(k, tail);
		try {
			const result = await chain;
			if (this.#pending.get(k) === token) {
				this.#pending.delete(k);
				this.applyCanonicalDeltas([result.cell, ...(result.dependentDeltas ?? [])]);
			}
			return result;
		} catch (e) {
			if (this.#pending.get(k) === token) {
				this.#pending.delete(k);
				this.#restore(k, previous);
				this.#announce([this.#change(k)]);
			}
			throw e;
		} finally {
			if (this.#writeTails.get(k) === tail) this.#writeTails.delete(k);
		}
	}

	async mutateCells(
		mutations: readonly { key: WorkspaceCellKey; value: PropertyValue | null }[],
		task: () => Promise<WorkspaceBatchMutationResult>
	): Promise<WorkspaceBatchMutationResult> {
		const byKey = new Map<string, PropertyValue | null>();
		for (const m of mutations) if (validCellKey(m.key)) byKey.set(cellKey(m.key.fileId, m.key.propertyId), m.value);
		if (byKey.size === 0) return { cells: [], dependentDeltas: [] };
		const tokens = new Map<string, symbol>();
		const previous = new Map<string, WorkspaceValueCellState>();
		for (const [k, value] of byKey) {
			tokens.set(k, Symbol(k));
			previous.set(k, this.cells.get(k) ?? UNKNOWN);
			this.#pending.set(k, tokens.get(k)!);
			this.cells.set(k, { status: 'ready', value });
		}
		this.#announce([...byKey.keys()].map((k) => this.#change(k)));
		const chain = Promise.all([...byKey.keys()].map((k) => this.#writeTails.get(k) ?? Promise.resolve())).then(task);
		const tail = chain.catch(() => {});
		for (const k of byKey.keys()) this.#writeTails.set(k, tail);
		const current = () => [...byKey.keys()].filter((k) => this.#pending.get(k) === tokens.get(k));
		try {
			const result = await chain;
			const own: WorkspaceCellDelta[] = [];
			for (const k of current()) {
				this.#pending.delete(k);
				const { fileId, propertyId } = parseCellKey(k);
				const delta = (result.cells ?? []).find((c) => c.fileId === fileId && c.propertyId === propertyId);
				if (delta) own.push(delta);
			}
			this.applyCanonicalDeltas([...own, ...(result.dependentDeltas ?? [])]);
			return result;
		} catch (e) {
			const rolledBack = current();
			for (const k of rolledBack) {
				this.#pending.delete(k);
				this.#restore(k, previous.get(k)!);
			}
			this.#announce(rolledBack.map((k) => this.#change(k)));
			throw e;
		} finally {
			for (const k of byKey.keys()) if (this.#writeTails.get(k) === tail) this.#writeTails.delete(k);
		}
	}

	#restore(key: string, state: WorkspaceValueCellState): void {
		if (state.status === 'unknown') this.cells.delete(key);
		else this.cells.set(key, state);
		if (state.status !== 'ready' && this.#demanded.has(key)) this.#lostAt = ++this.#stamp;
	}

	// Invalidation

	invalidate(fileId: string, propertyId: string): void {
		const key = cellKey(fileId, propertyId);
		if (this.#pending.has(key)) return;
		this.#bump(key);
		this.cells.delete(key);
		if (this.#demanded.has(key)) this.#lostAt = ++this.#stamp;
		this.#announce([this.#change(key)]);
	}

	invalidateProperty(propertyId: string): void {
		for (const key of [...this.cells.keys()])
			if (parseCellKey(key).propertyId === propertyId && !this.#pending.has(key)) {
				this.#bump(key);
				this.cells.delete(key);
				if (this.#demanded.has(key)) this.#lostAt = ++this.#stamp;
			}
		for (const key of this.#inFlight.keys()) if (parseCellKey(key).propertyId === propertyId) this.#bump(key);
	}

	deleteProperty(propertyId: string): void {
		for (const key of [...this.cells.keys()]) if (parseCellKey(key).propertyId === propertyId) this.cells.delete(key);
		for (const key of [...this.#demanded.keys()]) if (parseCellKey(key).propertyId === propertyId) this.#forgetDemanded(key);
		this.#clock = computeClockDependencies(this.snapshot.properties.filter((p) => p.id !== propertyId));
		this.#scheduleClocks();
	}

	invalidateDerivedCells({ allPropertyIds, filePropertyIds }: DerivedInvalidation): void {
		const matches = (key: string) => {
			const { fileId, propertyId } = parseCellKey(key);
			return allPropertyIds.has(propertyId) || filePropertyIds.get(fileId)?.has(propertyId) === true;
		};
		const done = new Set<string>();
		for (const key of [...this.cells.keys()])
			if (matches(key)) {
				const { fileId, propertyId } = parseCellKey(key);
				this.invalidate(fileId, propertyId);
				done.add(key);
			}
		const again: string[] = [];
		for (const key of this.#demanded.keys())
			if (matches(key)) {
				if (!done.has(key)) {
					const { fileId, propertyId } = parseCellKey(key);
					this.invalidate(fileId, propertyId);
				}
				again.push(key);
			}
		this.#requestByDemand(again);
	}

	#requestByDemand(keys: readonly string[]): void {
		const groups = new Map<WorkspaceCellDemand, WorkspaceCellKey[]>();
		for (const key of keys) {
			const d = this.#demanded.get(key);
			if (!d) continue;
			const list = groups.get(d.effective) ?? [];
			list.push(parseCellKey(key));
			groups.set(d.effective, list);
		}
		for (const [demand, cells] of groups) void this.request(cells, demand);
	}

	// Clock-driven Formulas

	#needs(clock: Set<string>): boolean {
		if (clock.size === 0) return false;
		for (const key of this.#demanded.keys()) if (clock.has(parseCellKey(key).propertyId)) return true;
		return false;
	}

	#scheduleClocks(): void {
		if (this.#disposed) return;
		const now = this.#timers.now();
		if (this.#needs(this.#clock.minute)) {
			this.#minuteTimer ??= this.#timers.setTimeout(() => this.#fire('minute'), msToNextMinute(now));
		} else this.#stopTimer('minute');
		if (this.#needs(this.#clock.day)) {
			this.#dayTimer ??= this.#timers.setTimeout(() => this.#fire('day'), msToNextLocalMidnight(now));
		} else this.#stopTimer('day');
	}

	#stopTimer(which: 'minute' | 'day'): void {
		const handle = which === 'minute' ? this.#minuteTimer : this.#dayTimer;
		if (handle !== null) this.#timers.clearTimeout(handle);
		if (which === 'minute') this.#minuteTimer = null;
		else this.#dayTimer = null;
	}

	#fire(which: 'minute' | 'day'): void {
		if (which === 'minute') this.#minuteTimer = null;
		else this.#dayTimer = null;
		if (this.#disposed) return;
		this.#scheduleClocks();
		this.#refreshClock(which === 'minute' ? this.#clock.minute : this.#clock.day);
	}

	#refreshClock(clock: Set<string>): void {
		const keys = [...this.#demanded.keys()].filter((k) => clock.has(parseCellKey(k).propertyId) && this.cells.get(k)?.status !== 'loading');
		for (const key of keys) {
			const { fileId, propertyId } = parseCellKey(key);
			this.invalidate(fileId, propertyId);
		}
		this.#requestByDemand(keys);
	}

	/** The window came back: both clocks restart and refresh. */
	clockResumed(): void {
		if (this.#disposed) return;
		this.#stopTimer('minute');
		this.#stopTimer('day');
		this.#scheduleClocks();
		this.#refreshClock(this.#clock.minute);
		this.#refreshClock(this.#clock.day);
	}

	#listenForFocus(): void {
		if (typeof window === 'undefined' || typeof document === 'undefined') return;
		const onFocus = () => this.clockResumed();
		const onVisible = () => {
			if (document.visibilityState === 'visible') this.clockResumed();
		};
		window.addEventListener('focus', onFocus);
		document.addEventListener('visibilitychange', onVisible);
		this.#removeListeners = () => {
			window.removeEventListener('focus', onFocus);
			document.removeEventListener('visibilitychange', onVisible);
		};
	}

	dispose(): void {
		if (this.#disposed) return;
		this.#disposed = true;
		this.#removeListeners?.();
		this.#removeListeners = null;
		this.#stopTimer('minute');
		this.#stopTimer('day');
		if (this.#releasedLaterTimer !== null) this.#timers.clearTimeout(this.#releasedLaterTimer);
		this.#releasedLaterTimer = null;
		this.#releasedLater.clear();
		this.#releasedColumns.clear();
		this.#demanded.clear();
		this.#ownerKeys.clear();
		this.#subscribers.clear();
		this.#propertySubscribers.clear();
	}
}

export class WorkspaceRepository {
	readonly #channel: WorkspaceChannel;
	readonly #timers: RepositoryTimers;
	readonly #records = new Map<string, WorkspaceRepositoryRecord>();
	readonly #idByPath = new Map<string, string>();
	readonly #openings = new Map<string, Promise<WorkspaceRepositoryRecord>>();
	readonly #catalogRefreshes = new Map<string, Promise<void>>();
	readonly #catalogDirty = new Set<string>();
	readonly #lastSeen = new Map<string, number>();
	#listening = false;
	readonly #movesHeard = new WeakSet<WorkspaceEventBus>();

	constructor(channel: WorkspaceChannel, timers: RepositoryTimers = REAL_TIMERS) {
		this.#channel = channel;
		this.#timers = timers;
	}

	recordById(workspaceId: string): WorkspaceRepositoryRecord | undefined {
		return this.#records.get(workspaceId);
	}

	recordByPath(path: string): WorkspaceRepositoryRecord | undefined {
		const id = this.#idByPath.get(comparisonPath(path));
		return id === undefined ? undefined : this.#records.get(id);
	}

	/** The workspace id known for a path. */
	workspaceIdForPath(path: string): string | undefined {
		return this.#idByPath.get(comparisonPath(path));
	}

	get records(): readonly WorkspaceRepositoryRecord[] {
		return [...this.#records.values()];
	}

	/** The open snapshot of the Workspace Folder at `path`, with every member's values of `valuesOf`. */
	readSnapshot(path: string, valuesOf: readonly string[] = []): Promise<WorkspaceOpenSnapshot> {
		return readOpenSnapshot(this.#channel, path, valuesOf);
	}

	/**
	 * `valuesOf`: properties whose every member's values come with the snapshot of a folder not open
	 * yet; `read`: that snapshot read ahead by `readSnapshot`, taken in place of a read of its own.
	 */
	async acquireByPath(path: string, valuesOf: readonly string[] = [], read?: Promise<WorkspaceOpenSnapshot>): Promise<WorkspaceRepositoryRecord> {
		this.#startCatalogListener();
		const cp = comparisonPath(path);
		const known = this.recordByPath(path);
		if (known) {
			known.references++;
			return known;
		}
		const opening =
			this.#openings.get(cp) ??
			(async () => {
				const { values, ...snapshot } = await (read ?? this.readSnapshot(path, valuesOf));
				const id = snapshot.descriptor.workspaceId;
				let record = this.#records.get(id);
				const opened = !record;
				if (record) record.updateSnapshot(snapshot);
				else this.#records.set(id, (record = new WorkspaceRepositoryRecord(snapshot, this.#channel, this.#timers)));
				if (values) record.holdOpenedValues(values, snapshot.files);
				this.#idByPath.set(cp, id);
				this.#idByPath.set(comparisonPath(snapshot.descriptor.rootPath), id);
				// Opened again, perhaps with its data put back: the Relation and Rollup cells read
				// while it was closed or gone are read again.
				if (opened) this.invalidateRelationsTo(id);
				return record;
			})();
		this.#openings.set(cp, opening);
		try {
			const record = await opening;
			record.references++;
			return record;
		} finally {
			if (this.#openings.get(cp) === opening) this.#openings.delete(cp);
		}
	}

	async refresh(record: WorkspaceRepositoryRecord): Promise<void> {
		const snapshot = await this.#channel.invoke<WorkspaceOpenSnapshot>('get_workspace_open_snapshot_cmd', { selector: { workspaceId: record.workspaceId } });
		if (record.disposed) return;
		const before = record.snapshot.files ?? [];
		record.updateSnapshot(snapshot);
		// Members renamed or moved: the Relation cells naming them are read again, here and elsewhere.
		if (membersMoved(before, snapshot.files ?? [])) this.invalidateRelationsTo(record.workspaceId);
	}

	release(record: WorkspaceRepositoryRecord): void {
		record.references--;
		if (record.references > 0) return;
		if (this.#records.get(record.workspaceId) === record) this.#records.delete(record.workspaceId);
		for (const [path, id] of [...this.#idByPath]) if (id === record.workspaceId && !this.#records.has(id)) this.#idByPath.delete(path);
		record.dispose();
	}

	updateOpenSchema(path: string, schema: WorkspaceSchema): void {
		this.recordByPath(path)?.updateSchema(schema);
	}

	// Catalog reconciliation

	#startCatalogListener(): void {
		if (this.#listening || !this.#channel.listen) return;
		this.#listening = true;
		this.#channel
			.listen<{ workspaceId?: string }>('workspace-catalog-reconciled', (payload) => this.#catalogReconciled(payload?.workspaceId))
			.catch(() => {
				this.#listening = false;
			});
	}

	#catalogReconciled(workspaceId: string | undefined): void {
		if (typeof workspaceId !== 'string' || !workspaceId) return;
		this.#invalidateDerived({ workspaceId, propertyId: 'name' });
		this.invalidateRelationsTo(workspaceId);
		const record = this.#records.get(workspaceId);
		if (record) this.refreshMembers(record);
	}

	/** Reads a record's members again soon; a change heard while a read runs asks for one more. */
	refreshMembers(record: WorkspaceRepositoryRecord): void {
		const workspaceId = record.workspaceId;
		if (record.references <= 0) return;
		if (this.#catalogRefreshes.has(workspaceId)) {
			this.#catalogDirty.add(workspaceId);
			return;
		}
		const run = (async () => {
			do {
				this.#catalogDirty.delete(workspaceId);
				await this.refresh(record).catch(() => {});
			} while (this.#catalogDirty.has(workspaceId) && !record.disposed);
		})();
		this.#catalogRefreshes.set(workspaceId, run);
		void run.finally(() => this.#catalogRefreshes.delete(workspaceId));
	}

	/**
	 * Renames made in this window reach the records holding the renamed items at once, not only
	 * after the core's next reconcile: an editor open on a renamed member follows it. Once per bus.
	 */
	hearMemberMoves(events: WorkspaceEventBus): void {
		if (this.#movesHeard.has(events)) return;
		this.#movesHeard.add(events);
		for (const id of MEMBER_MOVE_EVENTS)
			events.on<{ oldPath?: unknown }>(id, (moved) => {
				if (typeof moved?.oldPath !== 'string' || !moved.oldPath) return;
				for (const record of this.#records.values()) if (pathWithin(moved.oldPath, record.rootPath)) this.refreshMembers(record);
			});
	}

	// Derived cells across workspaces

	invalidateDerivedForDeltas(deltas: readonly WorkspaceCellDelta[]): void {
		for (const d of deltas) {
			if (!d?.workspaceId || !validCellKey(d)) continue;
			const seen = `${d.workspaceId}\u0000${d.fileId}\u0000${d.propertyId}`;
			const version = typeof d.mutationVersion === 'number' ? d.mutationVersion : 0;
			if ((this.#lastSeen.get(seen) ?? -1) >= version) continue;
			this.#lastSeen.set(seen, version);
			this.#invalidateDerived({ workspaceId: d.workspaceId, propertyId: d.propertyId, fileId: d.fileId });
		}
	}

	invalidateDerivedForPropertyChange(workspaceId: string, propertyId: string): void {
		this.#invalidateDerived({ workspaceId, propertyId });
	}

	/** A Workspace Folder's data is gone: the Rollups reading it, and what reads them, are fetched again. */
	invalidateDerivedForWorkspace(workspaceId: string): void {
		for (const record of this.#records.values()) {
			const properties = record.properties;
			const byId = new Map(properties.map((p) => [p.id, p]));
			const ids = new Set<string>();
			for (const p of properties) {
				if (p.type !== 'rollup' || !this.#targetsWorkspace(byId.get(String(p.config?.rollupRelationPropertyId ?? '')), workspaceId)) continue;
				ids.add(p.id);
				for (const f of collectFormulaDependents(properties, p.id)) ids.add(f);
			}
			if (ids.size > 0) record.invalidateDerivedCells({ allPropertyIds: ids, filePropertyIds: new Map() });
		}
	}

	/** A Workspace Folder's members were renamed or moved: the Relation cells naming them, and what reads those, are fetched again. */
	invalidateRelationsTo(workspaceId: string): void {
		for (const record of this.#records.values()) {
			const properties = record.properties;
			const ids = new Set<string>();
			for (const p of properties) {
				if (!this.#targetsWorkspace(p, workspaceId)) continue;
				ids.add(p.id);
				for (const f of collectFormulaDependents(properties, p.id)) ids.add(f);
				for (const r of properties) if (r.type === 'rollup' && r.config?.rollupRelationPropertyId === p.id) ids.add(r.id);
			}
			if (ids.size > 0) record.invalidateDerivedCells({ allPropertyIds: ids, filePropertyIds: new Map() });
		}
	}

	#targetsWorkspace(relation: PropertyDef | undefined, workspaceId: string): boolean {
		if (!relation || relation.type !== 'relation') return false;
		const config = relation.config;
		if (config?.targetWorkspaceId) return config.targetWorkspaceId === workspaceId;
		return typeof config?.targetCollection === 'string' && this.#idByPath.get(comparisonPath(config.targetCollection)) === workspaceId;
	}

	#invalidateDerived(change: { workspaceId: string; propertyId: string; fileId?: string }): void {
		for (const record of this.#records.values()) {
			try {
				const properties = record.properties;
				const byId = new Map(properties.map((p) => [p.id, p]));
				const withDependents = (ids: Iterable<string>, into: Set<string>) => {
					for (const id of ids) {
						into.add(id);
						for (const f of collectFormulaDependents(properties, id)) into.add(f);
					}
				};
				const scoped = new Set<string>();
				if (record.workspaceId === change.workspaceId) {
					const changed = byId.get(change.propertyId);
					if (changed && (changed.type === 'formula' || changed.type === 'rollup')) scoped.add(changed.id);
					for (const f of collectFormulaDependents(properties, change.propertyId)) scoped.add(f);
					withDependents(
						properties.filter((p) => p.type === 'rollup' && p.config?.rollupRelationPropertyId === change.propertyId).map((p) => p.id),
						scoped
					);
				}
				const everywhere = new Set<string>();
				withDependents(
					properties
						.filter(
							(p) =>
								p.type === 'rollup' &&
								this.#targetsWorkspace(byId.get(String(p.config?.rollupRelationPropertyId ?? '')), change.workspaceId) &&
								(p.config?.rollupSourcePropertyId ?? 'name') === change.propertyId
						)
						.map((p) => p.id),
					everywhere
				);
				if (scoped.size === 0 && everywhere.size === 0) continue;
				const filePropertyIds = new Map<string, Set<string>>();
				if (change.fileId && scoped.size > 0) filePropertyIds.set(change.fileId, scoped);
				else for (const id of scoped) everywhere.add(id);
				record.invalidateDerivedCells({ allPropertyIds: everywhere, filePropertyIds });
			} catch {
				// The affected cells are fetched again on their next demand.
			}
		}
	}
}

/** True when a member of `before` has another path in `after`, or left it. */
function membersMoved(before: WorkspaceOpenSnapshot['files'], after: WorkspaceOpenSnapshot['files']): boolean {
	const paths = new Map(after.map((f) => [f.id, f.path]));
	return before.some((f) => paths.get(f.id) !== f.path);
}

let shared: WorkspaceRepository | null = null;

/** The window's repository once made; none before any Workspace Folder was shown. */
export const existingWorkspaceRepository = (): WorkspaceRepository | null => shared;

/** The one repository of the window, made on first use with the page's bridge. */
export function workspaceRepository(channel?: WorkspaceChannel): WorkspaceRepository {
	if (!shared) {
		if (!channel) throw new Error('The workspace repository needs a channel first');
		shared = new WorkspaceRepository(channel);
	}
	return shared;
}
