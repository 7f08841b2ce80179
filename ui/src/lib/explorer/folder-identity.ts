// Which label, icon and icon colour a folder shows in the chrome (tabs, crumbs, rows).
import {
	customColorStyle,
	isWithinRoot,
	normalizeForCompare,
	OPTION_THEME_COLORS,
	QrxIcons,
	SystemIcons,
	type CustomColor
} from 'brenmoor-ui';
import { cloudIcon, driveIcon } from './navigator/locations';

export interface FolderDisplayIdentity {
	label: string;
	icon: string;
	iconColor: CustomColor | null;
}

export interface IdentityDrive {
	path: string;
	label: string;
	drive_type?: string;
}

export interface IdentityCloudLocation {
	path: string;
	label: string;
	provider?: string;
}

export interface IdentityFavorite {
	kind?: string;
	label: string;
	path: string | null;
	systemKey?: string;
	icon?: string;
	iconColor?: CustomColor;
}

export interface IdentityWorkspace {
	path: string;
	name: string;
	icon?: string;
	iconColor?: CustomColor;
}

export interface FolderDisplayIdentitySources {
	drives?: readonly IdentityDrive[];
	cloudLocations?: readonly IdentityCloudLocation[];
	favorites?: readonly IdentityFavorite[];
	knownWorkspaces?: readonly IdentityWorkspace[];
	/** A Workspace Folder open in some pane, with its live schema's name and icon. */
	activeWorkspace?: IdentityWorkspace | null;
	systemPaths?: Readonly<Record<string, string>>;
}

export interface FolderDisplayIdentityOptions {
	defaultIcon?: string;
	/** Allows the drive identity: set for drive roots. */
	isRoot?: boolean;
	fallbackLabel?: string;
}

const SYSTEM_FOLDERS: Readonly<Record<string, { label: string; icon: string }>> = {
	home: { label: 'Home', icon: SystemIcons.home },
	desktop: { label: 'Desktop', icon: SystemIcons.desktop },
	documents: { label: 'Documents', icon: SystemIcons.documents },
	downloads: { label: 'Downloads', icon: SystemIcons.downloads },
	pictures: { label: 'Pictures', icon: SystemIcons.pictures },
	videos: { label: 'Videos', icon: SystemIcons.videos }
};

const samePath = (a: unknown, b: string) =>
	typeof a === 'string' && a !== '' && normalizeForCompare(a) === normalizeForCompare(b);

const nonBlank = (text: unknown): string | undefined =>
	typeof text === 'string' && text.trim() !== '' ? text.trim() : undefined;

/** The last path component, backslashes read as separators; the whole path when there is none. */
export function lastPathComponent(path: string): string {
	const parts = path.replace(/\\/g, '/').split('/').filter((p) => p !== '');
	return parts.length > 0 ? parts[parts.length - 1] : path;
}

export const cloudProviderIcon = (location: IdentityCloudLocation): string => cloudIcon(location.provider);

export const driveKindIcon = (drive: IdentityDrive): string => driveIcon(drive.drive_type);

/** The cloud location that is the path or holds it; the innermost one wins. */
export function findEnclosingCloudLocation(
	path: string,
	locations: readonly IdentityCloudLocation[] | undefined
): IdentityCloudLocation | undefined {
	if (!path || !locations) return undefined;
	let best: IdentityCloudLocation | undefined;
	let bestLength = -1;
	for (const location of locations) {
		if (typeof location.path !== 'string' || !isWithinRoot(location.path, path)) continue;
		const length = normalizeForCompare(location.path).length;
		if (length > bestLength) {
			best = location;
			bestLength = length;
		}
	}
	return best;
}

/** The small badge of a tab inside a cloud location; none when the tab's icon already is the provider's. */
export function cloudLocationTabBadge(
	path: string,
	tabIcon: string,
	locations: readonly IdentityCloudLocation[] | undefined
): { icon: string; label: string } | null {
	const location = findEnclosingCloudLocation(path, locations);
	if (!location) return null;
	const icon = cloudProviderIcon(location);
	return icon === tabIcon ? null : { icon, label: location.label };
}

export const NAVIGATOR_COLOR_TOKENS = OPTION_THEME_COLORS;
export type NavigatorColorToken = (typeof NAVIGATOR_COLOR_TOKENS)[number];

export function isNavigatorColorToken(value: unknown): value is NavigatorColorToken {
	return typeof value === 'string' && (NAVIGATOR_COLOR_TOKENS as readonly string[]).includes(value);
}

/** The style reference of a palette token; "currentColor" is the primary text colour. */
export function colorTokenVar(token: NavigatorColorToken | 'currentColor'): string {
	return token === 'currentColor' ? 'var(--text-primary)' : `var(--option-${token})`;
}

export function iconColorStyle(color: CustomColor | null | undefined): string {
	return customColorStyle('color', color);
}

interface IdentityIndex {
	favorites: Map<string, { favorite: IdentityFavorite; at: number }>;
	systemFavorites: { favorite: IdentityFavorite; at: number }[];
	workspaces: Map<string, IdentityWorkspace>;
}

const keyOf = (path: unknown) => (typeof path === 'string' && path !== '' ? normalizeForCompare(path) : undefined);

// One pass over the favourites and Workspace Folders, so that many paths resolve in constant time each.
function indexSources(sources: FolderDisplayIdentitySources): IdentityIndex {
	const index: IdentityIndex = { favorites: new Map(), systemFavorites: [], workspaces: new Map() };
	sources.favorites?.forEach((favorite, at) => {
		if (favorite.kind !== undefined && favorite.kind !== 'location') return;
		const key = keyOf(favorite.path);
		if (key !== undefined) {
			if (!index.favorites.has(key)) index.favorites.set(key, { favorite, at });
		} else if (favorite.systemKey !== undefined) index.systemFavorites.push({ favorite, at });
	});
	for (const workspace of sources.knownWorkspaces ?? []) {
		const key = keyOf(workspace.path);
		if (key !== undefined && !index.workspaces.has(key)) index.workspaces.set(key, workspace);
	}
	return index;
}

/** The first location favourite whose path, or whose system folder when it has no path, is the path. */
function findFavorite(path: string, sources: FolderDisplayIdentitySources, index: IdentityIndex): IdentityFavorite | undefined {
	let best = index.favorites.get(normalizeForCompare(path));
	for (const entry of index.systemFavorites) {
		if (best && entry.at > best.at) break;
		if (samePath(sources.systemPaths?.[entry.favorite.systemKey!], path)) {
			best = entry;
			break;
		}
	}
	return best?.favorite;
}

function findWorkspace(path: string, sources: FolderDisplayIdentitySources, index: IdentityIndex) {
	const known = index.workspaces.get(normalizeForCompare(path));
	const active = sources.activeWorkspace && samePath(sources.activeWorkspace.path, path) ? sources.activeWorkspace : undefined;
	if (!known && !active) return undefined;
	const where = (known ?? active)!.path;
	const look = active ?? known!;
	return {
		name: nonBlank(active?.name) ?? nonBlank(known?.name) ?? lastPathComponent(where),
		icon: nonBlank(look.icon),
		iconColor: look.iconColor ?? null
	};
}

export type FolderIdentityResolver = (path: string, options?: FolderDisplayIdentityOptions) => FolderDisplayIdentity;

/** A resolver over one set of sources, for naming many folders at once (the crumbs of a path). */
export function folderIdentityResolver(sources: FolderDisplayIdentitySources): FolderIdentityResolver {
	let index: IdentityIndex | undefined;
	return (path, options = {}) => resolveWith(path, sources, (index ??= indexSources(sources)), options);
}

export function resolveFolderDisplayIdentity(
	path: string,
	sources: FolderDisplayIdentitySources,
	options: FolderDisplayIdentityOptions = {}
): FolderDisplayIdentity {
	return resolveWith(path, sources, indexSources(sources), options);
}

function resolveWith(
	path: string,
	sources: FolderDisplayIdentitySources,
	index: IdentityIndex,
	options: FolderDisplayIdentityOptions
): FolderDisplayIdentity {
	const workspace = findWorkspace(path, sources, index);
	const favorite = findFavorite(path, sources, index);
	const cloud = sources.cloudLocations?.find((c) => samePath(c.path, path));
	const drive = options.isRoot ? sources.drives?.find((d) => samePath(d.path, path)) : undefined;

	const label =
		workspace?.name ??
		nonBlank(favorite?.label) ??
		nonBlank(cloud?.label) ??
		nonBlank(drive?.label) ??
		nonBlank(options.fallbackLabel) ??
		lastPathComponent(path);

	const favoriteIcon = nonBlank(favorite?.icon);
	if (workspace?.icon) return { label, icon: workspace.icon, iconColor: workspace.iconColor };
	if (favoriteIcon) return { label, icon: favoriteIcon, iconColor: favorite?.iconColor ?? null };
	if (cloud) return { label, icon: cloudProviderIcon(cloud), iconColor: null };
	if (drive) return { label, icon: driveKindIcon(drive), iconColor: null };
	let icon = options.defaultIcon;
	if (!icon) icon = !options.isRoot && lastPathComponent(path).startsWith('.') ? SystemIcons.folderHidden : QrxIcons.folder;
	return { label, icon, iconColor: null };
}

export type RootLocationKind = 'workspace' | 'favorite' | 'cloud' | 'drive' | 'system';

/** The root location a path is itself (a crumb of its own), or none. */
export function rootLocationKind(path: string, sources: FolderDisplayIdentitySources): RootLocationKind | undefined {
	if (!path) return undefined;
	const index = indexSources(sources);
	if (findWorkspace(path, sources, index)) return 'workspace';
	if (findFavorite(path, sources, index)) return 'favorite';
	if (sources.cloudLocations?.some((c) => samePath(c.path, path))) return 'cloud';
	if (sources.drives?.some((d) => samePath(d.path, path))) return 'drive';
	if (systemFolderKey(path, sources)) return 'system';
	return undefined;
}

function systemFolderKey(path: string, sources: FolderDisplayIdentitySources): string | undefined {
	const paths = sources.systemPaths ?? {};
	return Object.keys(SYSTEM_FOLDERS).find((key) => samePath(paths[key], path));
}

/**
 * An Explorer tab's identity: a root location's own identity when the folder is one,
 * else the folder's identity with the pane's display name as fallback label.
 */
export function explorerTabIdentity(
	path: string,
	sources: FolderDisplayIdentitySources,
	paneDisplayName: string
): FolderDisplayIdentity {
	const kind = rootLocationKind(path, sources);
	if (kind === 'drive') return resolveFolderDisplayIdentity(path, sources, { isRoot: true });
	if (kind === 'system') {
		const system = SYSTEM_FOLDERS[systemFolderKey(path, sources)!];
		return resolveFolderDisplayIdentity(path, sources, { defaultIcon: system.icon, fallbackLabel: system.label });
	}
	if (kind) return resolveFolderDisplayIdentity(path, sources);
	return resolveFolderDisplayIdentity(path, sources, { fallbackLabel: paneDisplayName });
}
