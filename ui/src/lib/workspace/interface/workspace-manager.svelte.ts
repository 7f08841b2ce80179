// A pane's view of the Workspace Folder it shows: whether the folder belongs to one, the shared
// record it is bound to, and every read, demand and write its views make.
import type { FileEntry } from '$lib/explorer/file-entry';
import type { PerfTrace } from '$lib/app/debug/perf';
import { recordWorkspaceRuntimeMetric } from '$lib/app/debug/perf-metrics';
import { isDevelopmentBuild } from '$lib/app/build-flags';

/** The counts a member reconcile answers: listed entries matched and newly indexed, members missing and recovered. */
interface ReconcileCounts {
	active?: number;
	indexed?: number;
	missing?: number;
	recovered?: number;
}
import type { CellState, PropertyDef, PropertyOption, PropertyValue, WorkspaceFields } from '../model/workspace-fields';
import {
	defaultWorkspaceSchema,
	readOpenSnapshot,
	type WorkspaceCellDelta,
	type WorkspaceCellDemand,
	type WorkspaceCellKey,
	type WorkspaceChannel,
	type SavedViewRecord,
	type WorkspaceFile,
	type WorkspaceOpenSnapshot,
	type WorkspaceSchema,
	type WorkspaceValueCellState
} from '../model/workspace-types';
import { comparisonPath, leafName, pathWithin, samePath } from './cell-keys';
import { normalizeWorkspacePageConfig, type PagePropertyVisibility, type WorkspacePageConfig } from '$lib/page-presentation/page-config';
import { registerKnownWorkspace, type KnownWorkspaceStore } from './known-workspaces';
import { bindPortableWorkspace, type PortableConsent } from './portable-binding';
import type { WorkspaceRepository, WorkspaceRepositoryRecord } from './workspace-repository.svelte';
import { WORKSPACE_EVENTS, belongsToWorkspace, type WorkspaceEventBus } from './workspace-events';
import type { WorkspaceEditHost } from './workspace-manager-edits';
import { onDemand } from '$lib/core/on-demand';

type WorkspaceEdits = typeof import('./workspace-manager-edits');

export interface WorkspaceContext {
	path: string;
	schema: WorkspaceSchema;
	files: WorkspaceFile[];
	loading: boolean;
	storageMode?: string;
}

export interface FolderPresentationLookup {
	getByPath(path: string): { folderId: string; rootPath: string; name: string; icon?: string; iconColor?: unknown; storageMode?: string; savedViews: unknown[] } | undefined;
	discover(path: string): Promise<unknown>;
	/** The folder's presentation read, not kept; `savedViews` hears its saved views as soon as they are in. */
	read?(path: string, savedViews?: (views: unknown[]) => void, invoke?: <T>(name: string, args?: Record<string, unknown>) => Promise<T>): Promise<NonNullable<ReturnType<FolderPresentationLookup['getByPath']>> | undefined>;
	/** Keeps a presentation `read` answered. */
	put?(presentation: NonNullable<ReturnType<FolderPresentationLookup['getByPath']>>): void;
	/** The known Workspace Folder a folder lies below. */
	containing?(path: string): ReturnType<FolderPresentationLookup['getByPath']>;
}

export interface GlobalTagCatalog {
	readonly tags: readonly PropertyOption[];
	ready(): Promise<void>;
	upsertOption?(option: { id: string; value: string; icon?: string | null; color?: unknown }): Promise<PropertyOption | undefined>;
	retireTag?(tagId: string): Promise<boolean>;
}

export interface TagIndexInvalidation {
	invalidateAllWorkspacesTagIndex(): void;
}

/** What the workspace feature gets from the window. */
export interface WorkspaceEnvironment {
	channel: WorkspaceChannel;
	/** The window's repository once made: none before its code is in, and then no Workspace Folder is bound. */
	repository?: WorkspaceRepository;
	/** Loads the repository's code and makes `repository`; an environment without it has its repository from the start. */
	loadRepository?(): Promise<WorkspaceRepository>;
	events?: WorkspaceEventBus;
	folderPresentation?: FolderPresentationLookup;
	known?: KnownWorkspaceStore;
	consent?: PortableConsent;
	globalTags?: () => GlobalTagCatalog | undefined;
	tagIndex?: () => TagIndexInvalidation | undefined;
	/** A Workspace Folder is shown: its members' Pages are a click away. */
	pagesNear?(): void;
	now?: () => number;
	/** Stores one saved view of a Workspace Folder through the explorer's saved-view service. */
	saveWorkspaceView?(workspaceRoot: string, view: SavedViewRecord): Promise<void>;
	/** Tells the other windows that a workspace's properties changed here. */
	announcePropertyChange?(workspaceId: string, sourcePaneId: string): void;
}

/** What the manager reads of and tells the pane that owns it. */
export interface WorkspaceManagerPane {
	readonly id: string;
	currentPath(): string;
	viewMode(): string;
	/** Listed files, recursive files and search hits, and the field ids the live view sorts, filters and groups by. */
	activeView?(): { files: readonly FileEntry[]; fieldIds: readonly string[]; boardsColumnProperty?: string | null };
	/** The property list changed: columns follow it. */
	propertiesChanged?(): void;
	/** A cell of this path changed: its calculations drop what they hold for it. */
	cellChanged?(path: string): void;
	/** The pane left its Workspace Folder: a view that needs one gives way. */
	leftWorkspace?(): void;
	/** The pane's saved views are bound again for its folder. */
	rebindSavedViews?(): void;
	/** Shows a property's column, saving the folder's column layout only when asked. */
	showPropertyColumn?(propertyId: string, persist: boolean): void;
	/** A calendar placed by this property is placed by modified date instead, and saved. */
	resetCalendarDateSource?(propertyId: string): void;
	/** Saved views were stored again: the pane reads their definitions anew. */
	savedViewsStored?(): void;
	/** Formulas changed output type: the live view drops what they can no longer feed, without saving. */
	normalizeLiveView?(propertyIds: ReadonlySet<string>, savedViews?: unknown[]): void;
	/** The trace of the pane's running navigation, which times the Workspace steps. */
	navigationTrace?(): PerfTrace | null;
	/** The navigation's own answer, asked a moment before, whether the folder is a Workspace Folder; once. */
	takeWorkspaceAnswer?(path: string): Promise<boolean> | undefined;
	/** A call the folder's start-up may have asked already: that answer, once, else asked now. */
	readAhead?<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	/** The fields the live view will arrange by once a Workspace Folder with these saved views is bound to its folder. */
	arrangeKeysWith?(path: string, savedViews: readonly unknown[]): string[];
	/** The folder's open snapshot the start-up asked for, once, when it carries every value of `valuesOf`. */
	takeSnapshotAhead?(path: string, valuesOf: readonly string[]): Promise<WorkspaceOpenSnapshot> | undefined;
}

export type ReconcileMode = 'foreground' | 'background' | 'skip';

const FILE_SYSTEM_KEYS = new Set(['name', 'size', 'created', 'modified', 'type', 'extension', 'filename']);
/** A key that names a property, not a file-system field or a metadata field. */
export const isPropertyKey = (key: string | null | undefined): key is string =>
	typeof key === 'string' && key !== '' && !FILE_SYSTEM_KEYS.has(key) && !key.startsWith('meta:');

const PROPERTY_COLUMN = 'prop_';
const propertyOf = (fieldId: string) => (fieldId.startsWith(PROPERTY_COLUMN) ? fieldId.slice(PROPERTY_COLUMN.length) : fieldId);
/** The properties, each once, whose every member's values a view arranged by `keys` needs. */
export const arrangedPropertyIds = (keys: readonly string[]): string[] => [...new Set(keys.map(propertyOf).filter(isPropertyKey))];

export class WorkspaceManager implements WorkspaceFields {
	// Replaced whole, never changed in place: a deep proxy of thousands of files would cost every read.
	currentWorkspace = $state.raw<WorkspaceContext | null>(null);
	lastPropertyMutationError = $state<string | null>(null);
	#record = $state.raw<WorkspaceRepositoryRecord | null>(null);
	#propertyList = $state.raw<PropertyDef[]>([]);
	#notedPaths = $state.raw<Set<string>>(new Set());
	#generation = 0;
	#unsubscribeRecord: (() => void) | null = null;
	#unsubscribeProperties: (() => void) | null = null;
	#unsubscribeEvents: (() => void)[] = [];
	#navigation: { path: string; root: string | null } | null = null;
	// The open snapshot read while the folder is still being bound, taken by the catalog's load.
	#snapshotAhead: { path: string; valuesOf: readonly string[]; read: Promise<WorkspaceOpenSnapshot> } | null = null;
	#initialized = false;
	// Reconciles of linked Workspace Folders running for a picker, by comparison path.
	#linkedReconciles = new Map<string, Promise<void>>();
	readonly #pane: WorkspaceManagerPane;
	readonly env: WorkspaceEnvironment;
	#edits = onDemand(() => import('./workspace-manager-edits'));
	#editHost: WorkspaceEditHost | null = null;

	constructor(pane: WorkspaceManagerPane, env: WorkspaceEnvironment) {
		this.#pane = pane;
		this.env = env;
	}

	get paneId(): string {
		return this.#pane.id;
	}

	/** The repository, its code loaded first when it is not in yet. */
	#repository(): Promise<WorkspaceRepository> {
		const { repository, loadRepository } = this.env;
		if (repository) return Promise.resolve(repository);
		if (!loadRepository) return Promise.reject(new Error('The Workspace environment has no repository'));
		return loadRepository();
	}

	// Lifecycle

	init(): void {
		if (this.#initialized) return;
		this.#initialized = true;
		const bus = this.env.events;
		if (!bus) return;
		const on = <T>(id: string, handler: (payload: T) => void) => {
			const sub = bus.on<T>(id, handler);
			this.#unsubscribeEvents.push(() => sub.unsubscribe());
		};
		on(WORKSPACE_EVENTS.values, (p: { sourcePaneId?: string; cell?: WorkspaceCellDelta; dependentDeltas?: WorkspaceCellDelta[] }) => this.#onValues(p));
		on(WORKSPACE_EVENTS.properties, (p: { workspaceIds?: string[]; sourcePaneId?: string }) => void this.#onProperties(p));
		on(WORKSPACE_EVENTS.formulaOutputTypes, (p: { workspaceId?: string; workspacePath?: string; savedViews?: unknown[] }) => this.#onFormulaOutputTypes(p));
		on(WORKSPACE_EVENTS.pageConfig, (p: { workspacePath?: string; page?: unknown }) => this.#onPageConfig(p));
		on(WORKSPACE_EVENTS.noteSaved, (p: { path?: string; workspacePath?: string; hasNote?: boolean }) => this.#onNoteSaved(p));
	}

	destroy(): void {
		for (const stop of this.#unsubscribeEvents) stop();
		this.#unsubscribeEvents = [];
		this.#initialized = false;
		this.#generation++;
		this.currentWorkspace = null;
		this.#dropRecord();
		this.#notedPaths = new Set();
	}

	// Derived readings

	get isInWorkspace(): boolean {
		return this.currentWorkspace !== null;
	}

	get record(): WorkspaceRepositoryRecord | null {
		return this.#record;
	}

	get schema(): WorkspaceSchema | null {
		return this.#record?.snapshot.schema ?? this.currentWorkspace?.schema ?? null;
	}

	get files(): WorkspaceFile[] {
		return this.#record?.workspaceFiles ?? this.currentWorkspace?.files ?? [];
	}

	get properties(): PropertyDef[] {
		return this.#record?.snapshot.properties ?? this.#propertyList;
	}

	/** Whether the properties are those of the folder the pane shows: until its Workspace is bound, those of the one it left are not. */
	get propertyDefsKnown(): boolean {
		const record = this.#record;
		const context = this.currentWorkspace;
		return !!record && !!context && samePath(record.rootPath, context.path) && pathWithin(this.#pane.currentPath(), context.path);
	}

	get workspacePath(): string | null {
		return this.#record?.rootPath ?? this.currentWorkspace?.path ?? null;
	}

	get workspaceId(): string | null {
		return this.#record?.workspaceId ?? null;
	}

	get storageMode(): string | undefined {
		return this.#record?.snapshot.storageMode ?? this.currentWorkspace?.storageMode;
	}

	get savedViews(): unknown[] {
		return this.schema?.savedViews ?? [];
	}

	/** The workspace's Page configuration, normalized against its properties. */
	get pageConfig(): WorkspacePageConfig {
		return normalizeWorkspacePageConfig(this.schema?.page, this.properties);
	}

	getProperty(id: string): PropertyDef | undefined {
		return this.properties.find((p) => p.id === id);
	}

	// Binding

	async isWorkspace(path: string): Promise<boolean> {
		if (typeof path !== 'string' || path === '') return false;
		try {
			return (await this.env.channel.invoke<boolean>('is_workspace_cmd', { path })) === true;
		} catch {
			return false;
		}
	}

	/** Whether the folder's listing is asked for with a Workspace root, as far as known without asking the core. */
	listsInKnownWorkspace(path: string): boolean {
		if (this.env.folderPresentation?.getByPath(path)) return true;
		const root = this.currentWorkspace?.path;
		return !!root && pathWithin(path, root);
	}

	resolvedWorkspaceRootForNavigation(path: string): string | null | undefined {
		const nav = this.#navigation;
		if (!nav || !samePath(nav.path, path)) return undefined;
		return nav.root;
	}

	/** Before a listing: is the folder in a Workspace Folder, and which one. */
	async checkAndLoadWorkspace(path: string, options: { reconcile?: ReconcileMode } = {}): Promise<void> {
		const reconcile = options.reconcile ?? 'background';
		this.#navigation = { path, root: null };
		this.#snapshotAhead = null;
		const generation = this.#generation;
		const lookup = this.env.folderPresentation;
		let presentation = lookup?.getByPath(path);
		if (!presentation && (await (this.#pane.takeWorkspaceAnswer?.(path) ?? this.isWorkspace(path)))) {
			// A Workspace Folder's reads need the repository's code: it loads beside the folder's checks.
			this.#preloadRepository();
			if (generation !== this.#generation && this.#navigation?.path !== path) return;
			// A folder with no bundle to bind reads its presentation as soon as the portable check says
			// so, and asks for its open snapshot as soon as its saved views are in, before its id is.
			// A bundle is read only once bound (and agreed to).
			// The portable check and an unbundled folder's reads take what the folder's start-up read ahead.
			const pane = this.#pane;
			const ahead: WorkspaceChannel = pane.readAhead ? { invoke: (name, args) => pane.readAhead!(name, args) } : this.env.channel;
			const early: { read?: ReturnType<NonNullable<FolderPresentationLookup['read']>> } = {};
			const unbundled = () => {
				if (!lookup?.read || !lookup.put) return;
				early.read = lookup.read(
					path,
					(views) => {
						if (this.#navigation?.path === path) this.#readSnapshotAhead(path, views);
					},
					ahead.invoke.bind(ahead)
				);
				early.read.catch(() => {});
			};
			if (!(await bindPortableWorkspace(ahead, path, this.env.consent, unbundled))) {
				this.#snapshotAhead = null;
				this.#timed('workspace-clear', () => this.clearWorkspace());
				return;
			}
			if (early.read) {
				const found = await early.read;
				if (found) lookup!.put!(found);
			} else await lookup?.discover(path);
			presentation = lookup?.getByPath(path);
			// Without a presentation index the folder still opens as one.
			if (!presentation && !this.env.folderPresentation) {
				if (this.#navigation && samePath(this.#navigation.path, path)) this.#navigation.root = path;
				await this.loadWorkspace(path, { reconcile, showLoading: false, portableChecked: true });
				return;
			}
		}
		if (this.#navigation && !samePath(this.#navigation.path, path)) return;
		// A folder below a Workspace Folder's root shows that Workspace Folder's members and properties.
		presentation ??= this.env.folderPresentation?.containing?.(path);
		if (presentation) this.#preloadRepository();
		if (!presentation) {
			const wasIn = this.isInWorkspace;
			this.#timed('workspace-clear', () => this.clearWorkspace());
			if (wasIn) this.#timed('workspace-view-fallback', () => this.#pane.leftWorkspace?.());
			return;
		}
		this.#navigation = { path, root: presentation.rootPath };
		this.#timed('workspace-bind-views', () => this.#bindPresentation(presentation));
		if (reconcile === 'foreground') await this.loadWorkspace(presentation.rootPath, { reconcile: 'foreground', showLoading: false });
		else if (reconcile === 'background') this.#reconcile(presentation.rootPath);
	}

	/**
	 * Asks for the folder's open snapshot, with the values the view it restores arranges by, before
	 * the catalog's load asks: its first rows wait for those values. A view arranged by no property
	 * draws its first rows from the listing alone, before the catalog is read.
	 */
	#readSnapshotAhead(path: string, savedViews: readonly unknown[]): void {
		const keys = this.#pane.arrangeKeysWith?.(path, savedViews);
		const repository = this.env.repository;
		if (!keys || !paneDemandsPropertyArrange(keys) || repository?.recordByPath?.(path) || (repository && !repository.readSnapshot)) return;
		const valuesOf = arrangedPropertyIds(keys);
		const read =
			this.#pane.takeSnapshotAhead?.(path, valuesOf) ??
			(repository ? repository.readSnapshot(path, valuesOf) : readOpenSnapshot(this.env.channel, path, valuesOf));
		read.catch(() => {});
		this.#snapshotAhead = { path, valuesOf, read };
	}

	#preloadRepository(): void {
		if (!this.env.repository) this.#repository().catch(() => {});
	}

	/** The snapshot read ahead for `path`, once, when it carries every value of `valuesOf`. */
	#takeSnapshotAhead(path: string, valuesOf: readonly string[]): Promise<WorkspaceOpenSnapshot> | undefined {
		const ahead = this.#snapshotAhead;
		this.#snapshotAhead = null;
		if (!ahead || !samePath(ahead.path, path) || !valuesOf.every((p) => ahead.valuesOf.includes(p))) return undefined;
		return ahead.read;
	}

	#bindPresentation(presentation: NonNullable<ReturnType<FolderPresentationLookup['getByPath']>>): void {
		const current = this.currentWorkspace;
		const sameRoot = !!current && samePath(current.path, presentation.rootPath);
		if (!sameRoot) {
			this.#dropRecord();
			this.#notedPaths = new Set();
			this.#propertyList = [];
		}
		const schema: WorkspaceSchema = {
			...defaultWorkspaceSchema(),
			workspaceId: presentation.folderId,
			name: presentation.name,
			...(presentation.icon ? { icon: presentation.icon } : {}),
			...(presentation.iconColor !== undefined ? { iconColor: presentation.iconColor } : {}),
			savedViews: (presentation.savedViews ?? []) as WorkspaceSchema['savedViews']
		};
		this.currentWorkspace = {
			path: presentation.rootPath,
			schema: sameRoot && this.#record ? this.#record.snapshot.schema : schema,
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
	async demandCatalog(valuesOf: readonly string[] = [], options: { reconcile?: boolean } = {}): Promise<void> {
		const context = this.currentWorkspace;
		if (!context) return;
		if (this.#record && samePath(this.#record.rootPath, context.path)) {
			this.#pane.propertiesChanged?.();
			if (options.reconcile) this.#reconcile(context.path);
			return;
		}
		const properties = arrangedPropertyIds(valuesOf);
		await this.loadWorkspace(context.path, { reconcile: options.reconcile ? 'background' : 'skip', showLoading: false, catalogOnly: true, valuesOf: properties });
	}

	async loadWorkspace(
		path: string,
		options: { reconcile?: ReconcileMode; showLoading?: boolean; catalogOnly?: boolean; portableChecked?: boolean; valuesOf?: readonly string[] } = {}
	): Promise<void> {
		const reconcile = options.reconcile ?? 'background';
		const showLoading = options.showLoading ?? true;
		const generation = ++this.#generation;
		const current = this.currentWorkspace;
		const pathChanged = !current || !samePath(current.path, path);
		if (showLoading || pathChanged) {
			this.currentWorkspace = { path, schema: current?.schema ?? defaultWorkspaceSchema(), files: pathChanged ? [] : (current?.files ?? []), loading: showLoading };
			if (pathChanged) this.#notedPaths = new Set();
		}
		try {
			if (!options.catalogOnly) {
				if (!options.portableChecked && !(await bindPortableWorkspace(this.env.channel, path, this.env.consent))) {
					if (generation === this.#generation) this.clearWorkspace();
					return;
				}
				await this.env.globalTags?.()?.ready().catch(() => {});
			}
			let reconciled: { counts: ReconcileCounts | null; ms: number } | null = null;
			if (reconcile === 'foreground') {
				const started = performance.now();
				const counts = await this.#timedAsync('workspace-reconcile', () =>
					this.env.channel.invoke<ReconcileCounts | null>('reconcile_workspace_cmd', { path, allowHashRecovery: true })
				);
				reconciled = { counts, ms: performance.now() - started };
			}
			const repository = await this.#repository();
			const bound = this.#record;
			let record: WorkspaceRepositoryRecord;
			if (bound && samePath(bound.rootPath, path)) {
				await repository.refresh(bound);
				record = bound;
			} else {
				const valuesOf = options.valuesOf ?? [];
				record = await repository.acquireByPath(path, valuesOf, this.#takeSnapshotAhead(path, valuesOf));
			}
			if (generation !== this.#generation) {
				if (record !== this.#record) repository.release(record);
				return;
			}
			this.#swap(record);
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
			this.currentWorkspace = { path, schema: snapshot.schema, files: record.workspaceFiles, loading: false, storageMode: snapshot.storageMode };
			const noted = new Set(snapshot.notedFileIds ?? []);
			this.#notedPaths = new Set(record.workspaceFiles.filter((f) => noted.has(f.id)).map((f) => comparisonPath(f.path)));
			this.setPropertyList(snapshot.properties);
			// A Workspace Folder the known list lacks (its data put back from the Trash, say) is listed again.
			if (!options.catalogOnly || !this.#listedKnown(record.workspaceId))
				void this.#timedAsync('workspace-register-known', () => this.#register(path, snapshot.schema));
			if (this.#pane.viewMode() !== 'details') void this.requestActiveViewSemanticCells();
			if (reconcile === 'background') this.#reconcile(path);
			this.env.pagesNear?.();
		} catch {
			if (generation !== this.#generation) return;
			this.#clearState();
			this.env.tagIndex?.()?.invalidateAllWorkspacesTagIndex();
		}
	}

	/** The bind of a Page tab: no portable check, reconcile, registry or column work; failures reach the caller. */
	async bindPageWorkspace(path: string): Promise<void> {
		const generation = ++this.#generation;
		const current = this.currentWorkspace;
		const sameRoot = !!current && samePath(current.path, path);
		if (!sameRoot) this.#notedPaths = new Set();
		this.currentWorkspace = { path, schema: current?.schema ?? defaultWorkspaceSchema(), files: sameRoot ? current!.files : [], loading: false };
		try {
			const bound = this.#record;
			const record = bound && samePath(bound.rootPath, path) ? bound : await (await this.#repository()).acquireByPath(path);
			if (generation !== this.#generation) {
				if (record !== this.#record) this.env.repository?.release(record);
				return;
			}
			this.#swap(record);
			this.currentWorkspace = { path, schema: record.snapshot.schema, files: record.workspaceFiles, loading: false, storageMode: record.snapshot.storageMode };
			const noted = new Set(record.snapshot.notedFileIds ?? []);
			this.#notedPaths = new Set(record.workspaceFiles.filter((f) => noted.has(f.id)).map((f) => comparisonPath(f.path)));
			this.setPropertyList(record.snapshot.properties);
		} catch (e) {
			if (generation === this.#generation) {
				this.currentWorkspace = null;
				this.#dropRecord();
				this.#propertyList = [];
				this.#notedPaths = new Set();
			}
			throw e;
		}
	}

	clearWorkspace(): void {
		this.#generation++;
		this.#clearState();
	}

	// Views follow these fields: a pane that is already outside leaves them untouched.
	#clearState(): void {
		this.#snapshotAhead = null;
		if (this.currentWorkspace !== null) this.currentWorkspace = null;
		this.#dropRecord();
		if (this.#propertyList.length > 0) this.#propertyList = [];
		if (this.#notedPaths.size > 0) this.#notedPaths = new Set();
	}

	#swap(record: WorkspaceRepositoryRecord): void {
		if (record === this.#record) return;
		this.#dropRecord();
		this.#record = record;
		this.#unsubscribeRecord = record.subscribe((changes) => {
			for (const c of changes) if (c.filePath) this.#pane.cellChanged?.(c.filePath);
		});
		// Another pane of this window changed the shared property list: the columns follow.
		this.#unsubscribeProperties = record.subscribeProperties((sourcePaneId) => {
			if (sourcePaneId === this.#pane.id || record !== this.#record) return;
			const before = this.#propertyList;
			this.#propertyList = record.snapshot.properties;
			this.#pane.propertiesChanged?.();
			this.#showAddedColumns(before);
		});
	}

	#dropRecord(): void {
		const previous = this.#record;
		if (!previous) return;
		this.#unsubscribeRecord?.();
		this.#unsubscribeRecord = null;
		this.#unsubscribeProperties?.();
		this.#unsubscribeProperties = null;
		this.#record = null;
		previous.releaseDemandOwners(`${this.#pane.id}:`);
		this.env.repository?.release(previous);
	}

	/**
	 * Queues a background reconcile of the Workspace Folder at `path` and of every other one its
	 * Relations link to: a linked file renamed or moved outside the program while its folder was
	 * closed is otherwise still named, and offered, at its old path.
	 */
	#reconcile(path: string): void {
		const paths = new Set([path]);
		const record = this.#record;
		if (record && samePath(record.rootPath, path))
			for (const { type, config } of record.properties) if (type === 'relation' && config?.targetCollection) paths.add(config.targetCollection);
		for (const p of paths) void this.env.channel.invoke('queue_workspace_reconcile_cmd', { path: p }).catch(() => {});
	}

	/**
	 * Reconciles the Workspace Folder a Relation links to and resolves when that run ends: a file
	 * renamed or moved there outside the program while this folder stayed open is then found at its
	 * new path, and a changed catalog is announced (the cells and lists reading through the link are
	 * read again). Calls while one is running share it; the folder open here is kept up to date by
	 * its own watch and is not walked again.
	 */
	reconcileLinkedFolder(path: string): Promise<void> {
		if (this.#record && samePath(this.#record.rootPath, path)) return Promise.resolve();
		const key = comparisonPath(path);
		const running = this.#linkedReconciles.get(key);
		if (running) return running;
		const run = this.env.channel
			.invoke('reconcile_workspace_cmd', { path, allowHashRecovery: false })
			.then(
				() => {},
				() => {}
			)
			.finally(() => this.#linkedReconciles.delete(key));
		this.#linkedReconciles.set(key, run);
		return run;
	}

	/** Sets the pane's property list, tags merged with the profile's catalog, and writes it into the record. */
	setPropertyList(properties: readonly PropertyDef[]): void {
		const merged = this.#timed('workspace-merge-tags', () => withTagCatalog(properties, this.env.globalTags?.()?.tags));
		this.#propertyList = merged;
		// The record is shared by every pane on the folder: a list it already holds is not written
		// again, so a pane binding to it (a Page) redraws none of the others.
		const record = this.#record;
		if (record && record.snapshot.properties !== merged) record.snapshot = { ...record.snapshot, properties: merged };
		this.#timed('workspace-sync-columns', () => this.#pane.propertiesChanged?.());
	}

	// A step of the pane's running navigation, timed into its trace; without one it just runs.
	#timed<T>(step: string, run: () => T): T {
		const trace = this.#pane.navigationTrace?.();
		if (!trace) return run();
		const started = performance.now();
		try {
			return run();
		} finally {
			trace.logStep(step, performance.now() - started);
		}
	}

	async #timedAsync<T>(step: string, run: () => Promise<T>): Promise<T> {
		const trace = this.#pane.navigationTrace?.();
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

	/** A committed schema change: the list is set, and every other pane and window showing the workspace hears of it. */
	commitPropertyList(properties: readonly PropertyDef[]): void {
		this.setPropertyList(properties);
		const record = this.#record;
		if (!record) return;
		record.announceProperties(this.#pane.id);
		this.env.announcePropertyChange?.(record.workspaceId, this.#pane.id);
	}

	/** A property another pane or window added shows as a column here too; that one saved the layout. */
	#showAddedColumns(before: readonly PropertyDef[]): void {
		const known = new Set(before.map((p) => p.id));
		for (const p of this.#propertyList) if (!known.has(p.id)) this.#pane.showPropertyColumn?.(p.id, false);
	}

	showPropertyColumn(propertyId: string, persist: boolean): void {
		this.#pane.showPropertyColumn?.(propertyId, persist);
	}

	resetCalendarDateSource(propertyId: string): void {
		this.#pane.resetCalendarDateSource?.(propertyId);
	}

	savedViewsStored(): void {
		this.#pane.savedViewsStored?.();
	}

	// Identity and registry

	/** Runs a write once the writes' code is in; a load that fails answers `failed`, as a refused write does. */
	async #edit<T>(failed: T, run: (edits: WorkspaceEdits, host: WorkspaceEditHost) => Promise<T>): Promise<T> {
		let edits = this.#edits.loaded();
		if (!edits) {
			try {
				edits = await this.#edits.load();
			} catch (err) {
				console.error('The Workspace writes could not load:', err);
				return failed;
			}
		}
		this.#editHost ??= {
			manager: this,
			pane: this.#pane,
			record: () => this.#record,
			register: (path, schema) => this.#register(path, schema),
			applyPageConfig: (page) => this.#applyPageConfig(page)
		};
		return run(edits, this.#editHost);
	}

	async getSchema(path: string): Promise<WorkspaceSchema | undefined> {
		try {
			return await this.env.channel.invoke<WorkspaceSchema>('get_workspace_schema_cmd', { path });
		} catch {
			return undefined;
		}
	}

	saveSchema(path: string, schema: WorkspaceSchema): Promise<boolean> {
		return this.#edit(false, (e, host) => e.saveSchema(host, path, schema));
	}

	/** Name, icon or colour of a Workspace Folder: a patch field set to null removes it. */
	updateWorkspaceIdentity(path: string, patch: { name?: string | null; icon?: string | null; iconColor?: unknown }): Promise<boolean> {
		return this.#edit(false, (e, host) => e.updateWorkspaceIdentity(host, path, patch));
	}

	initWorkspace(path: string, name?: string, icon?: string): Promise<WorkspaceSchema | undefined> {
		return this.#edit(undefined, (e, host) => e.initWorkspace(host, path, name, icon));
	}

	#listedKnown(workspaceId: string): boolean {
		const known = this.env.known;
		return !known || known.list().some((e) => e.workspaceId === workspaceId && e.status !== 'missing');
	}

	async #register(path: string, schema: WorkspaceSchema | null | undefined): Promise<void> {
		const known = this.env.known;
		if (!known) return;
		await registerKnownWorkspace(known, this.env.channel, {
			path,
			name: schema?.name?.trim() || leafName(path),
			icon: schema?.icon,
			iconColor: schema?.iconColor,
			now: this.env.now?.() ?? Date.now()
		}).catch(() => {});
		this.env.tagIndex?.()?.invalidateAllWorkspacesTagIndex();
	}

	// Files

	fileIdForPath(path: string): string | undefined {
		return this.#record?.fileIdForPath(path);
	}

	pathForFileId(fileId: string): string | undefined {
		const record = this.#record;
		if (!record) return undefined;
		void record.workspaceFiles;
		return record.filePathForId(fileId);
	}

	memberIdAt(path: string): string | undefined {
		return this.#record?.memberIdAt(path);
	}

	readMembersAgain(): void {
		const record = this.#record;
		if (record) this.env.repository?.refreshMembers(record);
	}

	getFileId(path: string): string | undefined {
		const cp = comparisonPath(path);
		return this.files.find((f) => comparisonPath(f.path) === cp)?.id;
	}

	async resolveFileId(path: string): Promise<string | undefined> {
		return this.getFileId(path) ?? this.fileIdForPath(path) ?? (await this.addMemberToWorkspace(path, leafName(path)));
	}

	addMemberToWorkspace(path: string, filename: string): Promise<string | undefined> {
		const workspacePath = this.workspacePath;
		return this.#edit(undefined, (e, host) => e.addMemberToWorkspace(host, workspacePath, path, filename));
	}

	// Values and demand

	getPropertyValueByFileId(fileId: string, propertyId: string): PropertyValue | undefined {
		return this.#record?.value(fileId, propertyId);
	}

	/** Moves when a value of the property changes: for views that read every file's value at once. */
	valuesRevision(propertyId: string): number {
		return this.#record?.cells.revisionOf(propertyId) ?? 0;
	}

	holdsValuesOf(propertyId: string): boolean {
		return this.#record?.holdsValuesOf(propertyId) ?? false;
	}

	/** Reads many values of the current record, found once here; run it untracked, beside `valuesRevision`. */
	valueReader(onLoading?: () => void): (path: string, propertyId: string) => PropertyValue | undefined {
		const record = this.#record;
		if (!record) return () => undefined;
		return (path, propertyId) => {
			const s = record.stateByPath(path, propertyId);
			if (s?.status === 'loading') onLoading?.();
			return s?.status === 'ready' && s.value !== null ? s.value : undefined;
		};
	}

	getPropertyValue(path: string, propertyId: string): PropertyValue | undefined {
		const id = this.fileIdForPath(path);
		return id === undefined ? undefined : this.getPropertyValueByFileId(id, propertyId);
	}

	getPropertyValueStateByFileId(fileId: string, propertyId: string): WorkspaceValueCellState & CellState {
		return this.#record?.state(fileId, propertyId) ?? { status: 'unknown' };
	}

	getPropertyValueState(path: string, propertyId: string): WorkspaceValueCellState {
		const id = this.fileIdForPath(path);
		return id === undefined ? { status: 'unknown' } : this.getPropertyValueStateByFileId(id, propertyId);
	}

	getFilePropertyValues(path: string): Map<string, PropertyValue> {
		const out = new Map<string, PropertyValue>();
		for (const p of this.properties) {
			const v = this.getPropertyValue(path, p.id);
			if (v !== undefined) out.set(p.id, v);
		}
		return out;
	}

	#owner = (role: string) => `${this.#pane.id}:${role}`;
	// The active view's demand as last placed.
	#activeDemand: { record: WorkspaceRepositoryRecord; properties: string; fileIds: string[]; stamp: string; done: Promise<unknown> } | null = null;

	#cells(fileIds: readonly string[], propertyIds: readonly string[]): WorkspaceCellKey[] {
		const cells: WorkspaceCellKey[] = [];
		for (const fileId of fileIds) for (const propertyId of propertyIds) cells.push({ fileId, propertyId });
		return cells;
	}

	requestPresentationCells(visibleFileIds: string[], overscanFileIds: string[], propertyIds: string[]): void {
		const record = this.#record;
		if (!record) return;
		void record.replaceDemand(this.#owner('presentation'), this.#cells(visibleFileIds, propertyIds), 'presentation');
		void record.replaceDemand(this.#owner('overscan'), this.#cells(overscanFileIds, propertyIds), 'overscan');
	}

	requestPresentationOwnerCells(owner: string, cells: WorkspaceCellKey[], demand: WorkspaceCellDemand): void {
		void this.#record?.replaceDemand(this.#owner(owner), cells, demand);
	}

	requestSemanticCells(fileIds: string[], propertyIds: string[], owner = 'semantic'): Promise<unknown> {
		return this.#record?.replaceDemand(this.#owner(owner), this.#cells(fileIds, propertyIds), 'semantic') ?? Promise.resolve();
	}

	releaseSemanticDemand(owner = 'semantic'): void {
		void this.#record?.replaceDemand(this.#owner(owner), [], 'semantic');
	}

	/**
	 * The cells the live view sorts, filters and groups by, for every listed member. The same cells
	 * asked for again (a filter's value changed, a group over a property already read) are not placed
	 * again: that walks every member's cells for nothing.
	 */
	requestActiveViewSemanticCells(): Promise<unknown> {
		const record = this.#record;
		const view = this.#pane.activeView?.();
		if (!record || !view) return Promise.resolve();
		const propertyIds = new Set(view.fieldIds.map((id) => propertyOf(id)).filter((id) => isPropertyKey(id) && !!this.getProperty(id)));
		if (this.#pane.viewMode() === 'boards') {
			const board = boardsColumnProperty(this.properties, view.boardsColumnProperty);
			if (board) propertyIds.add(board.id);
		}
		// A view arranged by no property (by name, say) asks for nothing: no walk over every member.
		const fileIds: string[] = [];
		if (propertyIds.size > 0)
			for (const f of view.files) {
				const id = record.fileIdForPath(f.path);
				if (id !== undefined) fileIds.push(id);
			}
		const owner = this.#owner('active-view');
		const properties = [...propertyIds].sort().join('\n');
		const placed = this.#activeDemand;
		if (placed && placed.record === record && placed.properties === properties && placed.stamp === record.demandStamp(owner) && sameIds(placed.fileIds, fileIds))
			return placed.done;
		const done = record.replaceDemand(owner, this.#cells(fileIds, [...propertyIds]), 'semantic');
		this.#activeDemand = { record, properties, fileIds, stamp: record.demandStamp(owner), done };
		return done;
	}

	releaseActiveViewSemanticDemand(): void {
		void this.#record?.replaceDemand(this.#owner('active-view'), [], 'semantic');
	}

	isSemanticCellsReady(fileIds: string[], propertyIds: string[]): boolean {
		const record = this.#record;
		if (!record) return fileIds.length === 0 || propertyIds.length === 0;
		return record.isPopulationReady(this.#cells(fileIds, propertyIds));
	}

	// Page configuration

	/** Writes the whole configuration, normalized; false when the core refused it. */
	updatePageConfig(config: WorkspacePageConfig): Promise<boolean> {
		const path = this.workspacePath;
		return this.#edit(false, (e, host) => e.updatePageConfig(host, path, config));
	}

	setPagePropertyVisibility(propertyId: string, visibility: PagePropertyVisibility): Promise<boolean> {
		const config = this.pageConfig;
		const propertyVisibility = { ...config.propertyVisibility };
		if (visibility === 'not-empty') delete propertyVisibility[propertyId];
		else propertyVisibility[propertyId] = visibility;
		return this.updatePageConfig({ ...config, propertyVisibility });
	}

	setPagePropertyOrder(ids: readonly string[]): Promise<boolean> {
		return this.updatePageConfig({ ...this.pageConfig, propertyOrder: [...ids] });
	}

	async setPageCompactProperties(flag: boolean): Promise<boolean> {
		const config = this.pageConfig;
		if (config.compactProperties === flag) return true;
		return this.updatePageConfig({ ...config, compactProperties: flag });
	}

	async setPageFullWidth(flag: boolean): Promise<boolean> {
		const config = this.pageConfig;
		if (config.fullWidth === flag) return true;
		return this.updatePageConfig({ ...config, fullWidth: flag });
	}

	#applyPageConfig(page: unknown): void {
		const context = this.currentWorkspace;
		if (!context) return;
		const schema = { ...(this.schema ?? context.schema), page };
		this.currentWorkspace = { ...context, schema };
		this.#record?.updateSchema(schema);
	}

	// Saved views and notes

	patchSchemaSavedViews(views: WorkspaceSchema['savedViews']): void {
		const context = this.currentWorkspace;
		if (!context) return;
		const schema = { ...(this.schema ?? context.schema), savedViews: views };
		this.currentWorkspace = { ...context, schema };
		this.#record?.updateSchema(schema);
	}

	async getFileNote(path: string): Promise<string | undefined> {
		try {
			return await this.env.channel.invoke<string>('get_file_note_cmd', { workspacePath: this.workspacePath, filePath: path });
		} catch {
			return undefined;
		}
	}

	setFileNote(path: string, content: string): Promise<boolean> {
		const workspacePath = this.workspacePath;
		return this.#edit(false, (e, host) => e.setFileNote(host, workspacePath, path, content));
	}

	hasFileNote(path: string): boolean {
		return this.#notedPaths.has(comparisonPath(path));
	}

	// Events from other panes

	#belongs(event: { workspaceId?: string | null; workspacePath?: string | null }): boolean {
		return belongsToWorkspace(event, this.workspaceId, this.workspacePath);
	}

	#onValues(payload: { sourcePaneId?: string; cell?: WorkspaceCellDelta; dependentDeltas?: WorkspaceCellDelta[] }): void {
		if (payload?.sourcePaneId === this.#pane.id) return;
		const record = this.#record;
		if (!record) return;
		const deltas = [payload.cell, ...(payload.dependentDeltas ?? [])].filter((d): d is WorkspaceCellDelta => !!d && this.#belongs(d));
		if (deltas.length === 0) return;
		record.applyCanonicalDeltas(deltas);
		this.env.repository?.invalidateDerivedForDeltas(deltas);
	}

	async #onProperties(payload: { workspaceIds?: string[]; sourcePaneId?: string }): Promise<void> {
		if (payload?.sourcePaneId === this.#pane.id) return;
		const record = this.#record;
		if (!record || !(payload.workspaceIds ?? []).includes(record.workspaceId)) return;
		try {
			const before = this.#propertyList;
			await this.env.repository?.refresh(record);
			if (record !== this.#record) return;
			this.setPropertyList(record.snapshot.properties);
			this.#showAddedColumns(before);
		} catch (e) {
			console.error('Failed to refresh Relation Property changes', e);
		}
	}

	#onFormulaOutputTypes(payload: { workspaceId?: string; workspacePath?: string; propertyIds?: string[]; savedViews?: unknown[] }): void {
		if (!this.currentWorkspace || !this.#belongs(payload ?? {})) return;
		if (Array.isArray(payload.savedViews)) this.patchSchemaSavedViews(payload.savedViews as WorkspaceSchema['savedViews']);
		const ids = new Set((payload.propertyIds ?? []).filter((id) => typeof id === 'string'));
		if (ids.size > 0) this.#pane.normalizeLiveView?.(ids, Array.isArray(payload.savedViews) ? payload.savedViews : undefined);
	}

	#onPageConfig(payload: { workspacePath?: string; page?: unknown }): void {
		if (!this.currentWorkspace || !samePath(payload?.workspacePath, this.workspacePath)) return;
		this.#applyPageConfig(payload.page);
	}

	#onNoteSaved(payload: { path?: string; workspacePath?: string; hasNote?: boolean }): void {
		if (!payload?.path || !samePath(payload.workspacePath, this.workspacePath)) return;
		const next = new Set(this.#notedPaths);
		if (payload.hasNote) next.add(comparisonPath(payload.path));
		else next.delete(comparisonPath(payload.path));
		this.#notedPaths = next;
	}

	/** The folder lies in the loaded workspace. */
	contains(folder: string): boolean {
		const root = this.workspacePath;
		return !!root && pathWithin(folder, root);
	}
}

const BOARD_TYPES = ['status', 'select', 'tags', 'multi-select'];

/** The property whose options are the boards' columns: the stored one when it fits, else the first status, select, tags or multi-select. */
export function boardsColumnProperty(properties: readonly PropertyDef[], stored: string | null | undefined): PropertyDef | undefined {
	const kept = stored ? properties.find((p) => p.id === stored && BOARD_TYPES.includes(p.type)) : undefined;
	if (kept) return kept;
	for (const type of BOARD_TYPES) {
		const found = properties.find((p) => p.type === type);
		if (found) return found;
	}
	return undefined;
}

/** A view that sorts, filters or groups by a property waits for the catalog before its listing. */
export function paneDemandsPropertyArrange(keys: readonly (string | null | undefined)[]): boolean {
	return keys.some((k) => isPropertyKey(k ?? undefined));
}

function sameIds(a: readonly string[], b: readonly string[]): boolean {
	if (a.length !== b.length) return false;
	for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
	return true;
}

/**
 * The tags property named "tags" and given the profile's tag catalog as its options. A list that
 * already reads so comes back as it is (the same array), so nothing that follows it is told of a change.
 */
export function withTagCatalog(properties: readonly PropertyDef[], catalog: readonly PropertyOption[] | undefined): PropertyDef[] {
	let changed = false;
	const merged = properties.map((p) => {
		if (p.type !== 'tags' && p.id !== 'tags') return p;
		const name = p.name || 'Tags';
		const options = catalog ?? p.options;
		if (p.id === 'tags' && p.name === name && sameItems(p.options ?? [], options ?? [])) return p;
		changed = true;
		return { ...p, id: 'tags', name, ...(catalog ? { options: [...catalog] } : {}) };
	});
	return changed ? merged : (properties as PropertyDef[]);
}

function sameItems<T>(a: readonly T[], b: readonly T[]): boolean {
	if (a.length !== b.length) return false;
	for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
	return true;
}
