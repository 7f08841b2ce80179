// The built-in commands between the window's start and the arrival of their code: their code is held
// back here until a test lets it in.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandManager } from '$lib/app/commands';
import { managerCommandSource } from '$lib/app/menus/manager-source';
import { installKeyboardShortcutHandler, ShortcutManager } from '$lib/app/shortcuts';
import { openContextMenu } from '$lib/explorer/browser/file-context-menu';
import type { PaneContext } from '$lib/layout';
import type { MenuItem } from 'brenmoor-ui';
import { PluginManager } from '../../plugin-manager';
import { getProviderRegistries } from '../../registries';
import { builtinPlugins, registerBuiltinPlugins } from '../index';
import { commandBodies, loadCommandBodies } from './index';
import { fakeHost, fakePane, file, folder } from './test-support';

const code = vi.hoisted(() => {
	let release!: () => void;
	return { arrived: new Promise<void>((resolve) => (release = resolve)), release: () => release() };
});
vi.mock('./providers', async (original) => {
	await code.arrived;
	return original();
});

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

async function startWindow() {
	const pane = fakePane([file('a.txt'), file('b.txt'), folder('docs')]);
	const host = fakeHost(pane);
	const shortcuts = new ShortcutManager({ platform: 'linux' });
	const commands = new CommandManager({ shortcuts, activeExplorerPane: () => pane as unknown as PaneContext });
	const plugins = new PluginManager({ registries: getProviderRegistries(), commands, shortcuts });
	const commandPlugins = builtinPlugins(host).filter((p) => p.id === 'quorex.builtin-commands');
	await registerBuiltinPlugins(plugins, { commandHost: host }, commandPlugins);
	stops.push(installKeyboardShortcutHandler(shortcuts));
	return { pane, host, shortcuts, commands };
}

const press = (key: string, init: KeyboardEventInit = {}) => {
	const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
	document.body.dispatchEvent(event);
	return event;
};

// One file: the code arrives once, in the test that lets it in; the tests before it see the window without it.
describe('the built-in commands before their code is in', () => {
	it('lists every command at start, and a run waits for the code', async () => {
		const { pane, host, shortcuts, commands } = await startWindow();
		expect(commandBodies()).toBeNull();
		const atStart = commands.getAvailableCommands(pane as unknown as PaneContext).map((c) => c.id);
		expect(commands.searchCommands('new tab', pane as unknown as PaneContext).map((c) => c.id)).toEqual(['core.tab.new']);
		pane.view.selectedPaths = ['/t/a.txt'];
		expect(commands.searchCommands('other app', pane as unknown as PaneContext)).toEqual([]);
		pane.view.selectedPaths = [];

		// A key, and the keys typed after it, wait: nothing runs and no key reaches the page.
		const heard: string[] = [];
		const listener = (event: KeyboardEvent) => heard.push(event.key);
		window.addEventListener('keydown', listener);
		stops.push(() => window.removeEventListener('keydown', listener));
		// Go Forward's key is held while its availability is unknown: with no page to go forward to, the
		// code sends it on to the next action that takes it.
		const next = vi.fn();
		shortcuts.register({ id: 'test.alt-right', label: 'After Go Forward', defaults: ['Alt+Right'], priority: -1, handler: next });
		const keys = [press('a', { ctrlKey: true }), press('ArrowRight', { altKey: true }), press('Delete')];
		expect(keys.map((k) => k.defaultPrevented)).toEqual([true, true, true]);
		expect(heard).toEqual([]);
		const menus = { open: vi.fn() };
		const env = { commands: managerCommandSource(commands), commandHost: host, hiddenKeys: () => [], activePane: () => pane };
		expect(openContextMenu(new MouseEvent('contextmenu', { cancelable: true }), folder('other'), menus, pane, env)).toBe(true);
		const run = commands.execute('core.nav.home', pane as unknown as PaneContext);
		await new Promise((resolve) => setTimeout(resolve, 20));
		expect([pane.view.selectedPaths, host.calls, next.mock.calls.length, menus.open.mock.calls.length]).toEqual([[], [], 0, 0]);

		code.release();
		// Loading the code takes its time on a busy machine; what it then runs follows within tasks.
		await loadCommandBodies();
		// Select All, the next action, then Move to Trash of all three, each once; the run and the menu follow the code.
		await expect.poll(() => host.calls.map((c) => c.name)).toEqual(['delete_files_cmd']);
		expect(host.calls[0].args).toEqual({ paths: ['/t/a.txt', '/t/b.txt', '/t/docs'] });
		expect(next).toHaveBeenCalledTimes(1);
		expect(heard).toEqual(['a', 'ArrowRight', 'Delete']);
		expect(await run).toBe(true);
		expect(pane.navigation.navigateTo).toHaveBeenCalledWith('/home/ann');
		expect(menus.open).toHaveBeenCalledTimes(1);
		const items = menus.open.mock.calls[0][0] as MenuItem[];
		expect(items.find((i) => 'id' in i && i.id === 'core.file.pinFavorites')).toMatchObject({ type: 'submenu' });
		await new Promise((resolve) => setTimeout(resolve, 20));
		expect(host.calls.map((c) => c.name)).toEqual(['delete_files_cmd']);
		// The search finds a command by the aliases its code gives, also after a search before it.
		pane.view.selectedPaths = ['/t/a.txt'];
		expect(commands.searchCommands('other app', pane as unknown as PaneContext).map((c) => c.id)).toEqual(['core.file.openWith']);
		// Nothing the code offers for the same pane was missing at start.
		pane.view.selectedPaths = [];
		const withCode = commands.getAvailableCommands(pane as unknown as PaneContext).map((c) => c.id);
		expect(withCode.length).toBeGreaterThan(40);
		expect(atStart).toEqual(expect.arrayContaining(withCode));
		pane.view.selectedPaths = ['/t/a.txt', '/t/b.txt'];
		// Later keys pass as before.
		press('Delete');
		await expect.poll(() => host.calls.map((c) => c.name)).toEqual(['delete_files_cmd', 'delete_files_cmd']);
		expect(heard).toEqual(['a', 'ArrowRight', 'Delete', 'Delete']);
	});
});
