import { describe, expect, it } from 'vitest';
import { CommandManager, loadCommandRunning } from '$lib/app/commands';
import { managerCommandSource } from '$lib/app/menus/manager-source';
import { ShortcutManager } from '$lib/app/shortcuts';
import { buildFileContextMenu } from '$lib/explorer/browser/file-context-menu';
import type { PaneContext } from '$lib/layout';
import { PluginManager } from '../../plugin-manager';
import { getProviderRegistries } from '../../registries';
import { builtinPlugins, registerBuiltinPlugins } from '../index';
import { loadCommandBodies } from './index';
import { fakeHost, fakePane, file, folder } from './test-support';

async function registered() {
	const pane = fakePane([file('a.txt'), file('b.txt'), folder('docs')]);
	const host = fakeHost(pane);
	const shortcuts = new ShortcutManager({ platform: 'linux' });
	const commands = new CommandManager({ shortcuts, activeExplorerPane: () => pane as unknown as PaneContext });
	const plugins = new PluginManager({ registries: getProviderRegistries(), commands, shortcuts });
	// Only the commands plug-in: the modules plug-in fills the page-wide registries.
	const commandPlugins = builtinPlugins(host).filter((p) => p.id === 'quorex.builtin-commands');
	await registerBuiltinPlugins(plugins, { commandHost: host }, commandPlugins);
	await Promise.all([loadCommandBodies(), loadCommandRunning()]);
	return { pane, host, shortcuts, commands };
}

const key = (k: string) => new KeyboardEvent('keydown', { key: k, cancelable: true });

describe('built-in commands in the command manager', () => {
	it('registers every provider under its name with the New children once', async () => {
		const { commands } = await registered();
		expect(commands.getProviderName('quorex.commands.file')).toBe('File');
		expect(commands.getProviderName('quorex.commands.newItem')).toBe('New Item Commands');
		const roots = commands.getAllCommands().map((c) => c.id);
		expect(roots.filter((id) => id === 'core.file.newFolder')).toHaveLength(1);
		expect(commands.getCommand('core.workspace.addProperty.formula')?.label).toBe('Formula');
	});

	it('runs the one Move to Trash its selection allows on Delete', async () => {
		const { pane, host, shortcuts } = await registered();
		pane.view.selectedPaths = ['/t/a.txt', '/t/b.txt'];
		expect(shortcuts.handleKeyDown(key('Delete'))).toBe(true);
		await expect.poll(() => host.calls.map((c) => c.name)).toEqual(['delete_files_cmd']);
		pane.view.selectedPaths = ['/t/a.txt'];
		shortcuts.handleKeyDown(key('Delete'));
		await expect.poll(() => host.calls.map((c) => c.name)).toEqual(['delete_files_cmd', 'delete_file_cmd']);
	});

	it('runs Copy path or Copy Paths on Ctrl+Shift+C by the selection', async () => {
		const { pane, host, shortcuts } = await registered();
		const copied: string[] = [];
		host.copyText = async (text) => (copied.push(text), true);
		const chord = new KeyboardEvent('keydown', { key: 'C', ctrlKey: true, shiftKey: true, cancelable: true });
		pane.view.selectedPaths = ['/t/a.txt'];
		expect(shortcuts.handleKeyDown(chord)).toBe(true);
		pane.view.selectedPaths = ['/t/a.txt', '/t/b.txt', '/t/docs'];
		shortcuts.handleKeyDown(chord);
		await expect.poll(() => copied).toEqual(['/t/a.txt', '/t/a.txt\n/t/b.txt\n/t/docs']);
	});

	it('leaves Enter on a folder to the pane and F2 opens the rename prompt', async () => {
		const { pane, host, shortcuts } = await registered();
		pane.view.selectedPaths = ['/t/docs'];
		expect(shortcuts.handleKeyDown(key('Enter'))).toBe(false);
		expect(shortcuts.handleKeyDown(key('F2'))).toBe(true);
		await expect.poll(() => (host.dialogs.prompt as unknown as { mock: { calls: unknown[] } }).mock.calls.length).toBe(1);
	});

	it('builds file menus through the manager with its shortcut texts', async () => {
		const { pane, host, commands } = await registered();
		const items = buildFileContextMenu(
			{ commands: managerCommandSource(commands), commandHost: host, hiddenKeys: () => [], activePane: () => pane },
			file('a.txt'),
			[file('a.txt')]
		);
		const rename = items.find((i) => i.type === 'action' && i.id === 'core.file.rename');
		expect(rename).toMatchObject({ label: 'Rename File', shortcut: expect.stringContaining('F2') });
	});
});
