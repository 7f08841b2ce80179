// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { FavoritesManager, normalizeFavoritesItems, type FavoriteItem, type FavoritesStore } from './favorites-manager.svelte';

const loc = (id: string, path: string | null, order: number, parentId: string | null = null, label = id): FavoriteItem => ({
	id,
	kind: 'location',
	label,
	path,
	parentId,
	order
});
const file = (id: string, path: string, order = 0, parentId: string | null = null, label = path.split('/').pop()!): FavoriteItem => ({
	...loc(id, path, order, parentId, label),
	kind: 'file'
});
const group = (id: string, order: number, label = id): FavoriteItem => ({ id, kind: 'group', label, path: null, parentId: null, order });

/** A session store whose file another window may change; writes can be made to fail. */
function fakeStore(initial: FavoriteItem[] = []) {
	const store = {
		disk: structuredClone(initial) as FavoriteItem[],
		memory: structuredClone(initial) as FavoriteItem[],
		fail: null as string | null,
		writes: 0,
		get favoritesItems() {
			return store.memory;
		},
		ready: async () => {},
		updateFavoritesItems: async (apply: (stored: FavoriteItem[]) => FavoriteItem[]) => {
			store.memory = apply(store.memory);
			if (store.fail) throw store.fail;
			store.disk = apply(store.disk);
			store.memory = store.disk;
			store.writes++;
			return store.disk;
		}
	};
	return store satisfies FavoritesStore;
}

async function managerOver(initial: FavoriteItem[] = [], options: { now?: () => number; stat?: (path: string) => boolean } = {}) {
	const store = fakeStore(initial);
	const errors: string[] = [];
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		if (name !== 'stat_file_cmd') throw `unexpected ${name}`;
		if (!(options.stat?.(args!.path as string) ?? true)) throw 'No such file or directory (os error 2)';
		return {};
	});
	const manager = new FavoritesManager({
		store,
		invoke: invoke as never,
		systemPaths: () => ({ home: '/home/ann', desktop: '/home/ann/Desktop' }),
		reportWriteError: (m) => errors.push(m),
		now: options.now ?? (() => 1000)
	});
	await manager.ready();
	return { manager, store, errors, invoke };
}

const shape = (items: FavoriteItem[]) => items.map((i) => [i.id, i.parentId, i.order]);

describe('favourites ordering', () => {
	it.each([
		['a first start', undefined],
		['a stored empty list', [] as FavoriteItem[]]
	])('shows the six system folders on %s', async (_, stored) => {
		const { manager } = await managerOver(stored);
		expect(manager.topLevelItems.map((i) => i.label)).toEqual(['Home', 'Desktop', 'Documents', 'Downloads', 'Pictures', 'Videos']);
		expect(manager.getItemPath(manager.topLevelItems[0])).toBe('/home/ann');
		expect(manager.hasPath('/home/ann/Desktop')).toBe(true);
	});

	it('lifts an item of a lost group to the top level and closes gaps in the order', () => {
		const items = normalizeFavoritesItems([
			loc('b', '/b', 7),
			{ ...loc('a', '/a', 2), kind: undefined } as unknown as FavoriteItem,
			loc('orphan', '/o', 0, 'group-gone'),
			{ ...group('g', 4), parentId: 'g' },
			loc('in-g', '/g/x', 9, 'g'),
			'not a favourite'
		]);
		expect(shape(items)).toEqual([
			['orphan', null, 0],
			['a', null, 1],
			['g', null, 2],
			['b', null, 3],
			['in-g', 'g', 0]
		]);
		expect(items.find((i) => i.id === 'a')!.kind).toBe('location');
	});

	it('moves an item into a group at a clamped index and renumbers both parents', async () => {
		const { manager, store } = await managerOver([loc('a', '/a', 0), loc('b', '/b', 1), group('g', 2), loc('x', '/x', 0, 'g')]);
		await manager.moveItem('a', 'g', 99);
		expect(shape(manager.getItems(null))).toEqual([['b', null, 0], ['g', null, 1]]);
		expect(shape(manager.getChildren('g'))).toEqual([['x', 'g', 0], ['a', 'g', 1]]);
		await manager.moveItem('g', 'g', 0);
		expect(manager.get('g')!.parentId).toBeNull();
		expect(shape(normalizeFavoritesItems(store.disk))).toEqual(shape(manager.items));
	});

	it.each([
		['downwards, to before the third', 'a', 3, ['b', 'c', 'a']],
		['downwards by one slot', 'a', 2, ['b', 'a', 'c']],
		['upwards', 'c', 0, ['c', 'a', 'b']],
		['onto itself', 'b', 1, ['a', 'b', 'c']]
	])('reorders %s', async (_, id, index, expected) => {
		const { manager, store } = await managerOver([loc('a', '/a', 0), loc('b', '/b', 1), loc('c', '/c', 2)]);
		await manager.reorderItem(id, index);
		expect(manager.topLevelItems.map((i) => i.id)).toEqual(expected);
		expect(store.writes).toBe(index === 1 && id === 'b' ? 0 : 1);
	});

	it('puts the children of a group removed with promote-children where the group was', async () => {
		const { manager } = await managerOver([loc('a', '/a', 0), group('g', 1), loc('z', '/z', 2), loc('x', '/x', 0, 'g'), loc('y', '/y', 1, 'g')]);
		await manager.removeGroup('g', 'promote-children');
		expect(shape(manager.items.sort((p, q) => p.order - q.order))).toEqual([
			['a', null, 0],
			['x', null, 1],
			['y', null, 2],
			['z', null, 3]
		]);
		const again = await managerOver([group('g', 0), loc('x', '/x', 0, 'g')]);
		await again.manager.removeGroup('g');
		expect(again.manager.items).toEqual([]);
	});

	it('keeps the previewed order on commit and the old one on cancel, writing only on commit', async () => {
		const { manager, store } = await managerOver([loc('a', '/a', 0), loc('b', '/b', 1), group('g', 2)]);
		// The favourites' section loads the edits as it draws, before a drag can reach it.
		await manager.loadEdits();
		manager.previewReorderByIndex(null, 0, 1);
		manager.previewMoveItem('b', 'g', 0);
		expect(manager.getChildren('g').map((i) => i.id)).toEqual(['b']);
		manager.cancelReorder();
		expect(shape(manager.topLevelItems)).toEqual([['a', null, 0], ['b', null, 1], ['g', null, 2]]);
		expect(store.writes).toBe(0);
		manager.previewMoveItem('a', 'g', 0);
		await manager.commitReorder();
		expect(store.writes).toBe(1);
		expect(shape(normalizeFavoritesItems(store.disk).filter((i) => i.parentId === 'g'))).toEqual([['a', 'g', 0]]);
	});
});

describe('favourites changes', () => {
	it('returns the existing favourite for a path already pinned and adds nothing', async () => {
		const { manager, store } = await managerOver([loc('a', '/t/docs', 0)]);
		expect((await manager.addItem('/t/docs')).id).toBe('a');
		expect(store.writes).toBe(0);
		const added = await manager.addFile('/t/notes.md', undefined, 'no-such-group');
		expect(added).toMatchObject({ kind: 'file', label: 'notes.md', parentId: null, order: 1 });
		expect(manager.fileAvailability[added.id]).toBe(true);
	});

	it('gives favourites and groups made in the same millisecond ids of their own', async () => {
		const { manager } = await managerOver([loc('a', '/a', 0)], { now: () => 42 });
		const first = await manager.addItem('/x');
		const second = await manager.addItem('/y');
		const third = await manager.addFile('/z.txt');
		const g1 = await manager.createGroup('  ');
		const g2 = await manager.createGroup('Work');
		expect([first.id, second.id, third.id, g1.id, g2.id]).toEqual(['custom-42', 'custom-42-2', 'custom-42-3', 'group-42', 'group-42-2']);
		expect(g1.label).toBe('New Group');
	});

	it('applies each change to the list as stored, keeping what another window wrote meanwhile', async () => {
		const { manager, store } = await managerOver([loc('a', '/a', 0)]);
		store.disk = [...store.disk, loc('other', '/from-other-window', 1)];
		await manager.addItem('/mine');
		expect(store.disk.map((i) => i.path)).toEqual(['/a', '/from-other-window', '/mine']);
		expect(manager.hasPath('/from-other-window')).toBe(true);
	});

	it('keeps a change whose write failed in memory and reports it', async () => {
		const { manager, store, errors } = await managerOver([loc('a', '/a', 0)]);
		store.fail = 'disk full';
		await manager.addItem('/b');
		expect(manager.hasPath('/b')).toBe(true);
		expect(errors).toEqual(['disk full']);
	});

	it('rolls an identity change back when its write fails and passes the error on', async () => {
		const { manager, store } = await managerOver([loc('a', '/a', 0), group('g', 1)]);
		store.fail = 'disk full';
		await expect(manager.updateItem('a', { label: 'Renamed' })).rejects.toBe('disk full');
		await expect(manager.updateGroup('g', { collapsed: true })).rejects.toBe('disk full');
		expect(manager.get('a')!.label).toBe('a');
		expect(manager.get('g')!.collapsed).toBeUndefined();
		store.fail = null;
		await manager.updateItem('a', { label: '  ', iconColor: { kind: 'theme', token: 'red' } });
		expect(manager.get('a')).toMatchObject({ label: 'a', iconColor: { kind: 'theme', token: 'red' } });
		await manager.updateItem('a', { iconColor: null, path: null });
		expect(manager.get('a')).not.toHaveProperty('iconColor');
		expect(manager.get('a')!.path).toBeNull();
	});
});

describe('favourites following moves and the trash', () => {
	const items = [
		loc('A', 'C:\\A', 0, null, 'A'),
		loc('P', 'c:\\a\\projects', 1, null, 'Projects'),
		file('x', 'C:\\A\\x.txt', 2, null, 'x.txt'),
		loc('AB', 'C:\\AB', 3, null, 'AB'),
		file('n', '/d/notes.txt', 4, null, 'notes.txt')
	];

	it('follows a moved folder case-insensitively on backslash paths and relabels only leaf-named items', async () => {
		const { manager } = await managerOver(items);
		manager.markUnavailableByPath('C:\\A');
		expect(manager.fileAvailability.x).toBe(false);
		expect(await manager.updatePath('C:\\A', 'C:\\B')).toBe(3);
		expect(manager.items.map((i) => [i.label, i.path])).toEqual([
			['B', 'C:\\B'],
			['Projects', 'C:\\B\\projects'],
			['x.txt', 'C:\\B\\x.txt'],
			['AB', 'C:\\AB'],
			['notes.txt', '/d/notes.txt']
		]);
		expect(manager.fileAvailability.x).toBe(true);
	});

	it('takes the longest source first and an explicit label for a moved folder', async () => {
		const { manager } = await managerOver(items);
		const changed = await manager.updateMovedPaths(
			[
				{ from: 'C:\\A', to: 'D:\\A' },
				{ from: 'C:\\A\\projects', to: 'E:\\code' },
				{ from: '', to: 'F:\\' }
			],
			'Code'
		);
		expect(changed).toBe(3);
		expect(manager.get('P')).toMatchObject({ path: 'E:\\code', label: 'Code' });
		expect(manager.get('x')!.path).toBe('D:\\A\\x.txt');
	});

	it('marks every file favourite inside a trashed folder unavailable, and a stat check decides again', async () => {
		let present = false;
		const { manager, invoke } = await managerOver(items, { stat: () => present });
		await vi.waitFor(() => expect(manager.fileAvailability.n).toBe(false));
		present = true;
		expect(await manager.refreshFileAvailability(manager.get('n'))).toBe(true);
		expect(manager.fileAvailability.n).toBe(true);
		manager.markUnavailableByPath('/d');
		expect(manager.fileAvailability.n).toBe(false);
		expect(invoke).toHaveBeenCalledWith('stat_file_cmd', { path: '/d/notes.txt' });
	});

	it('records a check only while the favourite still has the path it checked', async () => {
		let release!: () => void;
		const { manager, invoke } = await managerOver([file('n', '/d/a.txt')]);
		await vi.waitFor(() => expect(manager.fileAvailability.n).toBe(true));
		invoke.mockImplementationOnce(() => new Promise((_, reject) => (release = () => reject('gone'))));
		const check = manager.refreshFileAvailability(manager.get('n'));
		await manager.updatePath('/d/a.txt', '/d/b.txt');
		await vi.waitFor(() => expect(release).toBeDefined());
		release();
		expect(await check).toBe(false);
		expect(manager.fileAvailability.n).toBe(true);
	});
});
