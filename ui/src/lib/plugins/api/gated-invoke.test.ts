// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createGatedClipboard, createGatedFetch, createGatedInvoke, deniedMessage } from './gated-invoke';
import { createExternalPluginAPI, createPluginCallHandler } from './plugin-api';

vi.mock('./notify-api', () => ({ createNotifyAPI: () => ({ success: () => ({ id: 't' }) }) }));
vi.mock('./modal-api', () => ({ createModalAPI: () => ({}) }));

const ALWAYS = ['get_drives_cmd', 'get_system_paths_cmd', 'ffmpeg_available_cmd', 'is_macos_cmd', 'get_full_disk_access_status_cmd'];

describe('the command gate', () => {
	it.each([
		{ permissions: [], allowed: ALWAYS, refused: ['read_directory', 'get_image_thumbnail_cmd', 'spawn_terminal_cmd'] },
		{ permissions: ['filesystem.write'], allowed: ['read_directory', 'get_image_thumbnail_cmd', 'rename_path_cmd'], refused: ['read_binary_file_cmd', 'plugin_database_execute_cmd', 'plugin_database_begin_cmd'] },
		{ permissions: ['filesystem.read'], allowed: ['read_text_file_cmd'], refused: ['create_directory_cmd', 'write_plugin_binary_file_cmd'] },
		{ permissions: ['workspace-folders.write'], allowed: ALWAYS, refused: ['read_directory'] }
	])('with $permissions', async ({ permissions, allowed, refused }) => {
		const core = vi.fn(async () => 'ok');
		const invoke = createGatedInvoke(permissions, core as never);
		const args: Record<string, Record<string, unknown>> = {
			read_directory: { path: '/x' },
			read_text_file_cmd: { path: '/x' },
			get_image_thumbnail_cmd: { path: '/x', size: 1, format: 'png', quality: 1 },
			rename_path_cmd: { path: '/x', newName: 'y' }
		};
		for (const c of allowed) await expect(invoke(c, args[c]), c).resolves.toBe('ok');
		for (const c of refused) await expect(invoke(c, args[c])).rejects.toThrow(deniedMessage(c));
		expect(core).toHaveBeenCalledTimes(allowed.length);
	});

	it('checks arguments before anything is sent', async () => {
		const core = vi.fn(async () => 'ok');
		const invoke = createGatedInvoke(['filesystem.write'], core as never);
		await expect(invoke('rename_path_cmd', { path: '/a', newName: 'b', force: true })).rejects.toThrow('Invalid arguments for "rename_path_cmd": unknown "force"');
		await expect(invoke('rename_path_cmd', { path: '/a', newName: 3 })).rejects.toThrow('"newName" must be string');
		await expect(invoke('rename_path_cmd', { path: '/a' })).rejects.toThrow('missing "newName"');
		await expect(invoke('write_plugin_text_file_cmd', { path: '/a', content: '', expectedRevision: null })).rejects.toThrow('"expectedRevision" must be string');
		expect(core).not.toHaveBeenCalled();
	});

	it('gates the clipboard and the network, and keeps requests off the program itself', async () => {
		const clip = createGatedClipboard(['clipboard.write'], { writeText: async () => {}, readText: async () => 'x' });
		await expect(clip.readText()).rejects.toThrow('Permission denied: clipboard.read is required');
		const doFetch = vi.fn(async (_url: string, _init?: RequestInit) => new Response('hi'));
		await expect(createGatedFetch([], doFetch as never, 'http://127.0.0.1:1')('https://a.example')).rejects.toThrow('network.fetch is required');
		const gated = createGatedFetch(['network.fetch'], doFetch as never, 'http://127.0.0.1:1');
		for (const spelling of ['http://127.0.0.1:1/ipc/get_drives_cmd', 'http://localhost:1/', 'http://[::ffff:127.0.0.1]:1/', 'http://2130706433:1/']) {
			await expect(gated(spelling)).rejects.toThrow('Plugins cannot send requests to Quorex itself');
		}
		expect(doFetch).not.toHaveBeenCalled();
		await gated('https://a.example/x');
		expect(doFetch.mock.calls[0][1]).toMatchObject({ credentials: 'omit' });
	});
});

describe('the community interface object', () => {
	const host = { invoke: vi.fn(async () => []), clipboard: { writeText: async () => {}, readText: async () => '' }, fetch, origin: 'http://h', quorexHome: () => '/home/u/.quorex' };

	it('is revoked as a whole, and functions kept from it fail too', async () => {
		const api = createExternalPluginAPI('acme.tool', [], host as never);
		const kept = api.invoke as (c: string) => Promise<unknown>;
		(api as unknown as { revoke: () => void }).revoke();
		expect(() => api.invoke).toThrow('Plugin API scope is inactive: acme.tool');
		expect(() => kept('get_drives_cmd')).toThrow('Plugin API scope is inactive: acme.tool');
	});

	it('keeps file paths out of Quorex Home', async () => {
		const api = createExternalPluginAPI('acme.tool', ['filesystem.write'], host as never);
		const files = api.files as { writeText(p: string, c: string): Promise<unknown>; readDirectory(p: string): Promise<unknown> };
		await expect(files.writeText('/home/u/.quorex/config.toml', 'x')).rejects.toThrow('Plugins cannot reach inside Quorex Home');
		await expect(files.readDirectory('/home/u/.quorex/plugins')).rejects.toThrow('Plugins cannot reach inside Quorex Home');
		await expect(files.readDirectory('/home/u/../u/.quorex')).rejects.toThrow('Plugins cannot reach inside Quorex Home: /home/u/.quorex');
		const reader = createExternalPluginAPI('acme.tool', [], host as never).files as typeof files;
		await expect(reader.readDirectory('/tmp')).rejects.toThrow('filesystem.read is required');
	});

	it.each([
		['write_plugin_text_file_cmd', { path: '/home/u/.quorex/state/plugins.json', content: '{}' }, 'Plugins cannot reach inside Quorex Home'],
		['rename_path_cmd', { path: '/home/u/x/../.quorex/config.toml', newName: 'c' }, 'Plugins cannot reach inside Quorex Home'],
		['create_directory_cmd', { path: '/home/u/.quorex' }, 'Plugins cannot reach inside Quorex Home'],
		['read_directory', { path: '.quorex/plugins' }, 'Expected a normalized absolute path']
	])('refuses %s with a path in Quorex Home before anything is sent', async (command, args, error) => {
		const invoke = vi.fn(async () => null);
		const api = createExternalPluginAPI('acme.tool', ['filesystem.write'], { ...host, invoke } as never);
		await expect((api.invoke as (c: string, a: unknown) => Promise<unknown>)(command, args)).rejects.toThrow(error);
		expect(invoke).not.toHaveBeenCalled();
	});

	it('names the plug-in on every file, git and approved command it relays, so the core checks its grants', async () => {
		const invoke = vi.fn(async () => null);
		const api = createExternalPluginAPI('acme.tool', ['filesystem.write'], { ...host, invoke } as never) as unknown as Record<string, any>;
		await api.invoke('create_directory_cmd', { path: '/home/u/Notes' });
		await api.files.readText('/home/u/Notes/a.md');
		await api.git.getInfo('/home/u/src');
		expect(invoke.mock.calls.map((c: unknown[]) => [c[0], c[2]])).toEqual([
			['create_directory_cmd', { plugin: 'acme.tool' }],
			['read_plugin_text_file_cmd', { plugin: 'acme.tool' }],
			['get_git_info_cmd', { plugin: 'acme.tool' }]
		]);
	});

	it('waits for Quorex Home before a path goes out, and refuses every path while it is unknown', async () => {
		const invoke = vi.fn(async () => null);
		let answer!: (home: string | undefined) => void;
		const home = new Promise<string | undefined>((resolve) => (answer = resolve));
		const api = createExternalPluginAPI('acme.tool', ['filesystem.write'], { ...host, invoke, quorexHome: () => home } as never);
		const call = api.invoke as (c: string, a: unknown) => Promise<unknown>;
		const early = call('create_directory_cmd', { path: '/home/u/.quorex/plugins/x' });
		answer('/home/u/.quorex');
		await expect(early).rejects.toThrow('Plugins cannot reach inside Quorex Home');
		await call('create_directory_cmd', { path: '/home/u/Notes' });
		expect(invoke).toHaveBeenCalledTimes(1);
		const blind = createExternalPluginAPI('acme.tool', ['filesystem.write'], { ...host, invoke, quorexHome: () => undefined } as never);
		await expect((blind.files as { createDirectory(p: string): Promise<void> }).createDirectory('/tmp/a')).rejects.toThrow('Quorex Home is not known');
		expect(invoke).toHaveBeenCalledTimes(1);
	});

	it('runs a frame’s transaction callback in that frame, its statements under the open owner only', async () => {
		const sent: Record<string, unknown>[] = [];
		const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
			sent.push({ command, ...args });
			if (command === 'plugin_database_begin_cmd') return 'owner-1';
			return command === 'plugin_database_execute_cmd' ? { rowsAffected: 1 } : undefined;
		});
		const schema = { version: 1, tables: [{ name: 'notes', columns: [{ name: 'title', type: 'TEXT' }] }] };
		const api = createExternalPluginAPI('acme.tool', [], { ...host, invoke, invokePlugin: vi.fn() } as never, schema as never);
		let handle = '';
		const frame = {
			request: async (t: string, fields: Record<string, unknown> = {}) => {
				expect(t).toBe('transaction');
				expect(fields.callbackId).toBe(4);
				handle = String(fields.tx);
				return handler.call('tx.execute', [handle, 'notes', 'DELETE FROM notes']);
			}
		};
		const handler = createPluginCallHandler(
			() => api,
			() => undefined
		);
		await expect(handler.call('database.transaction', [4], frame as never)).resolves.toEqual({ rowsAffected: 1 });
		expect(sent.map((s) => s.command)).toEqual(['plugin_database_begin_cmd', 'plugin_database_execute_cmd', 'plugin_database_finish_cmd']);
		expect(sent[1]).toMatchObject({ sql: 'DELETE FROM p_acme_tool_notes', transactionOwner: 'owner-1', pluginId: 'acme.tool' });
		expect(sent[2]).toMatchObject({ commit: true });
		await expect(handler.call('tx.execute', [handle, 'notes', 'DELETE FROM notes'])).rejects.toThrow('Plugin database transaction is not open');
		await expect(handler.call('tx.constructor', [handle])).rejects.toThrow('Unknown plugin API member: tx.constructor');
		await expect(handler.call('database.constructor', [])).rejects.toThrow('Unknown plugin API member: database.constructor');
		await expect(handler.call('invoke', ['plugin_database_execute_cmd', { sql: 'DROP TABLE x', params: [] }])).rejects.toThrow(
			deniedMessage('plugin_database_execute_cmd')
		);
		expect(sent).toHaveLength(3);
	});
});
