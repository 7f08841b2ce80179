import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import { proxyProviders } from './provider-proxies';
import * as realmModule from './plugin-realm';
import type { RealmCallHandler, RealmFrame } from './plugin-realm';

vi.mock('./plugin-realm', async (original) => {
	const actual = await original<typeof import('./plugin-realm')>();
	return { ...actual, openRealmFrame: vi.fn(actual.openRealmFrame) };
});
import type { FileBrowserViewProvider, PreviewProvider } from '../types';

afterEach(cleanup);

describe('a view of a frame', () => {
	it('mounts as the explorer mounts its views and draws in a sandboxed frame of the plug-in', async () => {
		const realm = {
			definition: {
				hasRuntime: true,
				providers: [{ type: 'view', id: 'acme.board', name: 'Board', priority: 30, component: true, columns: [{ id: 'n', label: 'N', hasGetValue: true }] }]
			},
			channel: { request: async () => null }
		} as unknown as RealmFrame;
		const view = proxyProviders({ realm, code: '', onCall: async () => null }).providers[0] as FileBrowserViewProvider;
		expect(view).toMatchObject({ type: 'view', id: 'acme.board', priority: 30 });
		expect(typeof view.columns?.[0].getValue).toBe('function');
		const explorer = { viewManager: { displayOrderFiles: [{ name: 'a', path: '/a', is_dir: false, is_file: true }] }, currentPath: () => '/' };
		const { container } = render(view.component as never, { props: { explorer } } as never);
		const frame = container.querySelector('.plugin-frame-surface-host iframe') as HTMLIFrameElement | null;
		expect(frame?.getAttribute('sandbox')).toBe('allow-scripts');
		expect(frame?.getAttribute('src')).toBe('/__quorex/plugin-realm');
	});

	it('keeps its frame when the listing changes', async () => {
		const realm = {
			definition: { hasRuntime: true, providers: [{ type: 'view', id: 'acme.board', name: 'Board', priority: 30, component: true }] },
			channel: { request: async () => null }
		} as unknown as RealmFrame;
		const view = proxyProviders({ realm, code: '', onCall: async () => null }).providers[0] as FileBrowserViewProvider;
		const explorerWith = (names: string[]) => ({
			viewManager: { displayOrderFiles: names.map((name) => ({ name, path: `/${name}`, is_dir: false, is_file: true })) },
			currentPath: () => '/'
		});
		const { container, rerender } = render(view.component as never, { props: { explorer: explorerWith(['a']) } } as never);
		const first = container.querySelector('iframe');
		await rerender({ explorer: explorerWith(['a', 'b']) } as never);
		expect(container.querySelectorAll('iframe')).toHaveLength(1);
		expect(container.querySelector('iframe')).toBe(first);
	});
});

describe("a preview's toolbar and tile picture", () => {
	it('each draw in a sandboxed frame of the plug-in, given plain values only', async () => {
		const mounts: Record<string, unknown>[] = [];
		const realm = {
			definition: { hasRuntime: true, providers: [{ type: 'preview', id: 'acme.hello', name: 'Hello', toolbar: true, thumbnail: true }] },
			channel: { request: async () => null }
		} as unknown as RealmFrame;
		const preview = proxyProviders({ realm, code: '', onCall: async () => null }).providers[0] as PreviewProvider;
		const file = { name: 'a.hello', path: '/a.hello', is_dir: false, is_file: true, size: 3, modified: 1 };
		for (const [component, props] of [
			[preview.toolbar, { file, destination: 'module', session: undefined, api: {} }],
			[preview.thumbnail, { file, size: 120, generatedSize: 256, quality: 80, onIntrinsicDimensions: () => mounts.push({}) }]
		] as const) {
			const { container, unmount } = render(component as never, { props } as never);
			const frame = container.querySelector('.plugin-frame-surface-host iframe') as HTMLIFrameElement | null;
			expect(frame?.getAttribute('sandbox')).toBe('allow-scripts');
			expect(frame?.getAttribute('src')).toBe('/__quorex/plugin-realm');
			unmount();
		}
	});

	it('wait for the file’s session when the plug-in makes one', async () => {
		const realm = {
			definition: { hasRuntime: true, providers: [{ type: 'preview', id: 'acme.hello', name: 'Hello', toolbar: true, hasCreateSession: true }] },
			channel: { request: async () => ({}) }
		} as unknown as RealmFrame;
		const preview = proxyProviders({ realm, code: '', onCall: async () => null }).providers[0] as PreviewProvider;
		const file = { name: 'a.hello', path: '/a.hello', is_dir: false, is_file: true };
		const { container, rerender } = render(preview.toolbar as never, { props: { file, destination: 'module', session: undefined } } as never);
		expect(container.querySelector('iframe')).toBeNull();
		const session = await preview.createSession!({ file, api: {} as never });
		await rerender({ file, destination: 'module', session } as never);
		expect(container.querySelector('iframe')?.getAttribute('sandbox')).toBe('allow-scripts');
	});
});

describe("a tile picture's natural size", () => {
	it("reaches the tile's own callback from its frame, as valid sizes only", async () => {
		const handlers: RealmCallHandler[] = [];
		vi.mocked(realmModule.openRealmFrame).mockImplementation(async (parent, _code, onCall) => {
			handlers.push(onCall);
			const frame = document.createElement('iframe');
			parent.append(frame);
			return { frame, channel: { request: async () => null }, definition: { hasRuntime: true, providers: [] }, dispose: () => frame.remove() } as never;
		});
		const realm = {
			definition: { hasRuntime: true, providers: [{ type: 'preview', id: 'acme.hello', name: 'Hello', toolbar: true, thumbnail: true }] },
			channel: { request: async () => null }
		} as unknown as RealmFrame;
		const onCall = vi.fn(async () => null);
		const preview = proxyProviders({ realm, code: '', onCall }).providers[0] as PreviewProvider;
		const file = { name: 'a.hello', path: '/a.hello', is_dir: false, is_file: true };
		const first = vi.fn();
		const later = vi.fn();
		const { rerender } = render(preview.thumbnail as never, { props: { file, size: 120, onIntrinsicDimensions: first } } as never);
		render(preview.toolbar as never, { props: { file, destination: 'module', onIntrinsicDimensions: first } } as never);
		await vi.waitFor(() => expect(handlers).toHaveLength(2));
		const [tile, toolbar] = handlers;
		const from = {} as never;
		await tile('thumbnail.size', [640, 480], from);
		for (const bad of [[0, 480], [Number.NaN, 1], ['640', 480], [640]]) await tile('thumbnail.size', bad, from);
		// Another slot's frame has no such callback.
		await toolbar('thumbnail.size', [10, 10], from);
		expect(first.mock.calls).toEqual([[640, 480]]);
		// The callback the tile holds now is the one called.
		await rerender({ file, size: 120, onIntrinsicDimensions: later } as never);
		await tile('thumbnail.size', [320, 200], from);
		expect(later.mock.calls).toEqual([[320, 200]]);
		expect(onCall).not.toHaveBeenCalled();
		vi.mocked(realmModule.openRealmFrame).mockReset();
	});
});
