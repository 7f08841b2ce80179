// A pane's view of the Workspace Folder it shows: whether the folder belongs to one, the shared
// record it is bound to, and every read, demand and write its views make. Binding a Workspace
// Folder, its property list, its values read many at a time, its demand and its Page configuration
// are the binding's code (workspace-manager-binding, workspace-manager-values), which loads with the
// first Workspace Folder, or after the first rows; its writes are the edits' code, which loads with
// the first one. Until the binding's code is in no record is bound, and every answer is a plain folder's.
import type { FileEntry } from '$lib/explorer/file-entry';
import type { PerfTrace } from '$lib/app/debug/perf';
import type { CellState, PropertyDef, PropertyOption, PropertyValue, WorkspaceFields } from '../model/workspace-fields';
import type {
	WorkspaceCellDemand,
	WorkspaceCellKey,
	WorkspaceChannel,
	SavedViewRecord,
	WorkspaceFile,
	WorkspaceOpenSnapshot,
	WorkspaceSchema,
	WorkspaceValueCellState
} from '../model/workspace-types';
import { comparisonPath, leafName, pathWithin, samePath } from './cell-keys';
import type { PagePropertyVisibility, WorkspacePageConfig } from '$lib/page-presentation/page-config';
import type { KnownWorkspaceStore } from './known-workspaces';
import type { PortableConsent } from './portable-binding';
import type { WorkspaceRepository, WorkspaceRepositoryRecord } from './workspace-repository.svelte';
import { WORKSPACE_EVENTS, type WorkspaceEventBus } from './workspace-events';
import type { WorkspaceEditHost } from './workspace-manager-edits';
import { onDemand } from '$lib/core/on-demand';

const BINDING_FAILED = 'The Workspace binding could not load:';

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

/** A manager's own state, which the binding's code reads and writes. */
export class WorkspaceManagerState {
	record = $state.raw<WorkspaceRepositoryRecord | null>(null);
	propertyList = $state.raw<PropertyDef[]>([]);
	notedPaths = $state.raw<Set<string>>(new Set());
	generation = 0;
	unsubscribeRecord: (() => void) | null = null;
	unsubscribeProperties: (() => void) | null = null;
	navigation: { path: string; root: string | null } | null = null;
	// The open snapshot read while the folder is still being bound, taken by the catalog's load.
	snapshotAhead: { path: string; valuesOf: readonly string[]; read: Promise<WorkspaceOpenSnapshot> } | null = null;
	// Reconciles of linked Workspace Folders running for a picker, by comparison path.
	linkedReconciles = new Map<string, Promise<void>>();
	// The active view's demand as last placed.
	activeDemand: { record: WorkspaceRepositoryRecord; properties: string; fileIds: string[]; stamp: string; done: Promise<unknown> } | null = null;
}

/** What the binding's code reaches of its manager. */
export interface WorkspaceBindingHost {
	readonly manager: WorkspaceManager;
	readonly state: WorkspaceManagerState;
	readonly pane: WorkspaceManagerPane;
	timed<T>(step: string, run: () => T): T;
	repository(): Promise<WorkspaceRepository>;
	preloadRepository(): void;
	dropRecord(): void;
	clearState(): void;
	applyPageConfig(page: unknown): void;
}

type WorkspaceBinding = typeof import('./workspace-manager-binding');

const binding = onDemand(() => import('./workspace-manager-binding'));

const HEARD_EVENTS = [WORKSPACE_EVENTS.values, WORKSPACE_EVENTS.properties, WORKSPACE_EVENTS.formulaOutputTypes, WORKSPACE_EVENTS.pageConfig, WORKSPACE_EVENTS.noteSaved];

/** Loads the binding's code: when a folder's check says it is a Workspace Folder, or after the first rows. */
export const loadWorkspaceBinding = (): Promise<WorkspaceBinding> => binding.load();

export class WorkspaceManager implements WorkspaceFields {
	// Replaced whole, never changed in place: a deep proxy of thousands of files would cost every read.
	currentWorkspace = $state.raw<WorkspaceContext | null>(null);
	lastPropertyMutationError = $state<string | null>(null);
	readonly #s = new WorkspaceManagerState();
	#unsubscribeEvents: (() => void)[] = [];
	#initialized = false;
	readonly #pane: WorkspaceManagerPane;
	readonly env: WorkspaceEnvironment;
	#edits = onDemand(() => import('./workspace-manager-edits'));
	#editHost: WorkspaceEditHost | null = null;
	readonly #host: WorkspaceBindingHost;
	// The last of the calls made before the binding's code was in, each run in turn once it is.
	#held: Promise<void> | null = null;

	constructor(pane: WorkspaceManagerPane, env: WorkspaceEnvironment) {
		this.#pane = pane;
		this.env = env;
		this.#host = {
			manager: this,
			state: this.#s,
			pane,
			timed: (step, run) => this.#timed(step, run),
			repository: () => this.#repository(),
			preloadRepository: () => this.#preloadRepository(),
			dropRecord: () => this.#dropRecord(),
			clearState: () => this.#clearState(),
			applyPageConfig: (page) => this.#patchSchema({ page })
		};
	}

	/** Runs `run` with the binding's code: at once when it is in and no earlier call waits, else after the calls before it. */
	#withCode(run: (code: WorkspaceBinding, host: WorkspaceBindingHost) => void): void {
		const code = binding.loaded();
		if (code && !this.#held) return run(code, this.#host);
		const held = (this.#held ?? Promise.resolve())
			.then(() => binding.load())
			.then(
				(loaded) => run(loaded, this.#host),
				(err: unknown) => console.error(BINDING_FAILED, err)
			);
		this.#held = held;
		void held.then(() => {
			if (this.#held === held) this.#held = null;
		});
	}

	/** Runs `run` with the binding's code, loaded first when it is not in; a load that fails is logged and answers `failed`. */
	async #bound<T>(failed: T, run: (code: WorkspaceBinding, host: WorkspaceBindingHost) => Promise<T>): Promise<T> {
		let code = binding.loaded();
		if (!code) {
			try {
				code = await binding.load();
			} catch (err) {
				console.error(BINDING_FAILED, err);
				return failed;
			}
		}
		return run(code, this.#host);
	}

	#repository(): Promise<WorkspaceRepository> {
		const { repository, loadRepository } = this.env;
		if (repository) return Promise.resolve(repository);
		if (!loadRepository) return Promise.reject(new Error('The Workspace environment has no repository'));
		return loadRepository();
	}

	#preloadRepository(): void {
		if (!this.env.repository) this.#repository().catch(() => {});
	}

	get paneId(): string {
		return this.#pane.id;
	}


	// Lifecycle

	init(): void {
		if (this.#initialized) return;
		this.#initialized = true;
		const bus = this.env.events;
		if (!bus) return;
		for (const id of HEARD_EVENTS) {
			const sub = bus.on(id, (payload) => binding.loaded()?.onWorkspaceEvent(this.#host, id, payload));
			this.#unsubscribeEvents.push(() => sub.unsubscribe());
		}
	}

	destroy(): void {
		for (const stop of this.#unsubscribeEvents) stop();
		this.#unsubscribeEvents = [];
		this.#initialized = false;
		this.#s.generation++;
		this.currentWorkspace = null;
		this.#dropRecord();
		this.#s.notedPaths = new Set();
	}

	// Derived readings

	get isInWorkspace(): boolean {
		return this.currentWorkspace !== null;
	}

	get record(): WorkspaceRepositoryRecord | null {
		return this.#s.record;
	}

	get schema(): WorkspaceSchema | null {
		return this.#s.record?.snapshot.schema ?? this.currentWorkspace?.schema ?? null;
	}

	get files(): WorkspaceFile[] {
		return this.#s.record?.workspaceFiles ?? this.currentWorkspace?.files ?? [];
	}

	get properties(): PropertyDef[] {
		return this.#s.record?.snapshot.properties ?? this.#s.propertyList;
	}

	/** Whether the properties are those of the folder the pane shows: until its Workspace is bound, those of the one it left are not. */
	get propertyDefsKnown(): boolean {
		const record = this.#s.record;
		const context = this.currentWorkspace;
		return !!record && !!context && samePath(record.rootPath, context.path) && pathWithin(this.#pane.currentPath(), context.path);
	}

	get workspacePath(): string | null {
		return this.#s.record?.rootPath ?? this.currentWorkspace?.path ?? null;
	}

	get workspaceId(): string | null {
		return this.#s.record?.workspaceId ?? null;
	}

	get storageMode(): string | undefined {
		return this.#s.record?.snapshot.storageMode ?? this.currentWorkspace?.storageMode;
	}

	get savedViews(): unknown[] {
		return this.schema?.savedViews ?? [];
	}

	/** The workspace's Page configuration, normalized against its properties: without either (no code in), the empty one. */
	get pageConfig(): WorkspacePageConfig {
		const code = (this.schema || this.properties.length > 0) && binding.loaded();
		return code ? code.pageConfig(this.#host) : { propertyOrder: [], propertyVisibility: {}, compactProperties: false, fullWidth: false };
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
		const nav = this.#s.navigation;
		if (!nav || !samePath(nav.path, path)) return undefined;
		return nav.root;
	}

	/** Before a listing: is the folder in a Workspace Folder, and which one. A plain folder runs none of the binding's code. */
	async checkAndLoadWorkspace(path: string, options: { reconcile?: ReconcileMode } = {}): Promise<void> {
		this.#s.navigation = { path, root: null };
		this.#s.snapshotAhead = null;
		const generation = this.#s.generation;
		const lookup = this.env.folderPresentation;
		const presentation = lookup?.getByPath(path);
		const answered = !presentation && (await (this.#pane.takeWorkspaceAnswer?.(path) ?? this.isWorkspace(path)));
		if (!presentation && !answered) {
			if (this.#s.navigation && !samePath(this.#s.navigation.path, path)) return;
			if (!lookup?.containing?.(path)) {
				const wasIn = this.isInWorkspace;
				this.#timed('workspace-clear', () => this.clearWorkspace());
				if (wasIn) this.#timed('workspace-view-fallback', () => this.#pane.leftWorkspace?.());
				return;
			}
		}
		// A Workspace Folder's reads need the repository's code and the binding's: they load beside the folder's checks.
		this.#preloadRepository();
		const bound = await this.#bound(false, async (code, host) => {
			await code.checkWorkspace(host, path, options, generation, presentation, answered);
			return true;
		});
		if (!bound) this.clearWorkspace();
	}








	/**
	 * Opens the member catalog when a view needs it; `valuesOf`: properties whose values come with it.
	 * `reconcile`: a background reconcile queued once the catalog is in, as it holds the Workspace's
	 * writer and connection while it walks the folder.
	 */
	demandCatalog(valuesOf: readonly string[] = [], options: { reconcile?: boolean } = {}): Promise<void> {
		if (!this.currentWorkspace) return Promise.resolve();
		return this.#bound(undefined, (code, host) => code.demandCatalog(host, valuesOf, options));
	}

	async loadWorkspace(
		path: string,
		options: { reconcile?: ReconcileMode; showLoading?: boolean; catalogOnly?: boolean; portableChecked?: boolean; valuesOf?: readonly string[] } = {}
	): Promise<void> {
		const loaded = await this.#bound(false, async (code, host) => {
			await code.loadWorkspace(host, path, options);
			return true;
		});
		if (!loaded) this.clearWorkspace();
	}

	/** The bind of a Page tab: no portable check, reconcile, registry or column work; failures reach the caller. */
	async bindPageWorkspace(path: string): Promise<void> {
		return (binding.loaded() ?? (await binding.load())).bindPageWorkspace(this.#host, path);
	}

	clearWorkspace(): void {
		this.#s.generation++;
		this.#clearState();
	}

	// Views follow these fields: a pane that is already outside leaves them untouched.
	#clearState(): void {
		this.#s.snapshotAhead = null;
		if (this.currentWorkspace !== null) this.currentWorkspace = null;
		this.#dropRecord();
		if (this.#s.propertyList.length > 0) this.#s.propertyList = [];
		if (this.#s.notedPaths.size > 0) this.#s.notedPaths = new Set();
	}


	#dropRecord(): void {
		const previous = this.#s.record;
		if (!previous) return;
		this.#s.unsubscribeRecord?.();
		this.#s.unsubscribeRecord = null;
		this.#s.unsubscribeProperties?.();
		this.#s.unsubscribeProperties = null;
		this.#s.record = null;
		previous.releaseDemandOwners(`${this.#pane.id}:`);
		this.env.repository?.release(previous);
	}



	/** Sets the pane's property list, tags merged with the profile's catalog, and writes it into the record. */
	setPropertyList(properties: readonly PropertyDef[]): void {
		this.#withCode((code, host) => code.setPropertyList(host, properties));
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


	/** A committed schema change: the list is set, and every other pane and window showing the workspace hears of it. */
	commitPropertyList(properties: readonly PropertyDef[]): void {
		this.#withCode((code, host) => code.commitPropertyList(host, properties));
	}

	/**
	 * Reconciles the Workspace Folder a Relation links to and resolves when that run ends: a file
	 * renamed or moved there outside the program while this folder stayed open is then found at its
	 * new path. Calls while one is running share it.
	 */
	reconcileLinkedFolder(path: string): Promise<void> {
		return this.#bound(undefined, (code, host) => code.reconcileLinkedFolder(host, path));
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
			record: () => this.#s.record,
			register: (path, schema) => this.#bound(undefined, (code, host) => code.register(host, path, schema)),
			applyPageConfig: (page) => this.#patchSchema({ page })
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



	// Files

	fileIdForPath(path: string): string | undefined {
		return this.#s.record?.fileIdForPath(path);
	}

	pathForFileId(fileId: string): string | undefined {
		const record = this.#s.record;
		if (!record) return undefined;
		void record.workspaceFiles;
		return record.filePathForId(fileId);
	}

	memberIdAt(path: string): string | undefined {
		return this.#s.record?.memberIdAt(path);
	}

	readMembersAgain(): void {
		const record = this.#s.record;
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
		return this.#s.record?.value(fileId, propertyId);
	}

	/** Moves when a value of the property changes: for views that read every file's value at once. */
	valuesRevision(propertyId: string): number {
		return this.#s.record?.cells.revisionOf(propertyId) ?? 0;
	}

	holdsValuesOf(propertyId: string): boolean {
		return this.#s.record?.holdsValuesOf(propertyId) ?? false;
	}

	/** Reads many values of the current record, found once here; run it untracked, beside `valuesRevision`. */
	valueReader(onLoading?: () => void): (path: string, propertyId: string) => PropertyValue | undefined {
		return this.#s.record ? binding.loaded()!.valueReader(this.#host, onLoading) : () => undefined;
	}

	getPropertyValue(path: string, propertyId: string): PropertyValue | undefined {
		const id = this.fileIdForPath(path);
		return id === undefined ? undefined : this.getPropertyValueByFileId(id, propertyId);
	}

	getPropertyValueStateByFileId(fileId: string, propertyId: string): WorkspaceValueCellState & CellState {
		return this.#s.record?.state(fileId, propertyId) ?? { status: 'unknown' };
	}

	getPropertyValueState(path: string, propertyId: string): WorkspaceValueCellState {
		const id = this.fileIdForPath(path);
		return id === undefined ? { status: 'unknown' } : this.getPropertyValueStateByFileId(id, propertyId);
	}

	getFilePropertyValues(path: string): Map<string, PropertyValue> {
		return this.#s.record ? binding.loaded()!.getFilePropertyValues(this.#host, path) : new Map();
	}

	requestPresentationCells(visibleFileIds: string[], overscanFileIds: string[], propertyIds: string[]): void {
		if (this.#s.record) binding.loaded()!.requestPresentationCells(this.#host, visibleFileIds, overscanFileIds, propertyIds);
	}

	requestPresentationOwnerCells(owner: string, cells: WorkspaceCellKey[], demand: WorkspaceCellDemand): void {
		if (this.#s.record) void binding.loaded()!.requestCells(this.#host, owner, cells, demand);
	}

	requestSemanticCells(fileIds: string[], propertyIds: string[], owner = 'semantic'): Promise<unknown> {
		const code = this.#s.record && binding.loaded();
		return code ? code.requestCells(this.#host, owner, code.cells(fileIds, propertyIds), 'semantic') : Promise.resolve();
	}

	releaseSemanticDemand(owner = 'semantic'): void {
		this.requestPresentationOwnerCells(owner, [], 'semantic');
	}

	/** The cells the live view sorts, filters and groups by, for every listed member; nothing before a Workspace Folder is bound. */
	requestActiveViewSemanticCells(): Promise<unknown> {
		return binding.loaded()?.requestActiveViewSemanticCells(this.#host) ?? Promise.resolve();
	}

	releaseActiveViewSemanticDemand(): void {
		this.requestPresentationOwnerCells('active-view', [], 'semantic');
	}

	isSemanticCellsReady(fileIds: string[], propertyIds: string[]): boolean {
		if (!this.#s.record) return fileIds.length === 0 || propertyIds.length === 0;
		return binding.loaded()!.isSemanticCellsReady(this.#host, fileIds, propertyIds);
	}

	// Page configuration

	/** Writes the whole configuration, normalized; false when the core refused it. */
	updatePageConfig(config: WorkspacePageConfig): Promise<boolean> {
		const path = this.workspacePath;
		return this.#edit(false, (e, host) => e.updatePageConfig(host, path, config));
	}

	setPagePropertyVisibility(propertyId: string, visibility: PagePropertyVisibility): Promise<boolean> {
		const path = this.workspacePath;
		return this.#edit(false, (e, host) => e.setPagePropertyVisibility(host, path, propertyId, visibility));
	}

	setPagePropertyOrder(ids: readonly string[]): Promise<boolean> {
		const path = this.workspacePath;
		const order = [...ids];
		return this.#edit(false, (e, host) => e.setPagePropertyOrder(host, path, order));
	}

	setPageCompactProperties(flag: boolean): Promise<boolean> {
		return this.#pageFlag('compactProperties', flag);
	}

	setPageFullWidth(flag: boolean): Promise<boolean> {
		return this.#pageFlag('fullWidth', flag);
	}

	#pageFlag(key: 'compactProperties' | 'fullWidth', flag: boolean): Promise<boolean> {
		const path = this.workspacePath;
		return this.#edit(false, (e, host) => e.setPageFlag(host, path, key, flag));
	}

	#patchSchema(patch: Partial<WorkspaceSchema>): void {
		const context = this.currentWorkspace;
		if (!context) return;
		const schema = { ...(this.schema ?? context.schema), ...patch };
		this.currentWorkspace = { ...context, schema };
		this.#s.record?.updateSchema(schema);
	}

	// Saved views and notes

	patchSchemaSavedViews(views: WorkspaceSchema['savedViews']): void {
		this.#patchSchema({ savedViews: views });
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
		return this.#s.notedPaths.has(comparisonPath(path));
	}

	// Events from other panes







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
