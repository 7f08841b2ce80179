// The session record kept under "state" in state/session.json, its defaults and its migration.
import { isCustomColor, normalizeCustomColor, type CustomColor } from 'brenmoor-ui';
import { emptyColorLibrary, isRgbCustomColor, type ColorLibraryState } from './color-library';

export const SESSION_VERSION = 5;
export const MALFORMED_CUSTOM_COLOR = 'Session contains a malformed Custom color';
export const MALFORMED_COLOR_LIBRARY = 'Session contains a malformed Color library';

export interface FavoriteItem {
	id: string;
	kind: string;
	label: string;
	path: string | null;
	parentId: string | null;
	systemKey?: string;
	icon?: string;
	iconColor?: CustomColor;
	order: number;
	[key: string]: unknown;
}

export interface KnownWorkspaceFolderEntry {
	workspaceId?: string;
	path: string;
	name: string;
	icon?: string;
	iconColor?: CustomColor;
	lastOpened: number;
	storageMode?: 'portable' | 'local';
	status?: string;
	developerHidden?: boolean;
}

export interface NavigatorSectionFlags {
	favorites: boolean;
	drives: boolean;
	collections: boolean;
	layouts: boolean;
	savedSearches: boolean;
}

export interface SessionRecord {
	sessionVersion: number;
	lastExplorerPath: string;
	lastSelectedPath: string;
	favoritesItems: FavoriteItem[];
	colorLibrary: ColorLibraryState;
	knownCollections: KnownWorkspaceFolderEntry[];
	detailsViewColumns: unknown[];
	navigatorCollapsedSections: NavigatorSectionFlags;
	navigatorSectionVisibility: NavigatorSectionFlags;
	hiddenContextMenuEntryKeys: string[];
	hiddenToolbarCommands: string[];
	toolbarCommandOrder: string[] | null;
	recentCommands: string[];
	hiddenFromCommandBar: string[];
	searchDisplayInExplorer: boolean;
	savedSearches: unknown[];
	savedViewActiveByPaneScope: Record<string, string>;
	[member: string]: unknown;
}

const SYSTEM_FAVORITES: [string, string, string, string][] = [
	['sys-home', 'Home', 'home', 'brenmoor-mono:home'],
	['sys-desktop', 'Desktop', 'desktop', 'brenmoor-mono:desktop'],
	['sys-documents', 'Documents', 'documents', 'brenmoor-mono:file-outline'],
	['sys-downloads', 'Downloads', 'downloads', 'brenmoor-mono:downloads'],
	['sys-pictures', 'Pictures', 'pictures', 'brenmoor-mono:image'],
	['sys-videos', 'Videos', 'videos', 'brenmoor-mono:video']
];

export function defaultSessionRecord(): SessionRecord {
	return {
		sessionVersion: SESSION_VERSION,
		lastExplorerPath: '',
		lastSelectedPath: '',
		favoritesItems: SYSTEM_FAVORITES.map(([id, label, systemKey, icon], order) => ({
			id,
			kind: 'location',
			label,
			path: null,
			parentId: null,
			systemKey,
			icon,
			order
		})),
		colorLibrary: emptyColorLibrary(),
		knownCollections: [],
		detailsViewColumns: [],
		navigatorCollapsedSections: { favorites: false, drives: false, collections: false, layouts: false, savedSearches: false },
		navigatorSectionVisibility: { favorites: true, drives: true, collections: false, layouts: true, savedSearches: true },
		hiddenContextMenuEntryKeys: [],
		hiddenToolbarCommands: [],
		toolbarCommandOrder: null,
		recentCommands: [],
		hiddenFromCommandBar: [],
		searchDisplayInExplorer: false,
		savedSearches: [],
		savedViewActiveByPaneScope: {}
	};
}

export interface MigrationResult {
	record: SessionRecord;
	/** The stored record differs from what it should be and is to be written back. */
	needsRewrite: boolean;
	/** What was malformed and fell back to its default; empty for a sound record. */
	problems: string[];
}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const uniqueTexts = (list: unknown[]) => [...new Set(list.filter((v): v is string => typeof v === 'string'))];

function legacyCommandToEntryKey(id: string): string {
	if (id === 'core.file.pinFavorites' || id === 'core.file.unpinFavorites') return 'submenu:core.file.pinFavorites';
	if (id === 'core.folder.flatten' || id === 'core.folder.flattenMulti') return 'submenu:utilities';
	return 'command:' + id;
}

function hiddenEntryKeys(stored: Json): string[] {
	if (Array.isArray(stored.hiddenContextMenuEntryKeys)) return uniqueTexts(stored.hiddenContextMenuEntryKeys);
	const custom = stored.contextMenuCustomization;
	if (isObject(custom) && Array.isArray(custom.hiddenEntryKeys)) return uniqueTexts(custom.hiddenEntryKeys);
	if (Array.isArray(stored.hiddenContextMenuCommands)) {
		return [...new Set(uniqueTexts(stored.hiddenContextMenuCommands).map(legacyCommandToEntryKey))];
	}
	return [];
}

/** Normalises the `iconColor` of each entry; an unreadable colour is dropped and reported. */
function withIconColors(list: unknown, problems: string[]): { list: unknown; changed: boolean } {
	if (!Array.isArray(list)) return { list, changed: false };
	let changed = false;
	const out = list.map((entry) => {
		if (!isObject(entry) || !('iconColor' in entry)) return entry;
		const { iconColor, ...rest } = entry;
		if (iconColor === null || iconColor === undefined) return rest;
		if (!isCustomColor(iconColor)) changed = true;
		const color = normalizeCustomColor(iconColor);
		if (color === null) {
			if (!problems.includes(MALFORMED_CUSTOM_COLOR)) problems.push(MALFORMED_CUSTOM_COLOR);
			return rest;
		}
		return { ...rest, iconColor: color };
	});
	return { list: out, changed };
}

function isColorLibrary(value: unknown): value is ColorLibraryState {
	if (!isObject(value) || !Array.isArray(value.presets) || !Array.isArray(value.recentColors)) return false;
	const presetOk = (p: unknown) =>
		isObject(p) && typeof p.id === 'string' && typeof p.name === 'string' && isRgbCustomColor(p.color);
	return value.presets.every(presetOk) && value.recentColors.every(isRgbCustomColor);
}

function kindOf(value: unknown): string {
	if (value === null) return 'null';
	if (Array.isArray(value)) return 'array';
	return typeof value;
}

/**
 * Brings a stored record of any version to the current form. Members of the wrong shape
 * fall back to their defaults and are named in `problems`, so one bad member never
 * keeps the window from starting.
 */
export function migrateSessionRecord(stored: unknown): MigrationResult {
	const defaults = defaultSessionRecord();
	if (stored === undefined || stored === null) return { record: defaults, needsRewrite: false, problems: [] };
	if (!isObject(stored)) return { record: defaults, needsRewrite: true, problems: ['Session record is not an object'] };

	const problems: string[] = [];
	const next: Json = { ...stored };
	let needsRewrite = stored.sessionVersion !== SESSION_VERSION;

	for (const member of ['favoritesItems', 'knownCollections'] as const) {
		if (!(member in stored)) continue;
		const { list, changed } = withIconColors(stored[member], problems);
		next[member] = list;
		needsRewrite ||= changed;
	}

	if (stored.colorLibrary === undefined || stored.colorLibrary === null) {
		next.colorLibrary = emptyColorLibrary();
	} else if (!isColorLibrary(stored.colorLibrary)) {
		next.colorLibrary = emptyColorLibrary();
		problems.push(MALFORMED_COLOR_LIBRARY);
	}

	next.hiddenContextMenuEntryKeys = hiddenEntryKeys(stored);
	if ('hiddenContextMenuCommands' in stored || 'contextMenuCustomization' in stored) needsRewrite = true;
	delete next.hiddenContextMenuCommands;
	delete next.contextMenuCustomization;

	if (!isObject(stored.savedViewActiveByPaneScope)) {
		next.savedViewActiveByPaneScope = {};
		needsRewrite = true;
	}
	next.sessionVersion = SESSION_VERSION;

	// A known member of the wrong kind cannot be used: it takes its default.
	for (const [member, fallback] of Object.entries(defaults)) {
		if (!(member in next)) continue;
		const value = next[member];
		const allowed = member === 'toolbarCommandOrder' ? ['null', 'array'] : [kindOf(fallback)];
		if (!allowed.includes(kindOf(value))) {
			next[member] = fallback;
			problems.push(`Session member ${member} is malformed`);
		}
	}

	return { record: { ...defaults, ...next } as SessionRecord, needsRewrite: needsRewrite || problems.length > 0, problems };
}

export function savedViewActiveKey(paneId: string, scopePath: string): string {
	return `${paneId}\u0000${scopePath}`;
}
