import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import type { Core } from '$lib/app/core.svelte';
import SettingsApp from './SettingsApp.svelte';
import { SETTINGS_GROUPS, parseCategoryReference } from './settings-categories';
import { openSettingsWindow } from './open-settings';
import { settingsCommandProvider } from '$lib/plugins/builtin/commands/settings-commands';
import type { BuiltinCommandHost } from '$lib/plugins/builtin/commands/host';

afterEach(cleanup);

describe('category references', () => {
	it.each([
		['general', { category: 'general' }],
		['toolbar:pathbar', { category: 'toolbar', target: 'pathbar' }],
		['  media  ', { category: 'media' }],
		['a:b:c', { category: 'a', target: 'b:c' }],
		['nowhere', { category: 'nowhere' }],
		['', null],
		['   ', null],
		[undefined, null],
		[42, null]
	])('%j reads as %j', (reference, expected) => {
		expect(parseCategoryReference(reference)).toEqual(expected);
	});

	it('lists the six groups in order, each category once', () => {
		expect(SETTINGS_GROUPS.map((g) => g.label)).toEqual(['General', 'Editors', 'Commands', 'Files', 'Plugins', 'Developer']);
		const ids = SETTINGS_GROUPS.flatMap((g) => g.items.map((i) => i.id));
		expect(new Set(ids).size).toBe(ids.length);
		expect(ids).not.toContain('metadata');
	});

	it.each([
		[['general'], 'general'],
		[['toolbar', 'pathbar'], 'toolbar:pathbar'],
		[['media', 'pathbar'], 'media'],
		[[], 'general']
	] as const)('opening with %j sends %s', async (args, sent) => {
		const invoke = vi.fn(async () => null);
		await openSettingsWindow(args[0], args[1] as 'pathbar' | undefined, invoke);
		expect(invoke).toHaveBeenCalledWith('open_settings_window_cmd', { initialCategory: sent });
	});

	it('the Settings command opens General with Ctrl+comma by default', async () => {
		const invoke = vi.fn(async () => null);
		const provider = settingsCommandProvider({ invoke } as unknown as BuiltinCommandHost);
		const settings = provider.commands.find((c) => c.id === 'core.settings.open')!;
		expect(settings.shortcut?.defaults).toEqual(['CmdOrCtrl+,']);
		await settings.action({} as never);
		expect(invoke).toHaveBeenCalledWith('open_settings_window_cmd', { initialCategory: 'general' });
	});
});

function fakeCore(loadError: string | null = null) {
	let navigate: ((payload: unknown) => void) | null = null;
	const invoke = vi.fn(async () => null);
	let releasePlugins!: () => void;
	const plugins = new Promise<void>((resolve) => (releasePlugins = resolve));
	const core = {
		shellKind: 'settings',
		config: { loadError },
		commands: { registry: { getAllRegistrations: () => [] }, getProviderName: () => undefined },
		state: { hiddenContextMenuEntryKeys: [] },
		bridge: {
			invoke,
			invokePlugin: vi.fn(async () => null),
			windowLabel: () => 'quorex-settings',
			listen: vi.fn(async (_event: string, handler: (payload: unknown) => void) => {
				navigate = handler;
				return () => (navigate = null);
			})
		},
		pluginsReady: () => plugins
	} as unknown as Core;
	return { core, invoke, send: (payload: unknown) => navigate?.(payload), releasePlugins, listening: () => navigate !== null };
}

const activeItem = () => document.querySelector('[aria-current="page"]')?.textContent?.trim() ?? null;
const shownPage = () => document.querySelector('[data-settings-page]')?.getAttribute('data-settings-page');

describe('SettingsApp', { timeout: 20_000 }, () => {
	it('starts on the route category, follows the sidebar and the navigation event', async () => {
		const { core, send } = fakeCore();
		render(SettingsApp, { core, initialCategory: 'toolbar:pathbar' });
		await tick();
		expect(activeItem()).toBe('Path Bar');

		await fireEvent.click(screen.getByText('Media'));
		expect(activeItem()).toBe('Media');

		send({ category: ' updates ' });
		await tick();
		expect(activeItem()).toBe('Updates');

		for (const blank of [{ category: '   ' }, {}, null]) send(blank);
		await tick();
		expect(activeItem()).toBe('Updates');

		send({ category: 'metadata' });
		await tick();
		expect(shownPage()).toBe('metadata');
		expect(activeItem()).toBeNull();
		expect(screen.getByRole('main').textContent?.trim()).toBe('');
	});

	it('once listening, goes to the category the core kept from a request sent before, and reads it once', async () => {
		const { core, invoke } = fakeCore();
		let kept: string | null = 'updates';
		invoke.mockImplementation((async (name: string) => {
			if (name !== 'take_settings_navigation_cmd') return null;
			const category = kept;
			kept = null;
			return category;
		}) as never);
		render(SettingsApp, { core, initialCategory: 'media' });
		await vi.waitFor(() => expect(activeItem()).toBe('Updates'));
		expect((invoke.mock.calls as unknown[][]).filter(([name]) => name === 'take_settings_navigation_cmd')).toHaveLength(1);
	});

	it('draws the title bar with the window controls and the window menu button', async () => {
		const { core } = fakeCore();
		const windowMenu = { noteFocus: vi.fn(), open: vi.fn() };
		render(SettingsApp, { core, windowMenu });
		for (const name of ['Minimize window', 'Maximize or restore window', 'Close window'])
			expect(screen.getByRole('button', { name })).toBeTruthy();
		expect(activeItem()).toBe('General');
		await fireEvent.click(screen.getByRole('button', { name: 'Window menu' }));
		expect(windowMenu.open).toHaveBeenCalledWith(screen.getByRole('button', { name: 'Window menu' }));
	});

	it('shows the command pages only once the plug-ins are registered', async () => {
		const { core, releasePlugins } = fakeCore();
		render(SettingsApp, { core, initialCategory: 'contextMenus' });
		await new Promise((r) => setTimeout(r, 20));
		expect(activeItem()).toBe('Context Menus');
		expect(screen.queryByText('Choose which entries appear in Explorer context menus.')).toBeNull();
		releasePlugins();
		// The page's module loads on first use: its first transform takes seconds on a loaded machine.
		expect(await screen.findByText('Choose which entries appear in Explorer context menus.', {}, { timeout: 15_000 })).toBeTruthy();
	}, 20_000);

	it('while config.toml does not load, shows its error and opens it on request', async () => {
		const error = 'Failed to parse config.toml: TOML parse error at line 2, column 8\n  |\n2 | size = \n  |        ^\ninvalid string';
		const { core, invoke } = fakeCore(error);
		render(SettingsApp, { core, initialCategory: 'openBehavior' });
		const banner = screen.getByRole('alert');
		expect(banner.querySelector('pre')?.textContent).toBe(error);
		await fireEvent.click(screen.getByRole('button', { name: 'Open config.toml' }));
		expect(invoke).toHaveBeenCalledWith('reveal_config_file_cmd');
	});

	it('stops listening when removed', async () => {
		const { core, listening } = fakeCore();
		const view = render(SettingsApp, { core });
		await tick();
		expect(listening()).toBe(true);
		view.unmount();
		expect(listening()).toBe(false);
	});
});
