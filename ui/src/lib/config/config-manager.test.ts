// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ConfigManager, type ConfigManagerHost } from './config-manager.svelte';

function deferred<T>() {
	let resolve!: (v: T) => void;
	let reject!: (e: unknown) => void;
	const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
	return { promise, resolve, reject };
}

/** A core whose get_config_cmd and set_config_cmd answer through the given functions. */
function host(
	get: () => Promise<unknown> = async () => ({}),
	set: (cfg: Record<string, any>) => Promise<unknown> = async () => null,
	extra: Partial<ConfigManagerHost> = {}
) {
	const sent: Record<string, any>[] = [];
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		if (name === 'get_config_cmd') return get();
		if (name === 'set_config_cmd') {
			sent.push(args!.cfg as Record<string, any>);
			return set(args!.cfg as Record<string, any>);
		}
		throw `Command ${name} not found`;
	}) as ConfigManagerHost['invoke'];
	return { host: { invoke, ...extra }, sent, invoke };
}

describe('ConfigManager', () => {
	it('after a failed load keeps the defaults, reports the error and sends nothing until a change', async () => {
		const reportLoadError = vi.fn();
		const core = host(
			async () => {
				throw 'Failed to parse /h/config.toml: expected `=` at line 3 column 7';
			},
			undefined,
			{ reportLoadError }
		);
		const config = new ConfigManager(core.host);
		await config.ready();
		expect(config.loadError).toBe('Failed to parse /h/config.toml: expected `=` at line 3 column 7');
		expect(reportLoadError).toHaveBeenCalledWith(config.loadError);
		expect(config.thumbnailSize).toBe(256);
		expect(config.hiddenFileGlobs).toEqual(['.DS_Store']);
		expect(config.windowTransparencyEnabled).toBe(true);
		await config.reload();
		expect(core.sent).toHaveLength(0);
		await config.setShowHiddenFiles(true);
		expect(core.sent).toHaveLength(1);
		expect(core.sent[0].explorer.show_hidden_files).toBe(true);
	});

	it('merges a partial reply over the defaults and normalises explorer keys', async () => {
		const config = new ConfigManager(
			host(async () => ({
				schema_version: 4,
				appearance: { color_scheme: 'dark' },
				explorer: {
					default_view_item_size: 1000,
					default_filter_scope: 'workspaceFlat',
					default_sort_criteria: [{ property: 'size', order: 'DESC' }, {}],
					default_filter_group: null
				},
				pathbar: null
			})).host
		);
		await config.ready();
		expect(config.colorScheme).toBe('dark');
		expect(config.lightTheme).toBe('qrx.default-light');
		expect(config.showFullDiskAccessReminder).toBe(true);
		expect(config.explorerDefaultViewItemSize).toBe(512);
		expect(config.explorerDefaultFilterScope).toBe('current');
		expect(config.explorerDefaultSortCriteria).toEqual([
			{ property: 'size', order: 'asc' },
			{ property: 'name', order: 'asc' }
		]);
		expect(config.explorerDefaultFilterGroup).toEqual({ logic: 'and', children: [] });
		expect('pathbar' in config.wire).toBe(false);
	});

	it('reads the stored path bar through its reading rules, again after a save', async () => {
		const core = host(async () => ({
			pathbar: { version: 3, items: [{ type: 'command', commandId: 'core.nav.up' }, { type: 'command', commandId: 'core.file.new' }], customGroups: [] }
		}));
		const config = new ConfigManager(core.host);
		await config.ready();
		expect(config.pathBarConfigV3).toEqual({ version: 3, items: [{ type: 'command', commandId: 'core.file.new' }], customGroups: [] });
		await config.setPathBarConfigV3({ version: 3, items: [{ type: 'separator' }, { type: 'command', commandId: 'core.settings.open' }], customGroups: [] });
		expect(config.pathBarConfigV3.items).toEqual([{ type: 'separator' }]);
		expect(core.sent[0].pathbar.items).toHaveLength(2);
		config.wire = { ...config.wire, pathbar: { version: 2, items: [{ type: 'separator' }] } };
		expect(config.pathBarConfigV3).toEqual({ version: 3, items: [], customGroups: [] });
	});

	it.each([
		['setThumbnailSize', 600, (c: Record<string, any>) => c.thumbnails.size, 512],
		['setThumbnailQuality', 0, (c: Record<string, any>) => c.thumbnails.quality, 1],
		['setExplorerDefaultViewItemSize', 63.6, (c: Record<string, any>) => c.explorer.default_view_item_size, 64],
		['setUiZoomLevel', 5, (c: Record<string, any>) => c.appearance.ui_zoom, 3],
		['setHiddenFileGlobs', [' a ', 'a', '', 'b'], (c: Record<string, any>) => c.explorer.hidden_file_globs, ['a', 'b']]
	])('%s(%j) stores the normalised value', async (setter, value, read, expected) => {
		const applyZoom = vi.fn();
		const core = host(undefined, undefined, { applyZoom });
		const config = new ConfigManager(core.host);
		await config.ready();
		await (config as any)[setter](value);
		expect(read(core.sent[0])).toEqual(expected);
		if (setter === 'setUiZoomLevel') expect(applyZoom).toHaveBeenCalledWith(3);
	});

	it.each([
		[[1.0], []],
		[[1.5, 1.5], [1.5]],
		[[1.5, 1.0], [1.5, 1.0]],
		[[2.0, 1.0, 1.0, 0.8], [2.0, 1.0, 0.8]]
	])('loads with zoom %j set this window to %j', async (onDisk, applied) => {
		const zooms = [...onDisk];
		const applyZoom = vi.fn();
		const config = new ConfigManager(host(async () => ({ appearance: { ui_zoom: zooms.shift() } }), undefined, { applyZoom }).host);
		for (let i = 0; i < onDisk.length; i++) await config.reload();
		expect(applyZoom.mock.calls.map((c) => c[0])).toEqual(applied);
	});

	it('default sort criteria also set the sort mode and order', async () => {
		const core = host();
		const config = new ConfigManager(core.host);
		await config.setExplorerDefaultSortCriteria([
			{ property: 'size', order: 'desc' },
			{ property: 'name', order: 'asc' }
		]);
		expect(core.sent[0].explorer).toMatchObject({ sort_mode: 'size', sort_order: 'desc' });
	});

	it('saves one after another, each with the wire of its start, the second even when the first fails', async () => {
		const first = deferred<unknown>();
		let calls = 0;
		const core = host(undefined, () => (++calls === 1 ? first.promise : Promise.resolve(null)));
		const config = new ConfigManager(core.host);
		await config.ready();
		const a = config.setShowHiddenFiles(true);
		const b = config.setFoldersFirst(false);
		await Promise.resolve();
		await Promise.resolve();
		expect(core.sent).toHaveLength(1);
		first.reject('Failed to write config.toml: Permission denied (os error 13)');
		await expect(a).rejects.toBe('Failed to write config.toml: Permission denied (os error 13)');
		await b;
		expect(core.sent).toHaveLength(2);
		expect(core.sent[1].explorer).toMatchObject({ show_hidden_files: true, folders_first: false });
		expect(config.showHiddenFiles).toBe(true);
	});

	it('drops a load reply that arrives after a local save', async () => {
		const reply = deferred<unknown>();
		const core = host(() => reply.promise);
		const config = new ConfigManager(core.host);
		const loading = config.ready();
		await config.setColorScheme('light');
		reply.resolve({ appearance: { color_scheme: 'dark' } });
		await loading;
		expect(config.colorScheme).toBe('light');
	});

	it('drops preview overrides that no provider handles', async () => {
		const config = new ConfigManager(
			host(async () => ({ double_click_overrides: { '.MD': 'preview', txt: 'preview', sh: 'system', x: 'bogus' } }), undefined, {
				previewProviderFor: (ext) => (ext === 'md' ? 'quorex.markdown' : null)
			}).host
		);
		await config.ready();
		expect(config.openWithOverrides).toEqual({ md: 'plugin:quorex.markdown', sh: 'system' });
	});
});

describe('hidden-file patterns with glob syntax', () => {
	// Each case starts before the glob engine has loaded: the patterns must compile once they are published.
	it.each([
		['read with the preferences', ['*.tmp', '**/cache/*'], async (config: ConfigManager) => config.ready()],
		['set by the user', ['.DS_Store'], async (config: ConfigManager) => (await config.ready(), config.setHiddenFileGlobs(['*.tmp', '**/cache/*']))]
	])('compile once %s', async (_name, stored, publish) => {
		vi.resetModules();
		const { ConfigManager: FreshConfig } = await import('./config-manager.svelte');
		const { compileHiddenGlobMatchers, matchesHiddenGlobMatchers } = await import('$lib/explorer/visibility');
		const config = new FreshConfig(host(async () => ({ explorer: { hidden_file_globs: stored } })).host);
		await publish(config as ConfigManager);
		const compiled = compileHiddenGlobMatchers(config.hiddenFileGlobs);
		expect(matchesHiddenGlobMatchers('a.tmp', '/p/a.tmp', compiled)).toBe(true);
		expect(matchesHiddenGlobMatchers('x', '/p/cache/x', compiled)).toBe(true);
		expect(matchesHiddenGlobMatchers('a.txt', '/p/a.txt', compiled)).toBe(false);
	});
});
