// @vitest-environment node
// The window's favourites before their manager's code is in: that code is held back here until the test lets it in.
import { describe, expect, it, vi } from 'vitest';
import type { Core } from '$lib/app/core.svelte';
import type { FavoriteItem } from './favorites-manager.svelte';
import { favoritesHandle, favoritesOf, loadedFavorites } from './favorites-handle.svelte';

const code = vi.hoisted(() => {
	let release!: () => void;
	return { arrived: new Promise<void>((resolve) => (release = resolve)), release: () => release() };
});
vi.mock('./favorites-setup', async (original) => {
	await code.arrived;
	return original();
});

const loc = (id: string, path: string, order: number): FavoriteItem => ({ id, kind: 'location', label: id, path, parentId: null, order });

describe("the favourites before their manager's code is in", () => {
	it('keeps the start-up, a rename, a move and a removal, and applies them once the code comes', async () => {
		let stored = [loc('docs', '/t/docs', 0), loc('shots', '/t/x/shots', 1), loc('old', '/t/old', 2)];
		const store = {
			get favoritesItems() {
				return stored;
			},
			ready: async () => {},
			updateFavoritesItems: async (apply: (list: FavoriteItem[]) => FavoriteItem[]) => (stored = apply(stored))
		};
		const core = { features: {}, state: store, bridge: { invoke: async () => ({}) }, systemPaths: {} } as unknown as Core;
		const handle = favoritesHandle(core, () => ({ error: vi.fn() }));
		expect(favoritesOf(core)).toBe(handle);

		handle.init();
		const asked = [
			handle.updatePath('/t/docs', '/t/papers', 'papers'),
			handle.updateMovedPaths([{ from: '/t/x', to: '/t/y' }]),
			handle.removeByPath('/t/old')
		];
		await new Promise((resolve) => setTimeout(resolve, 10));
		expect([handle.current, handle.hasPath('/t/docs')]).toEqual([undefined, false]);
		expect(stored.map((i) => i.path)).toEqual(['/t/docs', '/t/x/shots', '/t/old']);

		code.release();
		expect(await Promise.all(asked)).toEqual([1, 1, true]);
		const manager = loadedFavorites(core)!;
		expect(manager).toBe(handle.current);
		expect(manager.loaded).toBe(true);
		expect(manager.items.map((i) => [i.label, i.path])).toEqual([
			['papers', '/t/papers'],
			['shots', '/t/y/shots']
		]);
		expect(stored.map((i) => i.path)).toEqual(['/t/papers', '/t/y/shots']);
		// The Navigator, made later, gets the same manager.
		const { createFavoritesManager } = await import('./favorites-setup');
		expect(createFavoritesManager(core, { error: vi.fn() })).toBe(manager);
	});
});
