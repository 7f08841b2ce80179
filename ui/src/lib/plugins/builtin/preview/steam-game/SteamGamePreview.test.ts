import { cleanup, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
const invokePlugin = vi.fn(async () => {});
vi.mock('$lib/core/bridge', async (original) => ({
	...(await original<object>()),
	invoke: (...args: unknown[]) => invoke(...args),
	invokePlugin: (...args: unknown[]) => invokePlugin(...(args as []))
}));
vi.mock('../shared/plugin-setting', () => ({ readPluginSetting: () => 'weeks', writePluginSetting: vi.fn(async () => {}), openSafeLink: vi.fn() }));
import SteamGamePreview from './SteamGamePreview.svelte';

const folder = { name: 'Portal', path: '/g/steamapps/common/Portal', is_dir: true, is_file: false };

describe('the Steam game preview', { timeout: 30_000 }, () => {
	afterEach(() => {
		cleanup();
		invokePlugin.mockClear();
	});

	it('shows the title, play time in the stored (else default) format and the client links of a digits-only app id', async () => {
		invoke.mockResolvedValue({ name: ' Portal ', appId: '400', playtimeSeconds: 513_000, sizeOnDisk: 1536, oslist: 'windows,linux' });
		render(SteamGamePreview, { file: folder });
		await screen.findByText('Portal');
		expect((screen.getByTitle('Playtime format') as HTMLSelectElement).selectedOptions[0].textContent).toBe('142h 30m');
		expect(screen.getByText('· 1.5 KB')).toBeTruthy();
		screen.getByText('Play in Steam').click();
		expect(invokePlugin).toHaveBeenCalledWith('opener', 'open_url', { url: 'steam://launch/400' });
	});

	it('offers no client links for an app id that is not digits', async () => {
		invoke.mockResolvedValue({ name: 'Odd', appId: '400/../evil' });
		render(SteamGamePreview, { file: folder });
		await screen.findByText('Odd');
		expect(screen.queryByText('Play in Steam')).toBeNull();
		expect(screen.queryByText('View on Steam Store')).toBeNull();
	});

	it('names a failed request', async () => {
		invoke.mockRejectedValue('No appmanifest for this folder');
		render(SteamGamePreview, { file: folder });
		await screen.findByText('Failed to load Steam info');
		expect(screen.getByText('No appmanifest for this folder')).toBeTruthy();
	});
});
