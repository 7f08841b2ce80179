import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { SystemIcons } from 'brenmoor-ui';
import { makeFileEntry, type FileEntry } from '$lib/explorer/file-entry';
import { PaneContext } from '$lib/layout';
import { ModuleRegistry, MetadataRegistry, PluginManager, PreviewRegistry, ViewRegistry } from '$lib/plugins';
import { ShortcutManager } from '../shortcuts/shortcut-manager';
import { CommandManager, loadCommandRunning } from './command-manager.svelte';
import { contextKeysForPane } from './command-context.helpers';
import { setDesktopClipboardReadable, setExplorerClipboardSource } from './clipboard-state';
import type { Command, CommandContextKey, CommandProvider } from './types';

const file = (name: string) => makeFileEntry(name, `/d/${name}`);
const folder = (name: string) => makeFileEntry(name, `/d/${name}`, { is_dir: true });
const parentRow = makeFileEntry('..', '/', { is_dir: true });

interface FakeView {
	sortedFiles: FileEntry[];
	selectedPaths: string[];
}

function makePane(files: FileEntry[] = [], selected: string[] = [], options: { id?: string; workspace?: boolean; properties?: number } = {}) {
	const view: FakeView = { sortedFiles: files, selectedPaths: selected };
	const workspace = { isInWorkspace: options.workspace ?? false, properties: Array(options.properties ?? 0).fill({}) };
	const pane = new PaneContext(options.id ?? 'pane-1', {
		environment: {
			createExplorer: () => ({ navigate: async () => {}, destroy: () => {}, viewManager: view, workspace: () => workspace })
		}
	});
	pane.navigation.currentPath = '/d';
	return { pane, view };
}

const cmd = (id: string, extra: Partial<Command> = {}): Command => ({ id, label: id, action: () => {}, ...extra });
const provider = (id: string, commands: Command[]): CommandProvider => ({ type: 'command', id, name: `${id} name`, commands });

function setup(active?: PaneContext | (() => PaneContext | undefined)) {
	const shortcuts = new ShortcutManager({ platform: 'linux' });
	const toasts = { add: vi.fn() };
	const session = { hiddenToolbarCommands: [] as string[], toolbarCommandOrder: null as string[] | null, hiddenContextMenuEntryKeys: [] };
	const manager = new CommandManager({ shortcuts, toasts, session, activeExplorerPane: typeof active === 'function' ? active : () => active });
	return { manager, shortcuts, toasts, session };
}

const keydown = (key: string, init: KeyboardEventInit = {}) =>
	new KeyboardEvent('keydown', { key, cancelable: true, ...init });

// Keys run their command at once when the running code is in (see command-running-held.test.ts before it).
beforeAll(() => loadCommandRunning());
afterEach(() => setExplorerClipboardSource(null));

describe('context keys of a pane', () => {
	const files = [parentRow, file('a.txt'), file('b.txt'), folder('sub')];
	it.each<[string, string[], CommandContextKey[]]>([
		['nothing selected', [], ['always']],
		['one file', ['/d/a.txt'], ['always', 'hasSelection', 'hasSingleSelection', 'selectionIsFile']],
		['two files', ['/d/a.txt', '/d/b.txt'], ['always', 'hasSelection', 'hasMultiSelection', 'selectionIsFile']],
		['a file and a folder', ['/d/a.txt', '/d/sub'], ['always', 'hasSelection', 'hasMultiSelection', 'selectionIsMixed']],
		['only the parent row', ['/'], ['always', 'hasSelection', 'hasSingleSelection', 'selectionIsDirectory']],
		['a path no longer listed', ['/d/gone'], ['always']]
	])('%s', (_name, selected, expected) => {
		expect([...contextKeysForPane(makePane(files, selected).pane)].sort()).toEqual([...expected].sort());
	});

	it('adds workspace, clipboard and history keys', () => {
		const { pane } = makePane([file('a.txt')], ['/d/a.txt'], { workspace: true });
		pane.navigation.history = ['/x', '/d', '/y'];
		pane.navigation.historyIndex = 1;
		setExplorerClipboardSource(() => ({ paths: ['/d/a.txt'], operation: 'copy-symlink' }));
		const keys = contextKeysForPane(pane);
		for (const k of ['inWorkspace', 'hasWorkspaceSelection', 'hasClipboard', 'clipboardIsCopySymlink', 'canGoBack', 'canGoForward'] as const)
			expect(keys.has(k)).toBe(true);
		expect(keys.has('clipboardIsCut')).toBe(false);
	});

	it('reports no clipboard keys for an empty clipboard and only "always" without a pane', () => {
		setExplorerClipboardSource(() => ({ paths: [], operation: 'cut' }));
		expect(contextKeysForPane(makePane().pane).has('hasClipboard')).toBe(false);
		expect([...contextKeysForPane(undefined)]).toEqual(['always']);
	});

	it('in the desktop window Paste stays available with nothing known, since another program may have just put a list there', () => {
		setExplorerClipboardSource(() => null);
		setDesktopClipboardReadable(true);
		try {
			const keys = contextKeysForPane(makePane().pane);
			expect([keys.has('hasClipboard'), keys.has('clipboardIsCopy'), keys.has('clipboardIsCut')]).toEqual([true, false, false]);
		} finally {
			setDesktopClipboardReadable(false);
		}
		expect(contextKeysForPane(makePane().pane).has('hasClipboard')).toBe(false);
	});
});

describe('CommandManager availability and running', () => {
	const files = [file('a.txt'), folder('sub')];

	it.each<[string, Partial<Command>, string[], boolean]>([
		['"always" beside a required key', { contextKeys: ['always', 'hasSelection'] }, [], true],
		['every listed key present', { contextKeys: ['hasSelection', 'selectionIsFile'] }, ['/d/a.txt'], true],
		['a mixed selection against selectionIsFile', { contextKeys: ['hasSelection', 'selectionIsFile'] }, ['/d/a.txt', '/d/sub'], false],
		['when false', { when: () => false }, [], false],
		['when that throws', { when: (ctx) => (ctx.pane as never as { x: { y: 1 } }).x.y === 1 }, [], false],
		['disabled', { disabled: () => true }, [], false]
	])('runs or refuses a command: %s', async (_name, extra, selected, runs) => {
		const { pane } = makePane(files, selected);
		const { manager } = setup();
		const action = vi.fn();
		manager.registerProvider(provider('p', [cmd('c', { ...extra, action })]));
		expect(await manager.execute('c', pane)).toBe(runs);
		expect(action).toHaveBeenCalledTimes(runs ? 1 : 0);
		expect(manager.isCommandEnabled('c', pane)).toBe(runs);
	});

	it('gives false for an id that is not registered', async () => {
		const { manager } = setup();
		expect(await manager.execute('missing')).toBe(false);
		expect(manager.isCommandEnabled('missing')).toBe(false);
		expect(manager.getShortcutDisplay('missing')).toBeNull();
		expect(manager.getCommandAsToolbarItem('missing', undefined)).toBeUndefined();
	});

	it('shows the toast after the action with what that run recorded, and logs a failed action in place of one', async () => {
		const { pane } = makePane();
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const { manager, toasts } = setup();
		let outcome = 'none';
		let fail = false;
		manager.registerProvider(
			provider('p', [
				cmd('c', {
					action: async () => {
						await Promise.resolve();
						if (fail) throw new Error('boom');
						outcome = 'done';
					},
					toastData: () => ({ message: `Outcome: ${outcome}` })
				})
			])
		);
		expect(await manager.execute('c', pane)).toBe(true);
		expect(toasts.add).toHaveBeenCalledWith({ message: 'Outcome: done' });
		expect(error).not.toHaveBeenCalled();
		fail = true;
		expect(await manager.execute('c', pane)).toBe(false);
		expect(toasts.add).toHaveBeenCalledTimes(1);
		expect(error).toHaveBeenCalledWith('Command "c" failed', expect.objectContaining({ message: 'boom' }));
		error.mockRestore();
	});

	it('shows a failure the action did not report as an error toast with its text', async () => {
		const { pane } = makePane();
		vi.spyOn(console, 'error').mockImplementation(() => {});
		const shown: string[] = [];
		const manager = new CommandManager({ toasts: { add: vi.fn(), error: (m: string) => shown.push(m) }, activeExplorerPane: () => pane });
		manager.registerProvider(
			provider('p', [
				cmd('core', { label: 'Unpin', action: async () => Promise.reject('Could not write session.json: disk full') }),
				cmd('bare', { label: 'Unpin', action: () => Promise.reject(new Error('')) }),
				cmd('own', { action: () => void shown.push('reported by the action') })
			])
		);
		expect(await manager.execute('core', pane)).toBe(false);
		expect(await manager.execute('bare', pane)).toBe(false);
		expect(await manager.execute('own', pane)).toBe(true);
		expect(shown).toEqual(['Could not write session.json: disk full', 'Unpin failed', 'reported by the action']);
		vi.restoreAllMocks();
	});

	it('runs with the selection current at the start of the run, not a cached one', async () => {
		const { pane, view } = makePane(files, ['/d/a.txt']);
		const { manager } = setup();
		const seen: string[][] = [];
		manager.registerProvider(provider('p', [cmd('c', { action: (ctx) => void seen.push(ctx.selectedFiles.map((f) => f.name)) })]));
		expect(manager.getContext(pane).selectedFiles.map((f) => f.name)).toEqual(['a.txt']);
		view.selectedPaths = ['/d/sub', '/d/a.txt'];
		expect(manager.getContext(pane).selectedFiles.map((f) => f.name)).toEqual(['a.txt']);
		await manager.execute('c', pane);
		expect(seen).toEqual([['a.txt', 'sub']]);
		expect(manager.contextKeys.has('hasMultiSelection')).toBe(true);
	});

	it('resolves a missing pane to the active explorer pane', async () => {
		const { pane } = makePane([file('a.txt')], ['/d/a.txt']);
		const { manager } = setup(pane);
		const action = vi.fn();
		manager.registerProvider(provider('p', [cmd('c', { contextKeys: ['hasSingleSelection'], action })]));
		expect(await manager.execute('c')).toBe(true);
		expect(action.mock.calls[0][0]).toMatchObject({ pane, currentPath: '/d', targetFile: { name: 'a.txt' } });
	});

	it('builds a context menu context with the given target and selection', () => {
		const { pane } = makePane(files, []);
		const { manager } = setup();
		const ctx = manager.getContextForTarget(pane, files[1], [files[1]]);
		expect(ctx.targetFile?.name).toBe('sub');
		expect(manager.isAvailable(cmd('x', { contextKeys: ['selectionIsDirectory'] }), ctx)).toBe(true);
	});
});

describe('CommandManager providers and shortcuts', () => {
	it('refuses a taken provider id and undoes a failed provider completely', () => {
		const { manager, shortcuts } = setup();
		manager.registerProvider(provider('first', [cmd('taken')]));
		expect(() => manager.registerProvider(provider('first', []))).toThrow(
			'Command provider id collision: "first" is already registered'
		);
		const bad = provider('second', [cmd('fresh', { shortcut: { defaults: ['Ctrl+K'] } }), cmd('taken')]);
		expect(() => manager.registerProvider(bad)).toThrow('Command id collision: "taken" is already registered');
		expect(manager.hasCommand('fresh')).toBe(false);
		expect(manager.getProviderName('second')).toBeUndefined();
		expect(shortcuts.getAllRegistrations()).toEqual([]);
		manager.registerProvider(provider('second', [cmd('fresh')]));
		expect(manager.getProviderName('second')).toBe('second name');
	});

	it('bridges default keys with the command id, category and priority, and removes them with the provider', () => {
		const { pane } = makePane();
		const { manager, shortcuts } = setup(pane);
		const action = vi.fn();
		manager.registerProvider(
			provider('tabs', [
				cmd('core.tab.new', { label: 'New Tab', category: 'Tabs', action, shortcut: { defaults: ['CmdOrCtrl+T'], priority: 100 } }),
				cmd('parent', { children: [cmd('child', { shortcut: { defaults: ['Alt+C'] } })] })
			])
		);
		expect(shortcuts.get('command.tabs.core.tab.new')).toMatchObject({ label: 'New Tab', section: 'Tabs', subsection: 'tabs', priority: 100 });
		expect(shortcuts.get('command.tabs.child')).toMatchObject({ section: 'Commands', priority: 0 });
		expect(manager.getShortcutDisplay('core.tab.new')).toBe('Ctrl+T');
		expect(manager.getCommandAccelerator('core.tab.new')).toBe('CmdOrCtrl+T');
		expect(shortcuts.handleKeyDown(keydown('t', { ctrlKey: true }))).toBe(true);
		expect(action).toHaveBeenCalledTimes(1);
		manager.unregisterProvider('tabs');
		expect(shortcuts.getAllRegistrations()).toEqual([]);
		expect(manager.getAllCommands()).toEqual([]);
	});

	it('leaves another provider\'s shortcuts alone when a provider whose id is a prefix goes away', () => {
		const { manager, shortcuts } = setup();
		manager.registerProvider(provider('a', [cmd('one', { shortcut: { defaults: ['Alt+1'] } })]));
		manager.registerProvider(provider('a.b', [cmd('two', { shortcut: { defaults: ['Alt+2'] } })]));
		manager.unregisterProvider('a');
		expect(shortcuts.has('command.a.b.two')).toBe(true);
	});

	it('with a document tab shown, a folder key is left to the document and no key acts on the folder tab behind', async () => {
		const { pane: behind } = makePane([file('a.txt')], ['/d/a.txt'], { id: 'behind' });
		let shown: PaneContext | undefined = behind;
		const shortcuts = new ShortcutManager({ platform: 'linux' });
		const manager = new CommandManager({
			shortcuts,
			toasts: { add: vi.fn() },
			session: { hiddenToolbarCommands: [], toolbarCommandOrder: null, hiddenContextMenuEntryKeys: [] },
			activeExplorerPane: () => shown,
			inspectorExplorerPane: () => behind
		});
		const panes: Record<string, (PaneContext | undefined)[]> = { find: [], help: [] };
		manager.registerProvider(
			provider('p', [
				cmd('find', { contextKeys: ['always'], action: (ctx) => void panes.find.push(ctx.pane), shortcut: { defaults: ['CmdOrCtrl+F'], shownFolderOnly: true } }),
				cmd('help', { contextKeys: ['always'], action: (ctx) => void panes.help.push(ctx.pane), shortcut: { defaults: ['F1'] } })
			])
		);
		expect(shortcuts.handleKeyDown(keydown('f', { ctrlKey: true }))).toBe(true);
		shown = undefined;
		const find = keydown('f', { ctrlKey: true });
		expect(shortcuts.handleKeyDown(find)).toBe(false);
		expect(find.defaultPrevented).toBe(false);
		expect(shortcuts.handleKeyDown(keydown('F1'))).toBe(true);
		await Promise.resolve();
		expect(panes.find).toEqual([behind]);
		expect(panes.help).toEqual([undefined]);
	});

	it('gates a command shortcut by the active pane\'s keys and `when`, but not by `disabled`', () => {
		const { pane, view } = makePane([file('a.txt')], []);
		let active: PaneContext | undefined = pane;
		const { manager, shortcuts } = setup(() => active);
		const needs = vi.fn();
		const off = vi.fn();
		manager.registerProvider(
			provider('p', [
				cmd('needs', { contextKeys: ['hasSelection'], action: needs, shortcut: { defaults: ['Ctrl+J'] } }),
				cmd('off', { disabled: () => true, action: off, shortcut: { defaults: ['Ctrl+L'] } }),
				cmd('paneless', { when: () => true, action: off, shortcut: { defaults: ['Ctrl+M'] } })
			])
		);
		const press = (key: string) => {
			const e = keydown(key, { ctrlKey: true });
			return [shortcuts.handleKeyDown(e), e.defaultPrevented];
		};
		expect(press('j')).toEqual([false, false]);
		active = undefined;
		expect(press('m')).toEqual([false, false]);
		active = pane;
		view.selectedPaths = ['/d/a.txt'];
		expect(press('j')).toEqual([true, true]);
		expect(press('l')).toEqual([true, true]);
		expect(needs).toHaveBeenCalledTimes(1);
		expect(off).not.toHaveBeenCalled();
	});

	it('replaces a provider\'s commands and shortcuts on refresh, keeping its name', () => {
		const { manager, shortcuts } = setup();
		manager.registerProvider(provider('views', [cmd('v.details', { shortcut: { defaults: ['Ctrl+1'] } })]));
		manager.registerProvider(provider('other', [cmd('o')]));
		manager.refreshProviderCommands('views', [cmd('v.grid', { shortcut: { defaults: ['Ctrl+2'] } })]);
		expect(manager.getAllCommands().map((c) => c.id)).toEqual(['o', 'v.grid']);
		expect(shortcuts.getAllRegistrations().map((r) => r.id)).toEqual(['command.views.v.grid']);
		expect(manager.getProviderName('views')).toBe('views name');
		expect(() => manager.refreshProviderCommands('views', [cmd('o')])).toThrow('Command id collision: "o" is already registered');
		expect(manager.registry.getByProvider('views')).toEqual([]);
	});

	it('unregisters one command with its children and their shortcuts', () => {
		const { manager, shortcuts } = setup();
		const child = cmd('kid', { shortcut: { defaults: ['Alt+K'] } });
		manager.registerProvider(provider('p', [cmd('top', { children: [child], shortcut: { defaults: ['Alt+T'] } }), cmd('stay', { shortcut: { defaults: ['Alt+S'] } })]));
		manager.unregisterCommand('top');
		expect(manager.hasCommand('kid')).toBe(false);
		expect(shortcuts.getAllRegistrations().map((r) => r.id)).toEqual(['command.p.stay']);
	});

	it('hands command providers of an activated plug-in to the manager and takes them back on deactivation', async () => {
		const { manager, shortcuts } = setup();
		const registries = { previews: new PreviewRegistry(), metadata: new MetadataRegistry(), views: new ViewRegistry(), modules: new ModuleRegistry() };
		const plugins = new PluginManager({ registries, commands: manager, shortcuts });
		manager.registerProvider(provider('clash', [cmd('clash.cmd')]));
		plugins.register({ id: 'acme', name: 'Acme', version: '1', providers: [provider('acme.cmds', [cmd('acme.go', { shortcut: { defaults: ['Alt+G'] } })])] });
		plugins.register({ id: 'bad', name: 'Bad', version: '1', providers: [provider('bad.ok', [cmd('bad.one')]), provider('clash', [])] });
		await plugins.activate('acme');
		expect(manager.getCommand('acme.go')).toBeDefined();
		expect(shortcuts.has('command.acme.cmds.acme.go')).toBe(true);
		await expect(plugins.activate('bad')).rejects.toThrow('Command provider id collision: "clash" is already registered');
		expect(manager.hasCommand('bad.one')).toBe(false);
		await plugins.deactivate('acme');
		expect(manager.hasCommand('acme.go')).toBe(false);
		expect(shortcuts.getAllRegistrations()).toEqual([]);
	});
});

describe('CommandManager surfaces', () => {
	it('searches label, description, category, aliases and the dynamic presentation', () => {
		const { pane } = makePane();
		const { manager } = setup();
		manager.registerProvider(
			provider('p', [
				cmd('a', { label: 'Copy Path', searchAliases: ['clipboard'] }),
				cmd('b', { label: 'Open', category: 'File', presentation: () => ({ label: 'Open in Terminal' }) }),
				cmd('c', { label: 'Hidden copy', when: () => false })
			])
		);
		const ids = (q: string) => manager.searchCommands(q, pane).map((c) => c.id);
		expect(ids('  COPY ')).toEqual(['a']);
		expect(ids('clipboard')).toEqual(['a']);
		expect(ids('file')).toEqual(['b']);
		expect(ids('terminal')).toEqual(['b']);
		expect(ids('')).toEqual(['a', 'b']);
	});

	it('logs a failing presentation and uses an empty one', () => {
		const { manager } = setup();
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const broken = cmd('x', { presentation: () => { throw new Error('no'); } });
		expect(manager.getPresentation(broken, manager.getContextFresh(undefined))).toEqual({});
		expect(error).toHaveBeenCalledWith('Command presentation failed for "x"', expect.any(Error));
		error.mockRestore();
	});

	it('builds path-bar items with the presentation laid over and the icon by its order of sources', async () => {
		const { pane } = makePane();
		const { manager } = setup();
		const action = vi.fn();
		manager.registerProvider(
			provider('p', [
				cmd('fn', { icon: 'c:cmd', defaultPlacements: [{ area: 'toolbar', icon: () => 'p:fn', active: () => true }] }),
				cmd('pres', { icon: 'c:cmd', presentation: () => ({ label: 'Shown', icon: 'p:pres' }), defaultPlacements: [{ area: 'toolbar', icon: 'p:static' }] }),
				cmd('own', { icon: 'c:own', disabled: () => true, action }),
				cmd('bare', { contextKeys: ['hasSelection'] })
			])
		);
		const item = (id: string) => manager.getCommandAsToolbarItem(id, pane)!;
		expect(item('fn')).toMatchObject({ icon: 'p:fn', isActive: true, isAvailable: true, isDisabled: false });
		expect(item('pres')).toMatchObject({ icon: 'p:static', command: { label: 'Shown', icon: 'p:pres' } });
		expect(item('own')).toMatchObject({ icon: 'c:own', isDisabled: true, placement: { area: 'toolbar', priority: 0 } });
		expect(item('bare')).toMatchObject({ icon: SystemIcons.help, isAvailable: false, isDisabled: true });
		expect(await item('own').execute()).toBe(false);
		expect(action).not.toHaveBeenCalled();
	});

	it('orders the path bar by priority or by the custom order, skipping hidden and removed ids', () => {
		const { pane } = makePane();
		const { manager, session } = setup();
		const tb = (priority: number) => ({ defaultPlacements: [{ area: 'toolbar' as const, priority }] });
		manager.registerProvider(provider('p', [cmd('low', tb(1)), cmd('high', tb(9)), cmd('mid', tb(5)), cmd('mid2', tb(5)), cmd('none')]));
		const ids = () => manager.getToolbarCommands(pane).map((i) => i.command.id);
		session.hiddenToolbarCommands = ['mid2'];
		expect(ids()).toEqual(['high', 'mid', 'low']);
		session.toolbarCommandOrder = ['low', 'gone.plugin.cmd', 'none', 'mid2', 'high'];
		expect(ids()).toEqual(['low', 'high']);
		expect(manager.getAvailableToolbarCommands(['high']).map((i) => i.command.id)).toEqual(['mid', 'mid2', 'low']);
	});
});
