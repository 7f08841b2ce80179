import { cleanup, render } from '@testing-library/svelte';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { makeFileEntry } from '../../file-entry';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';
import type { WorkspaceCellDemand, WorkspaceCellKey } from '$lib/workspace/model/workspace-types';
import ThumbnailCaptions from './ThumbnailCaptions.svelte';
import { thumbnailMetadataDemand, thumbnailWorkspaceDemand } from './thumbnail-demand';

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

/** A metadata cache recording each owner's requests and releases. */
function metadataCache() {
	const log: string[] = [];
	return {
		log,
		request: (owner: string, file: { path: string }, priority: string) => void log.push(`${priority} ${file.path} ${owner}`),
		release: (owner: string, file: { path: string }) => void log.push(`release ${file.path} ${owner}`),
		/** The log without owner ids. */
		get plain() {
			return log.map((l) => l.split(' ').slice(0, 2).join(' '));
		}
	};
}

const property = (id: string, type: string) => ({ id: `prop_${id}`, definition: { id: `prop_${id}`, label: id, property: { id, name: id, type, config: {} } } });

function paneOf(manager: ReturnType<typeof workspace>, metadata = metadataCache()) {
	return {
		id: 'pane',
		workspaceManager: manager,
		metadataCache: { ...metadata, peek: () => undefined, getStatus: () => 'idle' },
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

	it('ask for their metadata only while they show a metadata column, and let go when they go', async () => {
		const metadata = metadataCache();
		const file = makeFileEntry('photo.jpg', '/w/photo.jpg');
		const camera = { id: 'meta_camera', definition: { id: 'meta_camera', label: 'Camera', metadata: { key: 'camera' } } };
		const plain = render(ThumbnailCaptions, { target: tile(file.path), props: { explorer: paneOf(workspace(), metadata), file, visibleColumns: [property('price', 'number')] as never } });
		await settle();
		expect(metadata.log).toEqual([]);
		plain.unmount();

		// Without visibility observation every tile counts as visible.
		const view = render(ThumbnailCaptions, { target: tile(file.path), props: { explorer: paneOf(workspace(), metadata), file, visibleColumns: [camera] as never } });
		await settle();
		expect(metadata.plain).toEqual(['visible /w/photo.jpg']);
		view.unmount();
		await settle();
		expect(metadata.plain).toEqual(['visible /w/photo.jpg', 'release /w/photo.jpg']);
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

	it('ask for metadata each as an owner of its own: visible at "visible", near at "overscan", neither released', async () => {
		FakeObserver.all = [];
		(globalThis as { IntersectionObserver?: unknown }).IntersectionObserver = FakeObserver;
		const metadata = metadataCache();
		const pane = { metadataCache: metadata };
		const scroller = document.createElement('div');
		scroller.style.overflowY = 'auto';
		document.body.append(scroller);
		const tiles = ['a', 'b', 'c'].map((n) => tile(`/w/${n}`, scroller));
		const releases = tiles.map((t) => thumbnailMetadataDemand(pane, makeFileEntry(t.dataset.path!.slice(3), t.dataset.path!), 'meta_camera')(t) as () => void);
		// A folder's tile takes no part.
		const folder = tile('/w/dir', scroller);
		expect(thumbnailMetadataDemand(pane, makeFileEntry('dir', '/w/dir', { is_dir: true, is_file: false }), 'meta_camera')(folder)).toBeUndefined();
		const [visible, near] = FakeObserver.all;
		expect(FakeObserver.all).toHaveLength(2);
		await settle();
		expect(metadata.log).toEqual([]);

		visible.show(tiles[0]);
		near.show(tiles[0], tiles[1]);
		await settle();
		expect(metadata.plain).toEqual(['visible /w/a', 'overscan /w/b']);
		const owners = new Set(metadata.log.map((l) => l.split(' ')[2]));
		expect(owners.size).toBe(2);

		// Scrolled on: a is only near, b comes into view, and nothing changes for c.
		metadata.log.length = 0;
		visible.show(tiles[1]);
		await settle();
		expect(metadata.plain).toEqual(['overscan /w/a', 'visible /w/b']);
		metadata.log.length = 0;
		near.show(tiles[1]);
		await settle();
		expect(metadata.plain).toEqual(['release /w/a']);

		// A tile that goes releases what it asked for; one that asked nothing releases nothing.
		metadata.log.length = 0;
		releases[1]();
		releases[2]();
		await settle();
		expect(metadata.plain).toEqual(['release /w/b']);
		releases[0]();
		await settle();
		expect(visible.targets.size + near.targets.size).toBe(0);
	});
});
