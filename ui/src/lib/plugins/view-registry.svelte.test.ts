import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { ViewRegistry } from './view-registry.svelte';
import type { FileBrowserViewProvider } from './types';

const view = (id: string, priority: number, extra: Partial<FileBrowserViewProvider> = {}): FileBrowserViewProvider => ({
	type: 'view',
	id,
	name: id,
	priority,
	...extra
});

describe('ViewRegistry', () => {
	it('refuses a taken id and keeps the first provider', () => {
		const r = new ViewRegistry();
		r.register(view('grid', 2), 'quorex.view.grid');
		expect(() => r.register(view('grid', 9), 'acme.views')).toThrow('File view provider id collision: "grid" is already registered');
		expect(r.getView('grid')?.priority).toBe(2);
		expect(r.getViewPluginId('grid')).toBe('quorex.view.grid');
		expect(r.unregister('grid')).toBe(true);
		expect([r.hasView('grid'), r.unregister('grid')]).toEqual([false, false]);
	});

	it('lists by priority, then id, and the default is the first', () => {
		const r = new ViewRegistry();
		r.register(view('grid', 20));
		r.register(view('boards', 20));
		r.register(view('list', 10));
		expect(r.getAllViews().map((v) => v.id)).toEqual(['list', 'boards', 'grid']);
		expect(r.getDefaultViewId()).toBe('list');
		expect(new ViewRegistry().getDefaultViewId()).toBeUndefined();
	});

	it.each([
		['details registered and available', ['details', 'boards'], false, 'details'],
		['details missing: the first available', ['boards', 'calendar', 'column'], false, 'column'],
		['only a workspace view outside a workspace', ['boards'], false, 'details'],
		['only a workspace view in one with properties', ['boards'], true, 'boards']
	])('fallback with %s', (_, ids, hasSchema, expected) => {
		const r = new ViewRegistry();
		const priorities: Record<string, number> = { details: 1, column: 5, boards: 7, calendar: 8 };
		for (const id of ids) r.register(view(id, priorities[id], { collectionOnly: id === 'boards' }));
		expect(r.getFallbackViewId(hasSchema)).toBe(expected);
	});

	it('offers workspace-only views only with a property schema and resolves a pane mode to what it may show', () => {
		const r = new ViewRegistry();
		r.register(view('details', 1));
		r.register(view('boards', 7, { collectionOnly: true }));
		expect(r.getAvailableViews(false).map((v) => v.id)).toEqual(['details']);
		expect(r.getAvailableViews(true).map((v) => v.id)).toEqual(['details', 'boards']);
		expect([r.isViewAvailable('boards', false), r.isViewAvailable('boards', true), r.isViewAvailable('nope', true)]).toEqual([false, true, false]);
		expect(r.resolveView('boards', false)?.id).toBe('details');
		expect(r.resolveView('thumbnails', true)?.id).toBe('details');
	});

	it('tells readers when views come and go', () => {
		const r = new ViewRegistry();
		const seen: string[][] = [];
		const stop = $effect.root(() => {
			$effect(() => {
				seen.push(r.getAllViews().map((v) => v.id));
			});
		});
		flushSync();
		r.register(view('details', 1));
		flushSync();
		r.unregister('details');
		flushSync();
		stop();
		expect(seen).toEqual([[], ['details'], []]);
	});
});
