import { describe, expect, it } from 'vitest';
import { CommandManager } from '$lib/app/commands';
import { ShortcutManager } from '$lib/app/shortcuts';
import type { PaneContext } from '$lib/layout';
import type { FileBrowserViewProvider } from '$lib/plugins/types';
import { PluginManager } from '../../plugin-manager';
import { getProviderRegistries } from '../../registries';
import { builtinPlugins, registerBuiltinPlugins } from '../index';
import { refreshViewCommands } from './index';
import { fakeHost, fakePane, file } from './test-support';

const view = (id: string, name: string, priority: number, collectionOnly = false): FileBrowserViewProvider => ({
	type: 'view',
	id,
	name,
	priority,
	icon: `brenmoor-mono:view-${id}`,
	collectionOnly
});
const SEVEN_VIEWS = [
	view('details', 'Details', 1),
	view('thumbnails', 'Grid', 2),
	view('masonry', 'Masonry', 3),
	view('gallery', 'Gallery', 4),
	view('column', 'Columns', 5),
	view('boards', 'Boards', 6, true),
	view('calendar', 'Calendar', 7)
];

const DEL = { mac: 'Cmd+Backspace', default: 'Delete' };
const P = 100;
// id, label, category, default bindings, priority (0 when none); the roots in registry order.
type Row = [id: string, label: string, category: string | undefined, keys?: unknown[], priority?: number];
const TABS: Row[] = [
	['core.tab.new', 'New Tab', 'Tabs', ['CmdOrCtrl+T'], P],
	['core.tab.close', 'Close Tab', 'Tabs', ['CmdOrCtrl+W'], P],
	['core.tab.next', 'Next Tab', 'Tabs', ['Ctrl+Tab'], P],
	['core.tab.previous', 'Previous Tab', 'Tabs', ['Ctrl+Shift+Tab'], P],
	['core.tab.duplicate', 'Duplicate Tab', 'Tabs'],
	...(['Left', 'Right', 'Above', 'Below'] as const).map(
		(d, i): Row => [
			`core.tab.move-to-new-group.${d.toLowerCase()}`,
			`Move to New Group → ${d}`,
			'Tabs',
			[`CmdOrCtrl+Alt+Shift+${['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'][i]}`],
			50
		]
	),
	...Array.from({ length: 9 }, (_, i): Row => [`core.tab.switch.${i + 1}`, `Switch to Tab ${i + 1}`, 'Tabs', [`CmdOrCtrl+${i + 1}`], P])
];
const CATALOGUE: Row[] = [
	...TABS,
	['core.panel.left.toggle', 'Toggle Left Dock', 'Docks', ['CmdOrCtrl+B'], P],
	['core.panel.right.toggle', 'Toggle Right Dock', 'Docks', ['CmdOrCtrl+Shift+B'], P],
	['core.panel.bottom.toggle', 'Toggle Bottom Dock', 'Docks', ['CmdOrCtrl+J'], P],
	['core.window.refresh-dom', 'Refresh DOM', 'Window', ['CmdOrCtrl+Shift+R'], P],
	['core.window.zoom-in', 'Zoom In', 'Window', ['CmdOrCtrl+='], P],
	['core.window.zoom-out', 'Zoom Out', 'Window', ['CmdOrCtrl+-'], P],
	['core.window.zoom-reset', 'Reset Zoom', 'Window', ['CmdOrCtrl+0'], P],
	['core.nav.back', 'Go Back', 'Navigation', [{ mac: 'Cmd+[', default: 'Alt+Left' }], P],
	['core.nav.forward', 'Go Forward', 'Navigation', [{ mac: 'Cmd+]', default: 'Alt+Right' }], P],
	['core.nav.up', 'Go Up', 'Navigation', [{ mac: 'Cmd+Up', default: 'Alt+Up' }], P],
	['core.nav.refresh', 'Refresh', 'Navigation', ['CmdOrCtrl+R', 'F5'], P],
	['core.nav.home', 'Go to Home', 'Navigation', [{ mac: 'Cmd+Shift+H', default: 'Alt+Home' }], P],
	['core.nav.goToPath', 'Go to Path...', 'Navigation', ['CmdOrCtrl+G'], P],
	['core.clipboard.cut', 'Cut', 'Clipboard', ['CmdOrCtrl+X']],
	['core.clipboard.copy', 'Copy', 'Clipboard', ['CmdOrCtrl+C']],
	['core.clipboard.copyAsSymlink', 'Copy as symlink', 'Clipboard'],
	['core.clipboard.paste', 'Paste', 'Clipboard', ['CmdOrCtrl+V']],
	['core.clipboard.copyPath', 'Copy path', 'Clipboard', ['CmdOrCtrl+Shift+C']],
	['core.clipboard.copyPaths', 'Copy Paths', 'Clipboard', ['CmdOrCtrl+Shift+C']],
	['core.file.reveal', 'Open in File Manager', 'File', ['CmdOrCtrl+Shift+O']],
	['core.file.open', 'Open', 'File', ['Enter']],
	['core.file.openWith', 'Open in…', 'File'],
	['core.file.rename', 'Rename', 'File', ['F2']],
	['core.file.bulkRename', 'Bulk Rename…', 'File'],
	['core.file.delete', 'Move to Trash', 'File', [DEL]],
	['core.file.deleteMulti', 'Move to Trash', 'File', [DEL]],
	['core.file.pinFavorites', 'Pin to Favorites', 'File'],
	['core.file.unpinFavorites', 'Unpin from Favorites', 'File'],
	['core.view.mode', 'View Mode', 'View'],
	...SEVEN_VIEWS.map((v): Row => [`core.view.${v.id}`, `${v.name} View`, 'View']),
	['core.view.sortFilter', 'Sort & filter', 'View'],
	['core.view.configure', 'Configure view', 'View'],
	['core.view.generalOptions', 'General options', 'View'],
	['core.search', 'Search', 'Navigation'],
	['core.search.focus', 'Focus search', 'Navigation', ['CmdOrCtrl+F'], P],
	['core.settings.open', 'Settings', 'View', ['CmdOrCtrl+,'], P],
	['core.settings.toggleHiddenFiles', 'Toggle Hidden Files', 'View', [{ mac: 'Cmd+Shift+.', default: 'Ctrl+H' }]],
	['core.settings.toggleParentDirectory', 'Toggle Parent Directory', 'View'],
	['quorex.revealConfigFile', 'Open config.toml', 'Window'],
	['quorex.revealQuorexHome', 'Reveal Quorex home folder', 'Window'],
	['core.help.open', 'Help', 'View', ['F1'], P],
	['core.webBrowser.open', 'Web Browser', 'View']
];
const NEW_ITEMS = [
	'core.file.new',
	'core.file.newFolder',
	'core.file.newMarkdown',
	'core.file.newCsv',
	'core.workspace.addProperty',
	...['text', 'select', 'multi-select', 'tags', 'status', 'rating', 'url', 'date', 'calendar', 'time', 'number', 'boolean', 'relation', 'rollup', 'formula'].map(
		(t) => `core.workspace.addProperty.${t}`
	),
	'core.savedView.create'
];
const TAIL: Row[] = [
	['core.workspace.openPage', 'Open Page', 'Workspaces'],
	['core.collection.refreshWorkspaces', 'Refresh Workspaces', 'Workspaces'],
	['core.archive.expand', 'Expand Archive', 'File'],
	['core.archive.compress', 'Compress', 'File'],
	['core.archive.compressMulti', 'Compress', 'File'],
	['core.folder.flatten', 'Flatten Directory', 'File'],
	['core.folder.flattenMulti', 'Flatten Directories', 'File'],
	['core.selection.selectAll', 'Select All', 'Selection', ['CmdOrCtrl+A'], 50],
	['quorex.debug.file', 'Debug File', 'Developer'],
	['core.network.connectToServer', 'Connect to Server', 'File'],
	['core.commandBar.open', 'Open Command Bar', 'View', ['CmdOrCtrl+P'], P]
];

const PROVIDERS = [
	['quorex.commands.tabs', 'Tab Commands'],
	['quorex.commands.panels', 'Dock Commands'],
	['quorex.commands.window', 'Window Commands'],
	['quorex.commands.navigation', 'Navigation'],
	['quorex.commands.clipboard', 'Clipboard'],
	['quorex.commands.file', 'File'],
	['quorex.commands.view', 'View Commands'],
	['quorex.commands.sortFilter', 'Sort & Filter Commands'],
	['quorex.commands.viewConfiguration', 'View Configuration Commands'],
	['quorex.commands.generalOptions', 'General Options Commands'],
	['quorex.commands.search', 'Search Commands'],
	['quorex.commands.settings', 'Settings Commands'],
	['quorex.commands.help', 'Help Commands'],
	['quorex.commands.web-browser', 'Web Browser Commands'],
	['quorex.commands.newItem', 'New Item Commands'],
	['quorex.commands.workspace', 'Workspaces'],
	['quorex.commands.archive', 'Archive'],
	['quorex.commands.folder', 'Folder'],
	['quorex.commands.selection', 'Selection'],
	['quorex.commands.debug', 'Debug Commands'],
	['quorex.commands.network', 'Network Commands'],
	['quorex.commands.commandBar', 'Command Bar Commands']
];

async function registered(views: FileBrowserViewProvider[]) {
	const pane = fakePane([file('a.txt')]);
	const host = fakeHost(pane);
	host.openConnectToServer = async () => null;
	host.views = () => views;
	const shortcuts = new ShortcutManager({ platform: 'linux' });
	const commands = new CommandManager({ shortcuts, activeExplorerPane: () => pane as unknown as PaneContext });
	const plugins = new PluginManager({ registries: getProviderRegistries(), commands, shortcuts });
	const commandPlugins = builtinPlugins(host).filter((p) => p.id === 'quorex.builtin-commands');
	await registerBuiltinPlugins(plugins, { commandHost: host, refreshViewModeCommands: () => refreshViewCommands(commands, host) }, commandPlugins);
	return { commands, host };
}

describe('the built-in command catalogue', () => {
	it('registers every command with its label, category and default shortcut, the view commands last', async () => {
		const { commands } = await registered(SEVEN_VIEWS);
		const roots = commands.getAllCommands();
		const byId = new Map(roots.map((c) => [c.id, c]));
		const rows = [...CATALOGUE, ...TAIL];
		for (const [id, label, category, keys, priority] of rows) {
			const command = byId.get(id);
			expect(command, id).toBeDefined();
			expect([command!.label, command!.category], id).toEqual([label, category]);
			expect(command!.shortcut?.defaults, id).toEqual(keys);
			if (keys) expect(command!.shortcut?.priority ?? 0, id).toBe(priority ?? 0);
			const iconless = id.startsWith('core.tab.switch.') || id === 'core.file.openWith';
			expect(!!command!.icon, id).toBe(!iconless);
		}
		for (const id of NEW_ITEMS) expect(commands.getCommand(id), id).toBeDefined();
		const all = new Set<string>();
		const walk = (list: readonly { id: string; children?: readonly { id: string }[] }[]) =>
			list.forEach((c) => (all.add(c.id), walk(c.children ?? [])));
		walk(roots);
		expect(all.size).toBe(rows.length + NEW_ITEMS.length);
		expect(all.size).toBe(98);
		// The refresh after start-up puts the view commands after every other root.
		expect(roots.slice(-8).map((c) => c.id)).toEqual(['core.view.mode', ...SEVEN_VIEWS.map((v) => `core.view.${v.id}`)]);
		for (const [id, name] of PROVIDERS) expect(commands.getProviderName(id)).toBe(name);
	});

	it('gives each registered view its command, and Boards only where a workspace has properties', async () => {
		const { commands } = await registered(SEVEN_VIEWS);
		const boards = commands.getCommand('core.view.boards')!;
		const grid = commands.getCommand('core.view.thumbnails')!;
		expect(boards.description).toBe('Switch to boards view');
		const ctx = (hasPropertySchema: boolean) => ({ hasPropertySchema }) as never;
		expect([boards.when?.(ctx(false)), boards.when?.(ctx(true)), grid.when]).toEqual([false, true, undefined]);
		expect(commands.getCommand('core.view.mode')!.children?.map((c) => c.id)).toHaveLength(7);
	});
});
