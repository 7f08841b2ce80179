// One Explorer pane: its navigation and view state, side panels, sub-toolbar and snapshot.
import { untrack } from 'svelte';
import { HELD_KEYS_DEADLINE_MS, getLeafName, holdKeysForField, normalizeForCompare } from 'brenmoor-ui';
import { secondaryChromePending } from '$lib/core/secondary-chrome.svelte';
import { fallbackFolderViewState, randomId, type DefaultFolderViewState, type SortCriterion } from '../deps';
import type { TabContext } from './tab-context.svelte';
import { PaneSavedViews, type SavedViewsEnvironment } from '../views/pane-saved-views.svelte';
import type { SavedView } from '../views/saved-view-state.svelte';
import { pathBarSubToolbarSnapshotField, resolvePersistedSubToolbar } from '$lib/explorer/pathbar/pathbar-config';
import { NavigationManager, type NavigationPane, type NavigationSession } from '$lib/explorer/navigation/navigation-manager.svelte';

export const TERMINAL_PANEL_ID = 'quorex.panel.terminal';
const DEFAULT_PANEL_HEIGHT = 200;


export type ViewConfigurationPage = 'root' | 'properties' | 'property';
export type SortFilterSection = 'sort' | 'filter' | 'group' | string;

export interface PaneSnapshot {
	id: string;
	path: string;
	historyStack: string[];
	historyIndex: number;
	viewMode: string;
	sortMode: string;
	sortOrder: 'asc' | 'desc';
	sortCriteria: SortCriterion[];
	filterGroup: unknown;
	selectedPaths: string[];
	columnConfig?: unknown;
	groupBy: string | null;
	groupDirection: 'asc' | 'desc';
	collapsedGroups: string[];
	filterScope: 'current' | 'flatten';
	showFiles: boolean;
	activeSavedViewsByScope: Record<string, string | null>;
	activeSubToolbarId?: string | null;
	viewConfigurationPanelOpen?: boolean;
}

/** What a pane needs from its surroundings; every member is optional. */
export interface PaneEnvironment {
	/** Loads a folder's listing for this pane (the directory runtime, once it exists). */
	loadDirectory?(pane: PaneContext, path: string): Promise<void> | void;
	/** Whether the configured path bar still offers a sub-toolbar. */
	isSubToolbarAvailable?(id: string): boolean;
	/** Asks the Workspace Folder manager for the active view's cells. */
	requestSemanticDemand?(pane: PaneContext): void;
	/** Reloads the saved views of the pane's folder and applies the active one. */
	rebindSavedViews?(pane: PaneContext): Promise<void> | void;
	/** Called once a restored pane loaded its folder. */
	defaultViewState?(): DefaultFolderViewState;
	/** Called after a sub-toolbar change so the Layout saves it. */
	scheduleLayoutSave?(): void;
	/** The saved-view services; without them the pane has no saved views. */
	savedViews?: SavedViewsEnvironment;
	/** The explorer's creation dialogs; each answers the created path, or nothing when cancelled. */
	dialogs?: PaneDialogs;
	events?: { emit(id: string, payload: unknown): void };
	/** Opens a created file in a page tab. */
	openFileTab?(pane: PaneContext, entry: PaneFileEntry, options: { focusEditor: boolean; originatingPane: PaneContext; skipReplacement: boolean }): Promise<void> | void;
	/** The pane's listing, to find a created file's entry. */
	listing?(pane: PaneContext): PaneFileEntry[];
	/** Builds the pane's explorer (listing and view services). */
	createExplorer?(pane: PaneContext): PaneExplorer;
	/** The session's last explorer path and last selected file. */
	session?: NavigationSession;
	/** The home folder, where a pane without a last path starts. */
	homePath?(): string | undefined;
}

/** The explorer a pane owns: shows folders and lets go of them when the pane ends. */
export interface PaneExplorer {
	navigate(path: string): Promise<void>;
	destroy(): void;
	/** Marks the listing pending before the pane changes folder. */
	beginPending?(): void;
	endPending?(path: string, error?: string): void;
	/** Re-reads the shown folder. */
	refresh?(): Promise<void>;
	/** Asks for a folder's rows before the pane shows it. */
	prefetch?(path: string): void;
	/** Selects the entry at the path when the listing holds it. */
	selectIfListed?(path: string): void;
	/** The view state the explorer shows; when present it is the pane's view state. */
	readonly viewState?: PaneViewSource;
	/** The pane's search, which the search panel edits. */
	readonly paneSearch?: PaneSearchControl;
}

/** What the pane asks of its search when the panel opens, closes or the folder changes. */
export interface PaneSearchControl {
	readonly isActiveInPane: boolean;
	resetToDefaults(): void;
	clear(): void;
	notifyPanePathChanged(): void;
	requestFocus(): void;
	replaceQuery(query: unknown): void;
}

/** The view state a pane saves and restores. */
export interface PaneViewState {
	viewMode: string;
	sortMode: string;
	sortOrder: 'asc' | 'desc';
	sortCriteria: SortCriterion[];
	filterGroup: unknown;
	filterScope: 'current' | 'flatten';
	showFiles: boolean;
	groupBy: string | null;
	groupDirection: 'asc' | 'desc';
	collapsedGroups: string[];
	selectedPaths: string[];
}

/** Live view state; `restore` puts a saved state back whole, without the side effects of single changes. */
export interface PaneViewSource extends PaneViewState {
	restore(state: PaneViewState): void;
	/** The item size of the view (null: the mode's default), where the source has one. */
	itemSize?: number | null;
	compactRows?: boolean;
	/** The Boards view's column property (null: its default), where the source has one. */
	boardsColumnProperty?: string | null;
	/** The Calendar view's state once the pane has one (null before), where the source has one. */
	calendar?: CalendarSavedFields | null;
}

/** The Calendar view's fields of a saved view; absent or null means the view's default. */
export interface CalendarSavedFields {
	calendarDateSource?: string | null;
	calendarScope?: string | null;
	calendarAnchorDate?: number | null;
	calendarUnscheduledPanelOpen?: boolean | null;
}

export interface PaneDialogs {
	newFolder(folder: string): Promise<string | null | undefined>;
	newFile(folder: string, extension: string, defaultContent: string): Promise<string | null | undefined>;
}

export interface PaneFileEntry {
	name: string;
	path: string;
	is_file: boolean;
	is_dir: boolean;
	is_workspace: boolean;
	size: number;
	[key: string]: unknown;
}

export interface NewFileOptions {
	afterCreate?: (entry: PaneFileEntry) => Promise<void> | void;
	openPageTab?: boolean;
}

export interface PaneOptions {
	pickerMode?: boolean;
	pinnedPath?: string;
	onPinnedNavigate?: (path: string) => void;
	documentFlow?: boolean;
	environment?: PaneEnvironment;
}

/** The view state of a pane without an explorer. */
class OwnViewState implements PaneViewSource {
	viewMode = $state('details');
	sortMode = $state('name');
	sortOrder = $state<'asc' | 'desc'>('asc');
	sortCriteria = $state<SortCriterion[]>([]);
	filterGroup = $state<unknown>(null);
	filterScope = $state<'current' | 'flatten'>('current');
	showFiles = $state(true);
	groupBy = $state<string | null>(null);
	groupDirection = $state<'asc' | 'desc'>('asc');
	collapsedGroups = $state<string[]>([]);
	selectedPaths = $state<string[]>([]);

	restore(state: PaneViewState): void {
		Object.assign(this, structuredClone(state));
	}
}

/**
 * The pane's view state: the parts a saved view or the defaults supply. Once the pane's
 * explorer exists it is the explorer's own state, so what is saved is what is shown.
 */
export class PaneView implements PaneViewState {
	#state: PaneViewSource = new OwnViewState();
	columnConfig = $state<unknown>(undefined);

	attach(source: PaneViewSource): void {
		this.#state = source;
	}

	get viewMode() { return this.#state.viewMode; }
	set viewMode(mode: string) { this.#state.viewMode = mode; }
	get sortMode() { return this.#state.sortMode; }
	set sortMode(mode: string) { this.#state.sortMode = mode; }
	get sortOrder() { return this.#state.sortOrder; }
	set sortOrder(order: 'asc' | 'desc') { this.#state.sortOrder = order; }
	get sortCriteria() { return this.#state.sortCriteria; }
	set sortCriteria(criteria: SortCriterion[]) { this.#state.sortCriteria = criteria; }
	get filterGroup() { return this.#state.filterGroup; }
	set filterGroup(group: unknown) { this.#state.filterGroup = group; }
	get filterScope() { return this.#state.filterScope; }
	set filterScope(scope: 'current' | 'flatten') { this.#state.filterScope = scope; }
	get showFiles() { return this.#state.showFiles; }
	set showFiles(show: boolean) { this.#state.showFiles = show; }
	get groupBy() { return this.#state.groupBy; }
	set groupBy(field: string | null) { this.#state.groupBy = field; }
	get groupDirection() { return this.#state.groupDirection; }
	set groupDirection(direction: 'asc' | 'desc') { this.#state.groupDirection = direction; }
	get collapsedGroups() { return this.#state.collapsedGroups; }
	set collapsedGroups(ids: string[]) { this.#state.collapsedGroups = ids; }
	get selectedPaths() { return this.#state.selectedPaths; }
	set selectedPaths(paths: string[]) { this.#state.selectedPaths = paths; }
	get itemSize(): number | null { return this.#state.itemSize ?? null; }
	set itemSize(size: number | null) { if ('itemSize' in this.#state) this.#state.itemSize = size; }
	get compactRows(): boolean { return this.#state.compactRows === true; }
	set compactRows(compact: boolean) { if ('compactRows' in this.#state) this.#state.compactRows = compact; }
	get boardsColumnProperty(): string | null { return this.#state.boardsColumnProperty ?? null; }
	set boardsColumnProperty(id: string | null) { if ('boardsColumnProperty' in this.#state) this.#state.boardsColumnProperty = id; }
	get calendar(): CalendarSavedFields | null { return this.#state.calendar ?? null; }
	set calendar(fields: CalendarSavedFields | null) { if ('calendar' in this.#state) this.#state.calendar = fields; }

	/** A plain copy of the state, for snapshots. */
	read(): PaneViewState {
		const s = this.#state;
		return {
			viewMode: s.viewMode,
			sortMode: s.sortMode,
			sortOrder: s.sortOrder,
			sortCriteria: $state.snapshot(s.sortCriteria),
			filterGroup: $state.snapshot(s.filterGroup),
			filterScope: s.filterScope,
			showFiles: s.showFiles,
			groupBy: s.groupBy,
			groupDirection: s.groupDirection,
			// Lists of names are copied as they stand: a snapshot clones each of 10,000 paths on its own.
			collapsedGroups: [...s.collapsedGroups],
			selectedPaths: [...s.selectedPaths]
		};
	}

	restore(state: PaneViewState): void {
		this.#state.restore(state);
	}

	applyDefaults(defaults: DefaultFolderViewState): void {
		this.viewMode = defaults.viewMode;
		this.sortCriteria = structuredClone(defaults.sortCriteria);
		this.filterGroup = structuredClone(defaults.filterGroup);
		this.groupBy = defaults.groupBy;
		this.groupDirection = defaults.groupDirection;
		this.collapsedGroups = [...defaults.collapsedGroups];
		this.filterScope = defaults.filterScope;
		this.showFiles = defaults.showFiles;
	}

	#prune: () => void = () => {};

	/** Filter groups that only live while their editor is open are dropped when it closes. */
	pruneEphemeralGroups(): void {
		this.#prune();
	}

	/** The explorer's filter service backs the pruning. */
	attachPruning(prune: () => void): void {
		this.#prune = prune;
	}
}

export class PaneContext implements NavigationPane {
	readonly id: string;
	readonly pickerMode: boolean;
	readonly pinnedPath: string | undefined;
	readonly documentFlow: boolean;
	readonly createdAt = Date.now();
	readonly environment: PaneEnvironment;
	readonly navigation: NavigationManager;
	readonly view = new PaneView();
	/** The pane's saved-view binding, when saved views are offered here. */
	readonly views: PaneSavedViews | null;
	readonly #onPinnedNavigate: ((path: string) => void) | undefined;
	tab = $state<TabContext | undefined>(undefined);
	/** The pane's explorer, when the environment offers one. */
	readonly explorer: PaneExplorer | null;

	activePanelId = $state<string | null>(null);
	panelHeights = $state<Record<string, number>>({});
	panelExpanded = $state<Record<string, boolean>>({});

	activeSubToolbarId = $state<string | null>(null);
	subToolbarTouched = $state(false);
	#autoOpenEditorId: string | null = null;

	viewConfigurationPanelOpen = $state(false);
	viewConfigurationPage = $state<ViewConfigurationPage>('root');
	configurePropertyId = $state<string | null>(null);
	sortFilterPanelOpen = $state(false);
	sortFilterPanelSection = $state<SortFilterSection>('sort');
	generalOptionsPanelOpen = $state(false);
	searchPanelOpen = $state(false);

	activeSavedViewsByScope = $state<Record<string, string | null>>({});
	/** Grows when the typed-path field of the pane's path bar is asked for. */
	typedPathRequest = $state(0);
	/** How many typed-path fields the pane's path bars draw (none when the bar shows no breadcrumb). */
	typedPathFields = 0;
	/** Until when a request made before any breadcrumb was drawn waits for the first one. */
	typedPathPendingUntil = 0;

	#restoredLoadPending = false;
	#restoredLoad: Promise<void> | null = null;
	#semanticDemandQueued = false;
	#initialized = false;
	#stopViewWatch: (() => void) | null = null;

	constructor(id?: string, options: PaneOptions = {}) {
		this.id = id ?? randomId();
		this.pickerMode = options.pickerMode ?? false;
		this.pinnedPath = options.pinnedPath;
		this.#onPinnedNavigate = options.onPinnedNavigate;
		this.documentFlow = options.documentFlow ?? false;
		this.environment = options.environment ?? {};
		this.navigation = new NavigationManager(this);
		this.explorer = this.environment.createExplorer?.(this) ?? null;
		if (this.explorer?.viewState) {
			this.view.attach(this.explorer.viewState);
			const prune = (this.explorer as { pruneEphemeralGroups?: () => void }).pruneEphemeralGroups;
			if (prune) this.view.attachPruning(prune);
			if (this.environment.scheduleLayoutSave) this.#stopViewWatch = this.#watchViewState();
		}
		this.views =
			this.environment.savedViews && !this.pickerMode ? new PaneSavedViews(this, this.environment.savedViews) : null;
	}

	get currentPath(): string {
		return this.navigation.currentPath;
	}

	get displayName(): string {
		const path = this.navigation.currentPath;
		return path ? getLeafName(path) || path : 'New Pane';
	}

	get restoredLoadPending(): boolean {
		return this.#restoredLoadPending;
	}

	/** Loads a folder through the environment and the pane's explorer. */
	async load(path: string): Promise<void> {
		// A folder opened before the restored one was listed takes its place.
		this.#restoredLoadPending = false;
		await this.environment.loadDirectory?.(this, path);
		await this.explorer?.navigate(path);
	}

	// The navigation's steps

	loadListing(path: string): Promise<void> {
		return this.load(path);
	}

	async reloadListing(path: string): Promise<void> {
		if (this.explorer?.refresh) await this.explorer.refresh();
		else await this.load(path);
	}

	beginPendingListing(): void {
		this.explorer?.beginPending?.();
	}

	endPendingListing(path: string, error?: string): void {
		this.explorer?.endPending?.(path, error);
	}

	closeNavigationPanels(): void {
		this.#closeViewConfiguration();
		this.#closeSortFilter();
		this.generalOptionsPanelOpen = false;
	}

	followSearch(): void {
		const search = this.explorer?.paneSearch;
		if (!search || !this.searchPanelOpen) return;
		if (search.isActiveInPane) this.closeSearchPanel();
		else search.notifyPanePathChanged();
	}

	prefetchListing(path: string): void {
		this.explorer?.prefetch?.(path);
	}

	async bindSavedViews(path: string): Promise<void> {
		await this.views?.bindSavedViewsForNavigation(path);
	}

	async bindRestoredFolder(path: string): Promise<void> {
		await this.views?.bindRestoredFolder(path);
	}

	ensureWatch(path: string): void {
		this.tab?.directoryHost.ensureWatch(path);
	}

	clearSelection(): void {
		if (this.view.selectedPaths.length > 0) this.view.selectedPaths = [];
	}

	selectIfListed(path: string): void {
		if (this.explorer?.selectIfListed) this.explorer.selectIfListed(path);
		else if (this.environment.listing?.(this).some((e) => e.path === path)) this.view.selectedPaths = [path];
	}

	get events() {
		return this.environment.events;
	}

	get session(): NavigationSession | undefined {
		return this.environment.session;
	}

	homePath(): string | undefined {
		return this.environment.homePath?.();
	}

	get recordsLastPath(): boolean {
		return !this.pickerMode;
	}

	attachTab(tab: TabContext): void {
		this.tab = tab;
	}

	init(): void {
		this.#initialized = true;
	}

	destroy(): void {
		this.#initialized = false;
		this.#stopViewWatch?.();
		this.#stopViewWatch = null;
		this.explorer?.destroy();
	}

	/** The user's sort, filter, grouping, view mode and selection reach the saved Layout. */
	#watchViewState(): () => void {
		let seen: string | null = null;
		return $effect.root(() => {
			$effect(() => {
				const now = JSON.stringify(this.view.read());
				if (seen !== null && now !== seen) untrack(() => this.environment.scheduleLayoutSave?.());
				seen = now;
			});
		});
	}

	get initialized(): boolean {
		return this.#initialized;
	}

	requestTypedPath(): void {
		if (this.typedPathFields > 0) holdKeysForField();
		else if (secondaryChromePending()) {
			// The path bar is still to come: the first breadcrumb drawn takes the request, and its field the keys.
			this.typedPathPendingUntil = Date.now() + HELD_KEYS_DEADLINE_MS;
			holdKeysForField();
		}
		// Otherwise no field comes: the keys typed next go where they would have gone.
		this.typedPathRequest++;
	}

	/** Whether a request made before any breadcrumb was drawn is still waiting for one; taken once. */
	takePendingTypedPath(): boolean {
		const pending = Date.now() < this.typedPathPendingUntil;
		this.typedPathPendingUntil = 0;
		return pending;
	}

	/** A path bar's breadcrumb is drawn; the answer undoes it. */
	drawTypedPathField(): () => void {
		this.typedPathFields++;
		return () => void this.typedPathFields--;
	}

	redirectPinnedNavigation(path: string): boolean {
		if (!this.pinnedPath) return false;
		if (normalizeForCompare(path) === normalizeForCompare(this.pinnedPath)) return false;
		this.#onPinnedNavigate?.(path);
		return true;
	}

	get activeSavedView(): SavedView | null {
		return this.views?.activeSavedView ?? null;
	}

	setDisplayAsOverride(columnId: string, formatId: string): Promise<void> {
		return this.views?.setDisplayAsOverride(columnId, formatId) ?? Promise.resolve();
	}

	clearDisplayAsOverride(columnId: string): Promise<void> {
		return this.views?.clearDisplayAsOverride(columnId) ?? Promise.resolve();
	}

	setViewOptionOverride(pluginId: string, key: string, value: unknown): Promise<void> {
		return this.views?.setViewOptionOverride(pluginId, key, value) ?? Promise.resolve();
	}

	requestActiveViewSemanticDemand(): void {
		if (this.#semanticDemandQueued) return;
		this.#semanticDemandQueued = true;
		queueMicrotask(() => {
			this.#semanticDemandQueued = false;
			if (this.view.viewMode === 'details') return;
			this.environment.requestSemanticDemand?.(this);
		});
	}

	// Bottom panels

	togglePanel(id: string): void {
		this.activePanelId = this.activePanelId === id ? null : id;
	}

	closePanel(): void {
		this.activePanelId = null;
	}

	getPanelHeight(id: string): number {
		return this.panelHeights[id] ?? DEFAULT_PANEL_HEIGHT;
	}

	setPanelHeight(id: string, height: number): void {
		this.panelHeights = { ...this.panelHeights, [id]: height };
	}

	isPanelExpanded(id: string): boolean {
		return this.panelExpanded[id] ?? false;
	}

	setPanelExpanded(id: string, expanded: boolean): void {
		this.panelExpanded = { ...this.panelExpanded, [id]: expanded };
	}

	togglePanelExpanded(id: string): void {
		this.setPanelExpanded(id, !this.isPanelExpanded(id));
	}

	toggleTerminal(): void {
		this.togglePanel(TERMINAL_PANEL_ID);
	}

	get terminalVisible(): boolean {
		return this.activePanelId === TERMINAL_PANEL_ID;
	}

	set terminalVisible(visible: boolean) {
		if (visible) this.activePanelId = TERMINAL_PANEL_ID;
		else if (this.activePanelId === TERMINAL_PANEL_ID) this.activePanelId = null;
	}

	get terminalHeight(): number {
		return this.getPanelHeight(TERMINAL_PANEL_ID);
	}

	set terminalHeight(height: number) {
		this.setPanelHeight(TERMINAL_PANEL_ID, height);
	}

	get terminalExpanded(): boolean {
		return this.isPanelExpanded(TERMINAL_PANEL_ID);
	}

	set terminalExpanded(expanded: boolean) {
		this.setPanelExpanded(TERMINAL_PANEL_ID, expanded);
	}

	// Sub-toolbar and side panels: at most one of them is open.

	toggleSubToolbar(commandId: string, autoOpenEditor = false): void {
		this.subToolbarTouched = true;
		if (this.activeSubToolbarId === commandId) {
			this.activeSubToolbarId = null;
			this.#autoOpenEditorId = null;
		} else {
			this.#closeSortFilter();
			this.generalOptionsPanelOpen = false;
			this.#closeSearch();
			this.#closeViewConfiguration();
			this.activeSubToolbarId = commandId;
			this.#autoOpenEditorId = autoOpenEditor ? commandId : null;
		}
		this.view.pruneEphemeralGroups();
		this.environment.scheduleLayoutSave?.();
	}

	consumeSubToolbarEditorAutoOpen(commandId: string): boolean {
		if (this.#autoOpenEditorId !== commandId) return false;
		this.#autoOpenEditorId = null;
		return true;
	}

	closeSubToolbar(): void {
		this.subToolbarTouched = true;
		this.activeSubToolbarId = null;
		this.view.pruneEphemeralGroups();
		this.environment.scheduleLayoutSave?.();
	}

	copySubToolbarFromSource(source: PaneContext): void {
		this.activeSubToolbarId = source.activeSubToolbarId;
		this.subToolbarTouched = source.subToolbarTouched;
	}

	#closeOpenSubToolbar(): void {
		if (this.activeSubToolbarId !== null) {
			this.activeSubToolbarId = null;
			this.subToolbarTouched = true;
		}
	}

	#closeViewConfiguration(): void {
		this.viewConfigurationPanelOpen = false;
		this.viewConfigurationPage = 'root';
		this.configurePropertyId = null;
	}

	#closeSortFilter(): void {
		this.sortFilterPanelOpen = false;
		this.sortFilterPanelSection = 'sort';
	}

	#closeSearch(): void {
		if (!this.searchPanelOpen) return;
		this.searchPanelOpen = false;
		this.explorer?.paneSearch?.clear();
	}

	openSearchPanel(reset = true): void {
		this.#closeViewConfiguration();
		this.#closeSortFilter();
		this.generalOptionsPanelOpen = false;
		this.#closeOpenSubToolbar();
		if (reset) this.explorer?.paneSearch?.resetToDefaults();
		this.searchPanelOpen = true;
		this.view.pruneEphemeralGroups();
	}

	/** "New saved view": the explorer's create dialog for the shown folder. */
	async openCreateSavedView(): Promise<void> {
		const views = this.views;
		const explorer = this.explorer as { viewManager?: { viewMode: string }; workspace?: () => { properties: unknown[] } } | null;
		if (!views || !this.currentPath || !explorer?.viewManager) return;
		holdKeysForField();
		const { openCreateSavedViewFlow } = await import('$lib/explorer/saved-views/create-saved-view');
		await openCreateSavedViewFlow(views, explorer.viewManager.viewMode, (explorer.workspace?.().properties.length ?? 0) > 0);
	}

	/** Ctrl+F: the panel opens on a fresh query with its field focused. */
	focusSearchField(): void {
		this.explorer?.paneSearch?.requestFocus();
	}

	toggleSearchPanel(): void {
		if (this.searchPanelOpen) this.closeSearchPanel();
		else this.openSearchPanel();
	}

	closeSearchPanel(): void {
		if (!this.searchPanelOpen) return;
		this.#closeSearch();
		this.view.pruneEphemeralGroups();
	}

	openSearchSubToolbar(reset = true): void {
		this.openSearchPanel(reset);
	}

	toggleSearchSubToolbar(): void {
		this.toggleSearchPanel();
	}

	#openViewConfiguration(page: ViewConfigurationPage, propertyId: string | null): void {
		this.#closeSortFilter();
		this.generalOptionsPanelOpen = false;
		this.#closeSearch();
		this.viewConfigurationPanelOpen = true;
		this.viewConfigurationPage = page;
		this.configurePropertyId = propertyId;
	}

	toggleViewConfigurationPanel(): void {
		if (this.viewConfigurationPanelOpen) this.#closeViewConfiguration();
		else this.#openViewConfiguration('root', null);
	}

	closeViewConfigurationPanel(): void {
		this.#closeViewConfiguration();
	}

	openPropertiesView(): void {
		this.#openViewConfiguration('properties', null);
	}

	openConfigurePropertyView(propertyId: string): void {
		this.#openViewConfiguration('property', propertyId);
	}

	backFromConfigurePropertyView(): void {
		this.viewConfigurationPage = 'properties';
		this.configurePropertyId = null;
	}

	backFromPropertiesView(): void {
		this.viewConfigurationPage = 'root';
	}

	/** Goes back to the root page when the properties page is not offered for this view mode. */
	validateViewConfigurationPage(_viewMode: string, propertiesViewAvailable = true): void {
		if (this.viewConfigurationPage !== 'root' && !propertiesViewAvailable) {
			this.viewConfigurationPage = 'root';
			this.configurePropertyId = null;
		}
	}

	toggleGeneralOptionsPanel(): void {
		if (this.generalOptionsPanelOpen) this.closeGeneralOptionsPanel();
		else this.openGeneralOptionsPanel();
	}

	openGeneralOptionsPanel(): void {
		this.#closeViewConfiguration();
		this.#closeSortFilter();
		this.#closeSearch();
		this.#closeOpenSubToolbar();
		this.generalOptionsPanelOpen = true;
		this.view.pruneEphemeralGroups();
	}

	closeGeneralOptionsPanel(): void {
		this.generalOptionsPanelOpen = false;
	}

	openSortFilterPanel(section: SortFilterSection): void {
		this.#closeViewConfiguration();
		this.generalOptionsPanelOpen = false;
		this.#closeSearch();
		this.#closeOpenSubToolbar();
		this.sortFilterPanelOpen = true;
		this.sortFilterPanelSection = section;
		this.view.pruneEphemeralGroups();
	}

	toggleSortFilterPanel(section: SortFilterSection): void {
		if (this.sortFilterPanelOpen && this.sortFilterPanelSection === section) this.closeSortFilterPanel();
		else this.openSortFilterPanel(section);
	}

	toggleSortFilterPanelOpen(): void {
		if (this.sortFilterPanelOpen) this.closeSortFilterPanel();
		else this.openSortFilterPanel('sort');
	}

	closeSortFilterPanel(): void {
		this.#closeSortFilter();
	}

	// Creating a folder or a file

	async openNewFolderModal(targetFolder?: string): Promise<string | undefined> {
		const folder = targetFolder || this.currentPath;
		const dialogs = this.environment.dialogs;
		if (!folder || !dialogs) return undefined;
		const created = await dialogs.newFolder(folder);
		if (!created) return undefined;
		await this.navigation.refresh();
		this.environment.events?.emit('core.directory.created', { path: created });
		return created;
	}

	async openNewFileModal(
		extension: string,
		defaultContent = '',
		options: NewFileOptions = {},
		targetFolder?: string
	): Promise<string | undefined> {
		const folder = targetFolder || this.currentPath;
		const dialogs = this.environment.dialogs;
		if (!folder || !dialogs) return undefined;
		const created = await dialogs.newFile(folder, extension, defaultContent);
		if (!created) return undefined;
		await this.navigation.refresh();
		const entry = this.environment.listing?.(this).find((e) => e.path === created) ?? {
			name: getLeafName(created),
			path: created,
			is_file: true,
			is_dir: false,
			is_workspace: false,
			size: 0,
			modified: null,
			created: null,
			exif_data: null
		};
		await options.afterCreate?.(entry);
		this.environment.events?.emit('core.file.created', { path: created });
		if (options.openPageTab) {
			this.view.selectedPaths = [created];
			await this.environment.openFileTab?.(this, entry, {
				focusEditor: true,
				originatingPane: this,
				skipReplacement: this.documentFlow
			});
		}
		return created;
	}

	// Restored folder

	async ensureRestoredDirectoryLoaded(): Promise<void> {
		if (this.#restoredLoad) return this.#restoredLoad;
		if (!this.#restoredLoadPending) return;
		this.#restoredLoad = (async () => {
			try {
				const nav = this.navigation;
				if (nav.currentPath) {
					await nav.restoreState(nav.currentPath, [...nav.history], nav.historyIndex, true);
					if (this.environment.rebindSavedViews) await this.environment.rebindSavedViews(this);
				}
				this.#restoredLoadPending = false;
			} finally {
				this.#restoredLoad = null;
			}
		})();
		return this.#restoredLoad;
	}

	// Snapshots

	toSnapshot(): PaneSnapshot {
		const view = this.view.read();
		const snapshot: PaneSnapshot = {
			id: this.id,
			path: this.navigation.currentPath,
			historyStack: [...this.navigation.history],
			historyIndex: this.navigation.historyIndex,
			viewMode: view.viewMode,
			sortMode: view.sortMode,
			sortOrder: view.sortOrder,
			sortCriteria: view.sortCriteria,
			filterGroup: view.filterGroup,
			selectedPaths: view.selectedPaths,
			groupBy: view.groupBy,
			groupDirection: view.groupDirection,
			collapsedGroups: view.collapsedGroups,
			filterScope: view.filterScope,
			showFiles: view.showFiles,
			activeSavedViewsByScope: { ...this.activeSavedViewsByScope }
		};
		if (this.view.columnConfig !== undefined) snapshot.columnConfig = structuredClone($state.snapshot(this.view.columnConfig));
		const subToolbar = pathBarSubToolbarSnapshotField(this.activeSubToolbarId, this.subToolbarTouched);
		if (subToolbar !== undefined) snapshot.activeSubToolbarId = subToolbar;
		if (this.viewConfigurationPanelOpen) snapshot.viewConfigurationPanelOpen = true;
		return snapshot;
	}

	static async fromSnapshot(
		snapshot: Partial<PaneSnapshot> & { id: string },
		loadDirectory = true,
		options: PaneOptions = {}
	): Promise<PaneContext> {
		const pane = new PaneContext(snapshot.id, options);
		if (snapshot.activeSavedViewsByScope && typeof snapshot.activeSavedViewsByScope === 'object')
			pane.activeSavedViewsByScope = { ...snapshot.activeSavedViewsByScope };

		const environment = pane.environment;
		const subToolbar = resolvePersistedSubToolbar(
			'activeSubToolbarId' in snapshot ? snapshot.activeSubToolbarId : undefined,
			environment.isSubToolbarAvailable ? (id) => environment.isSubToolbarAvailable!(id) : undefined
		);
		pane.subToolbarTouched = subToolbar.touched;
		pane.activeSubToolbarId = subToolbar.activeId;
		if (snapshot.viewConfigurationPanelOpen === true) pane.viewConfigurationPanelOpen = true;

		// Read into a plain state first, then hand it to the view (the explorer's, when it has one) whole.
		const view = pane.view.read();
		const defaults = pane.environment.defaultViewState?.() ?? fallbackFolderViewState();
		view.viewMode = typeof snapshot.viewMode === 'string' ? snapshot.viewMode : defaults.viewMode;
		if (Array.isArray(snapshot.sortCriteria) && snapshot.sortCriteria.length > 0) {
			view.sortCriteria = structuredClone(snapshot.sortCriteria);
			view.sortMode = snapshot.sortCriteria[0].property;
			view.sortOrder = snapshot.sortCriteria[0].order;
		} else if (typeof snapshot.sortMode === 'string') {
			view.sortMode = snapshot.sortMode;
			view.sortOrder = snapshot.sortOrder === 'desc' ? 'desc' : 'asc';
			view.sortCriteria = [{ property: view.sortMode, order: view.sortOrder }];
		}
		if (snapshot.filterGroup !== undefined) view.filterGroup = structuredClone(snapshot.filterGroup);
		if (snapshot.groupBy !== undefined) view.groupBy = snapshot.groupBy;
		view.groupDirection = snapshot.groupDirection === 'desc' ? 'desc' : 'asc';
		if (Array.isArray(snapshot.collapsedGroups)) view.collapsedGroups = [...snapshot.collapsedGroups];
		if (snapshot.filterScope !== undefined) view.filterScope = snapshot.filterScope;
		if (typeof snapshot.showFiles === 'boolean') view.showFiles = snapshot.showFiles;
		if (Array.isArray(snapshot.selectedPaths))
			view.selectedPaths = snapshot.selectedPaths.filter((p): p is string => typeof p === 'string');
		pane.view.restore(view);

		const path = typeof snapshot.path === 'string' ? snapshot.path : '';
		const history = Array.isArray(snapshot.historyStack) ? snapshot.historyStack : [];
		const index = typeof snapshot.historyIndex === 'number' ? snapshot.historyIndex : 0;
		await pane.navigation.restoreState(path, history, index, loadDirectory);
		if (!loadDirectory && path !== '') pane.#restoredLoadPending = true;
		return pane;
	}
}
