// The favourites' edits as operations on the list: loaded after the first rows, or with the first edit.
import { fileIcon, getLeafName, isWithinRoot, joinWithinRoot, normalizeForCompare, relativeWithinRoot, SystemIcons } from 'brenmoor-ui';
import { isTarget, kindOf, normalizeFavoritesItems, type FavoriteItem, type GroupPatch, type ItemPatch, type MovedPath } from './favorites-manager.svelte';

type Op = (list: FavoriteItem[]) => FavoriteItem[];

/** `base`, or `base-2`, `base-3`… when the list already has that id. */
export function uniqueFavoriteId(base: string, list: readonly FavoriteItem[]): string {
	const taken = new Set(list.map((i) => i.id));
	if (!taken.has(base)) return base;
	let n = 2;
	while (taken.has(`${base}-${n}`)) n++;
	return `${base}-${n}`;
}

const siblings = (list: readonly FavoriteItem[], parentId: string | null) =>
	list.filter((i) => i.parentId === parentId).sort((a, b) => a.order - b.order);

/** Puts `ordered` (one parent's items in their new order) back into the list, renumbered. */
function withOrder(list: readonly FavoriteItem[], ordered: readonly FavoriteItem[]): FavoriteItem[] {
	const at = new Map(ordered.map((item, i) => [item.id, i]));
	return list.map((item) => (at.has(item.id) ? { ...item, order: at.get(item.id)! } : item));
}

export function reorderedByIndex(list: readonly FavoriteItem[], parentId: string | null, from: number, to: number): FavoriteItem[] | null {
	const items = siblings(list, parentId);
	if (from === to || from < 0 || from >= items.length || to < 0 || to > items.length) return null;
	const next = [...items];
	const [moved] = next.splice(from, 1);
	next.splice(Math.min(to, next.length), 0, moved);
	return withOrder(list, next);
}

export function movedItem(list: readonly FavoriteItem[], id: string, parentId: string | null, toIndex: number): FavoriteItem[] | null {
	const item = list.find((i) => i.id === id);
	if (!item) return null;
	const isGroup = (gid: string | null) => gid !== null && list.some((i) => i.id === gid && kindOf(i) === 'group');
	const target = kindOf(item) === 'group' || !isGroup(parentId) ? null : parentId;
	const rest = list.filter((i) => i.id !== id);
	const oldSiblings = siblings(rest, item.parentId);
	const targetSiblings = siblings(rest, target);
	const index = Math.max(0, Math.min(Number.isFinite(toIndex) ? Math.trunc(toIndex) : targetSiblings.length, targetSiblings.length));
	const moved = { ...item, parentId: target };
	targetSiblings.splice(index, 0, moved);
	return withOrder(withOrder([...rest, moved], oldSiblings), targetSiblings);
}

export function removed(list: readonly FavoriteItem[], ids: ReadonlySet<string>): FavoriteItem[] {
	return normalizeFavoritesItems(list.filter((i) => !ids.has(i.id)));
}

export function patched(item: FavoriteItem, patch: ItemPatch | GroupPatch): FavoriteItem {
	const next: FavoriteItem = { ...item };
	const label = patch.label?.trim();
	if (label) next.label = label;
	if (patch.icon !== undefined) next.icon = patch.icon;
	if (patch.iconColor === null) delete next.iconColor;
	else if (patch.iconColor !== undefined) next.iconColor = patch.iconColor;
	if ('path' in patch && patch.path !== undefined) next.path = patch.path;
	return next;
}

/** Adds a folder or file favourite at the end of its group (the top level when `parentId` is no group); a path already there is kept. */
export function addedTarget(kind: 'location' | 'file', path: string, label: string | undefined, parentId: string | null | undefined, base: string): Op {
	const leaf = getLeafName(path);
	const name = label?.trim() || leaf || (kind === 'file' ? 'File' : 'Folder');
	const icon = kind === 'file' ? fileIcon(leaf || name) : SystemIcons.folder;
	return (list) => {
		if (list.some((i) => isTarget(i) && i.path === path)) return list;
		const parent = parentId && list.some((i) => i.id === parentId && kindOf(i) === 'group') ? parentId : null;
		const item: FavoriteItem = { id: uniqueFavoriteId(base, list), kind, label: name, path, icon, parentId: parent, order: siblings(list, parent).length };
		return [...list, item];
	};
}

/** Adds a group at the end of the top level; `made` hears the id it took. */
export function addedGroup(label: string, collapsed: boolean | undefined, base: string, made: (id: string) => void): Op {
	const name = label.trim() || 'New Group';
	return (list) => {
		const id = uniqueFavoriteId(base, list);
		made(id);
		const group: FavoriteItem = { id, kind: 'group', label: name, path: null, icon: SystemIcons.folder, parentId: null, order: siblings(list, null).length };
		if (collapsed !== undefined) group.collapsed = collapsed;
		return [...list, group];
	};
}

export function patchedItem(id: string, patch: ItemPatch): Op {
	return (list) => list.map((item) => (item.id === id && kindOf(item) !== 'group' ? patched(item, patch) : item));
}

export function patchedGroup(id: string, patch: GroupPatch): Op {
	return (list) =>
		list.map((item) => {
			if (item.id !== id || kindOf(item) !== 'group') return item;
			const next = patched(item, patch);
			if (patch.collapsed !== undefined) next.collapsed = patch.collapsed;
			return next;
		});
}

/** Removes a group with its items, or puts its items in its place at the top level. */
export function removedGroup(id: string, mode: 'delete-all' | 'promote-children'): Op {
	return (list) => {
		const group = list.find((i) => i.id === id && kindOf(i) === 'group');
		if (!group) return list;
		const children = siblings(list, id);
		if (mode === 'delete-all') return removed(list, new Set([id, ...children.map((c) => c.id)]));
		const top = siblings(list, null);
		const at = top.findIndex((i) => i.id === id);
		const promoted = children.map((c) => ({ ...c, parentId: null }));
		const ordered = [...top.slice(0, at), ...promoted, ...top.slice(at + 1)];
		const rest = list.filter((i) => i.id !== id && i.parentId !== id && i.parentId !== null);
		return withOrder([...rest, ...ordered], ordered);
	};
}

/**
 * Points favourites at or below a moved item to its new place: the list and how many changed. A
 * favourite named after its moved item's old leaf takes the new one, a folder `label` when given;
 * `availableAgain` hears each file favourite moved.
 */
export function movedPaths(changes: readonly MovedPath[], label: string | undefined, availableAgain: Set<string>): ((list: FavoriteItem[]) => { next: FavoriteItem[]; count: number }) | null {
	// Deepest first; each source is measured once, a drop moving thousands of files sorts them all.
	const moves = changes
		.filter((c) => c.from && c.to)
		.map((c) => ({ c, depth: normalizeForCompare(c.from).length }))
		.sort((a, b) => b.depth - a.depth)
		.map(({ c }) => c);
	if (moves.length === 0) return null;
	return (list) => {
		let count = 0;
		const next = list.map((item) => {
			if (!isTarget(item) || !item.path) return item;
			const move = moves.find((m) => isWithinRoot(m.from, item.path!));
			if (!move) return item;
			count++;
			const self = normalizeForCompare(item.path) === normalizeForCompare(move.from);
			const path = self ? move.to : joinWithinRoot(move.to, relativeWithinRoot(move.from, item.path));
			let newLabel = item.label;
			if (self) {
				const explicit = label?.trim();
				const oldLeaf = getLeafName(move.from);
				if (kindOf(item) === 'location' && explicit) newLabel = explicit;
				else if (item.label === oldLeaf) newLabel = getLeafName(move.to);
			}
			if (kindOf(item) === 'file') availableAgain.add(item.id);
			return { ...item, path, label: newLabel };
		});
		return { next, count };
	};
}
