import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PluginSettingsService } from '$lib/plugins/settings/plugin-settings.svelte';
import type { QuorexPlugin } from '$lib/plugins/types';
import {
	formatPluginContributions,
	listPluginsFor,
	openPluginSettings,
	pluginBadge,
	pluginCategoryConfig,
	PluginSettingsNav,
	pluginSettingsNav,
	resolvePluginSettingsCategory
} from './plugin-settings-nav';
import PluginCategoryPage from './pages/PluginCategoryPage.svelte';

afterEach(cleanup);

const plugin = (id: string, name: string, types: string[], extra: Partial<QuorexPlugin> = {}): QuorexPlugin => ({
	id,
	name,
	version: '1.0.0',
	providers: types.map((type, i) => ({ type, id: `${id}.${i}`, name: type, icon: type === 'module' ? 'mdi:terminal' : undefined })) as never,
	...extra
});

const mixed = plugin('acme.mixed', 'Mixed', ['command', 'preview']);
const themeOnly = plugin('acme.theme', 'Theme pack', ['theme']);
const terminal = plugin('quorex.terminal', 'Terminal', ['module']);

describe('plug-in categories', () => {
	it.each([
		[mixed, 'pluginPreviews', 'Command, Preview'],
		[themeOnly, null, 'Theme'],
		[terminal, 'pluginPanels', 'Module'],
		[plugin('acme.odd', 'Odd', ['widget', 'view']), 'pluginViewModes', 'View mode, widget']
	])('%o opens %s and contributes %s', (p, category, contributions) => {
		expect(resolvePluginSettingsCategory(p)).toBe(category);
		expect(formatPluginContributions(p)).toBe(contributions);
	});

	it('lists a plug-in on every page of its provider types, by name, with its badge', () => {
		const active = [terminal, mixed, themeOnly, plugin('acme.alpha', 'Alpha', ['preview'])];
		const names = (id: string) => listPluginsFor(pluginCategoryConfig(id)!, active).map((p) => p.name);
		expect(names('pluginPreviews')).toEqual(['Alpha', 'Mixed']);
		expect(names('pluginCommands')).toEqual(['Mixed']);
		expect(names('pluginMetadata')).toEqual([]);
		expect([pluginBadge(terminal), pluginBadge(mixed)]).toEqual(['Built-in', 'Community']);
	});

	it('keeps one pending request for its category only', () => {
		const nav = new PluginSettingsNav();
		nav.request('pluginPreviews', 'a');
		nav.request('pluginPreviews', 'b');
		expect(nav.consume('pluginCommands')).toBeNull();
		expect(nav.consume('pluginPreviews')).toBe('b');
		expect(nav.consume('pluginPreviews')).toBeNull();
	});

	it('opens the settings of an active plug-in only', () => {
		const nav = new PluginSettingsNav();
		const navigate = vi.fn();
		const lookup = (active: boolean) => ({ getPlugin: (id: string) => [mixed, themeOnly].find((p) => p.id === id), isActive: () => active });
		expect(openPluginSettings(lookup(true), 'acme.theme', navigate, nav)).toBe(false);
		expect(openPluginSettings(lookup(false), 'acme.mixed', navigate, nav)).toBe(false);
		expect(openPluginSettings(lookup(true), 'acme.mixed', navigate, nav)).toBe(true);
		expect(navigate).toHaveBeenCalledExactlyOnceWith('pluginPreviews');
		expect(nav.consume('pluginPreviews')).toBe('acme.mixed');
	});
});

describe('PluginCategoryPage', () => {
	function fakeCore(active: QuorexPlugin[]) {
		const stored = new Map<string, unknown>([['plugin:acme.tuned', { size: 9000 }]]);
		const pluginSettings = new PluginSettingsService({ get: async (k) => stored.get(k), set: async (k, v) => void stored.set(k, v) });
		const core = { pluginsReady: async () => {}, plugins: { getActivePlugins: () => active }, pluginSettings };
		return { core: core as never, stored };
	}

	const tuned = plugin('acme.tuned', 'Tuned', ['preview'], {
		settings: {
			title: 'Tuned settings',
			fields: [
				{ key: 'size', label: 'Size', type: 'number', default: 64, min: 16, max: 512 },
				{ key: 'fast', label: 'Fast mode', type: 'boolean', default: false }
			]
		}
	});

	it('selects a pending request, shows defaults for values out of range and resets to defaults', async () => {
		const { core, stored } = fakeCore([mixed, tuned]);
		pluginSettingsNav.request('pluginPreviews', 'acme.tuned');
		const { container, getByText } = render(PluginCategoryPage, { core, category: 'pluginPreviews' });
		await waitFor(() => expect(container.querySelector('[data-plugin-inspector="acme.tuned"]')).not.toBeNull());
		expect(getByText('Contributions: Preview')).toBeTruthy();
		expect((container.querySelector('input[type="number"], input[inputmode]') as HTMLInputElement | null)?.value).toBe('64');
		await fireEvent.click(getByText('Fast mode'));
		await waitFor(() => expect(stored.get('plugin:acme.tuned')).toEqual({ size: 9000, fast: true }));
		await fireEvent.click(getByText('Reset to defaults'));
		await waitFor(() => expect(stored.get('plugin:acme.tuned')).toEqual({}));
		await fireEvent.click(container.querySelector('[data-plugin-row="acme.mixed"]')!);
		await waitFor(() => expect(getByText('This plugin does not expose settings on this screen.')).toBeTruthy());
		expect(getByText('Contributions: Command, Preview')).toBeTruthy();
	});

	it('shows the empty state of its category', async () => {
		const { core } = fakeCore([mixed]);
		const { findByText } = render(PluginCategoryPage, { core, category: 'pluginMetadata' });
		expect(await findByText('No metadata plugins')).toBeTruthy();
		expect(await findByText('Metadata plugins appear here when installed and active.')).toBeTruthy();
	});
});
