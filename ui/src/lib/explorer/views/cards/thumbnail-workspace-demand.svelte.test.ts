import { cleanup, render } from '@testing-library/svelte';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { makeFileEntry } from '../../file-entry';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';
import type { WorkspaceCellDemand, WorkspaceCellKey } from '$lib/workspace/model/workspace-types';
import ThumbnailCaptions from './ThumbnailCaptions.svelte';
import { thumbnailWorkspaceDemand } from './thumbnail-workspace-demand';

type Call = { owner: string; cells: string[]; demand: WorkspaceCellDemand };

/** A Workspace whose catalog can change, recording each owner's demand. */
function workspace(members: Record<string, string> = {}) {
	const state = $state({ members });
	const calls: Call[] = [];
	return {
		calls,
		state,
		/** Each owner's last demand, without the counter of its coordinator. */
		last(role: 'visible' | 'overscan') {
			const mine = calls.filter((c) => c.owner.endsWith(`:${role}`));
			return mine.at(-1)?.cells ?? [];
		},
		get isInWorkspace() {
			return true;
		},
		get files() {
			return Object.entries(state.members).map(([path, id]) => ({ id, path }));
		},
		fileIdForPath: (path: string) => state.members[path],
		requestPresentationOwnerCells(owner: string, cells: WorkspaceCellKey[], demand: WorkspaceCellDemand) {
			calls.push({ owner, cells: cells.map((c) => `${c.fileId}/${c.propertyId}`), demand });
		}
	};
}

const property = (id: string, type: string) => ({ id: `prop_${id}`, definition: { id: `prop_${id}`, label: id, property: { id, name: id, type, config: {} } } });

function paneOf(manager: ReturnType<typeof workspace>) {
	return {
		id: 'pane',
		workspaceManager: manager,
		workspace: () => ({ fileIdForPath: () => undefined, getPropertyValueByFileId: () => undefined, getPropertyValue: () => undefined }),
		preferences: () => ({}),
		activeSavedView: () => null,
		metadataDisplayAs: { get: () => ({}) }
	} as unknown as ExplorerPane;
}

function tile(path: string, parent: HTMLElement = document.body) {
	const el = document.createElement('div');
	el.setAttribute('data-file-tile', '');
	el.dataset.path = path;
	parent.append(el);
	return el;
}

const settle = async () => {
	flushSync();
	await tick();
	await Promise.resolve();
};

afterEach(() => {
	cleanup();
	document.body.innerHTML = '';
	delete (globalThis as { IntersectionObserver?: unknown }).IntersectionObserver;
});

describe('thumbnail captions', () => {
	it('ask for the cells of their property columns while mounted, once the file is a member, and let go when they go', async () => {
		const manager = workspace();
		const file = makeFileEntry('dear.txt', '/w/dear.txt');
		const columns = [property('double', 'formula'), property('price', 'number'), { id: 'name', definition: { id: 'name', label: 'Name' } }];
		const view = render(ThumbnailCaptions, { target: tile(file.path), props: { explorer: paneOf(manager), file, visibleColumns: columns as never } });
		await settle();
		expect(manager.calls).toEqual([]);

		// The catalog learns the file: its tile asks for both property cells, none for the name.
		manager.state.members = { '/w/dear.txt': 'm1' };
		await settle();
		expect(manager.last('visible')).toEqual(['m1/double', 'm1/price']);
		expect(manager.calls.filter((c) => c.owner.endsWith(':visible')).every((c) => c.demand === 'presentation')).toBe(true);

		view.unmount();
		await settle();
		expect(manager.last('visible')).toEqual([]);
	});
});

describe('the tiles of one scroll container', () => {
	/** An observer the test drives: `show` reports which tiles are in its area. */
	class FakeObserver {
		static all: FakeObserver[] = [];
		readonly targets = new Set<Element>();
		constructor(
			readonly callback: IntersectionObserverCallback,
			readonly options: IntersectionObserverInit
		) {
			FakeObserver.all.push(this);
		}
		observe(el: Element) {
			this.targets.add(el);
		}
		unobserve(el: Element) {
			this.targets.delete(el);
		}
		disconnect() {
			this.targets.clear();
		}
		show(...inside: Element[]) {
			this.callback([...this.targets].map((target) => ({ target, isIntersecting: inside.includes(target) }) as IntersectionObserverEntry), this as never);
		}
	}

	it('share two owners: visible tiles at presentation, those only near the viewport at overscan', async () => {
		FakeObserver.all = [];
		(globalThis as { IntersectionObserver?: unknown }).IntersectionObserver = FakeObserver;
		const manager = workspace({ '/w/a': 'a', '/w/b': 'b', '/w/c': 'c' });
		const pane = { workspaceManager: manager };
		const scroller = document.createElement('div');
		scroller.style.overflowY = 'auto';
		document.body.append(scroller);
		const tiles = ['a', 'b', 'c'].map((n) => tile(`/w/${n}`, scroller));
		const releases = tiles.map((t) => thumbnailWorkspaceDemand(pane, makeFileEntry(t.dataset.path!.slice(3), t.dataset.path!), ['p'])(t) as () => void);
		const [visible, near] = FakeObserver.all;
		expect(FakeObserver.all).toHaveLength(2);
		expect(visible.options).toMatchObject({ root: scroller, rootMargin: '0px' });
		expect(near.options).toMatchObject({ root: scroller, rootMargin: '100%' });
		await settle();
		// Nothing is seen before the observers answer.
		expect(manager.last('visible')).toEqual([]);

		visible.show(tiles[0]);
		near.show(tiles[0], tiles[1]);
		await settle();
		expect(manager.last('visible')).toEqual(['a/p']);
		expect(manager.last('overscan')).toEqual(['b/p']);
		expect(manager.calls.at(-1)?.demand).toBe('overscan');
		const owners = new Set(manager.calls.map((c) => c.owner.replace(/:(visible|overscan)$/, '')));
		expect(owners.size).toBe(1);

		// A tile that goes leaves the demand at once; the last one releases both owners.
		releases[0]();
		await settle();
		expect(manager.last('visible')).toEqual([]);
		expect(manager.last('overscan')).toEqual(['b/p']);
		releases[1]();
		releases[2]();
		await settle();
		expect(manager.last('overscan')).toEqual([]);
		expect(visible.targets.size + near.targets.size).toBe(0);
	});
});
