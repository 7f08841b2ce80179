// Path helpers and context menus of the Navigator's rows.
import { getLeafName, type MenuItem, type MenuSubmenuItem } from 'brenmoor-ui';
import { makeFileEntry, type FileEntry } from '../file-entry';

export { isNavigatorPathActive } from './locations';

/** Equal, or the current path lies below the ancestor. */
export function isPathInside(currentPath: string, ancestorPath: string): boolean {
	if (!currentPath || !ancestorPath) return false;
	if (currentPath === ancestorPath) return true;
	const sep = ancestorPath.includes('\\') ? '\\' : '/';
	return currentPath.startsWith(ancestorPath.endsWith(sep) ? ancestorPath : ancestorPath + sep);
}

/** Middle-click opens the row's path in a new tab. */
export function handleNavigatorPathAuxClick(event: MouseEvent, path: string | null | undefined, openInNewTab: (path: string) => void): void {
	if (event.button !== 1 || !path) return;
	event.preventDefault();
	openInNewTab(path);
}

export function syntheticPathFileEntry(path: string, kind: 'file' | 'dir', name?: string, isWorkspace = false): FileEntry {
	const entry = makeFileEntry(name || getLeafName(path), path, { is_file: kind === 'file', is_dir: kind === 'dir' });
	return { ...entry, is_workspace: isWorkspace, size: 0, exif_data: null, ...(kind === 'dir' ? { category: 'folder' } : {}) } as FileEntry;
}

export function compactMenuSeparators(items: readonly MenuItem[]): MenuItem[] {
	const out: MenuItem[] = [];
	for (const item of items) {
		if (item.type === 'separator' && (out.length === 0 || out[out.length - 1].type === 'separator')) continue;
		out.push(item);
	}
	while (out.length > 0 && out[out.length - 1].type === 'separator') out.pop();
	return out;
}

export function withTargetSpecificRenameLabel(items: readonly MenuItem[], isDir: boolean): MenuItem[] {
	return items.map((item) =>
		item.type === 'action' && item.id === 'core.file.rename' ? { ...item, label: isDir ? 'Rename Folder' : 'Rename File' } : item
	);
}

const ID_ALIASES: Record<string, string> = { 'open-explorer': 'core.file.reveal', 'copy-path': 'core.clipboard.copyPath' };
const LABEL_ALIASES: Record<string, string> = {
	'remove from favorites': 'unpin from favorites',
	'open in finder': 'open in file manager',
	'open in file explorer': 'open in file manager'
};

function duplicateKeys(item: MenuItem): string[] {
	if (item.type === 'separator' || item.type === 'label' || item.type === 'group') return [];
	const keys = [`id:${item.id}`];
	if (ID_ALIASES[item.id]) keys.push(`id:${ID_ALIASES[item.id]}`);
	if ('label' in item && typeof item.label === 'string') {
		const label = item.label.trim().toLowerCase();
		keys.push(`label:${LABEL_ALIASES[label] ?? label}`);
	}
	return keys;
}

function fileKeys(items: readonly MenuItem[], into = new Set<string>()): Set<string> {
	for (const item of items) {
		for (const key of duplicateKeys(item)) into.add(key);
		if (item.type === 'submenu' && Array.isArray(item.items)) fileKeys(item.items, into);
	}
	return into;
}

/** Host rows that the file rows do not already offer, a separator, then the file rows. */
export function mergeHostAndFileContextMenu(hostItems: readonly MenuItem[], fileItems: readonly MenuItem[]): MenuItem[] {
	if (fileItems.length === 0) return compactMenuSeparators(hostItems);
	if (hostItems.length === 0) return [...fileItems];
	const taken = fileKeys(fileItems);
	const host = compactMenuSeparators(hostItems.filter((item) => !duplicateKeys(item).some((k) => taken.has(k))));
	return host.length === 0 ? [...fileItems] : [...host, { type: 'separator' }, ...fileItems];
}

export type NavigatorPathMenuKind = 'workspace-root' | 'favorite-file' | 'favorite-folder';

type Pick = { host: string } | { file: string };

const GROUPS: Record<NavigatorPathMenuKind, Pick[][]> = {
	'workspace-root': [
		[{ host: 'open' }],
		[{ host: 'edit-workspace' }, { file: 'core.file.pinFavorites' }, { host: 'convert-storage' }],
		[{ file: 'core.file.rename' }, { host: 'open-explorer' }, { host: 'copy-path' }],
		[{ host: 'remove' }, { file: 'core.file.delete' }]
	],
	'favorite-folder': [
		[{ host: 'open' }, { file: 'core.workspace.openPage' }],
		[{ host: 'edit-favorite' }, { file: 'core.workspace.editProperty' }, { host: 'move-to-folder' }],
		[{ file: 'core.file.rename' }, { host: 'open-explorer' }, { host: 'copy-path' }],
		[{ host: 'remove' }, { file: 'core.file.delete' }]
	],
	'favorite-file': [
		[{ file: 'core.file.open' }, { file: 'file.openWith' }, { file: 'core.workspace.openPage' }],
		[{ host: 'edit-favorite' }, { file: 'core.workspace.editProperty' }, { host: 'move-to-folder' }],
		[{ file: 'core.file.rename' }, { host: 'open-explorer' }, { host: 'copy-path' }],
		[{ host: 'remove' }, { file: 'core.file.delete' }]
	]
};

const UNAVAILABLE: Pick[][] = [[{ host: 'edit-favorite' }, { host: 'move-to-folder' }], [{ host: 'copy-path' }], [{ host: 'remove' }]];

const HIDDEN_HOST_KEYS: Record<string, string> = {
	open: 'command:core.file.open',
	'open-explorer': 'command:core.file.reveal',
	'copy-path': 'command:core.clipboard.copyPath'
};

function findById(items: readonly MenuItem[], id: string): MenuItem | undefined {
	for (const item of items) {
		if ('id' in item && item.id === id) return item;
	}
	return undefined;
}

/**
 * The Navigator's menu for a Workspace Folder or a favourite: the named host and file items in
 * their groups, one separator between groups, empty groups skipped.
 */
export function buildNavigatorPathContextMenu(
	kind: NavigatorPathMenuKind,
	hostItems: readonly MenuItem[],
	fileItems: readonly MenuItem[],
	options: { unavailable?: boolean; hiddenKeys?: readonly string[]; identityId?: string } = {}
): MenuItem[] {
	const hidden = new Set(options.hiddenKeys ?? []);
	const groups = options.unavailable ? UNAVAILABLE : GROUPS[kind];
	const out: MenuItem[] = [];
	for (const group of groups) {
		const picked: MenuItem[] = [];
		for (const pick of group) {
			let item: MenuItem | undefined;
			if ('host' in pick) {
				if (HIDDEN_HOST_KEYS[pick.host] && hidden.has(HIDDEN_HOST_KEYS[pick.host])) continue;
				const id = pick.host === 'edit-favorite' || pick.host === 'edit-workspace' ? (options.identityId ?? pick.host) : pick.host;
				item = findById(hostItems, id) ?? (id !== pick.host ? findById(hostItems, pick.host) : undefined);
			} else {
				item = findById(fileItems, pick.file);
				if (!item && pick.file === 'core.file.pinFavorites') item = findById(fileItems, 'core.file.pinFavorites');
			}
			if (item) picked.push(item);
		}
		if (picked.length === 0) continue;
		if (out.length > 0) out.push({ type: 'separator' });
		out.push(...picked);
	}
	return compactMenuSeparators(out);
}

/** "Move to Group": Top level for an item in a group, then every other group by label. */
export function buildMoveToGroupSubmenu(
	item: { parentId: string | null },
	groups: readonly { id: string; label: string }[],
	move: (parentId: string | null) => void
): MenuSubmenuItem | null {
	const entries: MenuItem[] = [];
	if (item.parentId !== null) entries.push({ type: 'action', id: 'move-to-top', label: 'Top level', action: () => move(null) });
	for (const group of groups) {
		if (group.id === item.parentId) continue;
		entries.push({ type: 'action', id: `move-to-${group.id}`, label: group.label, action: () => move(group.id) });
	}
	return entries.length === 0 ? null : { type: 'submenu', id: 'move-to-folder', label: 'Move to Group', items: entries };
}
