// Binds a pane to the saved views of the folder it shows and keeps its column layout where
// it belongs: in the active saved view, or as the folder's own layout.
import {
	fallbackFolderViewState,
	isCommandNotFound,
	type DefaultFolderViewState,
	type Invoke,
	type LayoutEventBus
} from '../deps';
import type { PaneContext } from '../center/pane-context.svelte';
import { normaliseFilterGroup } from '$lib/explorer/view-model/filter-tree';
import { remapMetadataDateColumnId } from '$lib/metadata/model/metadata-date-column-remap.logic';
import {
	applyExplicitToPane,
	applySavedViewToPane,
	explicitBaselineFromSavedView,
	explicitDefaultsFromDirectoryState,
	explicitFromPane,
	explicitStatesEqual,
	patchSavedViewStateFromPane,
	type ExplicitViewState,
	type SavedView
} from './saved-view-state.svelte';
import type { SavedViewEditHost } from './saved-view-edits.svelte';
import { onDemand } from '$lib/core/on-demand';

type SavedViewEdits = typeof import('./saved-view-edits.svelte');
type SavedViewWrites = typeof import('./saved-view-writes');

// The service's writes load with the first one, or after the first rows.
const writes = onDemand(() => import('./saved-view-writes'));

/** Loads the code of the saved views' writes. */
export const loadSavedViewWrites = (): Promise<unknown> => writes.load();

export interface ColumnLayoutBundle {
	columns: unknown[];
	calculationRowVisible?: boolean;
}

export interface SavedViewsServiceLike {
	listForScope(scope: string, workspaceRoot: string | null): Promise<SavedView[]>;
	saveView(scope: string, view: SavedView, workspaceRoot: string | null): Promise<void>;
	deleteView(scope: string, viewId: string, workspaceRoot: string | null): Promise<void>;
	reorderViews(scope: string, ids: string[], workspaceRoot: string | null): Promise<void>;
	getLastActive(paneId: string, scope: string): string | null | undefined;
}

export interface ColumnLayoutStoreLike {
	get(folder: string): Promise<ColumnLayoutBundle | null>;
	set(folder: string, bundle: ColumnLayoutBundle): Promise<void>;
}

export interface SavedViewsEnvironment {
	service: SavedViewsServiceLike;
	columnLayouts: ColumnLayoutStoreLike;
	events?: Pick<LayoutEventBus, 'emit'>;
	storageReady?(): Promise<void>;
	defaultViewState?(): DefaultFolderViewState;
	/** Root of the Workspace Folder the pane has loaded, if any. */
	loadedWorkspaceRoot?(pane: PaneContext): string | null;
	/** Root the pane's Workspace Folder manager resolved for this navigation (undefined: not asked). */
	resolvedWorkspaceRoot?(pane: PaneContext): string | null | undefined;
	/** Saved views of a folder the folder presentation index holds, if it holds it. */
	presentationSavedViews?(scope: string): SavedView[] | undefined;
	/** A Workspace Folder's saved views as read ahead for its binding's first read, once; undefined when none is held. */
	rootSavedViewsAhead?(root: string): Promise<SavedView[] | null> | undefined;
	isWorkspaceFolder?(path: string, pane?: PaneContext): Promise<boolean>;
	/** Gives a Workspace Folder's schema the list it now has. */
	setWorkspaceSavedViews?(pane: PaneContext, views: SavedView[]): void;
	/** The column manager's factory columns for a view mode. */
	columnSeed?(pane: PaneContext, viewMode: string): unknown[] | undefined;
	/** The column manager's current bundle. */
	currentColumns?(pane: PaneContext): ColumnLayoutBundle;
	restoreColumns?(pane: PaneContext, bundle: ColumnLayoutBundle | null): void;
	isBroadSearchOverlayActive?(pane: PaneContext): boolean;
	/** Puts the column manager into, or out of, the broad-search column overlay. */
	setBroadSearchOverlay?(pane: PaneContext, viewMode: string | null): void;
	/** Reloads the definitions of every pane bound to one of the scopes. */
	reloadPanesForScopes?(scopes: string[]): void;
	scheduleLayoutSave?(): void;
	/** Tells the user that an automatic save failed. */
	toastError?(message: string): void;
}

const SESSION_KEY_SEPARATOR = '\u0000';

export function savedViewsSessionKey(paneId: string, scope: string): string {
	return paneId + SESSION_KEY_SEPARATOR + scope;
}

export function savedViewsCanonicalStoreKey(scope: string, workspaceRoot: string | null): string {
	return (workspaceRoot === scope ? 'workspace-schema:' : 'app-db:') + scope;
}

/** The first of the pane's choice and the remembered id that is still listed, else the first view. */
export function resolveActiveSavedViewId(
	views: readonly SavedView[],
	paneChoice: string | null | undefined,
	remembered: string | null | undefined
): string | null {
	if (paneChoice && views.some((v) => v.id === paneChoice)) return paneChoice;
	if (remembered && views.some((v) => v.id === remembered)) return remembered;
	return views[0]?.id ?? null;
}

/** The views of a folder's JSON text (null: none); elements that are not views are left out. */
export function scopeViewsFromText(text: string | null | undefined): SavedView[] {
	if (!text) return [];
	let parsed: unknown;
	try {
		parsed = JSON.parse(text);
	} catch (err) {
		throw new Error(`The folder's saved views cannot be read: ${err instanceof Error ? err.message : String(err)}`);
	}
	if (!Array.isArray(parsed)) throw new Error("The folder's saved views cannot be read: not a list");
	return parsed.filter((v): v is SavedView => !!v && typeof v === 'object' && typeof (v as SavedView).id === 'string');
}

/** A stored column layout: the bundle, or an older bare list of columns; anything else is none. */
export function columnLayoutFromText(text: string | null | undefined): ColumnLayoutBundle | null {
	if (!text) return null;
	const parsed: unknown = JSON.parse(text);
	if (Array.isArray(parsed)) return { columns: parsed, calculationRowVisible: false } as ColumnLayoutBundle;
	if (parsed && typeof parsed === 'object' && Array.isArray((parsed as ColumnLayoutBundle).columns)) {
		const bundle = parsed as ColumnLayoutBundle;
		return { ...bundle, calculationRowVisible: bundle.calculationRowVisible === true };
	}
	return null;
}

/** A Workspace Folder's views keep their columns under `columnConfig` in the core's record. */
export const workspaceViewFromRecord = (v: SavedView & { columnConfig?: unknown[] }): SavedView => {
	if (v.columns !== undefined || !Array.isArray(v.columnConfig)) return v;
	const { columnConfig, ...rest } = v;
	return { ...rest, columns: columnConfig };
};

type ViewRecord = SavedView & { columnConfig?: unknown[]; sortBy?: unknown; groupByProperty?: unknown };

const remapIds = (ids: Record<string, unknown>) => Object.fromEntries(Object.entries(ids).map(([k, v]) => [remapMetadataDateColumnId(k), v]));

function remapConditions(node: unknown): unknown {
	if (!node || typeof node !== 'object') return node;
	const n = node as { type?: string; property?: unknown; children?: unknown[] };
	if (n.type === 'group') return { ...n, children: (n.children ?? []).map(remapConditions) };
	return typeof n.property === 'string' ? { ...n, property: remapMetadataDateColumnId(n.property) } : n;
}

/**
 * A view as read from either store: the record's names as the pane's, the filter tree in its clean
 * form, and the older metadata date ids in conditions, columns, sorts and date formats renamed.
 */
export function normaliseSavedView(raw: SavedView): SavedView {
	const record = raw as ViewRecord;
	const view: SavedView = { ...workspaceViewFromRecord(record) };
	delete (view as ViewRecord).sortBy;
	delete (view as ViewRecord).groupByProperty;
	if (view.sortField === undefined && typeof record.sortBy === 'string') view.sortField = record.sortBy;
	if (view.groupBy === undefined && typeof record.groupByProperty === 'string') view.groupBy = record.groupByProperty;
	if (typeof view.sortField === 'string') view.sortField = remapMetadataDateColumnId(view.sortField);
	if (Array.isArray(view.sortCriteria))
		view.sortCriteria = view.sortCriteria.map((c) => ({ ...c, property: remapMetadataDateColumnId(c.property) }));
	if (view.filterGroup !== undefined && view.filterGroup !== null) {
		const tree = normaliseFilterGroup(view.filterGroup);
		view.filterGroup = { ...tree, children: tree.children.map(remapConditions) };
	}
	if (Array.isArray(view.columns))
		view.columns = view.columns.map((c) =>
			c && typeof c === 'object' && typeof (c as { id?: unknown }).id === 'string'
				? { ...(c as object), id: remapMetadataDateColumnId((c as { id: string }).id) }
				: c
		);
	if (view.displayAsOverrides && typeof view.displayAsOverrides === 'object') view.displayAsOverrides = remapIds(view.displayAsOverrides) as Record<string, string>;
	return view;
}

/** The fields a saved view sorts, filters and groups by. */
export function savedViewArrangeKeys(view: SavedView): string[] {
	const keys = view.sortCriteria?.length ? view.sortCriteria.map((c) => c.property) : view.sortField ? [view.sortField] : [];
	const walk = (node: unknown) => {
		if (!node || typeof node !== 'object') return;
		const n = node as { type?: unknown; property?: unknown; children?: unknown };
		if (n.type === 'condition' && typeof n.property === 'string') keys.push(n.property);
		if (Array.isArray(n.children)) n.children.forEach(walk);
	};
	walk(view.filterGroup);
	if (typeof view.groupBy === 'string' && view.groupBy) keys.push(view.groupBy);
	return keys;
}

/**
 * The fields the view a pane restores for a scope arranges by: its own choice, else the one
 * remembered, else the first of `views` (as stored or as read). The pane and the start-up's read
 * of a folder both ask this, so the values read ahead are those the restored view needs.
 */
export function restoredViewArrangeKeys(views: readonly SavedView[], paneChoice: string | null | undefined, remembered: string | null | undefined): string[] {
	const id = resolveActiveSavedViewId(views, paneChoice, remembered);
	const found = views.find((v) => v.id === id);
	return found ? savedViewArrangeKeys(normaliseSavedView(found)) : [];
}

/** The field the view a pane restores for a scope sorts by first (the same view as `restoredViewArrangeKeys`); null when it sorts by none. */
export function restoredViewSortLead(views: readonly SavedView[], paneChoice: string | null | undefined, remembered: string | null | undefined): string | null {
	const id = resolveActiveSavedViewId(views, paneChoice, remembered);
	const found = views.find((v) => v.id === id);
	if (!found) return null;
	const view = normaliseSavedView(found);
	return view.sortCriteria?.[0]?.property ?? view.sortField ?? null;
}

/** The saved-views service over the core's commands; commands not there yet mean "no views". */
export function commandSavedViewsService(
	invoke: Invoke,
	getLastActive: (key: string) => string | null | undefined = () => null,
	written: () => void = () => {}
): SavedViewsServiceLike {
	const orNone = async <T>(run: () => Promise<T>, none: T): Promise<T> => {
		try {
			return await run();
		} catch (err) {
			if (isCommandNotFound(err)) return none;
			throw err;
		}
	};
	const write = async (run: (w: SavedViewWrites) => Promise<unknown>): Promise<void> => {
		written();
		await run(writes.loaded() ?? (await writes.load()));
	};
	return {
		listForScope: (scope, root) =>
			orNone(
				async () =>
					(
						(root === scope
							? await invoke<SavedView[] | null>('get_saved_views_cmd', { path: root })
							: scopeViewsFromText(await invoke<string | null>('get_scope_saved_views_cmd', { scopePath: scope }))) ?? []
					).map(normaliseSavedView),
				[] as SavedView[]
			),
		// A write takes the view as it was when asked for, as the core would have read it then.
		saveView: (scope, view, root) => {
			const asked = JSON.parse(JSON.stringify(view)) as SavedView;
			return write((w) => w.saveView(invoke, scope, asked, root));
		},
		deleteView: (scope, viewId, root) => write((w) => w.deleteView(invoke, scope, viewId, root)),
		reorderViews: (scope, ids, root) => write((w) => w.reorderViews(invoke, scope, [...ids], root)),
		getLastActive: (paneId, scope) => getLastActive(savedViewsSessionKey(paneId, scope))
	};
}

/** The folder column-layout store over the core's commands; a missing command means "no layout". */
export function commandColumnLayoutStore(invoke: Invoke): ColumnLayoutStoreLike {
	return {
		get: async (folder) => {
			if (!folder) return null;
			try {
				return columnLayoutFromText(
					await invoke<string | null>('get_directory_column_layout_cmd', { directoryPath: folder })
				);
			} catch (err) {
				if (isCommandNotFound(err)) return null;
				throw err;
			}
		},
		set: async (folder, bundle) => {
			if (!folder) return;
			await invoke('set_directory_column_layout_cmd', { directoryPath: folder, columnConfigJson: JSON.stringify(bundle) });
		}
	};
}

interface LayoutReadAhead {
	folder: string;
	read: Promise<ColumnLayoutBundle | null>;
}

interface FolderReadAhead {
	root: Promise<string | null>;
	views: Promise<SavedView[]> | null;
	layout: LayoutReadAhead;
}

export class PaneSavedViews {
	readonly #pane: PaneContext;
	readonly #env: SavedViewsEnvironment;
	scope = $state<string | null>(null);
	storeKey = $state<string | null>(null);
	savedViews = $state.raw<SavedView[]>([]);
	explicitBaseline = $state.raw<ExplicitViewState | null>(null);
	/** Why the scope's list could not be read; while set, nothing is written over it. */
	loadError = $state<string | null>(null);
	// Scopes whose last automatic save failed: one message each until a save works again.
	readonly #autoSaveFailed = new Set<string>();
	#workspaceRoot: string | null = null;
	/** The folder column layout read with the binding's other reads; it serves that binding only. */
	#layoutAhead: LayoutReadAhead | null = null;
	// Each binding's number: a binding that a later one overtook applies nothing.
	#binding = 0;
	#suppressed = 0;
	#applying = false;
	#overlay = false;
	#edits = onDemand(() => import('./saved-view-edits.svelte'));
	#editHost: SavedViewEditHost | null = null;

	constructor(pane: PaneContext, env: SavedViewsEnvironment) {
		this.#pane = pane;
		this.#env = env;
	}

	get #defaults(): DefaultFolderViewState {
		return this.#env.defaultViewState?.() ?? fallbackFolderViewState();
	}

	// Reads

	get savedViewsScope(): string | null {
		return this.scope;
	}

	get activeSavedViewId(): string | null {
		if (!this.scope) return null;
		return this.#pane.activeSavedViewsByScope[this.scope] ?? null;
	}

	get activeSavedView(): SavedView | undefined {
		const id = this.activeSavedViewId;
		return id === null ? undefined : this.savedViews.find((v) => v.id === id);
	}

	get savedViewsCount(): number {
		return this.savedViews.length;
	}

	get directoryExplicitBaseline(): ExplicitViewState {
		if (this.activeSavedView && this.explicitBaseline) return this.explicitBaseline;
		return explicitDefaultsFromDirectoryState(this.#defaults);
	}

	get isDirectoryExplicitDirty(): boolean {
		return !explicitStatesEqual(explicitFromPane(this.#pane.view), this.directoryExplicitBaseline);
	}

	get isDirectorySaveSuppressed(): boolean {
		return this.#suppressed > 0;
	}

	get isApplyingSavedView(): boolean {
		return this.#applying;
	}

	get isBroadSearchOverlayActive(): boolean {
		return this.#env.isBroadSearchOverlayActive?.(this.#pane) ?? false;
	}

	/** The scope keeps its views in a Workspace's schema. */
	get isWorkspaceScope(): boolean {
		return this.scope !== null && this.#workspaceRoot === this.scope;
	}

	/** Every pane bound to one of the scopes reads its list again (this one included). */
	reloadScopes(scopes: string[]): void {
		if (this.#env.reloadPanesForScopes) this.#env.reloadPanesForScopes(scopes);
		else if (this.scope && scopes.includes(this.scope)) void this.reloadSavedViewDefinitions().catch(() => {});
	}

	get #insideWorkspace(): boolean {
		return this.#workspaceRoot !== null;
	}

	/**
	 * The fields the view that binding `scope` will restore sorts, filters and groups by, read from
	 * `views` known ahead of the binding's own read; none once the scope is bound.
	 */
	restoringViewKeys(scope: string, views: readonly SavedView[]): string[] {
		if (this.scope === scope || views.length === 0) return [];
		return restoredViewArrangeKeys(views, this.#pane.activeSavedViewsByScope[scope], this.#env.service.getLastActive(this.#pane.id, scope));
	}

	/** As `restoringViewKeys`, the field the view binding `scope` will restore sorts by first; undefined once bound or with no views. */
	restoringViewSortLead(scope: string, views: readonly SavedView[]): string | null | undefined {
		if (this.scope === scope || views.length === 0) return undefined;
		return restoredViewSortLead(views, this.#pane.activeSavedViewsByScope[scope], this.#env.service.getLastActive(this.#pane.id, scope));
	}

	viewOptionOverrides(pluginId: string): Record<string, unknown> {
		return { ...(this.activeSavedView?.viewOptionOverrides?.[pluginId] ?? {}) };
	}

	// Changes

	async runWithoutDirectorySave<T>(step: () => T | Promise<T>): Promise<T> {
		this.#suppressed++;
		try {
			return await step();
		} finally {
			this.#suppressed--;
		}
	}

	async #resolveWorkspaceRoot(scope: string, browsed: string): Promise<string | null> {
		const env = this.#env;
		if (env.loadedWorkspaceRoot?.(this.#pane) === scope) return scope;
		if (env.presentationSavedViews?.(scope) !== undefined) return scope;
		if (scope !== browsed) return scope;
		const resolved = env.resolvedWorkspaceRoot?.(this.#pane);
		if (resolved !== undefined) return resolved;
		return (await env.isWorkspaceFolder?.(scope, this.#pane).catch(() => false)) ? scope : null;
	}

	/**
	 * The folder's three reads, asked for at once: whether it is a Workspace Folder, its own saved views
	 * (a Workspace Folder's come from its schema, asked once the answer is in) and its column layout.
	 */
	#readAhead(folder: string): FolderReadAhead {
		const quiet = <T>(read: Promise<T>) => {
			read.catch(() => {});
			return read;
		};
		const root = this.#resolveWorkspaceRoot(folder, folder);
		const views = this.#env.presentationSavedViews?.(folder) !== undefined ? null : quiet(this.#env.service.listForScope(folder, null));
		const layout = { folder, read: quiet(this.#env.columnLayouts.get(folder)) };
		this.#layoutAhead = layout;
		return { root, views, layout };
	}

	/** Later layout loads read again: the stored layout may have changed since. */
	#endReadAhead(ahead: FolderReadAhead): void {
		if (this.#layoutAhead === ahead.layout) this.#layoutAhead = null;
	}

	async bindSavedViewsForNavigation(browsed: string): Promise<void> {
		if (!browsed) return;
		if (this.#pane.pickerMode) {
			this.savedViews = [];
			await this.runWithoutDirectorySave(() => {
				this.#pane.view.applyDefaults({ ...this.#defaults, viewMode: 'details', showFiles: false });
			});
			return;
		}
		await this.#env.storageReady?.();
		const scope = browsed;
		const binding = ++this.#binding;
		const current = () => binding === this.#binding;
		const ahead = this.#readAhead(scope);
		try {
			const root = await ahead.root;
			if (!current()) return;
			const key = savedViewsCanonicalStoreKey(scope, root);
			if (scope !== this.scope || key !== this.storeKey) {
				this.#workspaceRoot = root;
				const held = this.#env.presentationSavedViews?.(scope);
				if (held !== undefined) this.savedViews = structuredClone(held);
				else if (!(await this.#loadList(scope, root, ahead.views, current))) return;
			}
			this.scope = scope;
			this.storeKey = key;
			this.#workspaceRoot = root;
			await this.#activateResolved();
		} finally {
			this.#endReadAhead(ahead);
		}
	}

	/** Binds a pane the Layout restored: its own view state stays unless the folder has saved views. */
	async bindRestoredFolder(browsed: string): Promise<void> {
		if (!browsed || this.#pane.pickerMode) return;
		await this.#env.storageReady?.();
		const binding = ++this.#binding;
		const current = () => binding === this.#binding;
		const ahead = this.#readAhead(browsed);
		try {
			const root = await ahead.root;
			if (!current()) return;
			this.#workspaceRoot = root;
			const held = this.#env.presentationSavedViews?.(browsed);
			if (held !== undefined) this.savedViews = structuredClone(held);
			else if (!(await this.#loadList(browsed, root, ahead.views, current))) return;
			this.scope = browsed;
			this.storeKey = savedViewsCanonicalStoreKey(browsed, root);
			if (this.savedViews.length > 0) await this.#activateResolved();
			else await this.runWithoutDirectorySave(() => this.#loadFolderColumnLayout());
		} finally {
			this.#endReadAhead(ahead);
		}
	}

	/** Reads and shows the scope's list; false, showing nothing, when `current` says a later binding overtook it. */
	async #loadList(
		scope: string,
		root: string | null,
		readAhead: Promise<SavedView[]> | null = null,
		current: () => boolean = () => true
	): Promise<boolean> {
		// The folder's own views read ahead serve unless it is the Workspace Folder itself, whose views
		// its check read ahead serve.
		const rootAhead = readAhead && root === scope ? this.#env.rootSavedViewsAhead?.(root) : undefined;
		const read = rootAhead
			? rootAhead.then((list) => (list ?? []).map(normaliseSavedView))
			: readAhead && root !== scope
				? readAhead
				: this.#env.service.listForScope(scope, root);
		// A folder whose saved views cannot be read shows none, and says why.
		let error: string | null = null;
		const views = await read.catch((err: unknown) => {
			error = err instanceof Error ? err.message : String(err);
			return [] as SavedView[];
		});
		if (!current()) return false;
		this.loadError = error;
		this.savedViews = views;
		if (root === scope && this.#env.loadedWorkspaceRoot?.(this.#pane) === scope)
			this.#env.setWorkspaceSavedViews?.(this.#pane, views);
		return true;
	}

	async reloadSavedViewDefinitions(): Promise<void> {
		if (!this.scope) return;
		const binding = this.#binding;
		const scope = this.scope;
		await this.#loadList(scope, this.#workspaceRoot, null, () => binding === this.#binding && scope === this.scope);
	}

	async reloadSavedViewDefinitionsAndRebind(): Promise<void> {
		await this.reloadSavedViewDefinitions();
		await this.#activateResolved();
	}

	async #activateResolved(): Promise<void> {
		if (!this.scope) return;
		if (this.savedViews.length === 0) {
			await this.setActiveSavedViewId(null, true);
			return;
		}
		const remembered = this.#env.service.getLastActive(this.#pane.id, this.scope);
		const id = resolveActiveSavedViewId(this.savedViews, this.#pane.activeSavedViewsByScope[this.scope], remembered);
		await this.setActiveSavedViewId(id, true);
	}

	async setActiveSavedViewId(viewId: string | null, apply = true): Promise<void> {
		const scope = this.scope;
		if (!scope) return;
		const resolved = resolveActiveSavedViewId(this.savedViews, viewId, null);
		const previous = this.#pane.activeSavedViewsByScope[scope] ?? null;
		this.#pane.activeSavedViewsByScope = { ...this.#pane.activeSavedViewsByScope, [scope]: resolved };
		if (resolved !== previous) this.#pane.view.selectedPaths = [];
		this.#env.scheduleLayoutSave?.();
		if (!apply) return;
		const view = resolved === null ? undefined : this.savedViews.find((v) => v.id === resolved);
		if (view) this.#applyView(view);
		else await this.#applyUnsaved();
	}

	toggleSavedViewPill(viewId: string): Promise<void> {
		return this.setActiveSavedViewId(viewId, true);
	}

	#applyView(view: SavedView): void {
		this.#applying = true;
		this.#suppressed++;
		try {
			applySavedViewToPane(this.#pane.view, view);
			if (view.columns !== undefined)
				this.#env.restoreColumns?.(this.#pane, {
					columns: structuredClone(view.columns),
					calculationRowVisible: view.calculationRowVisible
				});
			this.explicitBaseline = explicitBaselineFromSavedView(view);
		} finally {
			this.#suppressed--;
			this.#applying = false;
		}
		this.#pane.requestActiveViewSemanticDemand();
	}

	async #applyUnsaved(): Promise<void> {
		this.explicitBaseline = null;
		await this.runWithoutDirectorySave(async () => {
			applyExplicitToPane(this.#pane.view, explicitDefaultsFromDirectoryState(this.#defaults));
			this.#pane.view.collapsedGroups = [...this.#defaults.collapsedGroups];
			await this.#loadFolderColumnLayout();
		});
		this.#pane.requestActiveViewSemanticDemand();
	}

	async #loadFolderColumnLayout(): Promise<void> {
		const folder = this.#pane.currentPath;
		if (!folder || this.savedViews.length > 0) return;
		if (this.#insideWorkspace) {
			this.#env.restoreColumns?.(this.#pane, null);
			return;
		}
		const ahead = this.#layoutAhead;
		const stored = await (ahead?.folder === folder ? ahead.read : this.#env.columnLayouts.get(folder));
		this.#env.restoreColumns?.(this.#pane, stored && stored.columns.length > 0 ? stored : null);
	}

	/** Runs an edit once the edits' code is in. */
	async #edit<T>(run: (edits: SavedViewEdits, host: SavedViewEditHost) => Promise<T>): Promise<T> {
		const edits = this.#edits.loaded() ?? (await this.#edits.load());
		this.#editHost ??= {
			views: this,
			pane: this.#pane,
			env: this.#env,
			defaults: () => this.#defaults,
			workspaceRoot: () => this.#workspaceRoot,
			insideWorkspace: () => this.#insideWorkspace,
			refuseWhileUnreadable: () => this.#refuseWhileUnreadable(),
			applyView: (view) => this.#applyView(view),
			saveAndReload: (view) => this.#saveAndReload(view),
			withStateFromPane: (saved) => this.#withStateFromPane(saved),
			activateResolved: () => this.#activateResolved()
		};
		return run(edits, this.#editHost);
	}

	#refuseWhileUnreadable(): void {
		if (this.loadError) throw new Error(this.loadError);
	}

	createSavedView(name: string, viewMode?: string): Promise<SavedView | undefined> {
		return this.#edit((e, host) => e.createSavedView(host, name, viewMode));
	}

	async #saveAndReload(view: SavedView): Promise<void> {
		this.#refuseWhileUnreadable();
		await this.#env.service.saveView(this.scope!, view, this.#workspaceRoot);
		await this.reloadSavedViewDefinitions();
	}

	saveExplicitToActiveView(): Promise<void> {
		return this.#edit((e, host) => e.saveExplicitToActiveView(host));
	}

	async saveAutoToActiveView(): Promise<void> {
		const active = this.activeSavedView;
		const scope = this.scope;
		if (this.isDirectorySaveSuppressed || !scope || !active) return;
		try {
			await this.#saveAndReload(this.#withStateFromPane(active));
			this.#autoSaveFailed.delete(scope);
		} catch (err) {
			if (this.#autoSaveFailed.has(scope)) return;
			this.#autoSaveFailed.add(scope);
			this.#env.toastError?.(`Could not save the view "${active.name}": ${err instanceof Error ? err.message : String(err)}`);
		}
	}

	// The automatic state, with the columns as the column manager holds them.
	#withStateFromPane(saved: SavedView): SavedView {
		const next = patchSavedViewStateFromPane(saved, this.#pane.view);
		const bundle = this.#env.currentColumns?.(this.#pane);
		if (bundle) {
			next.columns = structuredClone($state.snapshot(bundle.columns)) as unknown[];
			next.calculationRowVisible = bundle.calculationRowVisible === true;
		}
		return next;
	}

	setViewOptionOverride(pluginId: string, key: string, value: unknown): Promise<void> {
		return this.#edit((e, host) => e.setViewOptionOverride(host, pluginId, key, value));
	}

	clearViewOptionOverrides(pluginId: string): Promise<void> {
		return this.#edit((e, host) => e.clearViewOptionOverrides(host, pluginId));
	}

	setDisplayAsOverride(columnId: string, formatId: string): Promise<void> {
		return this.#edit((e, host) => e.setDisplayAsOverride(host, columnId, formatId));
	}

	clearDisplayAsOverride(columnId: string): Promise<void> {
		return this.#edit((e, host) => e.clearDisplayAsOverride(host, columnId));
	}

	async persistColumnLayout(): Promise<void> {
		const folder = this.#pane.currentPath;
		if (this.isDirectorySaveSuppressed || this.isBroadSearchOverlayActive || !folder) return;
		// Until the folder is bound it is not known whether it is a Workspace Folder, whose columns live in its views.
		if (!this.#pane.pickerMode && this.scope !== folder) return;
		const withViews = this.savedViews.length > 0;
		if (withViews && this.isDirectoryExplicitDirty) return;
		const bundle = this.#env.currentColumns?.(this.#pane) ?? {
			columns: (structuredClone($state.snapshot(this.#pane.view.columnConfig)) as unknown[]) ?? []
		};
		if (withViews) await this.saveAutoToActiveView();
		else if (!this.#insideWorkspace) await this.#env.columnLayouts.set(folder, bundle);
		this.#env.events?.emit('core.columns.layout.changed', {
			browsedPath: folder,
			savedViewsCount: this.savedViews.length,
			activeSavedViewId: this.activeSavedViewId,
			columnConfig: bundle.columns,
			calculationRowVisible: bundle.calculationRowVisible ?? false,
			sourcePaneId: this.#pane.id
		});
	}

	async resetActiveSavedView(): Promise<void> {
		const active = this.activeSavedView;
		if (active) this.#applyView(active);
	}

	async renameSavedView(view: SavedView, name: string): Promise<SavedView | undefined> {
		return this.updateSavedViewIdentity(view.id, { name });
	}

	updateSavedViewIdentity(viewId: string, patch: { name?: string; icon?: string }): Promise<SavedView | undefined> {
		return this.#edit((e, host) => e.updateSavedViewIdentity(host, viewId, patch));
	}

	deleteSavedView(viewId: string): Promise<void> {
		return this.#edit((e, host) => e.deleteSavedView(host, viewId));
	}

	duplicateSavedView(source: SavedView, name: string): Promise<SavedView | undefined> {
		return this.#edit((e, host) => e.duplicateSavedView(host, source, name));
	}

	reorderSavedViews(ids: string[]): Promise<boolean> {
		return this.#edit((e, host) => e.reorderSavedViews(host, ids));
	}

	applyFormulaRetypedSavedViews(views: SavedView[]): void {
		this.savedViews = structuredClone(views);
		const active = this.activeSavedView;
		this.explicitBaseline = active ? explicitBaselineFromSavedView(active) : null;
	}

	async reloadCanonicalColumnLayout(): Promise<void> {
		const active = this.activeSavedView;
		if (this.savedViews.length > 0 && active?.columns) {
			await this.runWithoutDirectorySave(() =>
				this.#env.restoreColumns?.(this.#pane, {
					columns: structuredClone($state.snapshot(active.columns)) as unknown[],
					calculationRowVisible: active.calculationRowVisible
				})
			);
			return;
		}
		await this.runWithoutDirectorySave(() => this.#loadFolderColumnLayout());
	}

	/** Follows the pane's search into and out of a broad search that needs its own columns. */
	async syncBroadSearchColumnOverlay(): Promise<void> {
		const active = this.isBroadSearchOverlayActive;
		if (active === this.#overlay) return;
		this.#overlay = active;
		if (active) this.#env.setBroadSearchOverlay?.(this.#pane, this.#pane.view.viewMode);
		else {
			this.#env.setBroadSearchOverlay?.(this.#pane, null);
			await this.reloadCanonicalColumnLayout();
		}
	}

	copySessionSavedViewFromSource(source: PaneContext): void {
		const scope = source.currentPath;
		if (!scope) return;
		const choice = source.activeSavedViewsByScope[scope];
		if (choice === undefined) return;
		this.#pane.activeSavedViewsByScope = { ...this.#pane.activeSavedViewsByScope, [scope]: choice };
	}
}
