// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Core, core, getCore, initializeCore, resetCoreForTests, type CoreBridge, type LayoutsHost } from './core.svelte';
import { EventManager } from './events';
import { getCommandManager } from './commands';
import { getShortcutManager } from './shortcuts';
import { getProviderRegistries, type ProviderRegistries } from '$lib/plugins';
import { MetadataRegistry, ModuleRegistry, PreviewRegistry, ViewRegistry } from '$lib/plugins/registries';
import { consumePendingOsOpen } from '$lib/explorer/opener/os-open-intake';
import { holdUntilFirstRows } from '$lib/core/first-rows';

type Answer = (args: Record<string, unknown>) => unknown;

/** A bridge whose commands answer from `answers`; unknown commands are "not found", as in the core. */
function fakeBridge(answers: Record<string, Answer>, label = 'main', pathname = '/') {
	const calls: string[] = [];
	const invoke = vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
		calls.push(name);
		const answer = answers[name];
		if (!answer) throw `Command ${name} not found`;
		return answer(args);
	});
	const store = new Map<string, unknown>();
	const invokePlugin = vi.fn(async (_plugin: string, command: string, args: Record<string, unknown> = {}) => {
		if (command === 'load') return 1;
		if (command === 'get') return [store.get(args.key as string) ?? null, store.has(args.key as string)];
		if (command === 'get_many') return (args.keys as string[]).map((key) => [store.get(key) ?? null, store.has(key)]);
		if (command === 'set') store.set(args.key as string, args.value);
		return null;
	});
	const bridge: CoreBridge = {
		invoke: invoke as CoreBridge['invoke'],
		invokePlugin: invokePlugin as CoreBridge['invokePlugin'],
		listen: vi.fn(async () => () => {}),
		emit: vi.fn(async () => {}),
		windowLabel: () => label,
		pathname: () => pathname
	};
	return { bridge, calls };
}

const freshRegistries = (): ProviderRegistries => ({
	previews: new PreviewRegistry(),
	metadata: new MetadataRegistry(),
	views: new ViewRegistry(),
	modules: new ModuleRegistry()
});

const baseAnswers = (): Record<string, Answer> => ({
	run_startup_updates_cmd: () => ({ completedJobIds: [] }),
	get_config_cmd: () => ({}),
	get_state_file_path_cmd: () => '/h/state/session.json',
	get_system_paths_cmd: () => ({ home: '/home/u' })
});

function makeCore(answers: Record<string, Answer>, extra: Partial<ConstructorParameters<typeof Core>[0]> = {}, label?: string, path?: string) {
	const fake = fakeBridge(answers, label, path);
	const notify = { error: vi.fn(), warning: vi.fn() };
	const c = new Core({ bridge: fake.bridge, notify, events: new EventManager(), registries: freshRegistries(), ...extra });
	return { core: c, notify, ...fake };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => resetCoreForTests());

describe('Core start-up', () => {
	it('runs the start-up updates once, skips recording with no jobs, and becomes ready', async () => {
		const { core: c, calls } = makeCore(baseAnswers());
		c.init();
		await c.ready();
		expect(calls.filter((n) => n === 'run_startup_updates_cmd')).toHaveLength(1);
		expect(calls).not.toContain('record_completed_startup_updates_cmd');
		expect(c.isReady).toBe(true);
		expect(c.registries.modules.hasModule('navigator')).toBe(true);
		await settle();
		expect(c.systemPaths).toEqual({ home: '/home/u' });
	});

	it('runs pending interface jobs in order and records them', async () => {
		const order: string[] = [];
		const recorded = vi.fn();
		const { core: c } = makeCore(
			{
				...baseAnswers(),
				run_startup_updates_cmd: () => ({ completedJobIds: ['a'] }),
				record_completed_startup_updates_cmd: (args) => recorded(args.jobIds)
			},
			{
				startupJobs: ['a', 'b', 'c'].map((id) => ({ id, run: async () => void order.push(id) }))
			}
		);
		c.init();
		await c.startupPrepared();
		expect(order).toEqual(['b', 'c']);
		expect(recorded).toHaveBeenCalledWith(['b', 'c']);
	});

	it('keeps the prepared signal open after a failed update; Retry goes on to the bootstrap', async () => {
		let fail = true;
		const { core: c } = makeCore({
			...baseAnswers(),
			run_startup_updates_cmd: () => {
				if (fail) throw 'failed to open app.db: disk I/O error';
				return { completedJobIds: [] };
			}
		});
		const prepared = vi.fn();
		c.startupPrepared().then(prepared);
		c.init();
		await settle();
		expect(c.startupError).toBe('failed to open app.db: disk I/O error');
		expect(prepared).not.toHaveBeenCalled();
		fail = false;
		c.retryStartup();
		expect(c.startupError).toBeNull();
		await c.ready();
		expect(prepared).toHaveBeenCalled();
	});

	it('starts even when the preferences cannot be read, and says so', async () => {
		const { core: c, notify, calls } = makeCore({
			...baseAnswers(),
			get_config_cmd: () => {
				throw 'Failed to read /h/config.toml: Permission denied (os error 13)';
			}
		});
		c.init();
		await c.ready();
		expect(notify.error).toHaveBeenCalledWith(
			'Could not read the preferences',
			'Failed to read /h/config.toml: Permission denied (os error 13)'
		);
		expect(calls).not.toContain('set_config_cmd');
	});

	it('bootstraps once however often it is asked', async () => {
		const layouts: LayoutsHost = { init: vi.fn(), ready: async () => {}, restoreActive: vi.fn(async () => true), scheduleSave: vi.fn() };
		const { core: c } = makeCore(baseAnswers());
		c.layouts = layouts;
		c.init();
		await c.startupPrepared();
		const [a, b] = [c.bootstrapApp(), c.bootstrapApp()];
		expect(a).toBe(b);
		await a;
		expect(layouts.init).toHaveBeenCalledTimes(1);
		expect(layouts.restoreActive).toHaveBeenCalledTimes(1);
	});

	it("asks for the active tab's folder as soon as the Layouts name it, before the restore", async () => {
		const order: string[] = [];
		const { core: c } = makeCore(baseAnswers());
		c.prefetchFolder = (path) => void order.push(`prefetch ${path}`);
		c.layouts = {
			init: () => {},
			ready: async () => {},
			activeExplorerPane: async () => ({ path: '/work/folder', viewMode: 'details' }),
			restoreActive: async () => (order.push('restore'), true),
			scheduleSave: () => {}
		};
		c.init();
		await c.ready();
		expect(order).toEqual(['prefetch /work/folder', 'restore']);
	});

	it.each([
		['thumbnails', true],
		['masonry', true],
		['gallery', true],
		['details', false]
	])("starts loading the previews' code before the restore when the active tab shows %s: %s", async (viewMode, early) => {
		const order: string[] = [];
		const registries = freshRegistries();
		const defer = registries.previews.deferLoad.bind(registries.previews);
		// The previews' code is stood in for: only when its load begins matters.
		registries.previews.deferLoad = () => defer(async () => void order.push('previews'));
		const { core: c, calls } = makeCore({ ...baseAnswers(), prepare_image_thumbnails_cmd: () => null }, { registries });
		c.prefetchFolder = () => {};
		c.layouts = {
			init: () => {},
			ready: async () => {},
			activeExplorerPane: async () => ({ path: '/work/photos', viewMode }),
			restoreActive: async () => (order.push('restore'), true),
			scheduleSave: () => {}
		};
		c.init();
		await c.ready();
		expect(order).toEqual(early ? ['previews', 'restore'] : ['restore']);
		// The core starts the programs that make the pictures as soon, and only for a tile view.
		expect(calls.includes('prepare_image_thumbnails_cmd')).toBe(early);
		// Community plug-ins register after every built-in: asking for those starts the previews' load too.
		void c.builtinsActive();
		await vi.waitFor(() => expect(order).toContain('previews'));
	});

	it('fails the bootstrap when the active Layout cannot be restored', async () => {
		const { core: c } = makeCore(baseAnswers());
		c.layouts = { init: () => {}, restoreActive: async () => false, scheduleSave: () => {} };
		c.init();
		await c.startupPrepared();
		await expect(c.bootstrapApp()).rejects.toThrow('Could not restore the active Layout');
		expect(c.isReady).toBe(false);
	});

	it('a settings window never bootstraps the main shell nor takes OS opens', async () => {
		const { core: c, calls } = makeCore(
			{ ...baseAnswers(), take_pending_os_open_cmd: () => ['/tmp/a'] },
			{},
			'quorex-settings',
			'/settings'
		);
		c.init();
		await c.startupPrepared();
		await c.bootstrapSettingsApp();
		await consumePendingOsOpen(c.osOpenIntake);
		expect(c.shellKind).toBe('settings');
		expect(c.isSettingsReady).toBe(true);
		expect(c.isAppBootstrapped).toBe(false);
		expect(calls).not.toContain('take_pending_os_open_cmd');
	});

	it('an extra main window resolves to the main kind', async () => {
		const { core: c } = makeCore(baseAnswers(), {}, 'window-6f1c1c9e-7a42-4c5b-9d07-2f1f3c2e8a11', '/');
		c.init();
		await c.ready();
		expect(c.shellKind).toBe('main');
		expect(c.isAppBootstrapped).toBe(true);
	});
});

describe('community plug-ins at start', () => {
	afterEach(() => holdUntilFirstRows(Promise.resolve()));

	const pluginAnswers = (enabled: string[]) => ({
		...baseAnswers(),
		get_plugins_state_cmd: () => ({ enabled }),
		get_plugins_dir_cmd: () => '/h/plugins'
	});
	const early = (invoke: CoreBridge['invoke']) =>
		(invoke as unknown as { mock: { calls: [string, unknown][] } }).mock.calls.filter(
			([name]) => name === 'read_plugin_file_cmd' || name === 'list_directories_recursive_cmd'
		);

	it("asks for the enabled plug-ins' code and the walk of their folder once the first rows are drawn, and tells the later chrome once their files are checked", async () => {
		let drawn!: () => void;
		holdUntilFirstRows(new Promise<void>((resolve) => (drawn = resolve)));
		const { core: c, bridge } = makeCore(pluginAnswers(['acme.one', 'acme.two']));
		let checked = false;
		void c.communityChecked.promise.then(() => (checked = true));
		c.init();
		await c.ready();
		for (let i = 0; i < 5; i++) await settle();
		expect(early(bridge.invoke)).toEqual([]);
		expect(checked).toBe(false);
		drawn();
		await vi.waitFor(() =>
			expect(early(bridge.invoke)).toEqual([
				['read_plugin_file_cmd', { pluginId: 'acme.one', filename: 'main.js' }],
				['read_plugin_file_cmd', { pluginId: 'acme.two', filename: 'main.js' }],
				['list_directories_recursive_cmd', { path: '/h/plugins', stopPaths: [] }]
			])
		);
		// The loader finds nothing installed here: its start ends, and the chrome is let go.
		await vi.waitFor(() => expect(checked).toBe(true), { timeout: 10_000 });
	});

	it('with none enabled, reads no plug-in file and holds no chrome, the first rows not yet drawn', async () => {
		holdUntilFirstRows(new Promise(() => {}));
		const { core: c, bridge } = makeCore(pluginAnswers([]));
		c.init();
		await c.ready();
		await c.communityChecked.promise;
		expect(early(bridge.invoke)).toEqual([]);
	});
});

describe('OS-open intake', () => {
	it('opens folders as locations and files as tabs, announcing each file', async () => {
		const entries: Record<string, unknown> = {
			'/d': { path: '/d', is_dir: true },
			'/f.txt': { path: '/f.txt', is_file: true },
			'/gone': null
		};
		const { core: c } = makeCore({
			...baseAnswers(),
			take_pending_os_open_cmd: () => ['/d', '/f.txt', '/gone'],
			get_path_entry_cmd: (args) => {
				const e = entries[args.path as string];
				if (!e) throw 'Failed to read /gone: No such file or directory (os error 2)';
				return e;
			}
		});
		const center = { openExternalLocation: vi.fn(async () => ({})), openFileTab: vi.fn(async () => ({})) };
		c.center = center;
		const opened = vi.fn();
		c.init();
		await c.ready();
		c.events.on('core.file.opened', opened);
		await consumePendingOsOpen(c.osOpenIntake);
		expect(center.openExternalLocation).toHaveBeenCalledWith('/d');
		expect(center.openFileTab).toHaveBeenCalledWith('/f.txt', { skipReplacement: true });
		expect(opened).toHaveBeenCalledWith({ path: '/f.txt' });
	});

	it.each([
		[['/x'], 'Could not open that file'],
		[['/x', '/y'], 'Could not open those files']
	])('reports a batch %j of which nothing opened', async (paths, message) => {
		const { core: c, notify } = makeCore({ ...baseAnswers(), take_pending_os_open_cmd: () => paths });
		c.init();
		await c.ready();
		await consumePendingOsOpen(c.osOpenIntake);
		expect(notify.error).toHaveBeenCalledWith(message);
	});

	it('takes the batch while the window starts, asks for its first folder at once and opens it with the restore, before the window is ready', async () => {
		const queue = [['/d', '/e'], []];
		const { core: c, calls } = makeCore({
			...baseAnswers(),
			take_pending_os_open_cmd: () => queue.shift() ?? [],
			get_path_entry_cmd: (args) => ({ path: args.path, is_dir: true })
		});
		const prefetched: string[] = [];
		c.prefetchFolder = (path) => void prefetched.push(path);
		const readyAtOpen: boolean[] = [];
		const center = { openExternalLocation: vi.fn(async () => void readyAtOpen.push(c.isReady)), openFileTab: vi.fn(async () => ({})) };
		c.center = center;
		c.init();
		await c.ready();
		await c.startupIntake();
		expect(prefetched).toEqual(['/d']);
		expect(center.openExternalLocation.mock.calls).toEqual([['/d'], ['/e']]);
		expect(readyAtOpen[0]).toBe(false);
		await consumePendingOsOpen(c.osOpenIntake);
		expect(calls.filter((name) => name === 'take_pending_os_open_cmd')).toHaveLength(3);
	});

	it.each([
		['a folder', ['/d', '/f.txt'], ['prefetch /d', 'lookup /d', 'lookup /f.txt']],
		['a file', ['/f.txt', '/d'], ['prefetch /f.txt', 'lookup /f.txt', 'lookup /d', 'let go /f.txt', 'prefetch /d']],
		['gone', ['/gone'], ['prefetch /gone', 'lookup /gone', 'let go /gone', 'prefetch /work/folder']]
	])('asks for the first path handed over as a folder beside its lookup, and lets it go when it is not one: %s', async (_case, paths, expected) => {
		const order: string[] = [];
		const kinds: Record<string, object> = { '/d': { is_dir: true }, '/f.txt': { is_file: true } };
		const { core: c } = makeCore({
			...baseAnswers(),
			take_pending_os_open_cmd: () => (order.length === 0 ? paths : []),
			get_path_entry_cmd: (args) => {
				order.push(`lookup ${args.path}`);
				const kind = kinds[args.path as string];
				if (!kind) throw 'No such file or directory';
				return { path: args.path, ...kind };
			}
		});
		c.prefetchFolder = (path) => {
			order.push(`prefetch ${path}`);
			return () => order.push(`let go ${path}`);
		};
		c.layouts = { init: () => {}, ready: async () => {}, activeExplorerPane: async () => ({ path: '/work/folder', viewMode: 'details' }), restoreActive: async () => true, scheduleSave: () => {} };
		c.center = { openExternalLocation: vi.fn(async () => ({})), openFileTab: vi.fn(async () => ({})) };
		c.init();
		await c.ready();
		await c.startupIntake();
		expect(order).toEqual(expected);
	});

	it('opens a capture held from start-up before the OS opens, and takes the next one when asked again', async () => {
		const captures = [
			{ path: '/w/page.md', folderId: 'f1' },
			{ path: '/w/next.md', folderId: 'f1' }
		];
		const { core: c, calls } = makeCore({
			...baseAnswers(),
			take_pending_capture_open_cmd: () => captures.shift() ?? null,
			take_pending_os_open_cmd: () => [],
		});
		c.prefetchFolder = () => {};
		const navigateActivePane = vi.fn(async () => {});
		c.center = { navigateActivePane } as never;
		c.init();
		await c.ready();
		await c.startupIntake();
		expect(calls.filter((name) => name === 'take_pending_capture_open_cmd')).toHaveLength(1);
		expect(navigateActivePane.mock.calls).toEqual([['/w/page.md']]);
		await c.runIntake();
		expect(navigateActivePane.mock.calls).toEqual([['/w/page.md'], ['/w/next.md']]);
	});

	it('waits for the window to be ready', async () => {
		const { core: c, calls } = makeCore({ ...baseAnswers(), take_pending_os_open_cmd: () => [] });
		await consumePendingOsOpen(c.osOpenIntake);
		expect(calls).not.toContain('take_pending_os_open_cmd');
	});
});

describe('commands and shortcuts', () => {
	it('publishes fresh window managers that plug-in command providers reach, with overrides from the "shortcuts" file', async () => {
		const first = makeCore(baseAnswers()).core;
		first.commands.registerProvider({ type: 'command', id: 'old', name: 'Old', commands: [{ id: 'old.cmd', label: 'Old', action: () => {} }] });
		const { core: c, bridge } = makeCore(baseAnswers());
		expect(getCommandManager()).toBe(c.commands);
		expect(getShortcutManager()).toBe(c.shortcuts);
		expect(c.commands.hasCommand('old.cmd')).toBe(false);
		c.plugins.register({
			id: 'acme',
			name: 'Acme',
			version: '1',
			providers: [{ type: 'command', id: 'acme.cmds', name: 'Acme', commands: [{ id: 'acme.go', label: 'Go', action: () => {}, shortcut: { defaults: ['Alt+G'] } }] }]
		});
		await c.plugins.activate('acme');
		expect(c.commands.getShortcutDisplay('acme.go')).toBe('Alt+G');
		await c.shortcuts.ready();
		expect(bridge.invoke).toHaveBeenCalledWith('get_state_file_path_cmd', { name: 'shortcuts' });
		await c.plugins.deactivate('acme');
		expect(c.commands.hasCommand('acme.go')).toBe(false);
		expect(c.shortcuts.getAllRegistrations()).toEqual([]);
	});
});

describe('core accessor', () => {
	it('fails before initialisation and then returns one object', () => {
		expect(() => getCore()).toThrow('Core was accessed before initialization');
		expect(() => core.isReady).toThrow('Core was accessed before initialization');
		const { bridge } = fakeBridge(baseAnswers());
		const first = initializeCore({ bridge, registries: getProviderRegistries(), events: new EventManager() });
		expect(initializeCore()).toBe(first);
		expect(core.isReady).toBe(false);
	});
});

describe('dock arrangement guard', () => {
	it('backs up the database, resets an unreadable arrangement and says so before the docks load', async () => {
		const order: string[] = [];
		const { core: c, notify } = makeCore({
			...baseAnswers(),
			get_dock_arrangement_cmd: () => '{"version": 9, "config": ',
			backup_app_database_cmd: () => (order.push('backup'), '/h/state/app-db-recovery-1.db'),
			set_dock_arrangement_cmd: (args) => {
				order.push('reset');
				expect(JSON.parse(args.snapshotJson as string)).toMatchObject({ version: 9, moduleStates: {} });
			}
		});
		c.modules = { init: () => void order.push('modules.init'), ready: async () => {} };
		c.init();
		await c.ready();
		expect(order).toEqual(['backup', 'reset', 'modules.init']);
		expect(notify.warning).toHaveBeenCalledWith(
			'The dock arrangement could not be read and was reset to the default.',
			'The previous application database was copied to /h/state/app-db-recovery-1.db.'
		);
	});

	it('leaves a readable arrangement alone and hands the docks the text it read', async () => {
		const { core: c, calls } = makeCore({ ...baseAnswers(), get_dock_arrangement_cmd: () => '{"version":9}' });
		const init = vi.fn();
		c.modules = { init, ready: async () => {} };
		c.init();
		await c.ready();
		expect(calls).not.toContain('set_dock_arrangement_cmd');
		expect(calls.filter((n) => n === 'get_dock_arrangement_cmd')).toHaveLength(1);
		expect(init).toHaveBeenCalledWith({ arrangement: '{"version":9}' });
	});

	it('hands the docks the reset arrangement after a repair, and nothing when none is stored', async () => {
		const repaired = makeCore({
			...baseAnswers(),
			get_dock_arrangement_cmd: () => '{',
			backup_app_database_cmd: () => '/h/b.db',
			set_dock_arrangement_cmd: () => null
		});
		const init = vi.fn();
		repaired.core.modules = { init, ready: async () => {} };
		repaired.core.init();
		await repaired.core.ready();
		const saved = repaired.bridge.invoke as unknown as ReturnType<typeof vi.fn>;
		const snapshotJson = saved.mock.calls.find((c) => c[0] === 'set_dock_arrangement_cmd')![1].snapshotJson;
		expect(init).toHaveBeenCalledWith({ arrangement: snapshotJson });

		const empty = makeCore({ ...baseAnswers(), get_dock_arrangement_cmd: () => null });
		const emptyInit = vi.fn();
		empty.core.modules = { init: emptyInit, ready: async () => {} };
		empty.core.init();
		await empty.core.ready();
		expect(emptyInit).toHaveBeenCalledWith({ arrangement: null });
	});
});

describe('system paths', () => {
	it('asks once for callers at the same time and after, and asks again after a failure', async () => {
		let fail = true;
		const { core: c, calls } = makeCore({
			...baseAnswers(),
			get_system_paths_cmd: () => {
				if (fail) throw 'no home';
				return { home: '/home/u' };
			}
		});
		const asks = () => calls.filter((n) => n === 'get_system_paths_cmd').length;
		await Promise.all([c.loadSystemPaths(), c.loadSystemPaths()]);
		expect(asks()).toBe(1);
		expect(c.systemPaths).toEqual({});
		fail = false;
		await Promise.all([c.loadSystemPaths(), c.loadSystemPaths()]);
		await c.loadSystemPaths();
		expect(asks()).toBe(2);
		expect(c.systemPaths).toEqual({ home: '/home/u' });
	});
});

describe('preview plug-ins', () => {
	it('hands a built-in preview plug-in its interface object, every built-in its own settings and events at once', async () => {
		const { core: c, calls } = makeCore({ ...baseAnswers(), stat_file_cmd: () => ({ size: 12, modified: 5 }) });
		const openFileTab = vi.fn(async () => ({}));
		const navigateActivePane = vi.fn(async () => {});
		c.center = { openExternalLocation: vi.fn(), openFileTab, navigateActivePane };
		c.plugins.register({ id: 'quorex.text', name: 'Text', version: '1.0.0', providers: [{ type: 'preview', id: 'quorex.text.preview', name: 'Text' }] });
		c.plugins.register({ id: 'quorex.other', name: 'Other', version: '1.0.0' });
		const api = c.plugins.getPluginAPI('quorex.text') as import('$lib/plugins/types').PreviewAPI;
		const file = { name: 'a.txt', path: '/w/a.txt', is_dir: false, is_file: true, size: 0, modified: null };
		await api.openFullscreen!(file);
		expect(openFileTab).toHaveBeenCalledWith('/w/a.txt', { originatingPaneId: undefined });
		await api.navigateTo!('/w');
		expect(navigateActivePane).toHaveBeenCalledWith('/w');
		expect(await api.getMetadata!(file)).not.toBeNull();
		expect(calls).toContain('stat_file_cmd');
		const other = c.plugins.getPluginAPI('quorex.other') as unknown as { pluginId: string; settings: unknown; events: { emit(id: string, p?: unknown): void } };
		expect(other.pluginId).toBe('quorex.other');
		expect(other.settings).toBe(c.pluginSettings.getAPI('quorex.other'));
		expect(() => other.events.emit('core.file.saved', { path: '/w/a.txt' })).toThrow('Plugins cannot emit core event "core.file.saved"');
		expect((api as unknown as { settings: unknown }).settings).toBe(c.pluginSettings.getAPI('quorex.text'));
	});
});

describe('module plug-ins', () => {
	function withModules() {
		const made = makeCore(baseAnswers());
		const c = made.core;
		const openModuleTab = vi.fn(async () => ({ status: 'created' as const, moduleInstanceId: 'm-1' }));
		c.center = { openExternalLocation: vi.fn(), openFileTab: vi.fn(), openModuleTab };
		const revealModule = vi.fn();
		const removeModule = vi.fn(async () => {});
		const panel = { id: 'p-1', type: 'acme.board', state: { n: 1 } };
		c.modules = { init: vi.fn(), findModulesByType: (type: string) => (type === 'acme.board' ? [{ instance: panel }] : []), removeModule, revealModule } as never;
		const closeTab = vi.fn(async () => {});
		c.explorerPanes = { tabsArray: [{ id: 't-1', moduleInstance: { id: 'm-9', type: 'acme.board' } }, { id: 't-2', moduleInstance: null }], closeTab } as never;
		const layouts = { scheduleSave: vi.fn() };
		c.layouts = layouts as never;
		return { c, openModuleTab, revealModule, removeModule, closeTab, layouts };
	}

	it.each([
		['center', ['center', 'right'], 'tab'],
		['center', ['right'], 'panel'],
		['right', ['center', 'right'], 'panel']
	])('a key binding of a module starting in %s, allowed in %j, opens a %s with its default state', async (defaultPosition, allowedPositions, opens) => {
		const { c, openModuleTab, revealModule } = withModules();
		const provider = {
			type: 'module' as const,
			id: 'acme.board',
			name: 'Board',
			defaultPosition,
			allowedPositions,
			getDefaultState: () => ({ fresh: true }),
			shortcut: { defaults: ['Ctrl+Alt+B'] }
		};
		c.plugins.register({ id: 'acme.tools', name: 'Tools', version: '1.0.0', providers: [provider as never] }, { pluginId: 'acme.tools' } as never);
		await c.plugins.activate('acme.tools');
		c.shortcuts.get('acme.tools.module.acme.board')!.handler!({} as never);
		if (opens === 'tab') {
			expect(openModuleTab).toHaveBeenCalledWith('acme.board', { fresh: true });
			expect(revealModule).not.toHaveBeenCalled();
		} else {
			expect(revealModule).toHaveBeenCalledWith('acme.board', { createIfMissing: true, focus: true, state: { fresh: true } });
			expect(openModuleTab).not.toHaveBeenCalled();
		}
	});

	it("finds a plug-in's panels and centre tabs, asks their finalizer and removes them", async () => {
		const { c, removeModule, closeTab, layouts } = withModules();
		const asked: unknown[] = [];
		let agree = false;
		const provider = { type: 'module' as const, id: 'acme.board', name: 'Board', finalizeCenterTab: (instance: unknown) => (asked.push(instance), agree) };
		c.plugins.register({ id: 'acme.tools', name: 'Tools', version: '1.0.0', providers: [provider as never] }, { pluginId: 'acme.tools' } as never);
		expect(await c.plugins.finalizeModuleInstances('acme.tools', { remove: true })).toBe(false);
		expect(asked).toEqual([{ id: 'p-1', type: 'acme.board', state: { n: 1 } }, { id: 'm-9', type: 'acme.board' }]);
		expect(removeModule).not.toHaveBeenCalled();
		agree = true;
		expect(await c.plugins.finalizeModuleInstances('acme.tools', { remove: true })).toBe(true);
		expect(removeModule).toHaveBeenCalledWith('p-1');
		expect(closeTab).toHaveBeenCalledWith('t-1');
		expect(layouts.scheduleSave).toHaveBeenCalled();
	});

	it("ends a plug-in's directory watches when it deactivates", async () => {
		const { c } = withModules();
		const { addPluginWatch, pluginWatchCount } = await import('$lib/plugins/api/plugin-watches');
		const unsubscribe = vi.fn();
		c.plugins.register({ id: 'acme.watcher', name: 'Watcher', version: '1.0.0' }, { pluginId: 'acme.watcher' } as never);
		await c.plugins.activate('acme.watcher');
		addPluginWatch('acme.watcher', { unsubscribe });
		await c.plugins.deactivate('acme.watcher');
		expect(unsubscribe).toHaveBeenCalledTimes(1);
		expect(pluginWatchCount('acme.watcher')).toBe(0);
	});
});

describe('capture intake', () => {
	it.each([
		{ what: 'a member opens its Page tab under the parent folder', pending: { folderId: 'w', memberId: 'm', path: '/w/page.md' }, page: true, navigate: false },
		{ what: 'a folder alone is navigated to', pending: { folderId: 'w', path: '/w' }, page: false, navigate: true },
		{ what: 'nothing happens without a folder id', pending: { memberId: 'm', path: '/w/page.md' }, page: false, navigate: false },
		{ what: 'nothing happens without a path', pending: { folderId: 'w', memberId: 'm' }, page: false, navigate: false },
		{ what: 'nothing is pending', pending: null, page: false, navigate: false }
	])('$what', async ({ pending, page, navigate }) => {
		const { core: c } = makeCore({ ...baseAnswers(), take_pending_capture_open_cmd: () => pending });
		c.init();
		await c.ready();
		const openPageTab = vi.fn(async () => ({}));
		const navigateActivePane = vi.fn(async () => {});
		c.center = { openExternalLocation: vi.fn(), openFileTab: vi.fn(), openPageTab, navigateActivePane } as never;
		await c.consumePendingCaptureOpen();
		expect(openPageTab.mock.calls).toEqual(
			page ? [[{ workspaceId: 'w', workspaceRootPath: '/w', fileId: 'm', subjectPath: '/w/page.md', contentMode: 'page', skipReplacement: true }]] : []
		);
		expect(navigateActivePane.mock.calls).toEqual(navigate ? [['/w']] : []);
	});
});
