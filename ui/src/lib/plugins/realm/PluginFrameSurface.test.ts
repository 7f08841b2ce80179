import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import { proxyProviders } from './provider-proxies';
import type { RealmFrame } from './plugin-realm';
import type { FileBrowserViewProvider } from '../types';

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
});
