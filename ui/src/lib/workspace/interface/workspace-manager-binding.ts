// A pane's binding to the Workspace Folder it shows: the folder's checks past the first answer, its
// presentation and saved views, the shared record and its demand, and what other panes announce of it.
// Its code loads with the first Workspace Folder a pane meets, or after the first rows.
import { recordWorkspaceRuntimeMetric } from '$lib/app/debug/perf-metrics';
import { isDevelopmentBuild } from '$lib/app/build-flags';
import type { PropertyDef } from '../model/workspace-fields';
import {
	defaultWorkspaceSchema,
	readOpenSnapshot,
	type WorkspaceCellDelta,
	type WorkspaceChannel,
	type WorkspaceOpenSnapshot,
	type WorkspaceSchema
} from '../model/workspace-types';
import { comparisonPath, leafName, samePath } from './cell-keys';
import { registerKnownWorkspace } from './known-workspaces';
import { bindPortableWorkspace } from './portable-binding';
import type { WorkspaceRepositoryRecord } from './workspace-repository.svelte';
import { belongsToWorkspace, WORKSPACE_EVENTS } from './workspace-events';
import {
	arrangedPropertyIds,
	boardsColumnProperty,
	isPropertyKey,
	paneDemandsPropertyArrange,
	type FolderPresentationLookup,
	type ReconcileMode,
	type WorkspaceBindingHost
} from './workspace-manager.svelte';
import { cells, ownerOf, setPropertyList } from './workspace-manager-values';

export * from './workspace-manager-values';

/** The counts a member reconcile answers: listed entries matched and newly indexed, members missing and recovered. */
interface ReconcileCounts {
	active?: number;
	indexed?: number;
	missing?: number;
	recovered?: number;
}

const PROPERTY_COLUMN = 'prop_';
const propertyOf = (fieldId: string) => (fieldId.startsWith(PROPERTY_COLUMN) ? fieldId.slice(PROPERTY_COLUMN.length) : fieldId);

function sameIds(a: readonly string[], b: readonly string[]): boolean {
	if (a.length !== b.length) return false;
	for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
	return true;
}

/**
 * The check of a folder that is a Workspace Folder (`answered`), is one the index holds (`presentation`)
 * or lies below one: its portable check, its presentation and the binding of its saved views.
 * `generation` is the manager's when the check began.
 */
export async function checkWorkspace(
	h: WorkspaceBindingHost,
	path: string,
	options: { reconcile?: ReconcileMode },
	generation: number,
	presentation: ReturnType<FolderPresentationLookup['getByPath']>,
	answered: boolean
): Promise<void> {
	const reconcile = options.reconcile ?? 'background';
	const lookup = h.manager.env.folderPresentation;
	if (answered) {
		if (generation !== h.state.generation && h.state.navigation?.path !== path) return;
		// A folder with no bundle to bind reads its presentation as soon as the portable check says
		// so, and asks for its open snapshot as soon as its saved views are in, before its id is.
		// A bundle is read only once bound (and agreed to).
		// The portable check and an unbundled folder's reads take what the folder's start-up read ahead.
		const pane = h.pane;
		const ahead: WorkspaceChannel = pane.readAhead ? { invoke: (name, args) => pane.readAhead!(name, args) } : h.manager.env.channel;
		const early: { read?: ReturnType<NonNullable<FolderPresentationLookup['read']>> } = {};
		const unbundled = () => {
			if (!lookup?.read || !lookup.put) return;
			early.read = lookup.read(
				path,
				(views) => {
					if (h.state.navigation?.path === path) readSnapshotAhead(h, path, views);
				},
				ahead.invoke.bind(ahead)
			);
			early.read.catch(() => {});
		};
		if (!(await bindPortableWorkspace(ahead, path, h.manager.env.consent, unbundled))) {
			h.state.snapshotAhead = null;
			h.timed('workspace-clear', () => h.manager.clearWorkspace());
			return;
		}
		if (early.read) {
			const found = await early.read;
			if (found) lookup!.put!(found);
		} else await lookup?.discover(path);
		presentation = lookup?.getByPath(path);
		// Without a presentation index the folder still opens as one.
		if (!presentation && !h.manager.env.folderPresentation) {
			if (h.state.navigation && samePath(h.state.navigation.path, path)) h.state.navigation.root = path;
			await loadWorkspace(h, path, { reconcile, showLoading: false, portableChecked: true });
			return;
		}
	}
	if (h.state.navigation && !samePath(h.state.navigation.path, path)) return;
	// A folder below a Workspace Folder's root shows that Workspace Folder's members and properties.
	presentation ??= h.manager.env.folderPresentation?.containing?.(path);
	if (presentation) h.preloadRepository();
	if (!presentation) {
		const wasIn = h.manager.isInWorkspace;
		h.timed('workspace-clear', () => h.manager.clearWorkspace());
		if (wasIn) h.timed('workspace-view-fallback', () => h.pane.leftWorkspace?.());
		return;
	}
	h.state.navigation = { path, root: presentation.rootPath };
	h.timed('workspace-bind-views', () => bindPresentation(h, presentation));
	if (reconcile === 'foreground') await loadWorkspace(h, presentation.rootPath, { reconcile: 'foreground', showLoading: false });
	else if (reconcile === 'background') queueReconcile(h, presentation.rootPath);
}

/**
 * Asks for the folder's open snapshot, with the values the view it restores arranges by, before
 * the catalog's load asks: its first rows wait for those values. A view arranged by no property
 * draws its first rows from the listing alone, before the catalog is read: it takes only the
 * snapshot its pane's start-up reads after those rows.
 */
function readSnapshotAhead(h: WorkspaceBindingHost, path: string, savedViews: readonly unknown[]): void {
	const keys = h.pane.arrangeKeysWith?.(path, savedViews);
	const repository = h.manager.env.repository;
	if (!keys || repository?.recordByPath?.(path) || (repository && !repository.readSnapshot)) return;
	const valuesOf = arrangedPropertyIds(keys);
	const started = h.pane.takeSnapshotAhead?.(path, valuesOf);
	if (!started && !paneDemandsPropertyArrange(keys)) return;
	const read = started ?? (repository ? repository.readSnapshot(path, valuesOf) : readOpenSnapshot(h.manager.env.channel, path, valuesOf));
	read.catch(() => {});
	h.state.snapshotAhead = { path, valuesOf, read };
}

/** The snapshot read ahead for `path`, once, when it carries every value of `valuesOf`. */
function takeSnapshotAhead(h: WorkspaceBindingHost, path: string, valuesOf: readonly string[]): Promise<WorkspaceOpenSnapshot> | undefined {
	const ahead = h.state.snapshotAhead;
	h.state.snapshotAhead = null;
	if (!ahead || !samePath(ahead.path, path) || !valuesOf.every((p) => ahead.valuesOf.includes(p))) return undefined;
	return ahead.read;
}

function bindPresentation(h: WorkspaceBindingHost, presentation: NonNullable<ReturnType<FolderPresentationLookup['getByPath']>>): void {
	const current = h.manager.currentWorkspace;
	const sameRoot = !!current && samePath(current.path, presentation.rootPath);
	if (!sameRoot) {
		h.dropRecord();
		h.state.notedPaths = new Set();
		h.state.propertyList = [];
	}
	const schema: WorkspaceSchema = {
		...defaultWorkspaceSchema(),
		workspaceId: presentation.folderId,
		name: presentation.name,
		...(presentation.icon ? { icon: presentation.icon } : {}),
		...(presentation.iconColor !== undefined ? { iconColor: presentation.iconColor } : {}),
		savedViews: (presentation.savedViews ?? []) as WorkspaceSchema['savedViews']
	};
	h.manager.currentWorkspace = {
		path: presentation.rootPath,
		schema: sameRoot && h.state.record ? h.state.record.snapshot.schema : schema,
		files: sameRoot ? current!.files : [],
		loading: false,
		storageMode: presentation.storageMode
	};
}

/**
 * Opens the member catalog when a view needs it; `valuesOf`: properties whose values come with it.
 * `reconcile`: a background reconcile queued once the catalog is in, as it holds the Workspace's
 * writer and connection while it walks the folder.
 */
export async function demandCatalog(h: WorkspaceBindingHost, valuesOf: readonly string[] = [], options: { reconcile?: boolean } = {}): Promise<void> {
	const context = h.manager.currentWorkspace;
	if (!context) return;
	if (h.state.record && samePath(h.state.record.rootPath, context.path)) {
		h.pane.propertiesChanged?.();
		if (options.reconcile) queueReconcile(h, context.path);
		return;
	}
	const properties = arrangedPropertyIds(valuesOf);
	await loadWorkspace(h, context.path, { reconcile: options.reconcile ? 'background' : 'skip', showLoading: false, catalogOnly: true, valuesOf: properties });
}

export async function loadWorkspace(h: WorkspaceBindingHost, 
	path: string,
	options: { reconcile?: ReconcileMode; showLoading?: boolean; catalogOnly?: boolean; portableChecked?: boolean; valuesOf?: readonly string[] } = {}
): Promise<void> {
	const reconcile = options.reconcile ?? 'background';
	const showLoading = options.showLoading ?? true;
	const generation = ++h.state.generation;
	const current = h.manager.currentWorkspace;
	const pathChanged = !current || !samePath(current.path, path);
	if (showLoading || pathChanged) {
		h.manager.currentWorkspace = { path, schema: current?.schema ?? defaultWorkspaceSchema(), files: pathChanged ? [] : (current?.files ?? []), loading: showLoading };
		if (pathChanged) h.state.notedPaths = new Set();
	}
	try {
		if (!options.catalogOnly) {
			if (!options.portableChecked && !(await bindPortableWorkspace(h.manager.env.channel, path, h.manager.env.consent))) {
				if (generation === h.state.generation) h.manager.clearWorkspace();
				return;
			}
			await h.manager.env.globalTags?.()?.ready().catch(() => {});
		}
		let reconciled: { counts: ReconcileCounts | null; ms: number } | null = null;
		if (reconcile === 'foreground') {
			const started = performance.now();
			const counts = await timedAsync(h, 'workspace-reconcile', () =>
				h.manager.env.channel.invoke<ReconcileCounts | null>('reconcile_workspace_cmd', { path, allowHashRecovery: true })
			);
			reconciled = { counts, ms: performance.now() - started };
		}
		const repository = await h.repository();
		const bound = h.state.record;
		let record: WorkspaceRepositoryRecord;
		if (bound && samePath(bound.rootPath, path)) {
			await repository.refresh(bound);
			record = bound;
		} else {
			const valuesOf = options.valuesOf ?? [];
			record = await repository.acquireByPath(path, valuesOf, takeSnapshotAhead(h, path, valuesOf));
		}
		if (generation !== h.state.generation) {
			if (record !== h.state.record) repository.release(record);
			return;
		}
		swap(h, record);
		// The reconcile walks the listed entries (matched or newly indexed); it hashes no file contents.
		if (isDevelopmentBuild && reconciled)
			recordWorkspaceRuntimeMetric({
				metric: 'workspace-reconcile',
				workspaceId: record.workspaceId,
				durationMs: reconciled.ms,
				entriesWalked: (reconciled.counts?.active ?? 0) + (reconciled.counts?.indexed ?? 0),
				bytesHashed: 0
			});
		const snapshot = record.snapshot;
		h.manager.currentWorkspace = { path, schema: snapshot.schema, files: record.workspaceFiles, loading: false, storageMode: snapshot.storageMode };
		const noted = new Set(snapshot.notedFileIds ?? []);
		h.state.notedPaths = new Set(record.workspaceFiles.filter((f) => noted.has(f.id)).map((f) => comparisonPath(f.path)));
		setPropertyList(h, snapshot.properties);
		// A Workspace Folder the known list lacks (its data put back from the Trash, say) is listed again.
		if (!options.catalogOnly || !listedKnown(h, record.workspaceId))
			void timedAsync(h, 'workspace-register-known', () => register(h, path, snapshot.schema));
		if (h.pane.viewMode() !== 'details') void requestActiveViewSemanticCells(h);
		if (reconcile === 'background') queueReconcile(h, path);
		h.manager.env.pagesNear?.();
	} catch {
		if (generation !== h.state.generation) return;
		h.clearState();
		h.manager.env.tagIndex?.()?.invalidateAllWorkspacesTagIndex();
	}
}

/** The bind of a Page tab: no portable check, reconcile, registry or column work; failures reach the caller. */
export async function bindPageWorkspace(h: WorkspaceBindingHost, path: string): Promise<void> {
	const generation = ++h.state.generation;
	const current = h.manager.currentWorkspace;
	const sameRoot = !!current && samePath(current.path, path);
	if (!sameRoot) h.state.notedPaths = new Set();
	h.manager.currentWorkspace = { path, schema: current?.schema ?? defaultWorkspaceSchema(), files: sameRoot ? current!.files : [], loading: false };
	try {
		const bound = h.state.record;
		const record = bound && samePath(bound.rootPath, path) ? bound : await (await h.repository()).acquireByPath(path);
		if (generation !== h.state.generation) {
			if (record !== h.state.record) h.manager.env.repository?.release(record);
			return;
		}
		swap(h, record);
		h.manager.currentWorkspace = { path, schema: record.snapshot.schema, files: record.workspaceFiles, loading: false, storageMode: record.snapshot.storageMode };
		const noted = new Set(record.snapshot.notedFileIds ?? []);
		h.state.notedPaths = new Set(record.workspaceFiles.filter((f) => noted.has(f.id)).map((f) => comparisonPath(f.path)));
		setPropertyList(h, record.snapshot.properties);
	} catch (e) {
		if (generation === h.state.generation) {
			h.manager.currentWorkspace = null;
			h.dropRecord();
			h.state.propertyList = [];
			h.state.notedPaths = new Set();
		}
		throw e;
	}
}

function swap(h: WorkspaceBindingHost, record: WorkspaceRepositoryRecord): void {
	if (record === h.state.record) return;
	h.dropRecord();
	h.state.record = record;
	h.state.unsubscribeRecord = record.subscribe((changes) => {
		for (const c of changes) if (c.filePath) h.pane.cellChanged?.(c.filePath);
	});
	// Another pane of this window changed the shared property list: the columns follow.
	h.state.unsubscribeProperties = record.subscribeProperties((sourcePaneId) => {
		if (sourcePaneId === h.pane.id || record !== h.state.record) return;
		const before = h.state.propertyList;
		h.state.propertyList = record.snapshot.properties;
		h.pane.propertiesChanged?.();
		showAddedColumns(h, before);
	});
}

/**
 * Queues a background reconcile of the Workspace Folder at `path` and of every other one its
 * Relations link to: a linked file renamed or moved outside the program while its folder was
 * closed is otherwise still named, and offered, at its old path.
 */
function queueReconcile(h: WorkspaceBindingHost, path: string): void {
	const paths = new Set([path]);
	const record = h.state.record;
	if (record && samePath(record.rootPath, path))
		for (const { type, config } of record.properties) if (type === 'relation' && config?.targetCollection) paths.add(config.targetCollection);
	for (const p of paths) void h.manager.env.channel.invoke('queue_workspace_reconcile_cmd', { path: p }).catch(() => {});
}

/**
 * Reconciles the Workspace Folder a Relation links to and resolves when that run ends: a file
 * renamed or moved there outside the program while this folder stayed open is then found at its
 * new path, and a changed catalog is announced (the cells and lists reading through the link are
 * read again). Calls while one is running share it; the folder open here is kept up to date by
 * its own watch and is not walked again.
 */
export function reconcileLinkedFolder(h: WorkspaceBindingHost, path: string): Promise<void> {
	if (h.state.record && samePath(h.state.record.rootPath, path)) return Promise.resolve();
	const key = comparisonPath(path);
	const running = h.state.linkedReconciles.get(key);
	if (running) return running;
	const run = h.manager.env.channel
		.invoke('reconcile_workspace_cmd', { path, allowHashRecovery: false })
		.then(
			() => {},
			() => {}
		)
		.finally(() => h.state.linkedReconciles.delete(key));
	h.state.linkedReconciles.set(key, run);
	return run;
}

async function timedAsync<T>(h: WorkspaceBindingHost, step: string, run: () => Promise<T>): Promise<T> {
	const trace = h.pane.navigationTrace?.();
	if (!trace) return run();
	const started = performance.now();
	try {
		const result = await run();
		trace.logStep(step, performance.now() - started);
		return result;
	} catch (err) {
		trace.logStep(step, performance.now() - started, { status: 'error', error: err instanceof Error ? err.message : String(err) });
		throw err;
	}
}

/** A property another pane or window added shows as a column here too; that one saved the layout. */
function showAddedColumns(h: WorkspaceBindingHost, before: readonly PropertyDef[]): void {
	const known = new Set(before.map((p) => p.id));
	for (const p of h.state.propertyList) if (!known.has(p.id)) h.pane.showPropertyColumn?.(p.id, false);
}

function listedKnown(h: WorkspaceBindingHost, workspaceId: string): boolean {
	const known = h.manager.env.known;
	return !known || known.list().some((e) => e.workspaceId === workspaceId && e.status !== 'missing');
}

export async function register(h: WorkspaceBindingHost, path: string, schema: WorkspaceSchema | null | undefined): Promise<void> {
	const known = h.manager.env.known;
	if (!known) return;
	await registerKnownWorkspace(known, h.manager.env.channel, {
		path,
		name: schema?.name?.trim() || leafName(path),
		icon: schema?.icon,
		iconColor: schema?.iconColor,
		now: h.manager.env.now?.() ?? Date.now()
	}).catch(() => {});
	h.manager.env.tagIndex?.()?.invalidateAllWorkspacesTagIndex();
}

/**
 * The cells the live view sorts, filters and groups by, for every listed member. The same cells
 * asked for again (a filter's value changed, a group over a property already read) are not placed
 * again: that walks every member's cells for nothing.
 */
export function requestActiveViewSemanticCells(h: WorkspaceBindingHost): Promise<unknown> {
	const record = h.state.record;
	const view = h.pane.activeView?.();
	if (!record || !view) return Promise.resolve();
	const propertyIds = new Set(view.fieldIds.map((id) => propertyOf(id)).filter((id) => isPropertyKey(id) && !!h.manager.getProperty(id)));
	if (h.pane.viewMode() === 'boards') {
		const board = boardsColumnProperty(h.manager.properties, view.boardsColumnProperty);
		if (board) propertyIds.add(board.id);
	}
	// A view arranged by no property (by name, say) asks for nothing: no walk over every member.
	const fileIds: string[] = [];
	if (propertyIds.size > 0)
		for (const f of view.files) {
			const id = record.fileIdForPath(f.path);
			if (id !== undefined) fileIds.push(id);
		}
	const owner = ownerOf(h, 'active-view');
	const properties = [...propertyIds].sort().join('\n');
	const placed = h.state.activeDemand;
	if (placed && placed.record === record && placed.properties === properties && placed.stamp === record.demandStamp(owner) && sameIds(placed.fileIds, fileIds))
		return placed.done;
	const done = record.replaceDemand(owner, cells(fileIds, [...propertyIds]), 'semantic');
	h.state.activeDemand = { record, properties, fileIds, stamp: record.demandStamp(owner), done };
	return done;
}

function belongs(h: WorkspaceBindingHost, event: { workspaceId?: string | null; workspacePath?: string | null }): boolean {
	return belongsToWorkspace(event, h.manager.workspaceId, h.manager.workspacePath);
}

export function onValues(h: WorkspaceBindingHost, payload: { sourcePaneId?: string; cell?: WorkspaceCellDelta; dependentDeltas?: WorkspaceCellDelta[] }): void {
	if (payload?.sourcePaneId === h.pane.id) return;
	const record = h.state.record;
	if (!record) return;
	const deltas = [payload.cell, ...(payload.dependentDeltas ?? [])].filter((d): d is WorkspaceCellDelta => !!d && belongs(h, d));
	if (deltas.length === 0) return;
	record.applyCanonicalDeltas(deltas);
	h.manager.env.repository?.invalidateDerivedForDeltas(deltas);
}

export async function onProperties(h: WorkspaceBindingHost, payload: { workspaceIds?: string[]; sourcePaneId?: string }): Promise<void> {
	if (payload?.sourcePaneId === h.pane.id) return;
	const record = h.state.record;
	if (!record || !(payload.workspaceIds ?? []).includes(record.workspaceId)) return;
	try {
		const before = h.state.propertyList;
		await h.manager.env.repository?.refresh(record);
		if (record !== h.state.record) return;
		setPropertyList(h, record.snapshot.properties);
		showAddedColumns(h, before);
	} catch (e) {
		console.error('Failed to refresh Relation Property changes', e);
	}
}

export function onFormulaOutputTypes(h: WorkspaceBindingHost, payload: { workspaceId?: string; workspacePath?: string; propertyIds?: string[]; savedViews?: unknown[] }): void {
	if (!h.manager.currentWorkspace || !belongs(h, payload ?? {})) return;
	if (Array.isArray(payload.savedViews)) h.manager.patchSchemaSavedViews(payload.savedViews as WorkspaceSchema['savedViews']);
	const ids = new Set((payload.propertyIds ?? []).filter((id) => typeof id === 'string'));
	if (ids.size > 0) h.pane.normalizeLiveView?.(ids, Array.isArray(payload.savedViews) ? payload.savedViews : undefined);
}

export function onPageConfig(h: WorkspaceBindingHost, payload: { workspacePath?: string; page?: unknown }): void {
	if (!h.manager.currentWorkspace || !samePath(payload?.workspacePath, h.manager.workspacePath)) return;
	h.applyPageConfig(payload.page);
}

export function onNoteSaved(h: WorkspaceBindingHost, payload: { path?: string; workspacePath?: string; hasNote?: boolean }): void {
	if (!payload?.path || !samePath(payload.workspacePath, h.manager.workspacePath)) return;
	const next = new Set(h.state.notedPaths);
	if (payload.hasNote) next.add(comparisonPath(payload.path));
	else next.delete(comparisonPath(payload.path));
	h.state.notedPaths = next;
}

const HANDLERS: Record<string, (h: WorkspaceBindingHost, payload: never) => unknown> = {
	[WORKSPACE_EVENTS.values]: onValues,
	[WORKSPACE_EVENTS.properties]: onProperties,
	[WORKSPACE_EVENTS.formulaOutputTypes]: onFormulaOutputTypes,
	[WORKSPACE_EVENTS.pageConfig]: onPageConfig,
	[WORKSPACE_EVENTS.noteSaved]: onNoteSaved
};

/** What another pane or window announced of a workspace, for the folder this pane has bound. */
export function onWorkspaceEvent(h: WorkspaceBindingHost, id: string, payload: unknown): void {
	void HANDLERS[id]?.(h, payload as never);
}
