// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { SavedSearchesManager, windowSavedSearchesManager, type SavedSearch } from './saved-searches-manager.svelte';
import { hasSavedSearches, provideSavedSearches } from './saved-searches-store';
import { normaliseSearchQuery } from './search-query';

function setup(initial: unknown[] = []) {
	let stored: unknown[] = initial;
	const store = { read: () => stored, write: vi.fn(async (list: SavedSearch[]) => void (stored = list)) };
	let now = 100;
	const manager = new SavedSearchesManager(store, () => now++);
	return { manager, store, stored: () => stored as SavedSearch[] };
}

const query = (text: string, extra: Record<string, unknown> = {}) => ({ text, scope: { kind: 'pane', recursive: false }, ...extra });

describe('saved searches', () => {
	it('save a trimmed name with a normalised query and the pane folder as origin; a blank name is refused', async () => {
		const { manager, stored } = setup();
		await expect(manager.save(query('x'), '   ')).rejects.toThrow('Saved search name is required');
		const entry = await manager.save(query('x', { scope: { kind: 'pane', path: '/old', recursive: true }, filterGroup: { logic: 'and', children: [{ type: 'condition', id: 'c', property: 'prop_1', operator: 'is' }] } }), ' Needles ', '/f');
		expect(entry).toMatchObject({ name: 'Needles', originPath: '/f', createdAt: 100, updatedAt: 100 });
		expect(entry.query.scope).toEqual({ kind: 'pane', recursive: true });
		expect(entry.query.filterGroup.children).toEqual([]);
		const home = await manager.save(query('y', { scope: { kind: 'home' } }), 'Home', '/f');
		expect(home.originPath).toBeUndefined();
		expect(stored().map((e) => e.name)).toEqual(['Needles', 'Home']);
	});

	it('list pinned first, duplicate after the source, reorder listed ids first, rename ignores blanks', async () => {
		const { manager } = setup();
		const a = await manager.save(query('a'), 'A');
		const b = await manager.save(query('b'), 'B');
		const c = await manager.save(query('c'), 'C');
		await manager.togglePinned(c.id);
		expect(manager.list().map((e) => e.name)).toEqual(['C', 'A', 'B']);
		const copy = await manager.duplicate(a.id);
		expect(copy).toMatchObject({ name: 'Copy of A' });
		expect(copy?.pinned).toBeUndefined();
		expect(manager.items.map((e) => e.name)).toEqual(['A', 'Copy of A', 'B', 'C']);
		await manager.reorder([b.id, 'unknown', c.id]);
		expect(manager.items.map((e) => e.name)).toEqual(['B', 'C', 'A', 'Copy of A']);
		await manager.rename(b.id, '  ');
		expect(manager.get(b.id)?.name).toBe('B');
		await manager.delete(b.id);
		expect(manager.get(b.id)).toBeUndefined();
	});

	it('apply to a pane: go to the origin first, open the panel without reset, then the stored query', async () => {
		const steps: string[] = [];
		const { manager } = setup([{ id: 's1', name: 'S', query: normaliseSearchQuery(query('needle')), createdAt: 1, updatedAt: 1, originPath: '/origin' }]);
		const pane = {
			currentPath: '/elsewhere',
			navigation: { navigateTo: async (p: string) => void steps.push(`go ${p}`) },
			openSearchPanel: (reset?: boolean) => void steps.push(`open ${reset}`),
			explorer: { paneSearch: { replaceQuery: (q: unknown) => void steps.push(`query ${(q as { text: string }).text}`) } }
		};
		expect(await manager.applyToPane('nope', pane)).toBe(false);
		expect(await manager.applyToPane('s1', pane)).toBe(true);
		expect(steps).toEqual(['go /origin', 'open false', 'query needle']);
	});

	it('entries that cannot be read are left out', () => {
		const { manager } = setup([{ id: 'ok', name: 'Fine', query: {} }, { name: 'no id' }, 7, { id: 'x', name: '  ' }]);
		expect(manager.items.map((e) => e.id)).toEqual(['ok']);
	});

	// The Navigator's menu asks the window's store before the manager's code is in: its answer is the manager's.
	it.each([
		{ stored: [], any: false },
		{ stored: [{ name: 'no id' }, 7, null, { id: 'x', name: '  ' }, { id: 3, name: 'A' }], any: false },
		{ stored: [{ id: 'x', name: '  ' }, { id: 'ok', name: 'Fine' }], any: true }
	])('the window has saved searches when its manager lists one ($stored)', ({ stored, any }) => {
		const { store } = setup(stored);
		provideSavedSearches(store);
		try {
			expect(hasSavedSearches()).toBe(any);
			const manager = windowSavedSearchesManager()!;
			expect(manager.items.length > 0).toBe(any);
			expect(windowSavedSearchesManager()).toBe(manager);
		} finally {
			provideSavedSearches(null);
		}
		expect([hasSavedSearches(), windowSavedSearchesManager()]).toEqual([false, null]);
	});
});
