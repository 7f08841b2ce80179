// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createFilesAPI, endPluginFileWatches, getExtension, pluginWatchCount, type FilesHost } from './files-api';
import { createPluginCallHandler } from './plugin-api';

type Files = ReturnType<typeof createFilesAPI>;

function filesWith(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}, extra: Partial<FilesHost> = {}, access = { read: true, write: true }) {
	const sent: { command: string; args: Record<string, unknown> }[] = [];
	const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
		sent.push({ command, args });
		const answer = answers[command];
		return (answer ? answer(args) : null) as never;
	});
	const files = createFilesAPI(access, { invoke, pluginId: 'acme.tool', protectedRoot: () => '/home/u/.quorex', ...extra });
	return { files, sent };
}

describe('plug-in file operations', () => {
	it.each([
		['photo.JPG', 'jpg'],
		['archive.tar.gz', 'gz'],
		['.bashrc', ''],
		['README', '']
	])('the extension of %s is "%s"', (name, ext) => expect(getExtension(name)).toBe(ext));

	it.each<[string, (f: Files) => Promise<unknown>, string]>([
		['a relative path', (f) => f.readText('docs/a.txt'), 'Expected a normalized absolute path'],
		['a write without filesystem.write', (f) => filesWith({}, {}, { read: true, write: false }).files.trash(['/tmp/a']), 'filesystem.write is required'],
		['a read without filesystem.read', (f) => filesWith({}, {}, { read: false, write: false }).files.readBinary('/tmp/a'), 'filesystem.read is required'],
		['a rename into another folder', (f) => f.renamePath('/a/old.txt', '/b/new.md'), 'renamePath only supports one directory'],
		['a binary write into Quorex Home', (f) => f.writeBinary('/home/u/.quorex/plugins/x/main.js', new Uint8Array(1)), 'Plugins cannot reach inside Quorex Home'],
		['a watch inside Quorex Home', (f) => f.watchDirectory('/home/u/.quorex/state', () => {}), 'Plugins cannot reach inside Quorex Home']
	])('refuses %s before anything is sent', async (_case, run, message) => {
		const { files, sent } = filesWith();
		await expect(run(files)).rejects.toThrow(message);
		expect(sent).toEqual([]);
	});

	it('renames within one folder by the new last segment, and lists entries with their icons', async () => {
		const { files, sent } = filesWith(
			{
				read_plugin_directory_cmd: () => ({
					entries: [{ name: 'a.md', path: '/n/./a.md', is_dir: false }, { name: 'd', path: '/n/d/', is_dir: true }, { name: 'x', path: 'rel', is_dir: false }],
					failures: [{ code: 'permission-denied', message: 'Permission denied', path: '/n/secret' }]
				})
			},
			{ folderIcon: () => 'folder-icon', fileIcon: (name) => `icon-of-${name}` }
		);
		await files.renamePath('/a/old.txt', '/a/./new.md');
		expect(sent[0]).toEqual({ command: 'rename_path_cmd', args: { path: '/a/old.txt', newName: 'new.md' } });
		const read = await files.readDirectory('/n/');
		expect(sent[1]).toEqual({ command: 'read_plugin_directory_cmd', args: { path: '/n' } });
		expect(read.entries).toMatchObject([
			{ path: '/n/a.md', icon: 'icon-of-a.md' },
			{ path: '/n/d', icon: 'folder-icon' }
		]);
		expect(read.failures).toEqual([
			{ code: 'permission-denied', message: 'Permission denied', path: '/n/secret' },
			{ code: 'invalid-path', message: 'Expected a normalized absolute path', path: 'rel' }
		]);
	});

	it('trashes each path in order, reporting each outcome, and stops at a bad path', async () => {
		const { files, sent } = filesWith({
			delete_file_cmd: (args) => {
				if (args.path === '/t/b') throw new Error('No such file or directory');
				return null;
			}
		});
		await expect(files.trash(['/t/a', '/t/b'])).resolves.toEqual([
			{ path: '/t/a', status: 'succeeded' },
			{ path: '/t/b', status: 'failed', failure: { code: 'not-found', message: 'No such file or directory', path: '/t/b' } }
		]);
		await expect(files.trash(['/t/c', 'bad'])).rejects.toMatchObject({ code: 'invalid-path' });
		expect(sent.map((s) => s.args.path)).toEqual(['/t/a', '/t/b', '/t/c']);
	});

	it('reads bytes after their 64-byte revision, and refuses a shorter answer', async () => {
		const revision = 'r'.repeat(64);
		const withBytes = (bytes: Uint8Array) => filesWith({}, { readBinary: async () => bytes }).files;
		const empty = await withBytes(new TextEncoder().encode(revision)).readBinary('/f');
		expect(empty.revision).toBe(revision);
		expect(empty.content.length).toBe(0);
		await expect(withBytes(new Uint8Array(10)).readBinary('/f')).rejects.toThrow('Plugin binary response is missing its revision');
	});

	it('sends a binary write with its options, and maps a conflict answer through', async () => {
		const writeBinary = vi.fn(async () => ({ status: 'conflict' as const, actual_revision: 'now' }));
		const { files } = filesWith({}, { writeBinary, relayFor: 'acme.tool' });
		await expect(files.writeBinary('/f.bin', new Uint8Array([1, 2]), { expectedRevision: 'old' })).resolves.toEqual({ status: 'conflict', actual_revision: 'now' });
		// The write names the plug-in it is relayed for, so the core checks that plug-in's grants.
		expect(writeBinary).toHaveBeenCalledWith('/f.bin', new Uint8Array([1, 2]), { expectedRevision: 'old', overwrite: false }, 'acme.tool');
	});

	it('gives an asset address for a file, not a folder', async () => {
		const { files } = filesWith({ get_path_entry_cmd: (args) => ({ is_dir: args.path === '/d' }) }, { assetUrl: (p) => `/asset${p}` });
		await expect(files.toAssetUrl('/d/../f.png')).resolves.toBe('/asset/f.png');
		await expect(files.toAssetUrl('/d')).rejects.toMatchObject({ code: 'is-directory', message: 'Asset URLs require a file' });
	});

	it('sums a folder depth first, leaves Quorex Home unlisted and stops when aborted', async () => {
		const tree: Record<string, unknown[]> = {
			'/home/u': [
				{ path: '/home/u/a.txt', is_dir: false, size: 5 },
				{ path: '/home/u/sub', is_dir: true },
				{ path: '/home/u/.quorex', is_dir: true }
			],
			'/home/u/sub': [{ path: '/home/u/sub/b', is_dir: false }]
		};
		const { files, sent } = filesWith({ read_directory: (args) => tree[String(args.path)] ?? [] });
		await expect(files.getFolderSummary('/home/u')).resolves.toEqual({ path: '/home/u', files: 2, folders: 2, totalBytes: 5 });
		expect(sent.map((s) => s.args.path)).toEqual(['/home/u', '/home/u/sub']);
		const controller = new AbortController();
		controller.abort();
		await expect(files.getFolderSummary('/home/u', { signal: controller.signal })).rejects.toMatchObject({ code: 'aborted', message: 'Operation aborted' });
	});

	it("a frame's abort reaches its own folder summary by the call's id, and no other frame's", async () => {
		let release!: () => void;
		const held = new Promise<void>((r) => (release = r));
		const { files } = filesWith({
			read_directory: async (args) => {
				if (args.path === '/home/u') await held;
				return args.path === '/home/u' ? [{ path: '/home/u/sub', is_dir: true }] : [{ path: `${String(args.path)}/f`, is_dir: false, size: 2 }];
			}
		});
		const calls = createPluginCallHandler(
			() => ({ files }) as never,
			() => undefined
		);
		const [frameA, frameB] = [{}, {}] as never[];
		const walking = calls.call('files.getFolderSummary', ['/home/u', { abortId: 1 }], frameA);
		const other = calls.call('files.getFolderSummary', ['/home/u', { abortId: 2 }], frameB);
		// Another frame naming the same id stops nothing.
		await calls.call('files.abortFolderSummary', [2], frameA);
		await calls.call('files.abortFolderSummary', [1], frameA);
		release();
		await expect(walking).rejects.toMatchObject({ message: 'Operation aborted' });
		await expect(other).resolves.toEqual({ path: '/home/u', files: 1, folders: 1, totalBytes: 2 });
		// Without a signal, and an abort after the walk ended, change nothing.
		await expect(calls.call('files.getFolderSummary', ['/home/u'], frameA)).resolves.toMatchObject({ files: 1 });
		await expect(calls.call('files.abortFolderSummary', [1], frameA)).resolves.toBeNull();
	});

	it('calls a watch handler for its own folder only, and ends the watch with its plug-in', async () => {
		const handlers: ((payload: unknown) => void)[] = [];
		const offs: number[] = [];
		const listen = vi.fn(async (_event: string, handler: (payload: unknown) => void) => {
			handlers.push(handler);
			return () => void offs.push(1);
		});
		const { files, sent } = filesWith({}, { listen: listen as never });
		const seen: unknown[] = [];
		await files.watchDirectory('/w/', (event) => seen.push(event));
		expect(listen).toHaveBeenCalledWith('fs-change', expect.any(Function));
		handlers[0]({ path: '/w/./' });
		handlers[0]({ path: '/w/other' });
		expect(seen).toEqual([{ path: '/w' }]);
		expect(pluginWatchCount('acme.tool')).toBe(1);
		endPluginFileWatches('acme.tool');
		handlers[0]({ path: '/w' });
		expect(seen).toHaveLength(1);
		expect(offs).toHaveLength(1);
		expect(sent.map((s) => s.command)).toEqual(['watch_directory_cmd', 'unwatch_directory_cmd']);
		expect(pluginWatchCount('acme.tool')).toBe(0);
	});

	it('drops the subscription when the core refuses the watch', async () => {
		const off = vi.fn();
		const { files } = filesWith(
			{
				watch_directory_cmd: () => {
					throw new Error('Permission denied');
				}
			},
			{ listen: (async () => off) as never }
		);
		await expect(files.watchDirectory('/w', () => {})).rejects.toMatchObject({ code: 'permission-denied', path: '/w' });
		expect(off).toHaveBeenCalled();
		expect(pluginWatchCount('acme.tool')).toBe(0);
	});

	it('opens the folder picker with its title and the default folder', async () => {
		const pickDirectory = vi.fn(async () => '/chosen/');
		const { files } = filesWith({}, { pickDirectory, defaultPickerFolder: () => '/active' });
		await expect(files.pickDirectory()).resolves.toBe('/chosen');
		expect(pickDirectory).toHaveBeenCalledWith({ title: 'Select Folder', initialPath: '/active' });
	});
});
