// Drives, network bookmarks and cloud folders as the navigator lists them.
import { SystemIcons, normalizeForCompare } from 'brenmoor-ui';
import { cloudIcon } from '../cloud-root-icon';

export interface NavigatorDrive {
	path: string;
	label: string;
	ejectable?: boolean;
	drive_type?: string;
	network_target?: string;
}

export interface NavigatorCloudLocation {
	path: string;
	label: string;
	provider?: string;
}

export interface NavigatorBookmark {
	id: string;
	host: string;
	share: string;
	label: string;
	canonicalUrl: string;
}

export interface LocationRow {
	key: string;
	kind: 'drive' | 'bookmark' | 'cloud';
	label: string;
	path: string;
	icon: string;
}

const DRIVE_RANK: Record<string, number> = { internal: 1, network: 2, external: 3, disk_image: 4 };
const LETTER_ROOT = /^[A-Za-z]:\\$/;

export function isNavigatorPathActive(currentPath: string, rowPath: string | null | undefined): boolean {
	return !!rowPath && currentPath === rowPath;
}

/** Letter drives by letter, anything else by kind; then by label. */
export function sortNavigatorDrives<T extends NavigatorDrive>(drives: readonly T[]): T[] {
	const byLabel = (a: T, b: T) => a.label.localeCompare(b.label);
	if (drives.every((d) => LETTER_ROOT.test(d.path)))
		return [...drives].sort((a, b) => a.path[0].toUpperCase().localeCompare(b.path[0].toUpperCase()) || byLabel(a, b));
	const rank = (d: T) => DRIVE_RANK[d.drive_type ?? ''] ?? 99;
	return [...drives].sort((a, b) => rank(a) - rank(b) || byLabel(a, b));
}

const foldCompare = (a: string, b: string) => a.localeCompare(b, undefined, { sensitivity: 'base' });

export function sortCloudLocations<T extends NavigatorCloudLocation>(locations: readonly T[]): T[] {
	return [...locations].sort((a, b) => foldCompare(a.label, b.label) || foldCompare(a.path, b.path));
}

/**
 * The drives the navigator lists: a network drive whose share has a bookmark is shown by the
 * bookmark, and a drive that is a cloud folder by the cloud row.
 */
export function visibleNavigatorDrives<T extends NavigatorDrive>(
	drives: readonly T[],
	bookmarks: readonly NavigatorBookmark[],
	cloud: readonly NavigatorCloudLocation[]
): T[] {
	const bookmarked = new Set(bookmarks.map((b) => b.canonicalUrl));
	const cloudPaths = new Set(cloud.map((c) => normalizeForCompare(c.path)));
	return sortNavigatorDrives(
		drives.filter((d) => {
			const target = d.network_target?.trim();
			if (d.drive_type === 'network' && target && bookmarked.has(target)) return false;
			return !cloudPaths.has(normalizeForCompare(d.path));
		})
	);
}

/**
 * The drive a bookmark's share is mapped to, or null when it is not connected. Targets are trimmed
 * as when drives are hidden behind bookmarks, so a mapped share never vanishes from both lists.
 */
export function bookmarkMountPath(bookmark: NavigatorBookmark, drives: readonly NavigatorDrive[]): string | null {
	return drives.find((d) => d.network_target?.trim() === bookmark.canonicalUrl)?.path ?? null;
}

// The tables of drive-kind and cloud-provider icons: the navigator rows, the crumbs, tabs and listings use them.
export { CLOUD_PROVIDER_ICONS, cloudIcon } from '../cloud-root-icon';

export const DRIVE_KIND_ICONS: Readonly<Record<string, string>> = {
	disk_image: SystemIcons.disc,
	network: 'mdi:folder-network-outline',
	external: SystemIcons.usb
};

export function driveIcon(driveType: string | undefined): string {
	return (driveType && Object.hasOwn(DRIVE_KIND_ICONS, driveType) && DRIVE_KIND_ICONS[driveType]) || SystemIcons.drive;
}

/** Drives, then connected bookmarks (by their mount path), then cloud folders. */
export function folderPickerLocationRows(
	drives: readonly NavigatorDrive[],
	bookmarks: readonly NavigatorBookmark[],
	cloud: readonly NavigatorCloudLocation[]
): LocationRow[] {
	const rows: LocationRow[] = visibleNavigatorDrives(drives, bookmarks, cloud).map((d) => ({
		key: `drive:${d.path}`,
		kind: 'drive',
		label: d.label,
		path: d.path,
		icon: driveIcon(d.drive_type)
	}));
	for (const b of bookmarks) {
		const mount = bookmarkMountPath(b, drives);
		if (mount) rows.push({ key: `bookmark:${b.id}`, kind: 'bookmark', label: b.label, path: mount, icon: SystemIcons.connectToServer });
	}
	for (const c of sortCloudLocations(cloud))
		rows.push({ key: `cloud:${c.path}`, kind: 'cloud', label: c.label, path: c.path, icon: cloudIcon(c.provider) });
	return rows;
}

const text = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);

/** Drive records from the core; records without a path are dropped. */
export function readDrives(list: readonly unknown[]): NavigatorDrive[] {
	return list.flatMap((d) => {
		const r = (d ?? {}) as Record<string, unknown>;
		const path = text(r.path);
		if (!path) return [];
		return [{ path, label: text(r.label) || path, drive_type: text(r.drive_type), network_target: text(r.network_target), ejectable: r.ejectable === true }];
	});
}

export function readCloudLocations(list: readonly unknown[]): NavigatorCloudLocation[] {
	return list.flatMap((c) => {
		const r = (c ?? {}) as Record<string, unknown>;
		const path = text(r.path);
		if (!path) return [];
		return [{ path, label: text(r.label) || path, provider: text(r.provider) }];
	});
}

export const canEject = (drive: NavigatorDrive): boolean => drive.ejectable === true;
