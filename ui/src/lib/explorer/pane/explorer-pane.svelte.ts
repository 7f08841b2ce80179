// The explorer half of a pane: listing, view services and columns, bound to the shared directory runtime.
import type { FileEntry } from '../file-entry';
import { normalizeForCompare, parentDir } from 'brenmoor-ui';
import type { PerfTrace } from '$lib/app/debug/perf';
import { noteSubjectRenamed } from '$lib/core/subject-key';
import { renameEntry, type RatingsAndTags } from '../rename/rename-service';
import {
	DirectoryRuntimeHost,
	TabDirectoryHost,
	type HostBridge,
	type ListingState
} from '../directory-runtime/directory-runtime-host.svelte';
import { followActiveViewDemand } from './active-view-demand.svelte';
import { FileSystemManager, type FileSystemPane } from '../directory-runtime/file-system-manager.svelte';
import type { FirstRows, ListingColumns, ListingRanks } from '../directory-runtime/listing-encoding';
import type { DetailsCalculationEngine } from '../view-model/calculation-engine.svelte';
import { ColumnService } from '../view-model/column-service.svelte';
import { metadataCellView } from '../view-model/cells';
import { MetadataValueCache, type MetadataExtractor } from '../view-model/metadata-value-cache.svelte';
import { getProviderRegistries } from '$lib/plugins/registries';
import { mergedMetadata, type MetadataRegistry } from '$lib/plugins/metadata-registry';
import type { FileFacts } from '$lib/plugins/types';
import { metadataProviderInfo, publishMetadataProfile } from './metadata-profile';
import { ViewManager, sortableByCore, type ExplorerPreferences, type PaneSearchState, type ViewManagerPane } from '../view-model/view-manager.svelte';
import { NO_METADATA } from '../view-model/workspace-fields';
import { semanticMembers } from '../views/details/details-workspace-demand';
import type { CalendarViewState } from '../views/calendar/calendar-view-state.svelte';
import type { SortCriteria } from '../view-model/sorting';
import type { BoardsViewState } from '../views/boards/boards-view-state.svelte';
import {
	WorkspaceManager,
	arrangedPropertyIds,
	loadWorkspaceBinding,
	paneDemandsPropertyArrange,
	type WorkspaceEnvironment
} from '$lib/workspace/interface/workspace-manager.svelte';
import type { WorkspaceOpenSnapshot } from '$lib/workspace/model/workspace-types';
import { repositoryLoader } from '$lib/workspace/interface/repository-loader';
import type { PaneViewSource } from '$lib/layout/center/pane-context.svelte';
import type { SavedView } from '$lib/layout/views/saved-view-state.svelte';
import { paneViewStateOf } from './pane-view-state';
import {
	commandColumnLayoutStore,
	commandSavedViewsService,
	restoredViewArrangeKeys,
	restoredViewSortLead,
	type ColumnLayoutBundle,
	type SavedViewsEnvironment
} from '$lib/layout/views/pane-saved-views.svelte';
import type { DetailsViewColumnConfig } from '../view-model/columns';
import type { FileOpener } from '../opener/file-opener';
import type { ExplorerSwitchKey } from '../panels/general-options';
import { createGenerationCounter, PaneSearchService } from '../search/pane-search-service.svelte';
import { FolderReadAhead, restoredSnapshotWhen } from '../saved-views/folder-read-ahead';
import { whenFirstRowsDrawn } from '$lib/core/first-rows';

const preloadWorkspaceBinding = () => void loadWorkspaceBinding().catch(() => {});

/** What an explorer pane reads of the pane that owns it. */
export interface ExplorerPaneOwner {
	readonly id: string;
	readonly pickerMode: boolean;
	readonly documentFlow: boolean;
	readonly currentPath: string;
	readonly tab?: { id: string } | undefined;
	requestActiveViewSemanticDemand(): void;
	navigation: { navigateTo(path: string): Promise<void>; readonly revision?: number; readonly trace?: PerfTrace | null };
	sortFilterPanelOpen: boolean;
	openNewFolderModal?(targetFolder?: string): Promise<string | undefined>;
	openNewFileModal?(
		extension: string,
		defaultContent?: string,
		options?: { openPageTab?: boolean; afterCreate?: (entry: { path: string; name: string }) => Promise<void> | void },
		targetFolder?: string
	): Promise<string | undefined>;
	readonly activeSavedView?: ActiveSavedView | null;
	readonly searchPanelOpen?: boolean;
	/** The pane's saved views, which keep its column layout (in the active view, or for the folder). */
	readonly views?: {
		readonly savedViewsCount: number;
		persistColumnLayout(): Promise<void>;
		reloadSavedViewDefinitions?(): Promise<void>;
		bindSavedViewsForNavigation?(browsed: string): Promise<void>;
		syncBroadSearchColumnOverlay?(): Promise<void>;
		saveAutoToActiveView?(): Promise<void>;
		reloadSavedViewDefinitions?(): Promise<void>;
		/** Takes a workspace's saved views as repaired after a Formula retype, saving nothing. */
		applyFormulaRetypedSavedViews?(views: unknown[]): void;
		runWithoutDirectorySave?<T>(step: () => T | Promise<T>): Promise<T>;
		readonly scope?: string | null;
		restoringViewKeys?(scope: string, views: readonly SavedView[]): string[];
		restoringViewSortLead?(scope: string, views: readonly SavedView[]): string | null | undefined;
	} | null;
	setDisplayAsOverride?(columnId: string, formatId: string): Promise<void>;
	clearDisplayAsOverride?(columnId: string): Promise<void>;
	setViewOptionOverride?(pluginId: string, key: string, value: unknown): Promise<void>;
}

/** What the start-up knows of the pane a folder is read ahead for: its id and its saved view choices. */
export interface RestoringPane {
	readonly id?: string;
	readonly activeSavedViewsByScope?: Readonly<Record<string, string | null>>;
}

/** What the explorer reads of the saved view active in the pane's folder. */
export interface ActiveSavedView {
	id: string;
	columns?: readonly unknown[];
	displayAsOverrides?: Record<string, string>;
	viewOptionOverrides?: Record<string, Record<string, unknown>>;
}

/** The per-field date formats of the preferences ("created", "modified" or a metadata column id). */
export interface MetadataDisplayAsDefaults {
	get(): Readonly<Record<string, string>>;
	set(fieldId: string, formatId: string | null): Promise<void>;
}

/** Opens the creation dialogs; each answers the created path, or nothing when cancelled. */
export interface ExplorerDialogs {
	newFolder(folder: string): Promise<string | null | undefined>;
	newFile(folder: string, extension: string, defaultContent: string): Promise<string | null | undefined>;
}

export interface ExplorerRuntimeOptions {
	bridge: HostBridge;
	preferences?: () => ExplorerPreferences;
	dialogs?: ExplorerDialogs;
	events?: { emit(id: string, payload: unknown): void };
	/** A plug-in's stored settings. */
	pluginSettings?: (pluginId: string) => Readonly<Record<string, unknown>> | undefined;
	metadataDisplayAs?: MetadataDisplayAsDefaults;
	/** The favourites, told when a renamed item was one of them. */
	favorites?: { updatePath(oldPath: string, newPath: string, label?: string): unknown };
	/** The Workspace's ratings and tags, which a renamed file keeps. */
	workspace?: () => RatingsAndTags | undefined;
	/** Opens a path in a new explorer tab (a middle click on a folder row). */
	openInNewTab?: (path: string) => void;
	/** What a double-clicked file opens with; without it only folders open. */
	opener?: () => FileOpener | null | undefined;
	/** Opens a web or mail address outside the program (a property's "Open link"). */
	openUrl?: (url: string) => Promise<unknown>;
	/** Opens a file in a Page tab (File mode) of the center. */
	openFileTab?: (path: string, options: { previewProviderId?: string; originatingPaneId: string; skipReplacement: boolean; focusEditor?: boolean }) => Promise<unknown>;
	/** The window's metadata providers; the page's registry by default, none when null. */
	metadataRegistry?: MetadataRegistry | null;
	/** The Workspace feature's services; by default a repository of its own over the bridge. */
	workspaceEnvironment?: WorkspaceEnvironment;
	/** Where panes extract file metadata; the metadata registry by default. */
	metadata?: MetadataExtractor;
	/** Writes one of the explorer switches of the preferences. */
	setExplorerPreference?: (key: ExplorerSwitchKey, value: boolean) => Promise<void>;
	/** Writes a view plug-in's global setting. */
	setPluginSetting?: (pluginId: string, key: string, value: unknown) => Promise<void>;
}

const NO_SEARCH: PaneSearchState = Object.freeze({ active: false, hits: [], basePath: '' });
const messageOf = (e: unknown) => (typeof e === 'string' && e ? e : e instanceof Error && e.message ? e.message : 'Unknown error');

/** Metadata cells read the merged record of every provider, through the registry's caches. */
export const registryMetadataExtractor = (registry: MetadataRegistry): MetadataExtractor => ({
	extract: async (file) => mergedMetadata(await registry.extractMetadata(file as unknown as FileFacts)),
	forgetPath: (path) => registry.invalidateForPath(path)
});

export class ExplorerPane implements FileSystemPane, ViewManagerPane {
	readonly id: string;
	readonly pickerMode: boolean;
	readonly documentFlow: boolean;
	readonly fileSystem: FileSystemManager;
	readonly metadataCache: MetadataValueCache;
	readonly columns: ColumnService;
	readonly viewManager: ViewManager;
	/** The pane's saved view state reads and restores the view manager. */
	readonly viewState: PaneViewSource;
	// Made by the Details calculation row, whose code brings the engine's.
	#calculations: DetailsCalculationEngine | null = null;
	/** The Workspace Folder the pane shows, if any. */
	readonly workspaceManager: WorkspaceManager;
	/** The pane's search; while it is active its hits replace the folder listing. */
	readonly paneSearch: PaneSearchService;
	readonly #owner: ExplorerPaneOwner;
	readonly #runtime: ExplorerRuntime;
	#tabHost: TabDirectoryHost | null = null;
	#stopViewDemand: () => void = () => {};

	constructor(owner: ExplorerPaneOwner, runtime: ExplorerRuntime) {
		this.#owner = owner;
		this.#runtime = runtime;
		this.id = owner.id;
		this.pickerMode = owner.pickerMode;
		this.documentFlow = owner.documentFlow;
		this.metadataCache = new MetadataValueCache(runtime.metadata);
		this.workspaceManager = new WorkspaceManager(
			{
				id: this.id,
				currentPath: () => owner.currentPath,
				viewMode: () => this.viewManager.viewMode,
				activeView: () => this.#activeView(),
				propertiesChanged: () => this.columns.syncPropertyColumns(),
				cellChanged: (path) => this.#calculations?.invalidatePath(path, 'population'),
				leftWorkspace: () => this.viewManager.ensureAvailableViewMode(),
				navigationTrace: () => owner.navigation.trace ?? null,
				showPropertyColumn: (propertyId, persist) => this.#showPropertyColumn(propertyId, persist),
				resetCalendarDateSource: (propertyId) => {
					const calendar = this.viewManager.existingViewState<CalendarViewState>('calendar');
					if (calendar?.dateSource !== propertyId) return;
					calendar.dateSource = 'modified';
					calendar.persist();
				},
				savedViewsStored: () => {
					runtime.savedViewsWritten();
					void owner.views?.reloadSavedViewDefinitions?.().catch(() => {});
				},
				// A folder that just became a Workspace Folder keeps its views and columns in its bundle from now on.
				rebindSavedViews: () => void owner.views?.bindSavedViewsForNavigation?.(owner.currentPath).catch(() => {}),
				normalizeLiveView: (ids, savedViews) => void this.#normalizeLiveView(ids, savedViews),
				takeWorkspaceAnswer: (path) => this.#takeWorkspaceAnswer(path),
				readAhead: (name, args) => runtime.takeReadAhead(name, args),
				takeSnapshotAhead: (path, valuesOf) => runtime.takeSnapshotAhead(path, valuesOf),
				arrangeKeysWith: (path, savedViews) => this.#arrangeKeys({ path, views: savedViews as readonly SavedView[] })
			},
			runtime.workspaceEnvironment
		);
		this.workspaceManager.init();
		this.paneSearch = new PaneSearchService({
			invoke: (name, args) => runtime.bridge.invoke(name, args),
			panePath: () => owner.currentPath,
			panelOpen: () => owner.searchPanelOpen === true,
			requestViewValues: () => owner.requestActiveViewSemanticDemand(),
			syncColumnOverlay: () => void owner.views?.syncBroadSearchColumnOverlay?.().catch(() => {}),
			nextGeneration: runtime.nextSearchGeneration,
			globalTags: () => {
				const catalog = runtime.workspaceEnvironment.globalTags?.();
				// Loads the catalog once; its tags are reactive.
				void catalog?.ready().catch(() => {});
				return catalog?.tags ?? [];
			}
		});
		this.fileSystem = new FileSystemManager(this, runtime.bridge);
		this.viewManager = new ViewManager(this);
		this.viewState = paneViewStateOf(this.viewManager);
		this.columns = new ColumnService({
			viewMode: () => this.viewManager.viewMode,
			pickerMode: () => this.pickerMode,
			workspace: () => this.workspaceManager,
			metadataProviders: () => runtime.metadataRegistry?.getAllProviders().map(metadataProviderInfo) ?? [],
			savedViewOwnsLayout: () => (owner.activeSavedView?.columns?.length ?? 0) > 0,
			persist: () => {
				owner.views
					?.persistColumnLayout()
					.catch((e) => runtime.bridge.toastError(`Could not save the column layout: ${messageOf(e)}`));
			},
			refreshWorkspaceDemand: () => owner.requestActiveViewSemanticDemand()
		});
		this.columns.init();
		this.viewManager.applyExplorerDefaults();
		this.#stopViewDemand = followActiveViewDemand({
			inWorkspace: () => this.workspaceManager.isInWorkspace,
			view: () => this.#activeView(),
			members: () => [this.workspaceManager.record?.workspaceFiles, this.workspaceManager.properties],
			place: () => void this.workspaceManager.requestActiveViewSemanticCells()
		});
		// Tabs and crumbs name drive roots and cloud folders from these lists.
		if (!this.pickerMode) this.fileSystem.loadDrives().catch(() => {});
	}

	/** Shows a folder: pending state first, then the shared listing. */
	async navigate(path: string): Promise<void> {
		this.fileSystem.beginPending();
		try {
			await this.fileSystem.loadDirectory(path);
		} finally {
			this.#workspaceAnswer = null;
		}
	}

	// The saved-view binding of a navigation asks whether its folder is a Workspace Folder; the
	// listing's check that follows takes that answer instead of asking again. Only between the
	// navigation's start and its listing.
	#workspaceAnswer: { path: string; answer: Promise<boolean> } | 'awaited' | null = null;

	holdWorkspaceAnswer(path: string, answer: Promise<boolean>): void {
		if (this.#workspaceAnswer !== null) this.#workspaceAnswer = { path, answer };
	}

	#takeWorkspaceAnswer(path: string): Promise<boolean> | undefined {
		const held = this.#workspaceAnswer;
		this.#workspaceAnswer = null;
		return typeof held === 'object' && held?.path === path ? held.answer : undefined;
	}

	/** Asks for a folder's rows ahead; a Workspace Folder's are asked for with its root, so not here. */
	prefetch(path: string): void {
		if (!this.pickerMode && !this.workspaceManager.listsInKnownWorkspace(path)) this.#runtime.host.prefetch(path);
	}

	refresh(): Promise<void> {
		const path = this.currentPath();
		if (!path) return Promise.resolve();
		const reloads = [this.#runtime.host.reloadPath(path)];
		if (this.viewManager.filter.filterScope === 'flatten' && this.viewManager.filter.hasConditions)
			reloads.push(this.fileSystem.loadDirectoryRecursive(path, { force: true }));
		return Promise.all(reloads).then(() => {});
	}

	beginPending(): void {
		this.#workspaceAnswer = 'awaited';
		this.fileSystem.beginPending();
	}

	endPending(path: string, error?: string): void {
		this.fileSystem.endPending(path, error);
	}

	selectIfListed(path: string): void {
		const entry = this.fileSystem.files.find((f) => f.path === path);
		if (entry) this.viewManager.selectSingle(entry);
	}

	openFolder(path: string): Promise<void> {
		return this.#owner.navigation.navigateTo(path);
	}

	/**
	 * A double-click on an entry, in any view: a folder navigates, a file opens as the file opener decides.
	 * `byPlugin`: a plug-in's call, which never starts another program.
	 */
	activateEntry(file: FileEntry, options: { byPlugin?: boolean } = {}): Promise<void> {
		const opener = this.#runtime.opener?.();
		if (!opener) return file.is_dir ? this.openFolder(file.path) : Promise.resolve();
		return opener.handleFileDoubleClick(
			file,
			(entry, providerId) => this.viewManager.openFullscreen(entry, providerId),
			(path) => this.openFolder(path),
			(entry) => this.viewManager.selectSingle(entry),
			options
		);
	}

	/** Calls the core. */
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> {
		return this.#runtime.bridge.invoke<T>(name, args);
	}

	/** Shows an error toast. */
	toastError(message: string): void {
		this.#runtime.bridge.toastError(message);
	}

	/** Opens an address the caller has checked is http(s) or mailto. */
	openUrl(url: string): void {
		void this.#runtime.openUrl?.(url).catch((e) => this.toastError(`Could not open the link: ${messageOf(e)}`));
	}

	/** Renames an entry; a failure shows its message. Answers the new path. */
	async rename(entry: FileEntry, newName: string): Promise<string | null> {
		const runtime = this.#runtime;
		const outcome = await renameEntry(
			{
				invoke: (name, args) => runtime.bridge.invoke(name, args),
				favorites: runtime.favorites,
				workspace: runtime.workspace(),
				emit: (id, payload) => runtime.events?.emit(id, payload),
				refresh: () => this.refresh(),
				selection: () => this.viewManager
			},
			entry,
			newName
		);
		if (outcome.kind === 'failed' || outcome.kind === 'invalid') runtime.bridge.toastError(`Could not rename ${entry.name}: ${outcome.message}`);
		return outcome.kind === 'renamed' ? outcome.newPath : null;
	}

	/** Opens a folder in a new explorer tab. */
	openInNewTab(path: string): void {
		this.#runtime.openInNewTab?.(path);
	}

	/** Creates a folder or a file in the shown folder through the pane's dialog, then selects it. */
	async createNew(kind: 'folder' | 'file', extension = '', openPageTab = false): Promise<string | undefined> {
		const created =
			kind === 'folder'
				? await this.#owner.openNewFolderModal?.()
				: await this.#owner.openNewFileModal?.(extension, '', { openPageTab });
		if (!created) return undefined;
		await this.refresh();
		this.viewManager.selectedPaths = [created];
		return created;
	}

	/** The new-file dialog for a markdown page in the shown folder; `afterCreate` runs before its page tab opens with the editor focused. */
	async createPage(afterCreate: (entry: { path: string; name: string }) => Promise<void> | void): Promise<string | undefined> {
		const created = await this.#owner.openNewFileModal?.('md', '', { openPageTab: true, afterCreate });
		if (created) await this.refresh();
		return created;
	}

	/** Moves the selected entries to the trash. */
	async deleteSelected(): Promise<void> {
		const paths = [...this.viewManager.selectedPaths];
		if (paths.length === 0) return;
		try {
			await this.#runtime.bridge.invoke('delete_files_cmd', { paths });
			for (const p of paths) this.viewManager.removeSelectedPath(p);
		} catch (e) {
			this.#runtime.bridge.toastError(`Could not delete: ${messageOf(e)}`);
		}
	}

	// Saved view and view options

	activeSavedView = (): ActiveSavedView | null => this.#owner.activeSavedView ?? null;

	setDisplayAsOverride(columnId: string, formatId: string): Promise<void> {
		return this.#owner.setDisplayAsOverride?.(columnId, formatId) ?? Promise.resolve();
	}

	clearDisplayAsOverride(columnId: string): Promise<void> {
		return this.#owner.clearDisplayAsOverride?.(columnId) ?? Promise.resolve();
	}

	/** A plug-in's own stored settings, without saved-view overrides. */
	pluginSettings(pluginId: string): Readonly<Record<string, unknown>> | undefined {
		return this.#runtime.pluginSettings(pluginId);
	}

	/** The active saved view's override, else the plug-in's setting, else the fallback. */
	viewOption<T>(pluginId: string, key: string, fallback: T): T {
		const override = this.activeSavedView()?.viewOptionOverrides?.[pluginId];
		if (override && key in override) return override[key] as T;
		const stored = this.#runtime.pluginSettings(pluginId);
		return stored && key in stored ? (stored[key] as T) : fallback;
	}

	/** A view option write: into the active saved view while one is active, else the plug-in's setting. */
	async setViewOption(pluginId: string, key: string, value: unknown): Promise<void> {
		try {
			if (this.#owner.activeSavedView && this.#owner.setViewOptionOverride) await this.#owner.setViewOptionOverride(pluginId, key, value);
			else await this.#runtime.setPluginSetting?.(pluginId, key, value);
		} catch (e) {
			this.toastError(`Could not save the view option: ${messageOf(e)}`);
		}
	}

	setExplorerPreference(key: ExplorerSwitchKey, value: boolean): Promise<void> {
		return (this.#runtime.setExplorerPreference?.(key, value) ?? Promise.resolve()).catch((e) =>
			this.toastError(`Could not save the preference: ${messageOf(e)}`)
		);
	}

	/** A metadata provider's name, for the properties page's sections. */
	metadataProviderName(providerId: string): string {
		return this.#runtime.metadataRegistry?.getAllProviders().find((p) => p.id === providerId)?.name ?? providerId;
	}

	get metadataDisplayAs(): MetadataDisplayAsDefaults {
		return this.#runtime.metadataDisplayAs;
	}

	/** Tears down what the pane made: its listing binding, services and the sort worker. */
	destroy(): void {
		this.#stopViewDemand();
		this.#runtime.forgetPane(this.#owner);
		this.fileSystem.destroy();
		this.workspaceManager.destroy();
		this.#calculations?.destroy();
		this.columns.destroy();
		this.viewManager.destroy();
		this.metadataCache.destroy();
		this.paneSearch.destroy();
	}

	// Directory runtime

	currentPath = () => this.#owner.currentPath;
	/** Grows with every navigation of the pane. */
	navigationRevision = () => this.#owner.navigation.revision ?? 0;
	workspaceRoot = () => this.workspaceManager.currentWorkspace?.path ?? null;
	navigationTrace = () => this.#owner.navigation.trace ?? null;

	// The catalog read with the values the view arranges by, when `checkWorkspace` was told not to wait for it.
	#arrangedValues: Promise<void> = Promise.resolve();

	/**
	 * Before a listing: binds the folder's Workspace, and opens its catalog (waiting when the view
	 * sorts or filters by a property, unless `valuesBeside`: then `arrangedValues` answers that wait).
	 */
	checkWorkspace = async (path: string, options?: { reconcile?: 'foreground'; valuesBeside?: boolean }): Promise<void> => {
		// A folder picker shows folders only; it has no Workspace columns to fill.
		if (this.pickerMode) return;
		const manager = this.workspaceManager;
		const trace = this.navigationTrace();
		trace?.mark('workspace-load-start');
		// A background reconcile waits for the catalog it would hold up (`demandCatalog`).
		const background = (options?.reconcile ?? 'background') === 'background';
		await manager.checkAndLoadWorkspace(path, { reconcile: background ? 'skip' : 'foreground' });
		trace?.measure('workspace-resolve-context', 'workspace-load-start');
		if (manager.isInWorkspace) {
			const keys = this.#arrangeKeys();
			const arranged = paneDemandsPropertyArrange(keys);
			// Every member's values the view arranges by come with the catalog, before the listing.
			const catalog = manager.demandCatalog(arranged ? keys : [], { reconcile: background });
			if (arranged) {
				trace?.mark('workspace-fetch-data-start');
				const fetched = catalog.then(() => trace?.measure('workspace-fetch-data', 'workspace-fetch-data-start'));
				if (options?.valuesBeside) {
					fetched.catch(() => {});
					this.#arrangedValues = fetched;
				} else await fetched;
			} else void catalog;
		}
		trace?.measure('workspace-load', 'workspace-load-start');
	};

	/** The values the last `checkWorkspace` with `valuesBeside` asked for, once they are in. */
	arrangedValues = (): Promise<void> => {
		const values = this.#arrangedValues;
		this.#arrangedValues = Promise.resolve();
		return values;
	};

	#showPropertyColumn(propertyId: string, persist: boolean): void {
		const columns = this.columns;
		columns.syncPropertyColumns();
		const show = () => columns.setColumnVisible(`prop_${propertyId}`, true);
		if (persist) show();
		else columns.withPersistenceSuppressed(show);
	}

	/** Formulas that changed output type stop feeding the live view where they no longer fit; nothing is saved. */
	async #normalizeLiveView(ids: ReadonlySet<string>, savedViews?: unknown[]): Promise<void> {
		const { normalizeFormulaLiveViewConsumers } = await import('$lib/workspace/formula/formula-consumers.logic');
		const views = this.#owner.views;
		const repair = () => this.#repairLiveView(ids, normalizeFormulaLiveViewConsumers, savedViews);
		if (views?.runWithoutDirectorySave) await views.runWithoutDirectorySave(repair);
		else repair();
	}

	#repairLiveView(
		ids: ReadonlySet<string>,
		normalizeFormulaLiveViewConsumers: typeof import('$lib/workspace/formula/formula-consumers.logic').normalizeFormulaLiveViewConsumers,
		savedViews?: unknown[]
	): void {
		// The workspace's own saved views, as repaired by the pane that saved the Formula.
		const views = this.#owner.views;
		if (savedViews && views?.applyFormulaRetypedSavedViews && views.scope && this.workspaceManager.workspacePath === views.scope)
			views.applyFormulaRetypedSavedViews(savedViews);
		const vm = this.viewManager;
		const manager = this.workspaceManager;
		const live: { sortCriteria: SortCriteria[]; filterGroup: unknown; groupBy: string | null; calendarDateSource: string | null } = {
			sortCriteria: vm.sort.criteria,
			filterGroup: vm.filter.filterGroup,
			groupBy: vm.group.groupBy,
			calendarDateSource: vm.existingViewState<CalendarViewState>('calendar')?.dateSource ?? null
		};
		const { view, changed } = normalizeFormulaLiveViewConsumers(live, manager.properties, ids);
		const columns = this.columns;
		columns.withPersistenceSuppressed(() => {
			for (const id of ids) if (columns.getColumnCalculation(`prop_${id}`) !== 'none') columns.setColumnCalculation(`prop_${id}`, 'none');
		});
		if (!changed) return;
		if (view.sortCriteria !== live.sortCriteria) vm.sort.criteria = view.sortCriteria;
		if (view.filterGroup !== live.filterGroup) vm.filter.filterGroup = view.filterGroup;
		if (view.groupBy !== live.groupBy) vm.group.groupBy = view.groupBy ?? null;
		const calendar = vm.existingViewState<CalendarViewState>('calendar');
		if (calendar && view.calendarDateSource !== live.calendarDateSource) calendar.dateSource = view.calendarDateSource ?? 'modified';
		void manager.requestActiveViewSemanticCells();
	}

	/** The Workspace property the view shown, or the saved view about to be restored, sorts by first. */
	listingOrderProperty = (): string | null => {
		if (this.pickerMode) return null;
		const workspace = this.workspaceManager.currentWorkspace;
		const path = this.#owner.currentPath;
		const views = workspace && path && normalizeForCompare(workspace.path) === normalizeForCompare(path) ? ((workspace.schema.savedViews ?? []) as SavedView[]) : null;
		const restoring = views && path ? this.#owner.views?.restoringViewSortLead?.(path, views) : undefined;
		const lead = restoring === undefined ? (this.viewManager.sort.criteria[0]?.property ?? null) : restoring;
		return lead && this.viewManager.sortsByProperty(lead) ? lead : null;
	};

	/** The first screen can be drawn by the core's places by `property`, before its values arrive. */
	ordersByRanks = (property: string): boolean => !this.columns.calculationRowVisible && this.viewManager.ordersByRanks(property);

	/** `restoring`: the Workspace Folder about to be bound at `path` and its saved views, in place of the bound one. */
	#arrangeKeys(restoring?: { path: string; views: readonly SavedView[] }): string[] {
		const vm = this.viewManager;
		const keys = vm.sort.criteria.map((c) => c.property);
		for (const condition of vm.filter.conditions) keys.push(condition.property);
		if (vm.group.groupBy) keys.push(vm.group.groupBy);
		const boards = vm.existingViewState<BoardsViewState>('boards')?.columnProperty;
		if (boards) keys.push(boards);
		const dateSource = vm.existingViewState<CalendarViewState>('calendar')?.dateSource;
		if (dateSource) keys.push(dateSource);
		// A Workspace Folder's saved view not yet restored: its values are asked for with the members.
		const workspace = this.workspaceManager.currentWorkspace;
		const path = restoring?.path ?? this.#owner.currentPath;
		const views =
			restoring?.views ??
			(workspace && path && normalizeForCompare(workspace.path) === normalizeForCompare(path) ? ((workspace.schema.savedViews ?? []) as SavedView[]) : null);
		if (views && path) keys.push(...(this.#owner.views?.restoringViewKeys?.(path, views) ?? []));
		return keys;
	}

	#activeView() {
		const recursive = this.recursiveListing();
		const fieldIds = this.#arrangeKeys();
		// Column calculations read their property for every member while the row shows.
		if (this.columns.calculationRowVisible)
			for (const c of this.columns.allColumns) if (c.id.startsWith('prop_') && (c.calculation ?? 'none') !== 'none') fieldIds.push(c.id);
		return {
			files: semanticMembers(this.fileSystem.files, recursive?.files),
			fieldIds,
			boardsColumnProperty: this.viewManager.existingViewState<BoardsViewState>('boards')?.columnProperty ?? null
		};
	}

	tabHost(): TabDirectoryHost {
		const tabId = this.#owner.tab?.id ?? this.id;
		if (this.#tabHost?.tabId !== tabId) this.#tabHost = new TabDirectoryHost(this.#runtime.host, tabId);
		return this.#tabHost;
	}

	notifySharedListingUpdated(files: FileEntry[], path: string, state: ListingState): void {
		this.fileSystem.notifySharedListingUpdated(files, path, state);
	}

	firstRowsOf(folder: string, columns: ListingColumns, ranked?: ListingRanks): FirstRows | null {
		// A calculation row sums every row of the listing.
		if (this.columns.calculationRowVisible) return null;
		return this.viewManager.firstRowsOf(folder, columns, ranked);
	}

	publishListing(path: string, files: readonly FileEntry[]): void {
		this.metadataCache.pruneToListing(files);
		const registry = this.#runtime.metadataRegistry;
		if (!registry) return;
		void publishMetadataProfile(registry, path, files, (profile) => this.columns.syncMetadataColumns(profile), () => this.fileSystem.shownPath === path);
	}

	abortThumbnails = (folder: string) => this.#runtime.bridge.abortThumbnails?.(folder);

	// View manager

	shallowListing = () => this.fileSystem.files;
	recursiveListing = () =>
		this.fileSystem.recursivePath === null ? null : { path: this.fileSystem.recursivePath, files: this.fileSystem.recursiveFiles };
	#searchState = $derived.by((): PaneSearchState => {
		const search = this.paneSearch;
		void search.version;
		if (!search.isActiveInPane) return NO_SEARCH;
		return { active: true, hits: search.results.map((h) => h.entry), basePath: this.#owner.currentPath };
	});
	search = () => this.#searchState;
	/** The broad-search column overlay is on while the search is shown and reaches beyond the folder. */
	get broadSearchShown(): boolean {
		return this.paneSearch.isActiveInPane && this.paneSearch.useBroadMetadata;
	}
	pruneEphemeralGroups = () => this.viewManager.filter.pruneEphemeralGroups();
	workspace = () => this.workspaceManager;

	/** The Details calculation row's engine, made once by the row with the engine's class it loads. */
	calculationEngine(Engine: typeof DetailsCalculationEngine): DetailsCalculationEngine {
		this.#calculations ??= new Engine(
			() => ({
				workspace: this.workspaceManager,
				metadataCell: (entry, column) =>
					metadataCellView(entry, column, {
						data: (f) => this.metadataCache.peek(f),
						status: (f) => this.metadataCache.getStatus(f)
					})
			}),
			this.metadataCache
		);
		return this.#calculations;
	}
	metadata = () => NO_METADATA;
	metadataColumns = () => [];
	allMetadataFields = () => [];
	preferences = (): ExplorerPreferences => this.#runtime.preferences();
	applyColumnFactoryForMode = (mode: string) => this.columns.applyViewModeFactoryForUnsavedState(mode);
	closeSortFilterPanel = () => {
		this.#owner.sortFilterPanelOpen = false;
	};
	requestActiveViewSemanticDemand = () => this.#owner.requestActiveViewSemanticDemand();
	saveAutomaticState = () => void this.#owner.views?.saveAutoToActiveView?.();
	setLastSelectedPath = () => {};
	calendarDefaultDateSource = () => this.workspaceManager.properties.find((p) => p.type === 'calendar')?.id ?? 'modified';
	openFileTab = (path: string, options: { previewProviderId?: string; originatingPaneId: string; skipReplacement: boolean }) => {
		void this.#runtime.openFileTab?.(path, options)?.catch((e) => this.toastError(messageOf(e)));
	};
	views = () => getProviderRegistries().views;
}

/** A runtime's Workspace environment when the window gives none: a repository of its own over the bridge. */
function ownWorkspaceEnvironment(channel: WorkspaceEnvironment['channel']): WorkspaceEnvironment {
	const env: WorkspaceEnvironment = { channel };
	env.loadRepository = repositoryLoader(env, (module) => new module.WorkspaceRepository(channel));
	return env;
}

/** The process-wide explorer state: one directory runtime shared by every tab. */
export class ExplorerRuntime {
	readonly host: DirectoryRuntimeHost;
	readonly bridge: HostBridge;
	readonly preferences: () => ExplorerPreferences;
	readonly pluginSettings: (pluginId: string) => Readonly<Record<string, unknown>> | undefined;
	readonly metadataDisplayAs: MetadataDisplayAsDefaults;
	readonly favorites: ExplorerRuntimeOptions['favorites'];
	readonly workspace: () => RatingsAndTags | undefined;
	readonly events: ExplorerRuntimeOptions['events'];
	readonly openInNewTab: ExplorerRuntimeOptions['openInNewTab'];
	readonly opener: ExplorerRuntimeOptions['opener'];
	readonly openUrl: ExplorerRuntimeOptions['openUrl'];
	readonly setExplorerPreference: ExplorerRuntimeOptions['setExplorerPreference'];
	readonly setPluginSetting: ExplorerRuntimeOptions['setPluginSetting'];
	readonly openFileTab: ExplorerRuntimeOptions['openFileTab'];
	readonly metadata: MetadataExtractor;
	readonly metadataRegistry: MetadataRegistry | null;
	readonly workspaceEnvironment: WorkspaceEnvironment;
	/** Search run numbers, unique across the window's panes. */
	readonly nextSearchGeneration = createGenerationCounter();
	readonly #options: ExplorerRuntimeOptions;

	constructor(options: ExplorerRuntimeOptions) {
		this.#options = options;
		this.bridge = options.bridge;
		this.preferences = options.preferences ?? (() => ({}));
		this.pluginSettings = options.pluginSettings ?? (() => undefined);
		this.metadataDisplayAs = options.metadataDisplayAs ?? { get: () => ({}), set: async () => {} };
		this.favorites = options.favorites;
		this.workspace = options.workspace ?? (() => undefined);
		this.events = options.events;
		this.openInNewTab = options.openInNewTab;
		this.opener = options.opener;
		this.openUrl = options.openUrl;
		this.setExplorerPreference = options.setExplorerPreference;
		this.setPluginSetting = options.setPluginSetting;
		this.openFileTab = options.openFileTab;
		this.metadataRegistry = options.metadataRegistry === undefined ? getProviderRegistries().metadata : options.metadataRegistry;
		this.metadata = options.metadata ?? (this.metadataRegistry ? registryMetadataExtractor(this.metadataRegistry) : { extract: async () => ({}) });
		// Another program's rename, as a listing shows it, is followed with the rows, before the window hears of it.
		this.host = new DirectoryRuntimeHost(options.bridge, (from, to) => this.followRename(from, to));
		const channel = { invoke: <T>(name: string, args?: Record<string, unknown>) => options.bridge.invoke<T>(name, args) };
		this.workspaceEnvironment = options.workspaceEnvironment ?? ownWorkspaceEnvironment(channel);
		this.#readAhead = new FolderReadAhead((name, args) => options.bridge.invoke(name, args));
		this.#savedViews = this.#savedViewsEnvironment();
	}

	readonly #readAhead: FolderReadAhead;

	/**
	 * Asks for a folder's rows and the reads of its saved views before a pane comes to it (the
	 * folder start-up opens first); answers what lets them go when no pane takes them.
	 */
	readAhead(path: string, pane?: RestoringPane): () => void {
		const letGo = this.host.prefetch(path);
		const service = this.#savedViews.service;
		// The pane's own rule: the view it will restore for the folder, and the values that view arranges by.
		const choice = () => [pane?.activeSavedViewsByScope?.[path], pane?.id ? service.getLastActive(pane.id, path) : null] as const;
		const drop = this.#readAhead.start(
			path,
			(views) => arrangedPropertyIds(restoredViewArrangeKeys(views as readonly SavedView[], ...choice())),
			// A Workspace Folder's listing is asked with its Workspace and the places by the property
			// its restored view is led by, as its load will ask, while the Workspace is being bound.
			(views) => {
				const [chosen, remembered] = choice();
				const restored = views as readonly SavedView[];
				const lead = restoredViewSortLead(restored, chosen, remembered);
				const placedBy = lead && sortableByCore(lead) ? lead : null;
				// The core picks the pane's choice, else the first view: the early start's open, when no remembered view comes between.
				const placed = this.host.openAhead(path, path, placedBy, remembered ? undefined : (chosen ?? ''));
				return restoredSnapshotWhen(restoredViewArrangeKeys(restored, chosen, remembered), placedBy, placed, whenFirstRowsDrawn, paneDemandsPropertyArrange);
			},
			// Its binding's code loads as soon as the check finds a Workspace Folder, beside its reads.
			preloadWorkspaceBinding
		);
		return () => {
			letGo();
			drop();
		};
	}

	/** The folder's open snapshot its start-up asked for, once, when it carries every value of `valuesOf`. */
	takeSnapshotAhead(path: string, valuesOf: readonly string[]): Promise<WorkspaceOpenSnapshot> | undefined {
		return this.#readAhead.takeSnapshot<WorkspaceOpenSnapshot>(path, valuesOf);
	}

	/** A call a folder's start-up may have read ahead: that answer, once, else asked now. */
	takeReadAhead<T>(name: string, args?: Record<string, unknown>): Promise<T> {
		return this.#readAhead.take<T>(name, args);
	}

	/** A saved view was written: views read ahead before it are asked anew. */
	savedViewsWritten(): void {
		this.#readAhead.written();
	}

	readonly #owners = new Set<ExplorerPaneOwner>();
	readonly #panes = new Map<ExplorerPaneOwner, ExplorerPane>();

	createPane(owner: ExplorerPaneOwner): ExplorerPane {
		this.#owners.add(owner);
		const pane = new ExplorerPane(owner, this);
		this.#panes.set(owner, pane);
		return pane;
	}

	forgetPane(owner: ExplorerPaneOwner): void {
		this.#owners.delete(owner);
		this.#panes.delete(owner);
	}

	/**
	 * A renamed item stays selected under its new name in every pane (whoever renamed it), and a
	 * surface drawn for it stays; one moved to another folder leaves the selection, as no pane lists
	 * it where it was.
	 */
	followRename(oldPath: string, newPath: string): void {
		noteSubjectRenamed(oldPath, newPath);
		const moved = parentDir(oldPath) !== parentDir(newPath);
		for (const pane of this.#panes.values()) {
			if (moved) pane.viewManager.removeSelectedPath(oldPath);
			else pane.viewManager.replaceSelectedPath(oldPath, newPath);
		}
	}

	/** Every pane of the window whose saved views belong to one of the scopes reads its list again. */
	reloadSavedViewDefinitionsForScopes(scopes: readonly string[]): void {
		this.savedViewsWritten();
		const wanted = new Set(scopes);
		for (const owner of this.#owners) {
			const scope = owner.views?.scope;
			if (scope && wanted.has(scope)) void owner.views?.reloadSavedViewDefinitions?.().catch(() => {});
		}
	}

	/** What every pane gets from the explorer: its explorer half, the creation dialogs and the event bus. */
	get paneEnvironment() {
		return {
			createExplorer: (pane: ExplorerPaneOwner) => this.createPane(pane),
			requestSemanticDemand: (pane: { explorer?: unknown }) =>
				void (pane.explorer as ExplorerPane | null | undefined)?.workspaceManager.requestActiveViewSemanticCells(),
			dialogs: this.#options.dialogs,
			events: this.#options.events,
			savedViews: this.#savedViews,
			// A file made by the pane's dialog opens in a page tab beside the pane.
			openFileTab: async (pane: { id: string }, entry: { path: string }, options: { focusEditor: boolean; skipReplacement: boolean }) => {
				const { focusEditor, skipReplacement } = options;
				await this.openFileTab?.(entry.path, { originatingPaneId: pane.id, skipReplacement, focusEditor })?.catch((e) => this.bridge.toastError(messageOf(e)));
			}
		};
	}

	/** Saved views and folder column layouts kept by the core, restored into the pane's columns. */
	readonly #savedViews: SavedViewsEnvironment;

	#savedViewsEnvironment(): SavedViewsEnvironment {
		const invoke = <T>(name: string, args?: Record<string, unknown>) => this.#readAhead.invoke<T>(name, args);
		const columnsOf = (pane: { explorer?: unknown }) => (pane.explorer as ExplorerPane | null | undefined)?.columns;
		const managerOf = (pane: { explorer?: unknown }) => (pane.explorer as ExplorerPane | null | undefined)?.workspaceManager;
		return {
			service: commandSavedViewsService(invoke, undefined, () => this.savedViewsWritten()),
			// A Workspace Folder's views as its check read them ahead, for its binding's first read.
			rootSavedViewsAhead: (root) => this.#readAhead.takeRootViews<SavedView[] | null>(root),
			columnLayouts: commandColumnLayoutStore(invoke),
			// A Workspace Folder's views live in its schema; asking answers false, never an error, elsewhere.
			isWorkspaceFolder: (path, pane) => {
				const answer = invoke<boolean>('is_workspace_cmd', { path }).then(
					(reply) => {
						if (reply === true) preloadWorkspaceBinding();
						return reply === true;
					},
					() => false
				);
				(pane?.explorer as ExplorerPane | null | undefined)?.holdWorkspaceAnswer(path, answer);
				return answer;
			},
			events: this.#options.events,
			// A loaded Workspace Folder's views come from its schema; the navigation's check found the root.
			loadedWorkspaceRoot: (pane) => managerOf(pane)?.currentWorkspace?.path ?? null,
			resolvedWorkspaceRoot: (pane) => managerOf(pane)?.resolvedWorkspaceRootForNavigation((pane as { currentPath?: string }).currentPath ?? ''),
			setWorkspaceSavedViews: (pane, views) => managerOf(pane)?.patchSchemaSavedViews(views as never),
			reloadPanesForScopes: (scopes) => this.reloadSavedViewDefinitionsForScopes(scopes),
			toastError: (message) => this.bridge.toastError(message),
			isBroadSearchOverlayActive: (pane) => (pane.explorer as ExplorerPane | null | undefined)?.broadSearchShown ?? false,
			setBroadSearchOverlay: (pane, mode) => {
				const columns = columnsOf(pane);
				if (!columns) return;
				if (mode) columns.enterBroadSearchOverlay(mode);
				else columns.exitBroadSearchOverlay();
			},
			currentColumns: (pane) => (columnsOf(pane)?.toLayoutBundle() as ColumnLayoutBundle | undefined) ?? { columns: [] },
			columnSeed: (pane, mode) => columnsOf(pane)?.captureFactorySeedForCreate(mode).columns,
			restoreColumns: (pane, bundle) => {
				const columns = columnsOf(pane);
				if (!columns) return;
				if (bundle)
					columns.restoreLayoutBundle(
						{ columns: bundle.columns as DetailsViewColumnConfig[], calculationRowVisible: bundle.calculationRowVisible === true },
						true
					);
				else columns.resetToDefaults(true);
			}
		};
	}

	/** The tab hooks of the layout, answered by the shared host. */
	get tabRuntime() {
		const host = this.host;
		return {
			setTabWatchActive: (tabId: string, active: boolean) => host.setTabWatchActive(tabId, active),
			catchUpTab: (tabId: string) => host.catchUpTab(tabId),
			destroyTab: (tabId: string) => host.destroyTab(tabId),
			ensureWatch: (path: string, tabId: string) => host.ensureWatch(path, tabId)
		};
	}
}
