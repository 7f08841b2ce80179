import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checksumAsset, checksumCandidate, utf8ByteLength } from './checksums';
import { parseCommunityPluginsIndex } from './community-registry';
import { PluginLoader, type PluginTrustStateWire } from './plugin-loader.svelte';
import { resetPluginRuntime } from '../manifest/runtime-versions';

// A frame that never starts: the tests see when one was asked for and when its code reached it.
const frames = vi.hoisted(() => ({ opened: [] as string[], coded: [] as string[], code: [] as unknown[], answer: null as null | ((title: string) => unknown) }));
vi.mock('../realm/plugin-realm', () => ({
	realmHost: () => document.body,
	releaseWarmRealmFrames: () => {},
	openRealmFrame: async (_parent: unknown, code: PromiseLike<unknown>, _onCall: unknown, options: { title?: string; styles?: PromiseLike<string> }) => {
		frames.opened.push(options.title ?? '');
		Promise.resolve(options.styles).catch(() => {});
		frames.code.push(await code);
		frames.coded.push(options.title ?? '');
		if (frames.answer) return frames.answer(options.title ?? '');
		throw new Error('no frames here');
	}
}));

const MANIFEST = JSON.stringify({
	id: 'acme.hello',
	name: 'Hello',
	version: '1.0.0',
	minAppVersion: '0.0.1',
	pluginApiVersion: '1.0.0',
	author: 'Acme',
	description: 'Héllo ✓'
});
const MAIN = 'export default { providers: [] };';
const settings = { owner: 'o', repository: 'r', branch: 'master', rawBase: 'https://raw', apiBase: 'https://api', webBase: 'https://web' };

async function releaseRecord(files: { name: string; content: string }[]) {
	return {
		tag: 'v1.0.0',
		version: '1.0.0',
		candidateSha256: await checksumCandidate(files.map((f) => ({ filename: f.name, content: f.content }))),
		assets: await Promise.all(files.map(async (f) => ({ name: f.name, size: utf8ByteLength(f.content), sha256: await checksumAsset(f.content) })))
	};
}

/** A loader over a fake core and a fake network serving one release. */
async function setup(
	options: {
		pinned?: { name: string; content: string }[];
		served?: { name: string; content: string }[];
		trustSaveFails?: boolean;
		trustReadFails?: boolean;
		installed?: boolean;
		enabled?: boolean;
		trust?: PluginTrustStateWire;
		framesAllowed?: () => Promise<void>;
		registrationAllowed?: () => Promise<void>;
		startChecked?: () => void;
		deleteUserData?: (id: string) => Promise<void>;
		/** Leaves the loader unstarted. */
		unstarted?: boolean;
		/** The real folders below the plug-ins folder "/p", and the listings of folders there. */
		folders?: string[];
		listings?: Record<string, { name: string; is_dir: boolean }[]>;
	} = {}
) {
	const pinned = options.pinned ?? [
		{ name: 'manifest.json', content: MANIFEST },
		{ name: 'main.js', content: MAIN }
	];
	const served = options.served ?? pinned;
	const index = { plugins: [{ id: 'acme.hello', name: 'Hello', author: 'Acme', description: 'd', repo: 'acme/hello', release: await releaseRecord(pinned) }] };
	let trust: PluginTrustStateWire = options.trust ?? { approvedPermissions: {}, installMeta: { 'other.tool': { sourceRepo: 'x/y' } }, keptData: {} };
	const calls: string[] = [];
	const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
		calls.push(command);
		switch (command) {
			case 'get_app_version_cmd':
				return '0.5.0';
			case 'get_supported_plugin_api_version_cmd':
				return '1.0.0';
			case 'get_plugin_trust_state_cmd':
				if (options.trustReadFails) throw new Error('unreadable');
				return structuredClone(trust);
			case 'set_plugin_trust_state_cmd':
				if (options.trustSaveFails) throw new Error('disk full');
				trust = structuredClone(args!.state as PluginTrustStateWire);
				return null;
			case 'list_installed_plugins_cmd':
				return options.installed ? ['acme.hello'] : [];
			case 'read_plugin_manifest_cmd':
				return MANIFEST;
			case 'read_plugin_file_cmd':
				if (args!.filename === 'manifest.json') return MANIFEST;
				if (args!.filename === 'main.js') return MAIN;
				throw new Error('no such file');
			case 'get_plugins_state_cmd':
				return { enabled: options.enabled ? ['acme.hello'] : [] };
			case 'get_config_cmd':
				return { plugins: { community_plugins_safe_mode: false } };
			case 'get_plugins_dir_cmd':
				return options.folders ? '/p' : null;
			case 'list_directories_recursive_cmd':
				return (options.folders ?? []).map((path) => ({ path, name: path.split('/').pop() }));
			case 'read_directory': {
				calls.push(`read_directory ${String(args!.path)}`);
				const entries = options.listings?.[String(args!.path)];
				if (!entries) throw new Error('Directory does not exist');
				return entries;
			}
			default:
				return null;
		}
	});
	const doFetch = vi.fn(async (url: string) => {
		if (url.endsWith('community-plugins.json')) return new Response(JSON.stringify(index));
		if (url.endsWith('/releases/latest'))
			return new Response(
				JSON.stringify({
					tag_name: 'v1.0.0',
					html_url: 'https://web/acme/hello/releases/v1.0.0',
					draft: false,
					prerelease: false,
					assets: served.map((f) => ({ name: f.name, size: 0, browser_download_url: `https://dl/${f.name}` }))
				})
			);
		const file = served.find((f) => url === `https://dl/${f.name}`);
		return file ? new Response(file.content) : new Response('', { status: 404 });
	});
	const manager = {
		hasPlugin: () => false,
		isActive: () => false,
		getAllPlugins: () => [],
		commitPluginThemeRemoval: vi.fn(async () => void calls.push('commitPluginThemeRemoval')),
		register: vi.fn((plugin: { id: string }) => void calls.push(`register ${plugin.id}`)),
		activate: vi.fn(async () => {}),
		finalizeModuleInstances: async () => true,
		removeModuleInstances: () => {},
		forgetPluginModuleInstances: () => {}
	};
	const loader = new PluginLoader({
		invoke: invoke as never,
		manager: manager as never,
		registry: settings,
		fetch: doFetch as never,
		clipboard: { writeText: async () => {}, readText: async () => '' },
		origin: 'http://h',
		quorexHome: () => undefined,
		isBuiltin: () => false,
		invokePlugin: (async () => undefined) as never,
		framesAllowed: options.framesAllowed,
		registrationAllowed: options.registrationAllowed,
		startChecked: options.startChecked,
		deleteUserData: options.deleteUserData
	});
	if (options.unstarted) return { loader, calls, manager, trust: () => trust };
	await loader.initialize();
	await loader.refreshCommunityIndex();
	return { loader, calls, manager, trust: () => trust };
}

describe('install from the registry', () => {
	beforeEach(resetPluginRuntime);

	it('installs the pinned release, records its checksum and keeps other plug-ins entries', async () => {
		const { loader, calls, trust } = await setup();
		await loader.installPlugin('acme.hello');
		expect(calls).toContain('install_plugin_files_cmd');
		const meta = trust().installMeta['acme.hello'];
		expect(meta.candidateInventory).toEqual(['manifest.json', 'main.js']);
		expect(meta.sourceRepo).toBe('acme/hello');
		expect(trust().installMeta['other.tool']).toEqual({ sourceRepo: 'x/y' });
		expect(loader.getInstalledPlugin('acme.hello')?.needsPermissionReview).toBe(true);
	});

	it.each([
		['an extra asset', [{ name: 'README.md', content: 'x' }], 'GitHub release tag/assets do not match the immutable registry record for "acme.hello"'],
		['upper-case theme names', [{ name: 'Theme-Dark.json', content: '{}' }, { name: 'Theme-Dark.css', content: '' }], 'GitHub release tag/assets do not match']
	])('refuses a release with %s and writes nothing', async (_name, extra, message) => {
		const pinned = [
			{ name: 'manifest.json', content: MANIFEST },
			{ name: 'main.js', content: MAIN }
		];
		const { loader, calls } = await setup({ pinned, served: [...pinned, ...extra] });
		await expect(loader.installPlugin('acme.hello')).rejects.toThrow(message);
		expect(calls).not.toContain('install_plugin_files_cmd');
		expect(loader.diagnostics.get('acme.hello')?.code).toBe('PLUGIN_RELEASE_ASSET_MISMATCH');
	});

	it('refuses other bytes under the pinned checksum', async () => {
		const pinned = [
			{ name: 'manifest.json', content: MANIFEST },
			{ name: 'main.js', content: MAIN }
		];
		const { loader, calls } = await setup({ pinned, served: [pinned[0], { name: 'main.js', content: MAIN + ' ' }] });
		await expect(loader.installPlugin('acme.hello')).rejects.toThrow('Release asset "main.js" does not match the registry checksum');
		expect(calls).not.toContain('install_plugin_files_cmd');
	});

	it('rolls the files back when the install record cannot be saved', async () => {
		const { loader, calls } = await setup({ trustSaveFails: true });
		await expect(loader.installPlugin('acme.hello')).rejects.toThrow('disk full');
		expect(calls).toContain('rollback_plugin_install_cmd');
		expect(loader.isInstalled('acme.hello')).toBe(false);
	});
});

describe('data kept by an uninstall', () => {
	beforeEach(resetPluginRuntime);

	it('goes to a later install from the same repository without a question', async () => {
		const deleteUserData = vi.fn(async () => {});
		const { loader, trust } = await setup({ deleteUserData });
		await loader.installPlugin('acme.hello');
		await loader.uninstallPlugin('acme.hello');
		expect(trust().keptData['acme.hello']).toEqual({ name: 'Hello', sourceRepo: 'acme/hello' });
		await loader.installPlugin('acme.hello');
		expect(trust().keptData['acme.hello']).toBeUndefined();
		expect(loader.keptDataQuestion('acme.hello')).toBeNull();
		expect(deleteUserData).not.toHaveBeenCalled();
	});

	it.each([
		['installed from another repository', false, 'someone/else'],
		['copied in by hand', true, 'acme/hello']
	])('is asked about when the new one was %s, and nothing starts before the answer', async (_how, copied, keptRepo) => {
		const deleteUserData = vi.fn(async () => {});
		const trust0: PluginTrustStateWire = { approvedPermissions: {}, installMeta: {}, keptData: { 'acme.hello': { name: 'Old Hello', sourceRepo: keptRepo } } };
		const { loader, trust } = await setup({ deleteUserData, trust: trust0, installed: copied });
		if (!copied) await loader.installPlugin('acme.hello');
		expect(loader.keptDataQuestion('acme.hello')).toBe('Old Hello');
		await loader.approvePluginPermissions('acme.hello');
		await expect(loader.enablePlugin('acme.hello')).rejects.toThrow('Use the data kept from Old Hello?');
		expect(loader.isEnabled('acme.hello')).toBe(false);
		expect(loader.activationErrors.has('acme.hello')).toBe(false);
		await loader.answerKeptData('acme.hello', false);
		expect(deleteUserData).toHaveBeenCalledWith('acme.hello');
		expect(trust().keptData).toEqual({});
		expect(loader.keptDataQuestion('acme.hello')).toBeNull();
	});

	it('a yes keeps the data and a delete-data uninstall leaves no record', async () => {
		const deleteUserData = vi.fn(async () => {});
		const trust0: PluginTrustStateWire = { approvedPermissions: {}, installMeta: {}, keptData: { 'acme.hello': { name: 'Old Hello', sourceRepo: null } } };
		const { loader, trust } = await setup({ deleteUserData, trust: trust0, installed: true });
		await loader.answerKeptData('acme.hello', true);
		expect(deleteUserData).not.toHaveBeenCalled();
		expect(trust().keptData).toEqual({});
		await loader.uninstallPlugin('acme.hello', { deleteUserData: true });
		expect(deleteUserData).toHaveBeenCalledTimes(1);
		expect(trust().keptData).toEqual({});
	});
});

describe('resync', () => {
	beforeEach(resetPluginRuntime);

	it('runs one at a time, so a later one reads the state after an earlier one has acted on its own', async () => {
		const { loader, calls } = await setup({ installed: true, enabled: true });
		calls.length = 0;
		await Promise.all([loader.resync(), loader.resync()]);
		const reads = calls.filter((c) => c === 'list_installed_plugins_cmd' || c === 'get_plugins_state_cmd');
		expect(reads).toEqual(['list_installed_plugins_cmd', 'get_plugins_state_cmd', 'list_installed_plugins_cmd', 'get_plugins_state_cmd']);
	});
});

describe('the registry document', () => {
	it('refuses the whole document for one malformed entry, and hides unlisted ones', () => {
		const good = { id: 'acme.alpha', name: 'A', author: 'x', description: 'd', repo: 'acme/alpha', listed: false };
		expect(parseCommunityPluginsIndex(JSON.stringify({ plugins: [good] })).entries).toEqual([]);
		const bad = parseCommunityPluginsIndex(JSON.stringify({ plugins: [good, { ...good, id: 'quorex.x', release: {} }] }));
		expect(bad.entries).toBeNull();
		expect(bad.errors).toEqual(['plugins[1].id: reserved prefix "quorex." is not allowed', 'plugins[1].release: omit release metadata while unlisted']);
	});

	it('sizes text in UTF-8 bytes and sums the candidate in any file order', async () => {
		expect(utf8ByteLength('é✓')).toBe(5);
		const a = { filename: 'themes/dark/theme.css', content: 'x' };
		const b = { filename: 'main.js', content: 'y' };
		expect(await checksumCandidate([a, b])).toBe(await checksumCandidate([b, { filename: 'theme-dark.css', content: 'x' }]));
	});

	// The checksum is SHA-256 over the sorted "name\0byte length\0content\0" texts, joined.
	it.each([
		['several files', [{ filename: 'manifest.json', content: '{"id":"a"}' }, { filename: 'main.js', content: 'export default {}' }, { filename: 'styles.css', content: '' }]],
		['text beyond ASCII and a lone surrogate', [{ filename: 'main.js', content: 'é✓ \u{1F600} \uD800' }, { filename: 'main', content: '\uDC00x' }]],
		['two files of one canonical name', [{ filename: 'theme-dark.css', content: 'b' }, { filename: 'themes/dark/theme.css', content: 'a' }, { filename: 'theme-dark.css', content: 'a' }]]
	])('sums %s as the joined texts', async (_, files) => {
		const joined = files
			.map((f) => `${f.filename.replace(/^themes\/([^/]+)\/theme\.(json|css)$/, 'theme-$1.$2')}\0${utf8ByteLength(f.content)}\0${f.content}\0`)
			.sort((x, y) => (x < y ? -1 : x > y ? 1 : 0))
			.join('');
		expect(await checksumCandidate(files)).toBe(await checksumAsset(joined));
	});
});

describe('stored trust state', () => {
	beforeEach(resetPluginRuntime);

	it('never saves over a trust state it could not read', async () => {
		const { loader, calls } = await setup({ trustReadFails: true });
		await expect(loader.installPlugin('acme.hello')).rejects.toThrow('could not be read');
		expect(calls).not.toContain('install_plugin_files_cmd');
		expect(calls).not.toContain('set_plugin_trust_state_cmd');
	});

	it('shows a plug-in without install metadata as unverified, and its approval records its checksum', async () => {
		const { loader, trust } = await setup({ installed: true });
		expect(loader.getInstalledPlugin('acme.hello')?.unverified).toBe(true);
		await loader.approvePluginPermissions('acme.hello');
		expect(trust().approvedPermissions['acme.hello']).toEqual([]);
		expect(trust().installMeta['acme.hello']).toEqual({
			candidateChecksum: await checksumCandidate([
				{ filename: 'manifest.json', content: MANIFEST },
				{ filename: 'main.js', content: MAIN }
			]),
			candidateInventory: ['manifest.json', 'main.js']
		});
		expect(loader.getInstalledPlugin('acme.hello')?.unverified).toBe(false);
		expect(trust().installMeta['other.tool']).toEqual({ sourceRepo: 'x/y' });
	});

	it('resets theme preferences naming a disabled plug-in’s themes once the disable is persisted', async () => {
		const { loader, calls, manager } = await setup({ installed: true, enabled: true });
		await loader.disablePlugin('acme.hello');
		expect(manager.commitPluginThemeRemoval).toHaveBeenCalledWith('acme.hello');
		expect(calls.indexOf('commitPluginThemeRemoval')).toBeGreaterThan(calls.indexOf('set_plugin_enabled_cmd'));
	});
});

describe('start of the enabled plug-ins', () => {
	beforeEach(resetPluginRuntime);

	it('opens their frames and reads their files at once, and hands the frames their code only once allowed', async () => {
		const files = [
			{ filename: 'manifest.json', content: MANIFEST },
			{ filename: 'main.js', content: MAIN }
		];
		const trust = {
			approvedPermissions: { 'acme.hello': [] },
			installMeta: { 'acme.hello': { candidateChecksum: await checksumCandidate(files), candidateInventory: ['manifest.json', 'main.js'] } },
			keptData: {}
		};
		let allow!: () => void;
		const allowed = new Promise<void>((resolve) => (allow = resolve));
		frames.opened = [];
		frames.coded = [];
		frames.code = [];
		const { loader, calls } = await setup({ installed: true, enabled: true, trust, framesAllowed: () => allowed, unstarted: true });
		const started = loader.initialize();
		await vi.waitFor(() => expect(frames.opened).toEqual(['acme.hello']), { timeout: 20_000 });
		expect(calls).toContain('read_plugin_file_cmd');
		for (let i = 0; i < 20; i++) await new Promise((resolve) => setTimeout(resolve, 0));
		expect(frames.coded).toEqual([]);
		allow();
		await started;
		expect(frames.coded).toEqual(['acme.hello']);
		// What goes to the frame is the bytes the check was taken over.
		expect(ArrayBuffer.isView(frames.code[0])).toBe(true);
		expect(new TextDecoder().decode(frames.code[0] as Uint8Array)).toBe(MAIN);
	});
});

describe('registration after the built-ins', () => {
	beforeEach(resetPluginRuntime);
	afterEach(() => (frames.answer = null));

	it('hands the frame its code before the built-ins are active, and registers the plug-in only once they are', async () => {
		const files = [
			{ filename: 'manifest.json', content: MANIFEST },
			{ filename: 'main.js', content: MAIN }
		];
		const trust = {
			approvedPermissions: { 'acme.hello': [] },
			installMeta: { 'acme.hello': { candidateChecksum: await checksumCandidate(files), candidateInventory: ['manifest.json', 'main.js'] } },
			keptData: {}
		};
		frames.opened = [];
		frames.coded = [];
		frames.answer = () => ({
			frame: document.createElement('iframe'),
			channel: { request: async () => undefined },
			definition: { id: 'acme.hello', version: '1.0.0', hasRuntime: false, providers: [] },
			dispose: () => {}
		});
		let builtinsActive!: () => void;
		const active = new Promise<void>((resolve) => (builtinsActive = resolve));
		const { loader, calls } = await setup({ installed: true, enabled: true, trust, registrationAllowed: () => active, unstarted: true });
		const started = loader.initialize();
		await vi.waitFor(() => expect(frames.coded).toEqual(['acme.hello']), { timeout: 20_000 });
		for (let i = 0; i < 20; i++) await new Promise((resolve) => setTimeout(resolve, 0));
		expect(calls.filter((c) => c.startsWith('register '))).toEqual([]);
		builtinsActive();
		await started;
		expect(calls.filter((c) => c.startsWith('register '))).toEqual(['register acme.hello']);
		expect(loader.getRuntimeStatus('acme.hello').installed).toBe(true);
		expect(loader.activationErrors.get('acme.hello')).toBeUndefined();
	});

	it('asks for the built-ins once the code is checked, so what they still load runs while the frame imports it', async () => {
		const files = [
			{ filename: 'manifest.json', content: MANIFEST },
			{ filename: 'main.js', content: MAIN }
		];
		const trust = {
			approvedPermissions: { 'acme.hello': [] },
			installMeta: { 'acme.hello': { candidateChecksum: await checksumCandidate(files), candidateInventory: ['manifest.json', 'main.js'] } },
			keptData: {}
		};
		frames.coded = [];
		let imported!: () => void;
		const frameImported = new Promise<void>((resolve) => (imported = resolve));
		frames.answer = () =>
			frameImported.then(() => ({
				frame: document.createElement('iframe'),
				channel: { request: async () => undefined },
				definition: { id: 'acme.hello', version: '1.0.0', hasRuntime: false, providers: [] },
				dispose: () => {}
			}));
		let asked = 0;
		const { loader, calls } = await setup({ installed: true, enabled: true, trust, registrationAllowed: async () => void asked++, unstarted: true });
		const started = loader.initialize();
		await vi.waitFor(() => expect(frames.coded).toEqual(['acme.hello']), { timeout: 20_000 });
		expect(asked).toBe(1);
		imported();
		await started;
		expect(asked).toBe(1);
		expect(calls.filter((c) => c.startsWith('register '))).toEqual(['register acme.hello']);
	});
});

describe('the start tells the window once its files are checked', () => {
	beforeEach(resetPluginRuntime);

	it.each([
		{ what: 'files as approved: before the frame has answered', changed: false },
		{ what: 'files changed since the approval: once the check has failed', changed: true }
	])('$what', async ({ changed }) => {
		const files = [
			{ filename: 'manifest.json', content: MANIFEST },
			{ filename: 'main.js', content: changed ? `${MAIN}\n` : MAIN }
		];
		const trust = {
			approvedPermissions: { 'acme.hello': [] },
			installMeta: { 'acme.hello': { candidateChecksum: await checksumCandidate(files), candidateInventory: ['manifest.json', 'main.js'] } },
			keptData: {}
		};
		frames.coded = [];
		let imported!: () => void;
		const frameImported = new Promise<void>((resolve) => (imported = resolve));
		frames.answer = () =>
			frameImported.then(() => ({
				frame: document.createElement('iframe'),
				channel: { request: async () => undefined },
				definition: { id: 'acme.hello', version: '1.0.0', hasRuntime: false, providers: [] },
				dispose: () => {}
			}));
		let told = 0;
		const { loader, calls } = await setup({ installed: true, enabled: true, trust, startChecked: () => void told++, unstarted: true });
		const started = loader.initialize();
		// Told while the frame still imports the code, before any registration.
		await vi.waitFor(() => expect(told).toBeGreaterThan(0), { timeout: 20_000 });
		expect(calls.filter((c) => c.startsWith('register '))).toEqual([]);
		imported();
		await started;
		expect(frames.coded).toEqual(changed ? [] : ['acme.hello']);
		expect(loader.getInstalledPlugin('acme.hello')?.needsPermissionReview).toBe(changed);
	});
});

describe('the theme folders a start looks at', () => {
	beforeEach(resetPluginRuntime);

	const files = [
		{ filename: 'manifest.json', content: MANIFEST },
		{ filename: 'main.js', content: MAIN }
	];
	const dusk = {
		'/p/acme.hello/themes': [{ name: 'dusk', is_dir: true }],
		'/p/acme.hello/themes/dusk': [
			{ name: 'theme.json', is_dir: false },
			{ name: 'theme.css', is_dir: false }
		]
	};
	it.each([
		{ what: 'a walked folder without themes is not listed', folders: ['/p/acme.hello'], listings: {}, listed: [], review: false },
		{
			what: 'a walked folder with a theme the approval did not cover is listed and waits for review',
			folders: ['/p/acme.hello', '/p/acme.hello/themes', '/p/acme.hello/themes/dusk'],
			listings: dusk,
			listed: ['/p/acme.hello/themes', '/p/acme.hello/themes/dusk'],
			review: true
		},
		{
			what: 'a folder the walk did not go through (a link) is listed on its own',
			folders: ['/p/other.tool'],
			listings: dusk,
			listed: ['/p/acme.hello/themes', '/p/acme.hello/themes/dusk'],
			review: true
		}
	])('$what', async ({ folders, listings, listed, review }) => {
		const trust = {
			approvedPermissions: { 'acme.hello': [] },
			installMeta: { 'acme.hello': { candidateChecksum: await checksumCandidate(files), candidateInventory: ['manifest.json', 'main.js'] } },
			keptData: {}
		};
		frames.opened = [];
		frames.coded = [];
		const { loader, calls } = await setup({ installed: true, enabled: true, trust, folders, listings, unstarted: true });
		await loader.initialize();
		expect(calls.filter((c) => c === 'list_directories_recursive_cmd')).toHaveLength(1);
		expect(calls.filter((c) => c.startsWith('read_directory ')).map((c) => c.slice('read_directory '.length))).toEqual(listed);
		expect(loader.getInstalledPlugin('acme.hello')?.needsPermissionReview).toBe(review);
		expect(frames.coded).toEqual(review ? [] : ['acme.hello']);
	});
});
