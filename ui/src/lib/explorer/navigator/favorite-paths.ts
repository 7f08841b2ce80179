// Favourites that follow an item the user renamed or moved.
import { getLeafName, isWithinRoot, joinWithinRoot, normalizeForCompare, relativeWithinRoot } from 'brenmoor-ui';

export interface PathFavorite {
	kind?: string;
	label: string;
	path?: string | null;
	[key: string]: unknown;
}

/**
 * The favourites after `from` became `to`, or null when none pointed at or below it. The moved
 * item itself takes the explicit label when one is given (a folder), or its new leaf name when it
 * was still labelled by its old one.
 */
export function favoritesAfterMove<T extends PathFavorite>(items: readonly T[], from: string, to: string, label?: string): T[] | null {
	if (!from || !to) return null;
	let changed = false;
	const oldLeaf = getLeafName(from);
	const next = items.map((item) => {
		if (item.kind === 'group' || !item.path || !isWithinRoot(from, item.path)) return item;
		changed = true;
		const self = normalizeForCompare(item.path) === normalizeForCompare(from);
		const path = self ? to : joinWithinRoot(to, relativeWithinRoot(from, item.path));
		let newLabel = item.label;
		if (self) {
			const explicit = label?.trim();
			if (item.kind !== 'file' && explicit) newLabel = explicit;
			else if (item.label === oldLeaf) newLabel = getLeafName(to);
		}
		return { ...item, path, label: newLabel };
	});
	return changed ? next : null;
}

/** Keeps the stored favourites in step with renames. */
export function favoritesFollowingMoves<T extends PathFavorite>(state: { readonly favoritesItems: T[]; setFavoritesItems(items: T[]): Promise<void> }) {
	return {
		updatePath(from: string, to: string, label?: string): Promise<void> | undefined {
			const next = favoritesAfterMove(state.favoritesItems, from, to, label);
			return next ? state.setFavoritesItems(next) : undefined;
		}
	};
}
