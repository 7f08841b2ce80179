// The Navigator at 10,000 favourites: the list rules a change runs, and the per-row identity
// the rows draw. Favourites sit in 100 groups of 99 plus 100 top-level folders.
import { bench, describe } from 'vitest';
import { FavoritesManager, normalizeFavoritesItems, type FavoriteItem } from '../src/lib/explorer/favorites/favorites-manager.svelte';
import { resolveFolderDisplayIdentity } from '../src/lib/explorer/folder-identity';
import { visibleNavigatorDrives } from '../src/lib/explorer/navigator/locations';

const COUNT = 10_000;

function favourites(): FavoriteItem[] {
	const items: FavoriteItem[] = [];
	for (let g = 0; g < 100; g++) {
		items.push({ id: `group-${g}`, kind: 'group', label: `Group ${g}`, path: null, parentId: null, order: g });
		for (let i = 0; i < 99; i++)
			items.push({ id: `custom-${g}-${i}`, kind: i % 5 === 0 ? 'file' : 'location', label: `item ${i}`, path: `/data/g${g}/item-${i}`, parentId: `group-${g}`, order: i });
	}
	for (let i = items.length; i < COUNT; i++) items.push({ id: `top-${i}`, kind: 'location', label: `top ${i}`, path: `/top/${i}`, parentId: null, order: 100 + i });
	return items;
}

const ITEMS = favourites();

function manager(): FavoritesManager {
	let stored = ITEMS;
	const m = new FavoritesManager({
		store: { favoritesItems: stored, ready: async () => {}, updateFavoritesItems: async (apply) => (stored = apply(stored)) },
		invoke: async () => ({}) as never,
		systemPaths: () => ({ home: '/home/ann' })
	});
	void m.ready();
	return m;
}

describe('favourites at 10,000', () => {
	bench('normalise the stored list', () => {
		normalizeFavoritesItems(ITEMS);
	});

	const m = manager();
	bench('top level and every group’s children (one Favorites render)', () => {
		for (const item of m.topLevelItems) if (item.kind === 'group') m.getChildren(item.id);
	});

	let n = 0;
	bench('drag preview: move one item into another group', () => {
		m.previewMoveItem(`custom-${n % 100}-1`, `group-${(n + 1) % 100}`, 0);
		n++;
	});

	bench('follow a renamed folder holding 99 favourites', async () => {
		await m.updateMovedPaths([{ from: '/data/g7', to: '/data/g7' + (n++ % 2 ? '' : 'x') }]);
	});

	bench('pin check for a path (hasPath)', () => {
		m.hasPath('/top/9999');
	});
});

describe('Navigator rows at 10,000', () => {
	const sources = { favorites: ITEMS, systemPaths: { home: '/home/ann' }, knownWorkspaces: [], drives: [], cloudLocations: [] };
	// The resolver looks favourites up one by one, so 1,000 rows against 10,000 favourites already
	// cost ten million path comparisons.
	const rows = ITEMS.filter((i) => i.path).slice(0, 1_000);
	bench('folder identity of 1,000 favourite rows among 10,000', () => {
		for (const item of rows) resolveFolderDisplayIdentity(item.path!, sources, { fallbackLabel: item.label });
	}, { iterations: 3, time: 0 });

	bench('folder identity of all 10,000 rows as the Favorites section asks (the row’s own favourite)', () => {
		for (const item of ITEMS) if (item.path) resolveFolderDisplayIdentity(item.path, { ...sources, favorites: [item] }, { fallbackLabel: item.label });
	});

	const drives = Array.from({ length: COUNT }, (_, i) => ({ path: `/mnt/d${i}`, label: `Disk ${i}`, drive_type: i % 3 ? 'internal' : 'external' }));
	bench('drive rows: filter and sort 10,000 mounts', () => {
		visibleNavigatorDrives(drives, [], []);
	});
});
