// Which folder the folder picker starts in, falls back to and answers, and the favourites it offers.
import { SystemIcons, type CustomColor } from 'brenmoor-ui';

export interface PickerEntry {
	path: string;
	is_dir: boolean;
}

/** The first non-empty of the initial path, the new-tab folder, the home folder, then "/". */
export function resolveFolderPickerStartPath(initialPath?: string | null, newTabPath?: string | null, homePath?: string | null): string {
	for (const candidate of [initialPath, newTabPath, homePath]) if (candidate && candidate.trim() !== '') return candidate;
	return '/';
}

/** The selected entry when it is a folder, otherwise the folder shown. */
export function resolveFolderPickerPath(selected: PickerEntry | null | undefined, currentPath: string): string {
	return selected?.is_dir ? selected.path : currentPath;
}

/** A start folder that could not be listed falls back to a known, different home folder. */
export function shouldFallbackFolderPickerToHome(listingFailed: boolean, homePath: string | null | undefined, startPath: string): boolean {
	return listingFailed && !!homePath && homePath !== startPath;
}

export interface PickerFavorite {
	id: string;
	kind?: string;
	label: string;
	path?: string | null;
	parentId?: string | null;
	systemKey?: string;
	icon?: string;
	iconColor?: CustomColor;
	order: number;
	collapsed?: boolean;
}

export interface PickerFavoriteRow {
	kind: 'location';
	id: string;
	label: string;
	icon: string;
	iconColor?: CustomColor;
	path: string | null;
}

export interface PickerFavoriteGroup {
	kind: 'group';
	id: string;
	label: string;
	icon: string;
	iconColor?: CustomColor;
	collapsed: boolean;
	children: PickerFavoriteRow[];
}

/** Groups and folders; favourites that point to files are not offered. */
export function isFolderPickerFavoriteItem(item: Pick<PickerFavorite, 'kind'>): boolean {
	return (item.kind ?? 'location') !== 'file';
}

/** The favourite's own path, else the system folder it follows, else none. */
export function favoriteEffectivePath(item: PickerFavorite, systemPaths: Record<string, string>): string | null {
	if (item.path) return item.path;
	const system = item.systemKey ? systemPaths[item.systemKey] : undefined;
	return system || null;
}

const byOrder = (a: PickerFavorite, b: PickerFavorite) => a.order - b.order;

/**
 * The favourites as the picker shows them: top-level items in order, each group with its folder
 * children. An item whose group is gone is shown at the top level.
 */
export function folderPickerFavorites(
	items: readonly PickerFavorite[],
	systemPaths: Record<string, string>
): (PickerFavoriteRow | PickerFavoriteGroup)[] {
	const groups = new Set(items.filter((i) => i.kind === 'group').map((i) => i.id));
	const parentOf = (i: PickerFavorite) => (i.kind !== 'group' && i.parentId && groups.has(i.parentId) ? i.parentId : null);
	const row = (i: PickerFavorite): PickerFavoriteRow => ({
		kind: 'location',
		id: i.id,
		label: i.label,
		icon: i.icon || SystemIcons.folder,
		iconColor: i.iconColor,
		path: favoriteEffectivePath(i, systemPaths)
	});
	const shown = items.filter(isFolderPickerFavoriteItem);
	return shown
		.filter((i) => parentOf(i) === null)
		.sort(byOrder)
		.map((i) =>
			i.kind === 'group'
				? {
						kind: 'group' as const,
						id: i.id,
						label: i.label,
						icon: i.icon || SystemIcons.folder,
						iconColor: i.iconColor,
						collapsed: i.collapsed === true,
						children: shown
							.filter((c) => parentOf(c) === i.id)
							.sort(byOrder)
							.map(row)
					}
				: row(i)
		);
}
