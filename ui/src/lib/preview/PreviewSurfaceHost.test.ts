import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { getToastManager } from 'brenmoor-ui';
import { getProviderRegistries } from '$lib/plugins/registries';
import type { FileFacts, PreviewProvider, PreviewSession } from '$lib/plugins/types';
import { previewSessionRegistry } from './preview-session-registry';
import PreviewSurfaceHost from './PreviewSurfaceHost.svelte';
import FakeSurface from './testing/FakeSurface.svelte';
import FakeToolbar from './testing/FakeToolbar.svelte';
import ThrowingSurface from './testing/ThrowingSurface.svelte';
import ThrowingToolbar from './testing/ThrowingToolbar.svelte';

const previews = getProviderRegistries().previews;
const registered: string[] = [];
const file: FileFacts = { name: 'a.txt', path: '/w/a.txt', is_dir: false, is_file: true };

function provider(extra: Partial<PreviewProvider> = {}, api: object | null = { pluginId: 'quorex.test' }): PreviewProvider {
	const p: PreviewProvider = { type: 'preview', id: `test.${registered.length}.preview`, name: 'Text Preview', surface: FakeSurface, ...extra };
	if (api) {
		previews.register(p, api);
		registered.push(p.id);
	}
	return p;
}

afterEach(() => {
	cleanup();
	for (const id of registered.splice(0)) previews.unregister(id);
	previewSessionRegistry.clear();
	getToastManager().clear();
	vi.restoreAllMocks();
});

describe('mounting a surface', () => {
	it('mounts the surface of a provider without sessions at once', async () => {
		render(PreviewSurfaceHost, { provider: provider(), file, destination: 'module' });
		expect((await screen.findByTestId('surface')).textContent).toBe('a.txt in module with no session');
	});

	it('mounts an unregistered provider without asking for a session', async () => {
		const createSession = vi.fn(() => ({}));
		render(PreviewSurfaceHost, { provider: provider({ createSession }, null), file, destination: 'module' });
		expect(await screen.findByTestId('surface')).toBeTruthy();
		expect(createSession).not.toHaveBeenCalled();
	});

	it('shows a skeleton until the session settles, then hands it to the surface and the caller', async () => {
		let settle!: (s: PreviewSession & { label: string }) => void;
		const onSessionChange = vi.fn();
		render(PreviewSurfaceHost, {
			provider: provider({ createSession: () => new Promise((r) => (settle = r)) }),
			file,
			destination: 'page',
			onSessionChange
		});
		expect(screen.getByRole('status', { name: 'Loading preview' })).toBeTruthy();
		expect(screen.queryByTestId('surface')).toBeNull();
		const session = { label: 'the session' };
		settle(session);
		expect((await screen.findByTestId('surface')).textContent).toBe('a.txt in page with the session');
		expect(onSessionChange).toHaveBeenCalledWith(session);
	});

	it('shares one session between two hosts and disposes it when the last one goes', async () => {
		const dispose = vi.fn();
		const createSession = vi.fn(() => ({ label: 'shared', dispose }));
		const p = provider({ createSession });
		const panel = render(PreviewSurfaceHost, { provider: p, file, destination: 'module' });
		const tab = render(PreviewSurfaceHost, { provider: p, file, destination: 'page' });
		await waitFor(() => expect(screen.getAllByTestId('surface')).toHaveLength(2));
		expect(createSession).toHaveBeenCalledOnce();
		panel.unmount();
		await Promise.resolve();
		expect(dispose).not.toHaveBeenCalled();
		tab.unmount();
		await waitFor(() => expect(dispose).toHaveBeenCalledOnce());
		expect(previewSessionRegistry.has(p.id, file.path)).toBe(false);
	});

	it('mounts a component object through the adapter with the surface props', async () => {
		const update = vi.fn();
		const create = vi.fn((target: HTMLElement, _props: Record<string, unknown>) => {
			target.textContent = 'external viewer';
			return { update, destroy: vi.fn() };
		});
		render(PreviewSurfaceHost, { provider: provider({ surface: { create } }), file, destination: 'module' });
		expect(await screen.findByText('external viewer')).toBeTruthy();
		expect(create.mock.calls[0][1]).toMatchObject({ file, destination: 'module', embedded: false });
	});

	it('mounts nothing for a surface that is neither a component nor an adaptable object', async () => {
		const { container } = render(PreviewSurfaceHost, { provider: provider({ surface: { render: () => {} } as never }), file, destination: 'module' });
		await Promise.resolve();
		expect(container.querySelector('.preview-surface-host__body')?.textContent?.trim()).toBe('');
	});

	it('never mounts a provider without embed support in a Markdown embed, and draws no toolbar there', async () => {
		const { container } = render(PreviewSurfaceHost, {
			provider: provider({ toolbar: FakeToolbar, destinations: { pageTab: true } }),
			file,
			destination: 'embed'
		});
		await Promise.resolve();
		expect(screen.queryByTestId('surface')).toBeNull();
		expect(container.querySelector('[role="toolbar"]')).toBeNull();
	});
});

describe('failures', () => {
	it('shows "Try again" for a throwing surface and keeps the toolbar above it', async () => {
		vi.spyOn(console, 'error').mockImplementation(() => {});
		render(PreviewSurfaceHost, {
			provider: provider({ surface: ThrowingSurface, destinations: { pageTab: true } }),
			file,
			destination: 'module'
		});
		expect(await screen.findByText('Text Preview failed to load')).toBeTruthy();
		expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy();
		expect(screen.getByRole('button', { name: 'Open in Tab' })).toBeTruthy();
	});

	it('logs a throwing toolbar contribution with notification and hides it, keeping the rest', async () => {
		const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
		render(PreviewSurfaceHost, {
			provider: provider({ toolbar: ThrowingToolbar, destinations: { pageTab: true } }),
			file,
			destination: 'module'
		});
		expect(await screen.findByTestId('surface')).toBeTruthy();
		expect(screen.getByRole('button', { name: 'Open in Tab' })).toBeTruthy();
		expect(logged).toHaveBeenCalled();
		expect(getToastManager().toasts.map((t) => t.message)).toEqual(['Text Preview toolbar failed to load']);
		expect(screen.queryByText('never')).toBeNull();
	});

	it('shows the toolbar contribution of a working provider', async () => {
		render(PreviewSurfaceHost, { provider: provider({ toolbar: FakeToolbar }), file, destination: 'page' });
		expect((await screen.findByTestId('contribution')).textContent).toBe('tools for a.txt');
	});
});

describe('the provider toolbar', () => {
	const editing = () => ({ editor: { isDirty: true, onSave: vi.fn() } });

	it.each([
		['an editable provider', { isEditable: () => true }, 'Save'],
		['a provider whose isEditable throws', { isEditable: () => { throw new Error('bad'); } }, null],
		['a provider without isEditable', {}, null]
	])('shows the editor of %s', async (_what, extra, expected) => {
		render(PreviewSurfaceHost, { provider: provider({ createSession: editing, ...extra }), file, destination: 'page' });
		await screen.findByTestId('surface');
		expect(screen.queryByRole('button', { name: 'Save' }) ? 'Save' : null).toBe(expected);
	});

	it('offers Open in Tab only in the File panel and only for providers that support the Page tab', async () => {
		const tabbed = provider({ destinations: { pageTab: true } });
		const first = render(PreviewSurfaceHost, { provider: tabbed, file, destination: 'module' });
		expect(await screen.findByRole('button', { name: 'Open in Tab' })).toBeTruthy();
		first.unmount();
		render(PreviewSurfaceHost, { provider: tabbed, file, destination: 'gallery' });
		render(PreviewSurfaceHost, { provider: provider(), file, destination: 'module' });
		await waitFor(() => expect(screen.getAllByTestId('surface')).toHaveLength(2));
		expect(screen.queryByRole('button', { name: 'Open in Tab' })).toBeNull();
	});

	it('opens the file through the plug-in interface object', async () => {
		const openFullscreen = vi.fn();
		const p = provider({ destinations: { pageTab: true } }, { pluginId: 'quorex.test', openFullscreen });
		render(PreviewSurfaceHost, { provider: p, file, destination: 'module' });
		await fireEvent.click(await screen.findByRole('button', { name: 'Open in Tab' }));
		expect(openFullscreen).toHaveBeenCalledWith(file);
	});
});
