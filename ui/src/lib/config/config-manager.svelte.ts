// The window's copy of the preferences (config.toml), read with get_config_cmd, written whole with set_config_cmd.
import {
	clamp,
	clampRounded,
	defaultWire,
	keepTextEntries,
	mergeWire,
	normalizeFilterGroup,
	normalizeFilterScope,
	normalizeGlobs,
	normalizeSortCriteria,
	isPlainObject,
	type AppConfigWire,
	type DisplayAsNormalizer,
	type FilterGroup,
	type SortCriterion
} from './config-manager.logic';

import { normalizeExtension, parseOpenWithOverrides } from '$lib/explorer/opener/open-with-preference';
import { hiddenGlobsReady } from '$lib/explorer/visibility';
import { emptyPathBarConfig, readPathBarConfig, type PathBarConfigV3 } from '$lib/app/toolbar/pathbar-config';

export type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export interface ConfigManagerHost {
	invoke: Invoke;
	platform?: () => string;
	/** Sets this window's web view zoom; failures are the host's to ignore. */
	applyZoom?: (level: number) => Promise<void> | void;
	emit?: (id: string, payload: unknown) => void;
	previewProviderFor?: (extension: string) => string | null;
	/** Tells the user the preferences could not be read. */
	reportLoadError?: (message: string) => void;
	normalizeDisplayAs?: DisplayAsNormalizer;
}

export interface DirectoryViewState {
	viewMode: string;
	sortCriteria: SortCriterion[];
	filterGroup: FilterGroup;
	groupBy: string | null;
	groupDirection: 'asc';
	collapsedGroups: string[];
	filterScope: 'current' | 'flatten';
	showFiles: boolean;
}

const hiddenGlobsOf = (wire: AppConfigWire): string[] => {
	const globs = isPlainObject(wire.explorer) ? wire.explorer.hidden_file_globs : null;
	return Array.isArray(globs) ? globs : [];
};

const errorText = (err: unknown) => (typeof err === 'string' ? err : err instanceof Error ? err.message : String(err));

export class ConfigManager {
	wire = $state.raw<AppConfigWire>(defaultWire('linux'));
	layoutRevision = $state(0);
	#pathBar = $derived.by(() => {
		void this.layoutRevision;
		const bar = this.wire.pathbar;
		return isPlainObject(bar) && bar.version === 3 ? readPathBarConfig(bar) : emptyPathBarConfig();
	});
	/** The message of the last failed load; null after a load that succeeded. */
	loadError = $state<string | null>(null);

	#host: ConfigManagerHost;
	#loadPromise: Promise<void> | null = null;
	#loadTicket = 0;
	#saveGeneration = 0;
	#lastCompletedSave = 0;
	#saveChain: Promise<unknown> = Promise.resolve();
	/** The zoom this window's web view was last set to. */
	#windowZoom = 1.0;

	constructor(host: ConfigManagerHost) {
		this.#host = host;
		this.wire = this.#defaults();
	}

	init(): void {
		this.#loadPromise ??= this.load();
	}

	ready(): Promise<void> {
		this.init();
		return this.#loadPromise!;
	}

	reload(): Promise<void> {
		return this.load();
	}

	destroy(): void {}

	async load(): Promise<void> {
		const ticket = ++this.#loadTicket;
		const savedBefore = this.#lastCompletedSave;
		const defaults = this.#defaults();
		const stale = () => ticket !== this.#loadTicket || this.#lastCompletedSave !== savedBefore;
		let reply: unknown;
		try {
			reply = await this.#host.invoke('get_config_cmd');
		} catch (err) {
			if (stale()) return;
			// Defaults stay in memory only: nothing is written until the user changes a setting.
			this.wire = defaults;
			this.layoutRevision++;
			this.loadError = errorText(err);
			this.#host.reportLoadError?.(this.loadError);
			return;
		}
		if (stale()) return;
		const wire = mergeWire(reply, defaults, this.#host.normalizeDisplayAs ?? keepTextEntries);
		// Hidden-file patterns are published once they can compile.
		const globsReady = hiddenGlobsReady(hiddenGlobsOf(wire));
		if (globsReady) {
			await globsReady;
			if (stale()) return;
		}
		this.wire = wire;
		this.loadError = null;
		this.layoutRevision++;
		// A reset to 1.0 made in another window must reach this one too.
		if (this.uiZoomLevel !== this.#windowZoom) await this.#zoom(this.uiZoomLevel);
	}

	// Getters

	#section(name: keyof AppConfigWire): Record<string, unknown> {
		const s = this.wire[name];
		return isPlainObject(s) ? s : {};
	}
	get #explorer() {
		return this.#section('explorer');
	}

	get fileListWidth(): number {
		return this.#section('layout').file_list_width as number;
	}
	get previewPaneWidth(): number {
		return this.#section('layout').preview_pane_width as number;
	}
	get navigatorCollapsed(): boolean {
		return this.#section('layout').navigator_collapsed === true;
	}
	get previewCollapsed(): boolean {
		return this.#section('layout').preview_collapsed === true;
	}
	get thumbnailsEnabled(): boolean {
		return this.#section('thumbnails').enabled as boolean;
	}
	get thumbnailSize(): number {
		return this.#section('thumbnails').size as number;
	}
	get thumbnailQuality(): number {
		return this.#section('thumbnails').quality as number;
	}
	get explorerViewMode(): string {
		return this.#explorer.view_mode as string;
	}
	get explorerSortMode(): string {
		return this.#explorer.sort_mode as string;
	}
	get explorerSortOrder(): string {
		return this.#explorer.sort_order as string;
	}
	get explorerDefaultViewItemSize(): number {
		return clampRounded(this.#explorer.default_view_item_size, 64, 512, 256);
	}
	get explorerDefaultSortCriteria(): SortCriterion[] {
		return (this.#explorer.default_sort_criteria as SortCriterion[]) ?? [];
	}
	get explorerDefaultFilterGroup(): FilterGroup {
		return this.#explorer.default_filter_group as FilterGroup;
	}
	get explorerDefaultGroupBy(): string | null {
		return (this.#explorer.default_group_by as string | null) ?? null;
	}
	get explorerDefaultFilterScope(): string {
		return this.#explorer.default_filter_scope as string;
	}
	get explorerDefaultShowFiles(): boolean {
		return this.#explorer.default_show_files !== false;
	}
	get defaultNewTabDirectory(): string {
		return this.#explorer.default_new_tab_dir as string;
	}
	get showHiddenFiles(): boolean {
		return this.#explorer.show_hidden_files === true;
	}
	get showParentDirectory(): boolean {
		return this.#explorer.show_parent_dir === true;
	}
	get newTabBehavior(): string {
		return this.#explorer.new_tab_behavior as string;
	}
	get showFileExtensions(): boolean {
		return this.#explorer.show_file_extensions !== false;
	}
	get foldersFirst(): boolean {
		return this.#explorer.folders_first !== false;
	}
	get hiddenFileGlobs(): string[] {
		const globs = this.#explorer.hidden_file_globs;
		return Array.isArray(globs) ? globs : ['.DS_Store'];
	}
	get showFullDiskAccessReminder(): boolean {
		return this.#section('privacy').show_full_disk_access_reminder as boolean;
	}
	get communityPluginsSafeMode(): boolean {
		return this.#section('plugins').community_plugins_safe_mode !== false;
	}
	get lastDismissedReleaseNotesVersion(): string | null {
		return (this.#section('updates').last_dismissed_release_notes_version as string | null) ?? null;
	}
	get editorSpellcheck(): boolean {
		return this.#section('editor').spellcheck === true;
	}
	get fileMetadataDisplayAsDefaults(): Record<string, string> {
		return this.wire.metadata?.display_as_defaults ?? {};
	}
	/** The stored path-bar layout as read back; the empty layout unless a version 3 object is stored. */
	get pathBarConfigV3(): PathBarConfigV3 {
		return this.#pathBar;
	}
	get openWithOverrides(): Record<string, string> {
		return parseOpenWithOverrides(this.wire.double_click_overrides ?? {}, (ext) => this.#previewProvider(ext));
	}
	get doubleClickOverrides(): Record<string, string> {
		const out: Record<string, string> = {};
		for (const [k, v] of Object.entries(this.wire.double_click_overrides ?? {})) {
			if (v === 'preview' || v === 'system' || v === 'default') out[k] = v;
		}
		return out;
	}
	get uiZoomLevel(): number {
		return this.#section('appearance').ui_zoom as number;
	}
	get colorScheme(): string {
		return this.#section('appearance').color_scheme as string;
	}
	get lightTheme(): string {
		return this.#section('appearance').light_theme as string;
	}
	get darkTheme(): string {
		return this.#section('appearance').dark_theme as string;
	}
	get windowTransparencyEnabled(): boolean {
		return this.#section('appearance').window_transparency !== false;
	}

	explorerDefaultDirectoryViewState(): DirectoryViewState {
		const e = this.#explorer;
		let criteria = normalizeSortCriteria(e.default_sort_criteria);
		if (criteria.length === 0) {
			criteria = [{ property: (e.sort_mode as string) || 'name', order: e.sort_order === 'desc' ? 'desc' : 'asc' }];
		}
		return {
			viewMode: e.view_mode as string,
			sortCriteria: criteria,
			filterGroup: normalizeFilterGroup(e.default_filter_group),
			groupBy: (e.default_group_by as string | null) ?? null,
			groupDirection: 'asc',
			collapsedGroups: [],
			filterScope: normalizeFilterScope(e.default_filter_scope),
			showFiles: e.default_show_files !== false
		};
	}

	// Setters

	setFileListWidth = (n: number) => this.#set('layout', { file_list_width: Math.round(n) });
	setPreviewPaneWidth = (n: number) => this.#set('layout', { preview_pane_width: Math.round(n) });
	setNavigatorCollapsed = (v: boolean) => this.#set('layout', { navigator_collapsed: v });
	setPreviewCollapsed = (v: boolean) => this.#set('layout', { preview_collapsed: v });
	setThumbnailsEnabled = (v: boolean) => this.#set('thumbnails', { enabled: v });
	setThumbnailSize = (n: number) => this.#set('thumbnails', { size: clampRounded(n, 64, 512, 256) });
	setThumbnailQuality = (n: number) => this.#set('thumbnails', { quality: clampRounded(n, 1, 100, 80) });
	setExplorerViewMode = (v: string) => this.#set('explorer', { view_mode: v });
	setExplorerSortMode = (v: string) => this.#set('explorer', { sort_mode: v });
	setExplorerSortOrder = (v: string) => this.#set('explorer', { sort_order: v });
	setExplorerDefaultViewItemSize = (n: number) =>
		this.#set('explorer', { default_view_item_size: clampRounded(n, 64, 512, 256) });
	setExplorerDefaultSortCriteria = (criteria: SortCriterion[]) => {
		const copy = criteria.map((c) => ({ ...c }));
		const first = copy[0];
		return this.#set('explorer', {
			default_sort_criteria: copy,
			...(first ? { sort_mode: first.property, sort_order: first.order } : {})
		});
	};
	setExplorerDefaultFilterGroup = (group: FilterGroup) =>
		this.#set('explorer', { default_filter_group: structuredClone(group) });
	setExplorerDefaultGroupBy = (id: string | null) => this.#set('explorer', { default_group_by: id });
	setExplorerDefaultFilterScope = (v: string) => this.#set('explorer', { default_filter_scope: v });
	setExplorerDefaultShowFiles = (v: boolean) => this.#set('explorer', { default_show_files: v });
	setDefaultNewTabDirectory = (v: string) => this.#set('explorer', { default_new_tab_dir: v });
	setShowHiddenFiles = (v: boolean) => this.#set('explorer', { show_hidden_files: v });
	setShowParentDirectory = (v: boolean) => this.#set('explorer', { show_parent_dir: v });
	setShowFileExtensions = (v: boolean) => this.#set('explorer', { show_file_extensions: v });
	setFoldersFirst = (v: boolean) => this.#set('explorer', { folders_first: v });
	setNewTabBehavior = (v: 'duplicate' | 'default') => this.#set('explorer', { new_tab_behavior: v });
	setShowFullDiskAccessReminder = (v: boolean) => this.#set('privacy', { show_full_disk_access_reminder: v });
	setLastDismissedReleaseNotesVersion = (v: string | null) =>
		this.#set('updates', { last_dismissed_release_notes_version: v });
	setCommunityPluginsSafeMode = (v: boolean) => this.#set('plugins', { community_plugins_safe_mode: v });
	setEditorSpellcheck = (v: boolean) => this.#set('editor', { spellcheck: v });
	setWindowTransparencyEnabled = (v: boolean) => this.#set('appearance', { window_transparency: v });
	setColorScheme = (v: string) => this.#set('appearance', { color_scheme: v });
	setLightTheme = (v: string) => this.#set('appearance', { light_theme: v });
	setDarkTheme = (v: string) => this.#set('appearance', { dark_theme: v });

	async setHiddenFileGlobs(patterns: string[]): Promise<void> {
		const globs = normalizeGlobs(patterns);
		await hiddenGlobsReady(globs);
		await this.#set('explorer', { hidden_file_globs: globs });
		this.#host.emit?.('core.config.hidden-globs.changed', { globs: [...globs] });
	}

	setFileMetadataDisplayAs(fieldId: string, displayAs: string | null | undefined): Promise<void> {
		const next = { ...this.fileMetadataDisplayAsDefaults };
		if (!displayAs) delete next[fieldId];
		else next[fieldId] = displayAs;
		const normalize = this.#host.normalizeDisplayAs ?? keepTextEntries;
		return this.#replace({ metadata: { ...this.wire.metadata, display_as_defaults: normalize(next) } });
	}

	setPathBarConfigV3(layout: PathBarConfigV3): Promise<void> {
		this.layoutRevision++;
		return this.#replace({ pathbar: structuredClone(layout) });
	}

	setOpenWithOverride(extension: string, value: string | null): Promise<void> {
		const next = { ...this.wire.double_click_overrides };
		const ext = normalizeExtension(extension);
		if (value === null) delete next[ext];
		else next[ext] = value;
		return this.#replace({ double_click_overrides: next });
	}

	setDoubleClickOverride(extension: string, behaviour: 'default' | 'system' | 'preview'): Promise<void> {
		const next = { ...this.wire.double_click_overrides };
		const ext = normalizeExtension(extension);
		if (behaviour === 'default') delete next[ext];
		else if (behaviour === 'system') next[ext] = 'system';
		else {
			const provider = this.#previewProvider(ext);
			if (!provider) return Promise.resolve();
			next[ext] = 'plugin:' + provider;
		}
		return this.#replace({ double_click_overrides: next });
	}

	async setUiZoomLevel(level: number): Promise<void> {
		const zoom = clamp(Number.isFinite(level) ? level : 1, 0.5, 3.0);
		const change = this.#replaceOnly({ appearance: { ...this.wire.appearance, ui_zoom: zoom } });
		await this.#zoom(zoom);
		return this.#queueSave(change);
	}

	// Saving

	#set(section: keyof AppConfigWire, patch: Record<string, unknown>): Promise<void> {
		return this.#replace({ [section]: { ...this.#section(section), ...patch } });
	}

	#replace(patch: Partial<AppConfigWire>): Promise<void> {
		return this.#queueSave(this.#replaceOnly(patch));
	}

	#replaceOnly(patch: Partial<AppConfigWire>): void {
		this.wire = { ...this.wire, ...patch };
	}

	#queueSave(_: void): Promise<void> {
		const run = this.#saveChain.catch(() => {}).then(() => this.#save());
		this.#saveChain = run;
		return run;
	}

	async #save(): Promise<void> {
		const cfg = structuredClone($state.snapshot(this.wire)) as Record<string, unknown>;
		if (cfg.pathbar === undefined) delete cfg.pathbar;
		this.#loadTicket++;
		const generation = ++this.#saveGeneration;
		await this.#host.invoke('set_config_cmd', { cfg });
		if (generation === this.#saveGeneration) this.#lastCompletedSave = generation;
	}

	#defaults(): AppConfigWire {
		return defaultWire(this.#host.platform?.() ?? 'linux');
	}

	#previewProvider(ext: string): string | null {
		return this.#host.previewProviderFor?.(ext) ?? null;
	}

	async #zoom(level: number): Promise<void> {
		try {
			await this.#host.applyZoom?.(level);
			this.#windowZoom = level;
		} catch {
			// the zoom is cosmetic
		}
	}
}
