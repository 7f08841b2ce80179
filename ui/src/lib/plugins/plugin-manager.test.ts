// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ModuleRegistry, MetadataRegistry, PreviewRegistry, ViewRegistry } from './registries';
import { PluginManager, type PluginManagerHost } from './plugin-manager';
import { registerBuiltinPlugins } from './builtin';
import { PluginSettingsService } from './settings/plugin-settings.svelte';
import { MODULE_TYPE_PREFIX, type ModuleProvider, type PreviewProvider, type QuorexPlugin } from './types';

function manager(extra: Partial<PluginManagerHost> = {}) {
	const registries = {
		previews: new PreviewRegistry(),
		metadata: new MetadataRegistry(),
		views: new ViewRegistry(),
		modules: new ModuleRegistry()
	};
	return { plugins: new PluginManager({ registries, ...extra }), registries };
}

const mod = (id: string, extra: Partial<ModuleProvider> = {}): ModuleProvider => ({
	type: 'module',
	id,
	name: id,
	allowedPositions: ['left'],
	defaultPosition: 'left',
	...extra
});
const preview = (id: string, extra: Partial<PreviewProvider> = {}): PreviewProvider => ({
	type: 'preview',
	id,
	name: id,
	...extra
});
const file = (name: string) => ({ name, path: '/d/' + name, is_dir: false, is_file: true });

describe('PluginManager', () => {
	it('refuses a second plug-in with a taken id without touching the first', async () => {
		const { plugins, registries } = manager();
		plugins.register({ id: 'p', name: 'P', version: '1', providers: [mod('p.m')] });
		await plugins.activate('p');
		expect(() => plugins.register({ id: 'p', name: 'Other', version: '2' })).toThrow(
			'Plugin id collision: "p" is already registered'
		);
		expect(plugins.getPlugin('p')?.name).toBe('P');
		expect(registries.modules.hasModule('p.m')).toBe(true);
		expect(() => plugins.unregister('p')).toThrow('Cannot unregister active plugin "p"; deactivate it first');
	});

	it('undoes a failed activation: earlier providers leave their registries', async () => {
		const { plugins, registries } = manager();
		registries.modules.register(mod('taken'));
		plugins.register({ id: 'q', name: 'Q', version: '1', providers: [preview('q.view'), mod('q.mod'), mod('taken')] });
		await expect(plugins.activate('q')).rejects.toThrow('Module provider id collision: "taken" is already registered');
		expect(plugins.isActive('q')).toBe(false);
		expect(registries.previews.getProvider('q.view')).toBeUndefined();
		expect(registries.modules.hasModule('q.mod')).toBe(false);
		expect(registries.modules.hasModule('taken')).toBe(true);
	});

	it('cleans up fully when onDeactivate throws, then reports an aggregate error', async () => {
		const unsubscribeAll = vi.fn();
		const { plugins, registries } = manager({ events: { unsubscribeAll } });
		plugins.register({
			id: 'r',
			name: 'R',
			version: '1',
			providers: [mod('r.m')],
			onDeactivate: () => {
				throw new Error('nope');
			}
		});
		await plugins.activate('r');
		await expect(plugins.deactivate('r')).rejects.toThrow('Plugin "r" deactivated with cleanup errors');
		expect(registries.modules.hasModule('r.m')).toBe(false);
		expect(unsubscribeAll).toHaveBeenCalledWith('r');
		expect(plugins.isActive('r')).toBe(false);
	});

	it('loads settings and registers themes around onActivate, and withdraws both when activation fails', async () => {
		const order: string[] = [];
		const settings = new PluginSettingsService({ get: async () => ({ size: 3 }), set: async () => {} });
		const themes = {
			registerPluginThemes: vi.fn(() => void order.push('themes')),
			commitPluginThemeRegistration: vi.fn(() => void order.push('commit')),
			unregisterPluginThemes: vi.fn(() => void order.push('withdraw'))
		};
		const { plugins } = manager({ settings, themes });
		const schema = { title: 'T', fields: [{ key: 'size', type: 'number' as const, label: 'Size', default: 1 }] };
		plugins.register({ id: 'ok', name: 'Ok', version: '1', settings: schema, onActivate: () => void order.push('activate') });
		await plugins.activate('ok');
		expect(order).toEqual(['themes', 'activate', 'commit']);
		expect(plugins.getPluginSettings('ok')).toEqual({ size: 3 });
		expect(plugins.getPluginSettings('nobody')).toEqual({});
		expect(plugins.getPluginSettingsSchema('ok')).toBe(schema);
		await plugins.deactivate('ok');
		expect(order.at(-1)).toBe('withdraw');
		expect(plugins.getPluginSettings('ok')).toEqual({});

		order.length = 0;
		plugins.register({ id: 'bad', name: 'Bad', version: '1', onActivate: () => { throw new Error('no'); } });
		await expect(plugins.activate('bad')).rejects.toThrow('no');
		expect(order).toEqual(['themes', 'withdraw']);
		plugins.register({ id: 'bad-schema', name: 'B', version: '1', settings: { title: '', fields: [] } });
		await expect(plugins.activate('bad-schema')).rejects.toThrow('Invalid plugin settings schema: title is required');
		expect(plugins.isActive('bad-schema')).toBe(false);
	});

	it('refuses reload state that cannot be cloned', async () => {
		const { plugins } = manager();
		plugins.register({ id: 's', name: 'S', version: '1', onBeforeReload: () => () => 1 } as QuorexPlugin);
		await plugins.activate('s');
		await expect(plugins.prepareReloadState('s')).rejects.toThrow('Plugin "s" returned non-cloneable reload state');
	});

	it('finds centre tabs opened with the short module type', async () => {
		const closeCenterTab = vi.fn();
		const modules = {
			panelInstances: () => [],
			centerTabs: (type: string) => (type === 'navigator' ? [{ tabId: 't1', instanceId: 'i1', type }] : []),
			removePanelInstance: vi.fn(),
			closeCenterTab,
			scheduleLayoutSave: vi.fn()
		};
		const { plugins } = manager({ modules });
		plugins.register({ id: 'nav', name: 'Nav', version: '1', providers: [mod('quorex.module.navigator')] });
		expect(await plugins.finalizeModuleInstances('nav', { remove: true })).toBe(true);
		expect(closeCenterTab).toHaveBeenCalledWith('t1');
	});

	it("answers a module provider's tab-menu interface from the plug-in that registered it", () => {
		const { plugins } = manager();
		plugins.register({ id: 'quorex.builtin.modules', name: 'Modules', version: '1', providers: [mod('quorex.module.page-tab')] });
		expect(plugins.getPluginAPI('quorex.module.page-tab')).toBeUndefined();
		expect(plugins.getModuleProviderAPI('quorex.module.page-tab')).toBe(plugins.getPluginAPI('quorex.builtin.modules'));
		expect(plugins.getModuleProviderAPI('quorex.module.unknown')).toBeUndefined();
	});

	it('activates every built-in plug-in even when one fails, then skips the later start-up steps', async () => {
		const { plugins, registries } = manager();
		const host = { refreshViewModeCommands: vi.fn(), registerBuiltinThemes: vi.fn() };
		const failing: QuorexPlugin = { id: 'quorex.bad', name: 'Bad', version: '1', onActivate: () => Promise.reject(new Error('broken')) };
		const fine: QuorexPlugin = { id: 'quorex.fine', name: 'Fine', version: '1', providers: [mod('quorex.module.fine')] };
		await expect(registerBuiltinPlugins(plugins, host, [failing, fine])).rejects.toThrow('broken');
		expect(registries.modules.hasModule('quorex.module.fine')).toBe(true);
		expect([host.refreshViewModeCommands, host.registerBuiltinThemes].map((f) => f.mock.calls.length)).toEqual([0, 0]);
		const ok = manager();
		await registerBuiltinPlugins(ok.plugins, host, [fine]);
		expect(host.registerBuiltinThemes).toHaveBeenCalledOnce();
	});

	it('reads the preview plug-ins\' settings all at once, and still registers their providers in order', async () => {
		const reads: ((value: unknown) => void)[] = [];
		const asked: string[] = [];
		const settings = new PluginSettingsService({
			get: (key: string) => {
				asked.push(key);
				return new Promise((resolve) => reads.push(resolve));
			},
			set: async () => {}
		});
		const { plugins, registries } = manager({ settings });
		const schema = { title: 'Viewer', fields: [{ key: 'size', type: 'number' as const, label: 'Size', default: 1 }] };
		const viewer = (id: string): QuorexPlugin => ({ id, name: id, version: '1', settings: schema, providers: [preview(`${id}.view`, { extensions: ['txt'] })] });
		const done = registerBuiltinPlugins(plugins, {}, [viewer('quorex.a'), viewer('quorex.b'), viewer('quorex.c')]);
		await vi.waitFor(() => expect(asked).toHaveLength(3));
		// The last read answers first; the first plug-in's providers still come first.
		for (const answer of [...reads].reverse()) answer({ size: 2 });
		await done;
		expect(registries.previews.matchingProviders(file('a.txt')).map((p) => p.id)).toEqual(['quorex.a.view', 'quorex.b.view', 'quorex.c.view']);
		expect(settings.getAll('quorex.b')).toEqual({ size: 2 });
	});

	it('registers the built-in views and modules, each module under its full and short type', async () => {
		const { plugins, registries } = manager();
		await registerBuiltinPlugins(plugins);
		expect(registries.views.getViewPluginId('details')).toBe('quorex.view.details');
		expect(plugins.getPlugin('quorex.view.details')).toMatchObject({ name: 'Details View', version: '1.0.0' });
		expect(registries.modules.getModuleByType('navigator')?.id).toBe('quorex.module.navigator');
		expect(registries.modules.canPlaceInPosition('help', 'left')).toBe(false);
		expect(registries.modules.allowsMultiple('quorex.module.terminal')).toBe(true);
	});
});

describe("a community plug-in's module names", () => {
	// A community plug-in is one registered with its own interface object.
	const community = (plugins: PluginManager, id: string, providers: ModuleProvider[]) =>
		plugins.register({ id, name: id, version: '1', providers }, { pluginId: id, revoke: () => {} } as never);

	it('never stands for a built-in module under its short type or the reserved prefix', async () => {
		const { plugins, registries } = manager();
		await registerBuiltinPlugins(plugins);
		const builtin = registries.modules.getAllModules().map((m) => m.id);
		const shortTypes = builtin.filter((id) => id.startsWith(MODULE_TYPE_PREFIX)).map((id) => id.slice(MODULE_TYPE_PREFIX.length));
		expect(shortTypes).toEqual(expect.arrayContaining(['navigator', 'preview', 'terminal', 'browser', 'help', 'page-tab']));
		const names = [...shortTypes.map((short) => [short, `is the short type of the built-in module "${MODULE_TYPE_PREFIX}${short}"`]), [`${MODULE_TYPE_PREFIX}unused`, 'the prefix']];
		for (const [index, [id, reason]] of names.entries()) {
			const owner = `acme-${index}`;
			community(plugins, owner, [mod(`${owner}.first`), mod(id)]);
			await expect(plugins.activate(owner), id).rejects.toThrow(reason);
			expect([registries.modules.getModule(`${owner}.first`), registries.modules.getModule(id)], id).toEqual([undefined, undefined]);
		}
		// Each built-in still answers for its saved panels and tabs.
		for (const short of shortTypes) expect(registries.modules.getModuleByType(short)?.id).toBe(MODULE_TYPE_PREFIX + short);
		expect(registries.modules.getAllModules().map((m) => m.id)).toEqual(builtin);
	});

	it('keeps the names that stand for no built-in module', async () => {
		const { plugins, registries } = manager();
		await registerBuiltinPlugins(plugins);
		community(plugins, 'acme', [mod('acme.panel'), mod('notes')]);
		await plugins.activate('acme');
		expect(registries.modules.getModuleByType('acme.panel')?.id).toBe('acme.panel');
		expect(registries.modules.getModuleByType('notes')?.id).toBe('notes');
	});
});

describe('PreviewRegistry', () => {
	it('orders by priority, then extension before MIME before category before canHandle', () => {
		const r = new PreviewRegistry();
		r.register(preview('by-handle', { canHandle: (e) => e.name.endsWith('.md') }));
		r.register(preview('by-category', { categories: ['document'] }));
		r.register(preview('by-ext', { extensions: ['MD'] }));
		r.register(preview('high', { categories: ['document'], priority: 5 }));
		const ids = r.matchingProviders({ ...file('notes.md'), mimeType: 'text/markdown', category: 'document' }).map((p) => p.id);
		expect(ids).toEqual(['high', 'by-ext', 'by-category', 'by-handle']);
	});

	it.each([
		['registers them', async (r: PreviewRegistry) => r.register(preview('late', { extensions: ['md'] }))],
		['fails', async () => Promise.reject(new Error('no chunk'))]
	])('loads providers still to come only once asked, once, and is complete when the load %s', async (_, load) => {
		const r = new PreviewRegistry();
		const loader = vi.fn(() => load(r));
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		r.deferLoad(loader);
		expect(r.complete).toBe(false);
		await Promise.resolve();
		expect(loader).not.toHaveBeenCalled();
		const first = r.ready();
		expect(r.ready()).toBe(first);
		expect(r.complete).toBe(false);
		await first;
		expect(loader).toHaveBeenCalledTimes(1);
		expect(r.complete).toBe(true);
		expect(r.getProviderForFile(file('a.md'))?.id).toBe(load.length ? 'late' : undefined);
		expect(error).toHaveBeenCalledTimes(load.length ? 0 : 1);
		error.mockRestore();
	});

	it('is complete and ready at once when nothing is still to come', async () => {
		const r = new PreviewRegistry();
		expect(r.complete).toBe(true);
		await expect(r.ready()).resolves.toBeUndefined();
	});

	it('falls back to the default provider for page tabs only when it can show one', () => {
		const r = new PreviewRegistry();
		r.register(preview('plain', { extensions: ['txt'] }));
		expect(r.getPageTabProviderForFile(file('a.txt'))).toBeUndefined();
		r.register(preview('quorex.default.preview', { surface: {} as never, destinations: { pageTab: true } }));
		expect(r.getPageTabProviderForFile(file('a.txt'))?.id).toBe('quorex.default.preview');
	});
});

describe('ModuleRegistry placement', () => {
	it('places a module without positions in every dock but the centre, and keeps unknown restored centre tabs', () => {
		const r = new ModuleRegistry();
		r.register(mod('quorex.module.free', { allowedPositions: [] }));
		r.register(mod('quorex.module.side', { allowedPositions: undefined }));
		r.register(mod('quorex.module.tabbed', { allowedPositions: ['center'] }));
		expect(['left', 'bottom', 'center'].map((p) => r.canPlaceInPosition('free', p as never))).toEqual([true, true, false]);
		expect(r.getModulesForPosition('center').map((m) => m.id)).toEqual(['quorex.module.tabbed']);
		expect(r.getModulesForPosition('right').map((m) => m.id)).toEqual(['quorex.module.free', 'quorex.module.side']);
		expect(['gone', 'tabbed', 'side'].map((t) => r.canPlaceRestoredCenterModule(t))).toEqual([true, true, false]);
	});
});
