import { describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import { followPlain } from './follow.svelte';
import { createExternalPluginAPI, createPluginCallHandler } from '../api/plugin-api';
import type { ExplorerPaneSource } from '../api/explorer-api';

vi.mock('../api/notify-api', () => ({ createNotifyAPI: () => ({}) }));
vi.mock('../api/modal-api', () => ({ createModalAPI: () => ({}) }));

describe('a frame copy that follows the host', () => {
	it('is sent each later change as plain data, not what the frame already has, until stopped', () => {
		const state = $state({ size: 256, hidden: false });
		const sent: unknown[] = [];
		const stop = followPlain(() => ({ thumbnailSize: state.size, showHiddenFiles: state.hidden, fn: () => 1 }), (v) => sent.push(v), {
			thumbnailSize: 256,
			showHiddenFiles: false
		});
		flushSync();
		expect(sent).toEqual([]);
		state.size = 512;
		flushSync();
		state.hidden = false;
		flushSync();
		expect(sent).toEqual([{ thumbnailSize: 512, showHiddenFiles: false }]);
		stop();
		state.size = 64;
		flushSync();
		expect(sent).toHaveLength(1);
	});
});

describe("a frame's explorer pane", () => {
	function paneSource() {
		const pane = $state({ path: '/d', files: [{ path: '/d/a.txt' }], selected: [] as string[] });
		const source: ExplorerPaneSource = {
			id: 'pane-1',
			loading: () => false,
			entries: () => pane.files,
			loadError: () => null,
			refresh: () => {},
			selectedPaths: () => pane.selected,
			setSelectedPaths: (paths) => (pane.selected = paths),
			currentPath: () => pane.path,
			canGoBack: () => false,
			canGoForward: () => false,
			canGoUp: () => true,
			navigateTo: () => {},
			back: () => {},
			forward: () => {},
			up: () => {},
			activate: () => {},
			view: () => ({ mode: 'details', itemSize: null, columns: [], sorting: [] }),
			workspaceFolder: () => null
		};
		return { pane, source };
	}

	it('is followed after the frame asked for it: each change reaches that frame once, a closed frame ends it', async () => {
		const { pane, source } = paneSource();
		const api = createExternalPluginAPI('acme.tool', [], {
			invoke: vi.fn(),
			invokePlugin: vi.fn(),
			clipboard: { writeText: async () => {}, readText: async () => '' },
			fetch,
			origin: 'http://h',
			quorexHome: () => '/home/u/.quorex',
			explorer: { activePane: () => source, pane: (id: string) => (id === source.id ? source : undefined), pathEntry: async (path: string) => ({ path }) }
		} as never);
		let open = true;
		const requests: [string, Record<string, any>][] = [];
		const request = vi.fn(async (t: string, fields: Record<string, any> = {}) => {
			if (!open) throw new Error('Plugin frame is closed');
			requests.push([t, fields]);
			return null as never;
		});
		const frame = { request: request as <T>(t: string, fields?: Record<string, unknown>) => Promise<T> };
		const calls = createPluginCallHandler(() => api, () => frame);
		const shown = (await calls.call('explorer.getActivePane', [], frame)) as { navigation: { currentPath: string } };
		expect(shown.navigation.currentPath).toBe('/d');
		await calls.call('explorer.getPane', ['pane-1'], frame);
		flushSync();
		expect(requests).toEqual([]);

		pane.files = [{ path: '/d/a.txt' }, { path: '/d/b.txt' }];
		pane.selected = ['/d/b.txt'];
		flushSync();
		expect(requests).toHaveLength(1);
		const [t, sent] = requests[0];
		expect(t).toBe('pane');
		expect(sent.paneId).toBe('pane-1');
		expect(sent.pane.listing.entries).toEqual([{ path: '/d/a.txt' }, { path: '/d/b.txt' }]);
		expect(sent.pane.selection).toEqual({ paths: ['/d/b.txt'], entries: [{ path: '/d/b.txt' }] });

		open = false;
		pane.path = '/e';
		flushSync();
		await Promise.resolve();
		pane.path = '/f';
		flushSync();
		expect(request).toHaveBeenCalledTimes(2);
	});
});
