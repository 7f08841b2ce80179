// A pane's view: the mode and shared presentation state, its services, and the lists views render.
import { untrack } from 'svelte';
import { isFilesystemRoot, parentDir } from 'brenmoor-ui';
import { isParentEntry, makeFileEntry, PARENT_ENTRY_NAME, type FileEntry } from '../file-entry';
import { compileHiddenGlobMatchers, DEFAULT_HIDDEN_FILE_GLOBS, filterPlainVisible, isExplorerEntryGloballyVisible } from '../visibility';
import { firstRowsBefore, type FirstRows, type ListingColumns, type ListingRanks } from '../directory-runtime/listing-encoding';
import { rankedWorkspace, ranksByPath, type RankedPlaces } from './ranked-values';
import { pickFirstRows, type LeadAt } from './first-rows';
import { FilterService, type MetadataFieldInfo } from './filter-service.svelte';
import { normaliseFilterGroup, type FilterGroup, type FilterScope } from './filter-tree';
import { GroupService } from './group-service.svelte';
import { SelectionService } from './selection-service.svelte';
import { EditSession, type EditIdentity, type EditingCell } from './edit-session.svelte';
import { CardPanel } from './card-panel.svelte';
import { SelectionController } from './selection-controller';
import { SortService } from './sort-service.svelte';
import { encodeSortJob, type SortJob } from './sort-job';
import { listingStepOf, type ListingStep } from '../directory-runtime/listing-changes';
import { firstRowsThenRest, keepShownOrder, OFF_THREAD_SORT_MIN, OffThreadSorter, provisionalOrder, stepShownOrder } from './sort-worker-client';
import { createComparator, sortFiles, type SortContext, type SortCriteria, type SortOrder } from './sorting';
import { followingValues, type LoadingWatch } from './following-values';
import { isMetadataColumn, type MetadataFields, type WorkspaceFields } from './workspace-fields';
import { ALL_FILES_GROUP, type FileGroupData } from './grouping';
import { runInSlices, type SliceRun } from './slices';
import type { ViewStateHost } from '$lib/plugins/types';
import { afterRowsDrawn } from '$lib/core/secondary-chrome.svelte';

/** The explorer section of the preferences, as the core sends it. */
export interface ExplorerPreferences {
	view_mode?: string;
	sort_mode?: string;
	sort_order?: string;
	default_sort_criteria?: { property: string; order?: string }[];
	default_filter_group?: unknown;
	default_group_by?: string | null;
	default_filter_scope?: string;
	default_show_files?: boolean;
	default_view_item_size?: number;
	show_hidden_files?: boolean;
	hidden_file_globs?: string[];
	show_parent_dir?: boolean;
	folders_first?: boolean;
	show_file_extensions?: boolean;
}

export interface DirectoryViewState {
	viewMode: string;
	sortCriteria: SortCriteria[];
	filterGroup: FilterGroup;
	groupBy: string | null;
	groupDirection: SortOrder;
	collapsedGroups: string[];
	filterScope: FilterScope;
	showFiles: boolean;
}

export interface ViewProviderInfo {
	id: string;
	name: string;
	priority: number;
	workspaceOnly?: boolean;
	defaultItemSizePreset?: string | null;
}

export const BUILT_IN_VIEW_PROVIDERS: readonly ViewProviderInfo[] = [
	{ id: 'details', name: 'Details', priority: 1 },
	{ id: 'thumbnails', name: 'Grid', priority: 2, defaultItemSizePreset: 'md' },
	{ id: 'masonry', name: 'Masonry', priority: 3, defaultItemSizePreset: 'md' },
	{ id: 'gallery', name: 'Gallery', priority: 4, defaultItemSizePreset: 'sm' },
	{ id: 'column', name: 'Columns', priority: 5 },
	{ id: 'boards', name: 'Boards', priority: 7, workspaceOnly: true, defaultItemSizePreset: 'md' },
	{ id: 'calendar', name: 'Calendar', priority: 8 }
];

export const ITEM_SIZE_TICKS: Record<string, readonly [number, number, number]> = {
	thumbnails: [56, 68, 92],
	gallery: [56, 68, 92],
	masonry: [72, 92, 120],
	boards: [200, 267, 333]
};
export const ITEM_SIZE_TICK_LABELS = ['S', 'M', 'L'] as const;
const THUMBNAIL_FAMILY = new Set(['thumbnails', 'masonry', 'gallery']);

const presetTick = (preset: string) => (preset === 'sm' ? 0 : preset === 'md' ? 1 : 2);

export function explorerDefaultItemSize(prefs: ExplorerPreferences): number {
	const raw = prefs.default_view_item_size;
	if (typeof raw !== 'number' || !Number.isFinite(raw)) return 256;
	return Math.min(512, Math.max(64, Math.round(raw)));
}

/** The view registry as the view manager asks it. */
export interface ViewLookup {
	getView(id: string): { defaultItemSizePreset?: string | null; createViewState?(host: ViewStateHost): unknown } | undefined;
	isViewAvailable(id: string, hasPropertySchema: boolean): boolean;
	getFallbackViewId(hasPropertySchema: boolean): string;
}

export function defaultItemSizeFor(
	mode: string,
	prefs: ExplorerPreferences,
	providers: readonly ViewProviderInfo[] | ViewLookup = BUILT_IN_VIEW_PROVIDERS
): number {
	if (mode === 'details') return explorerDefaultItemSize(prefs);
	const preset = 'getView' in providers ? providers.getView(mode)?.defaultItemSizePreset : providers.find((p) => p.id === mode)?.defaultItemSizePreset;
	const ticks = ITEM_SIZE_TICKS[mode];
	return preset && ticks ? ticks[presetTick(preset)] : explorerDefaultItemSize(prefs);
}

/** The view state of a folder without saved views, from the preferences. */
export function explorerDefaults(prefs: ExplorerPreferences): DirectoryViewState {
	const stored = prefs.default_sort_criteria ?? [];
	const sortCriteria: SortCriteria[] =
		stored.length > 0
			? stored.map((c) => ({ property: c.property, order: c.order === 'desc' ? 'desc' : 'asc' }))
			: [{ property: prefs.sort_mode || 'name', order: prefs.sort_order === 'desc' ? 'desc' : 'asc' }];
	return {
		viewMode: prefs.view_mode || 'details',
		sortCriteria,
		filterGroup: normaliseFilterGroup(prefs.default_filter_group),
		groupBy: prefs.default_group_by || null,
		groupDirection: 'asc',
		collapsedGroups: [],
		filterScope: prefs.default_filter_scope === 'flatten' ? 'flatten' : 'current',
		showFiles: prefs.default_show_files !== false
	};
}

/** The view registry's fallback when a Workspace-only mode is no longer offered. */
export function fallbackViewMode(available: readonly ViewProviderInfo[]): string {
	if (available.some((p) => p.id === 'details')) return 'details';
	const first = [...available].sort((a, b) => a.priority - b.priority || a.id.localeCompare(b.id))[0];
	return first?.id ?? 'details';
}


export function parentEntryFor(path: string): FileEntry {
	return makeFileEntry(PARENT_ENTRY_NAME, path, { is_dir: true });
}

const snapshot = <T>(value: T): T => $state.snapshot(value) as T;


const sameOrdering = (a: SortRequest, b: SortRequest) =>
	a.context.foldersFirst === b.context.foldersFirst &&
	a.criteria.length === b.criteria.length &&
	a.criteria.every((c, i) => c.property === b.criteria[i].property && c.order === b.criteria[i].order);

/** The visible entries and what they were chosen from. */
interface Listed {
	source: FileEntry[];
	parent: FileEntry | null;
	/** The listing filtered, and the test it passed. */
	listing: readonly FileEntry[];
	predicate: (entry: FileEntry) => boolean;
	/**
	 * What the test depends on when the filter has no conditions (and no search is shown), so
	 * an entry that stayed in the listing keeps its place in or out of the source; null otherwise.
	 */
	plainFilter: { showHidden: boolean; showFiles: boolean; globs: unknown } | null;
	/** How many folders and files the source holds, once counted. */
	listedCount: number | null;
}

const samePlainFilter = (a: Listed['plainFilter'], b: Listed['plainFilter']) =>
	a !== null && b !== null && a.showHidden === b.showHidden && a.showFiles === b.showFiles && a.globs === b.globs;

const isListed = (entry: FileEntry) => entry.is_dir || entry.is_file;

function listedCountOf(listed: Listed): number {
	if (listed.listedCount === null) {
		let count = 0;
		for (const entry of listed.source) if (isListed(entry)) count++;
		listed.listedCount = count;
	}
	return listed.listedCount;
}

/**
 * The source of a listing one step on from `before`'s, tested again only where the step
 * touched it; null when an entry changed in place comes into view (its place is not known here).
 */
export function stepSource(
	before: readonly FileEntry[],
	step: ListingStep,
	test: (entry: FileEntry) => boolean
): { source: FileEntry[]; listedChange: number } | null {
	for (const [was, now] of step.placed) if (!test(was) && test(now)) return null;
	let listedChange = 0;
	let source: FileEntry[];
	if (step.removed.length === 0) source = before.slice();
	else {
		const gone = new Set(step.removed);
		source = [];
		for (const entry of before) {
			if (!gone.has(entry)) {
				source.push(entry);
				continue;
			}
			if (isListed(entry)) listedChange--;
			const now = step.placed.get(entry);
			if (now !== undefined && test(now)) {
				source.push(now);
				if (isListed(now)) listedChange++;
			}
		}
	}
	const inPlace = step.placed.size === 0 ? null : new Set(step.placed.values());
	for (const entry of step.added) {
		if (inPlace?.has(entry) || !test(entry)) continue;
		source.push(entry);
		if (isListed(entry)) listedChange++;
	}
	return { source, listedChange };
}

// Criteria the comparator and the worker read from the listing alone.
const LISTING_FIELDS = new Set(['name', 'size', 'created', 'modified', 'type', 'extension', 'fileType']);

/** Whether a sort led by `property` can be asked of the core: a Workspace property, not a listing field or metadata. */
export const sortableByCore = (property: string): boolean => !LISTING_FIELDS.has(property) && !isMetadataColumn(property);

/**
 * The context for a sort by `criteria` that follows each sorted Workspace property's one values
 * revision and reads the values themselves untracked. Unchanged when the workspace has no revisions.
 */
function followingValueRevisions(context: SortContext, criteria: readonly SortCriteria[]): SortContext & { loading?: LoadingWatch } {
	const ids = criteria.map((c) => c.property).filter((id) => !LISTING_FIELDS.has(id));
	const { workspace, loading } = followingValues(context.workspace, ids);
	return loading ? { ...context, workspace, loading } : context;
}

/**
 * The request's context with the Workspace values its job already read, by index into the
 * source: a first screen picked from thousands of entries compares each entry more than once.
 */
function jobValuesContext(request: SortRequest): SortContext {
	const job = request.job;
	if (!job || Object.keys(job.properties).length === 0) return request.context;
	const indexOf = new Map<string, string>();
	request.source.forEach((f, i) => indexOf.set(f.path, String(i)));
	const workspace: WorkspaceFields = {
		isInWorkspace: job.inWorkspace,
		properties: Object.values(job.properties).map((p) => p.def),
		getProperty: (id) => job.properties[id]?.def,
		fileIdForPath: (path) => indexOf.get(path),
		getPropertyValueByFileId: (index, id) => job.properties[id]?.values[Number(index)],
		getPropertyValue: () => undefined
	};
	return { ...request.context, workspace };
}

/** Listings at least this long are filtered and grouped in slices, the window answering between them. */
export const SLICED_ROWS_MIN = OFF_THREAD_SORT_MIN;

// The listing fields a filter reads from the entry alone.
const ENTRY_FILTER_FIELDS = new Set(['name', 'extension', 'type', 'size', 'created', 'modified']);

/** What a filter pass read: the same inputs give the same entries. */
interface FilterKey {
	listing: readonly FileEntry[];
	root: FilterGroup;
	scope: FilterScope;
	showFiles: boolean;
	showHidden: boolean;
	globs: unknown;
	parent: string | null;
	revisions: string;
}

const sameFilterKey = (a: FilterKey, b: FilterKey) =>
	a.listing === b.listing &&
	a.root === b.root &&
	a.scope === b.scope &&
	a.showFiles === b.showFiles &&
	a.showHidden === b.showHidden &&
	a.globs === b.globs &&
	a.parent === b.parent &&
	a.revisions === b.revisions;

/** What a grouping pass read. */
interface GroupKey {
	sorted: readonly FileEntry[];
	field: string;
	direction: SortOrder;
	revision: number;
}

const sameGroupKey = (a: GroupKey, b: GroupKey) => a.sorted === b.sorted && a.field === b.field && a.direction === b.direction && a.revision === b.revision;

interface SortRequest {
	listed: Listed;
	source: FileEntry[];
	criteria: SortCriteria[];
	context: SortContext;
	parent: FileEntry | null;
	/** Set when the list is long enough to sort on the worker. */
	job: SortJob | null;
	/** Set when some value the job read was still being fetched: the worker waits for the values. */
	waiting: boolean;
}

export interface PaneSearchState {
	active: boolean;
	hits: readonly FileEntry[];
	basePath: string;
}

/** What the view manager reads of and asks of its pane. */
export interface ViewManagerPane {
	readonly id: string;
	readonly pickerMode: boolean;
	readonly documentFlow?: boolean;
	currentPath(): string;
	shallowListing(): readonly FileEntry[];
	recursiveListing(): { path: string; files: readonly FileEntry[] } | null;
	search(): PaneSearchState;
	workspace(): WorkspaceFields;
	metadata(): MetadataFields;
	metadataColumns(): MetadataFieldInfo[];
	allMetadataFields(): MetadataFieldInfo[];
	preferences(): ExplorerPreferences;
	/** Applies a mode's column factory, or rebuilds the broad-search overlay when it is on. */
	applyColumnFactoryForMode(mode: string): void;
	closeSortFilterPanel(): void;
	requestActiveViewSemanticDemand(): void;
	saveAutomaticState(): void;
	setLastSelectedPath(path: string): void;
	calendarDefaultDateSource(): string;
	openFileTab(path: string, options: { previewProviderId?: string; originatingPaneId: string; skipReplacement: boolean }): void;
	/** The registered views; the built-in table when absent. */
	views?(): ViewLookup;
}

export class ViewManager {
	#mode = $state('details');
	#itemSize = $state<number | null>(null);
	#compactRows = $state(false);
	// Each view mode's own state (a calendar's dates, a board's columns), made by its provider.
	readonly #modeStates = new Map<string, unknown>();
	/** The pane's one cell in edit mode: a name being renamed or a property being edited. */
	readonly identity: EditIdentity = {
		memberOf: (path) => this.#pane.workspace().fileIdForPath(path),
		memberWasAt: (path) => this.#pane.workspace().memberIdAt?.(path),
		pathOf: (member) => this.#pane.workspace().pathForFileId?.(member),
		lists: (path) => this.listsPath(path),
		seek: () => this.#pane.workspace().readMembersAgain?.()
	};
	readonly edit = new EditSession(this.identity);
	/** The open "Edit properties" panel of a card view, on its member's card. */
	readonly cardPanel = new CardPanel(this.identity);
	/** Every view's clicks and keys go through this one controller. */
	readonly controller: SelectionController = new SelectionController(this);

	readonly selection = new SelectionService((path) => this.#entryByPath.get(path));
	readonly filter: FilterService;
	readonly sort: SortService;
	readonly group: GroupService;
	readonly #pane: ViewManagerPane;

	constructor(pane: ViewManagerPane) {
		this.#pane = pane;
		const requestViewValues = () => pane.requestActiveViewSemanticDemand();
		this.sort = new SortService({
			context: () => ({ foldersFirst: pane.preferences().folders_first !== false, workspace: pane.workspace(), metadata: pane.metadata() }),
			requestViewValues
		});
		this.group = new GroupService({ workspace: () => pane.workspace(), saveAutomaticState: () => pane.saveAutomaticState(), requestViewValues });
		this.filter = new FilterService({
			workspace: () => pane.workspace(),
			metadata: () => pane.metadata(),
			metadataColumns: () => pane.metadataColumns(),
			allMetadataFields: () => pane.allMetadataFields(),
			requestViewValues
		});
	}

	#hiddenGlobs = $derived.by(() => compileHiddenGlobMatchers(this.#pane.preferences().hidden_file_globs ?? DEFAULT_HIDDEN_FILE_GLOBS));

	#visibility(): (entry: FileEntry) => boolean {
		const showHidden = this.#pane.preferences().show_hidden_files === true;
		const globs = this.#hiddenGlobs;
		return (entry) => isExplorerEntryGloballyVisible(entry.name, entry.path, showHidden, globs);
	}

	readonly sortedFiles: FileEntry[] = $derived.by(() => this.#sorted());
	// The groups of the sorted files; null while a long list's groups are still being made and
	// there are none of the same field to show meanwhile.
	readonly #grouping: FileGroupData[] | null = $derived.by(() => this.#groups());
	get groupedFiles(): FileGroupData[] {
		return this.#grouping ?? [{ id: ALL_FILES_GROUP, label: 'All Files', files: this.sortedFiles, presentation: 'plain' }];
	}
	// The selection's focused path resolves to the entry the listing holds now.
	readonly #entryByPath = $derived.by(() => {
		const byPath = new Map<string, FileEntry>();
		for (const file of this.sortedFiles) byPath.set(file.path, file);
		return byPath;
	});
	readonly displayOrderFiles: FileEntry[] = $derived.by(() => {
		if (!this.isGrouped) return this.sortedFiles;
		return this.groupedFiles.filter((g) => !this.group.isCollapsed(g.id)).flatMap((g) => g.files);
	});

	// The visible entries, apart from the criteria, so a new sort order does not filter again.
	#listed: Listed = $derived.by(() => this.#visibleEntries());
	#lastListed: Listed | null = null;
	// What is to be sorted, read in one place so that any change makes a new request.
	#request: SortRequest = $derived.by(() => this.#sortRequest());
	#sorter: OffThreadSorter | null = null;
	#destroyed = false;
	#sorterFailed = $state(false);
	#offThread = $state.raw<{ request: SortRequest; sorted: FileEntry[] } | null>(null);
	#started: SortRequest | null = null;
	/** The order last shown; `exact` when it is the full sort's. */
	#shown: { request: SortRequest; sorted: FileEntry[]; exact: boolean } | null = null;

	// A long listing's filter pass running in slices, and the last one finished.
	#filtering: { key: FilterKey; run: SliceRun } | null = null;
	#filtered = $state.raw<{ key: FilterKey; listed: Listed } | null>(null);
	#groupingRun: { key: GroupKey; run: SliceRun } | null = null;
	#grouped = $state.raw<{ key: GroupKey; groups: FileGroupData[] } | null>(null);

	#visibleEntries(): Listed {
		const pane = this.#pane;
		const search = pane.search();
		const visible = this.#visibility();
		if (search.active) {
			return (this.#lastListed = { source: search.hits.filter(visible), parent: null, listing: search.hits, predicate: visible, plainFilter: null, listedCount: null });
		}
		const path = pane.currentPath();
		const flatten = this.filter.filterScope === 'flatten' && this.filter.hasConditions;
		const recursive = pane.recursiveListing();
		const listing = flatten && recursive && recursive.path === path && recursive.files.length > 0 ? recursive.files : pane.shallowListing();
		const predicate = this.filter.createPredicate(visible);
		const test = (e: FileEntry) => !isParentEntry(e) && predicate(e);
		const plainFilter = this.filter.hasConditions
			? null
			: { showHidden: pane.preferences().show_hidden_files === true, showFiles: this.filter.showFiles, globs: this.#hiddenGlobs };
		// A listing brought up to date by a few changes tests only the entries they touched.
		const before = this.#lastListed;
		const step = listingStepOf(listing);
		const stepped =
			before && step && step.from === before.listing && samePlainFilter(before.plainFilter, plainFilter)
				? stepSource(before.source, step, test)
				: null;
		let parent: FileEntry | null = null;
		if (pane.preferences().show_parent_dir === true && !flatten && path !== '' && !isFilesystemRoot(path)) {
			const above = parentDir(path);
			if (above !== '') parent = parentEntryFor(above);
		}
		// A new filter or new values over the listing shown: the entries shown stay until the pass
		// over a long listing is done in slices. A listing of its own is filtered at once.
		if (!stepped && !plainFilter && before && before.listing === listing && listing.length >= SLICED_ROWS_MIN && (before.parent?.path ?? null) === (parent?.path ?? null)) {
			const revisions = this.#followedFilterRevisions();
			if (revisions !== null) {
				const key: FilterKey = {
					listing,
					root: this.filter.filterGroup,
					scope: this.filter.filterScope,
					showFiles: this.filter.showFiles,
					showHidden: pane.preferences().show_hidden_files === true,
					globs: this.#hiddenGlobs,
					parent: parent?.path ?? null,
					revisions
				};
				const done = this.#filtered;
				if (done && sameFilterKey(done.key, key)) return (this.#lastListed = done.listed);
				this.#filterInSlices(key, { source: [], parent, listing, predicate: test, plainFilter: null, listedCount: null });
				return before;
			}
		}
		this.#stopFiltering();
		const source =
			stepped?.source ??
			(plainFilter ? filterPlainVisible(listing, plainFilter.showHidden, plainFilter.showFiles, plainFilter.globs) : listing.filter(test));
		const listedCount = stepped && before?.listedCount != null ? before.listedCount + stepped.listedChange : null;
		return (this.#lastListed = { source, parent, listing, predicate: test, plainFilter, listedCount });
	}

	/**
	 * The values revisions of the filter's Workspace properties, when every condition reads the
	 * entry or such a property; null when one reads something else (metadata), whose changes only
	 * a pass on the spot follows.
	 */
	#followedFilterRevisions(): string | null {
		const workspace = this.#pane.workspace();
		const revisions: number[] = [];
		for (const { property } of this.filter.conditions) {
			if (ENTRY_FILTER_FIELDS.has(property)) continue;
			if (!workspace.isInWorkspace || !workspace.valuesRevision || !workspace.getProperty(property)) return null;
			revisions.push(workspace.valuesRevision(property));
		}
		return revisions.join(',');
	}

	#filterInSlices(key: FilterKey, listed: Listed) {
		if (this.#filtering && sameFilterKey(this.#filtering.key, key)) return;
		this.#stopFiltering();
		const { listing, predicate } = listed;
		const source = listed.source;
		const run = runInSlices(listing.length, (i) => {
			if (predicate(listing[i])) source.push(listing[i]);
		});
		this.#filtering = { key, run };
		run.done.then(
			(finished) => {
				if (!finished || this.#filtering?.run !== run) return;
				this.#filtering = null;
				this.#filtered = { key, listed };
			},
			(err) => {
				if (this.#filtering?.run !== run) return;
				this.#filtering = null;
				console.warn('Filtering in slices failed; filtering at once instead', err);
				this.#filtered = { key, listed: { ...listed, source: listing.filter(predicate) } };
			}
		);
	}

	#stopFiltering() {
		this.#filtering?.run.stop();
		this.#filtering = null;
	}

	#groups(): FileGroupData[] | null {
		const sorted = this.sortedFiles;
		if (!this.group.isActive) {
			this.#stopGrouping();
			return [{ id: ALL_FILES_GROUP, label: 'All Files', files: [...sorted], presentation: 'plain' }];
		}
		// A board's columns are its groups: it waits for none.
		const grouper = sorted.length >= SLICED_ROWS_MIN && this.#mode !== 'boards' ? this.group.grouper() : null;
		if (!grouper) {
			this.#stopGrouping();
			return this.group.groupFiles(sorted);
		}
		const field = this.group.groupBy!;
		const workspace = this.#pane.workspace();
		const key: GroupKey = { sorted, field, direction: this.group.direction, revision: workspace.getProperty(field) ? (workspace.valuesRevision?.(field) ?? 0) : 0 };
		const done = this.#grouped;
		if (done && sameGroupKey(done.key, key)) return done.groups;
		if (!this.#groupingRun || !sameGroupKey(this.#groupingRun.key, key)) {
			this.#stopGrouping();
			const run = runInSlices(sorted.length, (i) => grouper.add(sorted[i]));
			this.#groupingRun = { key, run };
			run.done.then(
				(finished) => {
					if (!finished || this.#groupingRun?.run !== run) return;
					this.#groupingRun = null;
					this.#grouped = { key, groups: grouper.groups() };
				},
				(err) => {
					if (this.#groupingRun?.run !== run) return;
					this.#groupingRun = null;
					console.warn('Grouping in slices failed; grouping at once instead', err);
					this.#grouped = { key, groups: this.group.groupFiles(sorted) };
				}
			);
		}
		// Meanwhile the groups of the same field stay, or the list shows ungrouped.
		return done && done.key.field === field && done.key.direction === key.direction ? done.groups : null;
	}

	#stopGrouping() {
		this.#groupingRun?.run.stop();
		this.#groupingRun = null;
	}

	// The core's places of the listing by the property the view is led by, read in place of its
	// values until they arrive.
	#ranked: { folder: string; property: string; byPath: RankedPlaces } | null = null;

	#rankedContext(context: SortContext, criteria: readonly SortCriteria[]): SortContext {
		const ranked = this.#ranked;
		if (!ranked) return context;
		const workspace = context.workspace;
		workspace.valuesRevision?.(ranked.property);
		const current = this.#pane.currentPath();
		if (criteria[0]?.property !== ranked.property || workspace.holdsValuesOf?.(ranked.property) || (current && current !== ranked.folder)) {
			this.#ranked = null;
			return context;
		}
		return { ...context, workspace: rankedWorkspace(workspace, ranked.property, ranked.byPath) };
	}

	#sortRequest(): SortRequest {
		const listed = this.#listed;
		const { source, parent } = listed;
		const criteria = this.sort.criteria.map((c) => ({ ...c }));
		const context = followingValueRevisions(this.#rankedContext(this.sort.context(), criteria), criteria);
		const job =
			source.length >= OFF_THREAD_SORT_MIN && OffThreadSorter.supported && !this.#sorterFailed
				? encodeSortJob(source, criteria, context, snapshot, false)
				: null;
		return { listed, source, criteria, context, parent, job, waiting: !!job && context.loading?.seen === true };
	}

	#sorted(): FileEntry[] {
		const request = this.#request;
		let sorted: FileEntry[];
		let exact = true;
		if (!request.job) sorted = sortFiles(request.source, request.criteria, request.context);
		else {
			const done = this.#offThread;
			const shown = this.#shown;
			const stepped = done?.request === request ? null : this.#stepped(request);
			if (done?.request === request) sorted = done.sorted;
			else if (stepped?.exact) sorted = stepped.sorted;
			else {
				exact = false;
				// A sort by values still being fetched would be answered and dropped: the worker gets the
				// request the fetched values make.
				if (request.waiting) this.#started = request;
				else this.#startOffThread(request);
				// The same entries in a new order keep their current order until the worker answers, and
				// so does a listing that differs from the shown one by a few entries (those placed by
				// the comparator); any other listing shows its first rows in their final place at once.
				sorted =
					shown?.request.source === request.source
						? shown.sorted
						: (stepped?.sorted ??
							this.#afterFirstRows(request) ??
							(shown && sameOrdering(shown.request, request)
								? keepShownOrder(shown.sorted, request.source, createComparator(request.criteria, request.context))
								: null) ??
							provisionalOrder(request.source, request.criteria, jobValuesContext(request)));
			}
		}
		this.#shown = { request, sorted, exact };
		return request.parent ? [request.parent, ...sorted] : sorted;
	}

	// A listing made whole after its first rows were shown keeps those rows, in their order, first.
	#afterFirstRows(request: SortRequest): FileEntry[] | null {
		const shown = this.#shown;
		const first = firstRowsBefore(request.listed.listing);
		if (!shown || !first || shown.request.listed.listing !== first || !shown.exact || !sameOrdering(shown.request, request)) return null;
		if (!samePlainFilter(shown.request.listed.plainFilter, request.listed.plainFilter)) return null;
		return firstRowsThenRest(shown.sorted, request.source);
	}

	/**
	 * The first rows of a large listing of `folder`, picked from its columns, when this pane shows
	 * it with no filter, search or groups, sorted by listing fields or by Workspace properties (by
	 * the values held now, as the first screen before the sorted listing would be); else null.
	 */
	firstRowsOf(folder: string, columns: ListingColumns, ranked?: ListingRanks): FirstRows | null {
		const pane = this.#pane;
		if (this.#mode !== 'details' && !THUMBNAIL_FAMILY.has(this.#mode)) return null;
		if (pane.search().active || this.filter.hasConditions || this.group.isActive) return null;
		const criteria = this.sort.criteria;
		let context = this.sort.context();
		let leadAt: LeadAt | undefined;
		let places: RankedPlaces | undefined;
		if (ranked && this.ordersByRanks(ranked.property)) {
			places = ranksByPath(folder, columns, ranked);
			this.#ranked = { folder, property: ranked.property, byPath: places };
			context = { ...context, workspace: rankedWorkspace(context.workspace, ranked.property, places) };
			leadAt = (i, property) => {
				const rank = property === ranked.property ? ranked.ranks[i] : undefined;
				return rank === undefined ? undefined : { valueNumber: rank };
			};
		}
		const workspace = context.workspace;
		const byListing = criteria.every((c) => LISTING_FIELDS.has(c.property));
		if (!byListing && !criteria.every((c) => LISTING_FIELDS.has(c.property) || (workspace.isInWorkspace && workspace.getProperty(c.property)))) return null;
		const filter = { showHidden: pane.preferences().show_hidden_files === true, showFiles: this.filter.showFiles, globs: this.#hiddenGlobs };
		const first = untrack(() => pickFirstRows(folder, columns, criteria, context, filter, undefined, !byListing, leadAt));
		// The first rows' own sort reads their places without the table of every path.
		places?.hold(first.entries, first.indexes);
		return first;
	}

	/** Whether the sort led by `property` can be asked of the core: a Workspace property, not a listing field or metadata. */
	sortsByProperty(property: string): boolean {
		return sortableByCore(property);
	}

	/**
	 * Whether the view's first screen is the core's order by `property`: shown by its first rows
	 * (no filter, search or groups), sorted by that property first and by listing fields after it.
	 */
	ordersByRanks(property: string): boolean {
		if (this.#mode !== 'details' && !THUMBNAIL_FAMILY.has(this.#mode)) return false;
		if (this.#pane.search().active || this.filter.hasConditions || this.group.isActive) return false;
		const [lead, ...rest] = this.sort.criteria;
		return lead?.property === property && this.sortsByProperty(property) && rest.every((c) => LISTING_FIELDS.has(c.property));
	}

	// A listing brought up to date by a few changes since the shown one carries the shown order
	// over by those changes alone; when the shown order was the full sort and nothing put in ties
	// with a neighbour, the result is the full sort's and no worker is asked.
	#stepped(request: SortRequest): { sorted: FileEntry[]; exact: boolean } | null {
		const shown = this.#shown;
		if (!shown || shown.request.source === request.source || !sameOrdering(shown.request, request)) return null;
		const step = listingStepOf(request.listed.listing);
		if (!step || step.from !== shown.request.listed.listing || !samePlainFilter(shown.request.listed.plainFilter, request.listed.plainFilter)) {
			return null;
		}
		const listedCount = listedCountOf(request.listed);
		const stepped = stepShownOrder(
			shown.sorted,
			step.removed,
			step.added.filter(request.listed.predicate),
			listedCount,
			createComparator(request.criteria, request.context)
		);
		if (!stepped) return null;
		const listingFields = request.criteria.every((c) => LISTING_FIELDS.has(c.property));
		return { sorted: stepped.sorted, exact: stepped.exact && shown.exact && listingFields };
	}

	#startOffThread(request: SortRequest) {
		if (this.#started === request || !request.job || this.#destroyed) return;
		this.#started = request;
		const sorter = (this.#sorter ??= new OffThreadSorter());
		// Handing the listing to the worker waits until the first rows are drawn.
		afterRowsDrawn(() => {
			if (this.#started === request && this.#sorter === sorter) this.#sortOffThread(sorter, request);
		});
	}

	#sortOffThread(sorter: OffThreadSorter, request: SortRequest) {
		if (!request.job) return;
		sorter.sort(request.source, request.job).then(
			(sorted) => {
				// A result for a listing or criteria that have changed since is dropped.
				if (sorted && this.#request === request) this.#offThread = { request, sorted };
			},
			(err) => {
				if (!this.#sorter) return; // stopped with the pane
				console.warn('Sorting on the worker failed; sorting here instead', err);
				this.#sorterFailed = true;
			}
		);
	}

	/** Stops the sort worker, if one was started. */
	destroy(): void {
		this.#destroyed = true;
		this.#stopFiltering();
		this.#stopGrouping();
		this.#sorter?.destroy();
		this.#sorter = null;
	}

	get isShowingSearchResults(): boolean {
		return this.#pane.search().active;
	}

	get searchBasePath(): string {
		return this.#pane.search().basePath;
	}

	/** Grouping is on and its groups are made. */
	get isGrouped(): boolean {
		return this.group.isActive && this.#grouping !== null;
	}

	get filterActive(): boolean {
		return this.filter.hasConditions;
	}

	get filterScope(): FilterScope {
		return this.filter.filterScope;
	}

	set filterScope(scope: FilterScope) {
		this.filter.filterScope = scope;
	}

	get viewMode(): string {
		return this.#mode;
	}

	set viewMode(mode: string) {
		const pane = this.#pane;
		if (pane.pickerMode && mode !== 'details') return;
		if (mode === this.#mode) return;
		const from = this.#mode;
		this.#mode = mode;
		this.selection.clear();
		this.#itemSize = mode === 'details' ? null : defaultItemSizeFor(mode, pane.preferences(), this.#viewProviders());
		pane.closeSortFilterPanel();
		const bothThumbnails = THUMBNAIL_FAMILY.has(from) && THUMBNAIL_FAMILY.has(mode);
		if ((mode === 'details' || THUMBNAIL_FAMILY.has(mode)) && !bothThumbnails) pane.applyColumnFactoryForMode(mode);
		if (pane.workspace().isInWorkspace) pane.requestActiveViewSemanticDemand();
	}

	get itemSize(): number | null {
		return this.#itemSize;
	}

	set itemSize(size: number | null) {
		if (size === this.#itemSize) return;
		this.#itemSize = size;
		this.#pane.saveAutomaticState();
	}

	get effectiveItemSize(): number {
		return this.#itemSize ?? defaultItemSizeFor(this.#mode, this.#pane.preferences(), this.#viewProviders());
	}

	/** After leaving a Workspace Folder: a mode that is no longer offered gives way to the fallback view. */
	ensureAvailableViewMode(): void {
		const views = this.#pane.views?.();
		if (!views) return;
		const hasPropertySchema = this.#pane.workspace().properties.length > 0;
		if (!views.isViewAvailable(this.#mode, hasPropertySchema)) this.viewMode = views.getFallbackViewId(hasPropertySchema);
	}

	#viewProviders(): readonly ViewProviderInfo[] | ViewLookup {
		return this.#pane.views?.() ?? BUILT_IN_VIEW_PROVIDERS;
	}

	get compactRows(): boolean {
		return this.#compactRows;
	}

	set compactRows(compact: boolean) {
		if (compact === this.#compactRows) return;
		this.#compactRows = compact;
		this.#pane.saveAutomaticState();
	}

	/**
	 * The state the provider of a view mode keeps in this pane, made by the provider on first
	 * use; nothing for a mode whose provider keeps none.
	 */
	viewState<T>(mode: string): T | undefined {
		if (this.#modeStates.has(mode)) return this.#modeStates.get(mode) as T;
		const create = this.#pane.views?.()?.getView(mode)?.createViewState;
		if (!create) return undefined;
		const state = create(this.#pane);
		this.#modeStates.set(mode, state);
		// The new state may add what the view places files by (a date source, a board column).
		this.#pane.requestActiveViewSemanticDemand();
		return state as T;
	}

	/** The state a view mode's provider already keeps in this pane, without making one. */
	existingViewState<T>(mode: string): T | undefined {
		return this.#modeStates.get(mode) as T | undefined;
	}

	/** Applies a folder's default view state without saving anything. */
	applyViewState(state: DirectoryViewState): void {
		this.#mode = this.#pane.pickerMode ? 'details' : state.viewMode;
		this.sort.criteria = state.sortCriteria;
		this.filter.filterGroup = state.filterGroup;
		this.group.clear();
		if (state.groupBy) this.group.groupBy = state.groupBy;
		this.group.direction = state.groupDirection;
		this.group.collapseAll(state.collapsedGroups);
		this.filter.filterScope = state.filterScope;
		this.filter.showFiles = state.showFiles;
		this.#itemSize = null;
		this.#compactRows = false;
	}

	applyExplorerDefaults(): void {
		this.applyViewState(explorerDefaults(this.#pane.preferences()));
	}

	get sortMode(): string {
		return this.sort.mode;
	}

	set sortMode(mode: string) {
		this.sort.mode = mode;
	}

	get sortOrder(): SortOrder {
		return this.sort.order;
	}

	set sortOrder(order: SortOrder) {
		this.sort.order = order;
	}

	cycleSortMode = () => this.sort.cycleMode();
	toggleSortOrder = () => this.sort.toggleOrder();

	get selectedFile(): FileEntry | null {
		return this.selection.selectedFile;
	}

	set selectedFile(entry: FileEntry | null) {
		this.selection.selectedFile = entry;
		this.#recordFocus();
	}

	get selectedPaths(): string[] {
		return this.selection.selectedPaths;
	}

	set selectedPaths(paths: string[]) {
		this.selection.selectedPaths = paths;
	}

	get selectedCount(): number {
		return this.selection.selectedCount;
	}

	isPathSelected = (path: string) => this.selection.isPathSelected(path);
	removeSelectedPath = (path: string) => this.selection.removeSelectedPath(path);
	replaceSelectedPath = (from: string, to: string) => this.selection.replaceSelectedPath(from, to);

	clearSelection(): void {
		this.selection.clear();
		this.#recordFocus();
	}

	selectSingle(entry: FileEntry | null): void {
		this.selection.selectSingle(entry);
		this.#recordFocus();
	}

	/** Before an item's menu opens: an unselected item becomes the only selection, a selected one the focused file. */
	selectForContextMenu(entry: FileEntry): void {
		if (this.selection.isPathSelected(entry.path)) this.selectedFile = entry;
		else this.selectSingle(entry);
	}

	selectAll(files: readonly FileEntry[] = this.displayOrderFiles): void {
		this.selection.selectAll(files);
		this.#recordFocus();
	}

	applyFileSelectionClick(files: readonly FileEntry[], entry: FileEntry, toggle: boolean, range: boolean): void {
		this.selection.applyFileSelectionClick(files, entry, toggle, range);
		this.#recordFocus();
	}

	get editingCell(): EditingCell | null {
		return this.edit.cell;
	}

	startEdit(filePath: string, columnId: string, element?: HTMLElement | null): void {
		this.edit.start(filePath, columnId, element);
	}

	cancelEdit(filePath: string, columnId: string): void {
		if (this.edit.isEditing(filePath, columnId)) this.edit.cancel();
	}

	/** Leaves the cell being edited: its editor's value is saved. */
	endEdit(): void {
		void this.edit.commit();
	}

	/** Whether the listing shown holds the path. */
	listsPath(path: string): boolean {
		return this.#entryByPath.has(path);
	}

	openFullscreen(file: FileEntry, previewProviderId?: string): void {
		this.#pane.openFileTab(file.path, {
			previewProviderId,
			originatingPaneId: this.#pane.id,
			skipReplacement: this.#pane.documentFlow === true
		});
	}

	#recordFocus() {
		this.#pane.setLastSelectedPath(this.selection.selectedFile?.path ?? '');
	}
}
