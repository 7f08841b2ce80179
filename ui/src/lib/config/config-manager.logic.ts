// Pure helpers of the configuration manager: defaults, merge and normalisers of the wire.

export const CURRENT_CONFIG_SCHEMA_VERSION = 4;

type Json = Record<string, unknown>;
export type SortCriterion = { property: string; order: 'asc' | 'desc' };
export type FilterGroup = { logic: string; children: unknown[]; [key: string]: unknown };

export interface AppConfigWire {
	schema_version: number;
	appearance: Json;
	layout: Json;
	explorer: Json;
	thumbnails: Json;
	media: Json;
	terminal: Json;
	privacy: Json;
	plugins: Json;
	updates: Json;
	editor: Json;
	metadata: { display_as_defaults: Record<string, string> } & Json;
	double_click_overrides: Record<string, string>;
	pathbar?: unknown;
	[key: string]: unknown;
}

export const DEFAULT_HIDDEN_FILE_GLOBS = ['.DS_Store'];
/** The names `explorer.view_mode` takes in config.toml; the core refuses a save with any other. */
export const CONFIG_VIEW_MODES = ['details', 'thumbnails', 'masonry', 'column', 'tree', 'boards'] as const;
const PLAIN_SECTIONS = ['appearance', 'layout', 'thumbnails', 'media', 'terminal', 'privacy', 'plugins', 'updates', 'editor'] as const;

export const isPlainObject = (v: unknown): v is Json =>
	typeof v === 'object' && v !== null && !Array.isArray(v) && Object.getPrototypeOf(v) === Object.prototype;

export function emptyFilterGroup(): FilterGroup {
	return { logic: 'and', children: [] };
}

export function normalizeFilterGroup(value: unknown): FilterGroup {
	if (!isPlainObject(value)) return emptyFilterGroup();
	const logic = value.logic === 'or' ? 'or' : 'and';
	const children = Array.isArray(value.children) ? structuredClone(value.children) : [];
	return { ...structuredClone(value), logic, children };
}

export const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, n));
export const clampRounded = (n: unknown, lo: number, hi: number, fallback: number) =>
	clamp(Math.round(typeof n === 'number' && Number.isFinite(n) ? n : fallback), lo, hi);

export function defaultWire(platform: string): AppConfigWire {
	return {
		schema_version: CURRENT_CONFIG_SCHEMA_VERSION,
		appearance: {
			color_scheme: 'system',
			light_theme: 'qrx.default-light',
			dark_theme: 'qrx.default-dark',
			ui_zoom: 1.0,
			window_transparency: platform !== 'windows'
		},
		layout: { file_list_width: 360, preview_pane_width: 360, navigator_collapsed: false, preview_collapsed: false },
		explorer: {
			view_mode: 'details',
			sort_mode: 'name',
			sort_order: 'asc',
			show_hidden_files: false,
			show_parent_dir: false,
			show_file_extensions: true,
			folders_first: true,
			new_tab_behavior: 'default',
			default_new_tab_dir: '',
			hidden_file_globs: [...DEFAULT_HIDDEN_FILE_GLOBS],
			default_view_item_size: 256,
			default_sort_criteria: [],
			default_filter_group: emptyFilterGroup(),
			default_group_by: null,
			default_filter_scope: 'current',
			default_show_files: true
		},
		thumbnails: { enabled: true, size: 256, quality: 80 },
		media: { video_autoplay: true, video_loop: true },
		terminal: { font_family: 'Menlo, Monaco, "Courier New", monospace' },
		privacy: { show_full_disk_access_reminder: true },
		plugins: { community_plugins_safe_mode: true },
		updates: { last_dismissed_release_notes_version: null },
		editor: { spellcheck: false },
		metadata: { display_as_defaults: {} },
		double_click_overrides: {}
	};
}

export function normalizeSortCriteria(list: unknown): SortCriterion[] {
	if (!Array.isArray(list)) return [];
	return list.map((c) => {
		const item = isPlainObject(c) ? c : {};
		return {
			property: item.property === undefined || item.property === null ? 'name' : String(item.property),
			order: item.order === 'desc' ? 'desc' : 'asc'
		};
	});
}

export const normalizeFilterScope = (v: unknown) => (v === 'flatten' ? 'flatten' : 'current');

export function mergeExplorerWire(reply: unknown, defaults: Json): Json {
	if (!isPlainObject(reply)) return { ...defaults, hidden_file_globs: [...(defaults.hidden_file_globs as string[])] };
	const merged: Json = { ...defaults, ...reply };
	merged.hidden_file_globs = Array.isArray(reply.hidden_file_globs)
		? [...reply.hidden_file_globs]
		: [...(defaults.hidden_file_globs as string[])];
	merged.default_sort_criteria =
		Array.isArray(reply.default_sort_criteria) && reply.default_sort_criteria.length > 0
			? normalizeSortCriteria(reply.default_sort_criteria)
			: [];
	merged.default_filter_group = normalizeFilterGroup(reply.default_filter_group ?? defaults.default_filter_group);
	merged.default_view_item_size = clampRounded(reply.default_view_item_size, 64, 512, defaults.default_view_item_size as number);
	merged.default_group_by = 'default_group_by' in reply ? reply.default_group_by : defaults.default_group_by;
	merged.default_filter_scope = normalizeFilterScope(merged.default_filter_scope);
	merged.default_show_files =
		reply.default_show_files === undefined || reply.default_show_files === null
			? defaults.default_show_files
			: reply.default_show_files;
	return merged;
}

export type DisplayAsNormalizer = (value: unknown) => Record<string, string>;

/** Keeps the text entries of a plain object; the metadata columns refine this with their own rules. */
export const keepTextEntries: DisplayAsNormalizer = (value) => {
	if (!isPlainObject(value)) return {};
	return Object.fromEntries(Object.entries(value).filter((e): e is [string, string] => typeof e[1] === 'string'));
};

export function mergeWire(reply: unknown, defaults: AppConfigWire, normalizeDisplayAs: DisplayAsNormalizer): AppConfigWire {
	const r: Json = isPlainObject(reply) ? reply : {};
	const wire: Json = { ...defaults, ...r };
	for (const section of PLAIN_SECTIONS) {
		wire[section] = { ...defaults[section], ...(isPlainObject(r[section]) ? r[section] : {}) };
	}
	wire.explorer = mergeExplorerWire(r.explorer, defaults.explorer);
	const metadata = isPlainObject(r.metadata) ? r.metadata : {};
	wire.metadata = {
		...metadata,
		display_as_defaults:
			metadata.display_as_defaults === undefined ? { ...defaults.metadata.display_as_defaults } : normalizeDisplayAs(metadata.display_as_defaults)
	};
	wire.double_click_overrides = { ...(isPlainObject(r.double_click_overrides) ? r.double_click_overrides : {}) };
	if (r.pathbar === undefined || r.pathbar === null) delete wire.pathbar;
	return wire as AppConfigWire;
}

/** Trimmed, without empty patterns and repeats, first occurrence kept. */
export function normalizeGlobs(patterns: readonly string[]): string[] {
	return [...new Set(patterns.map((p) => p.trim()).filter((p) => p !== ''))];
}
