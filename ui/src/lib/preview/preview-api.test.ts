import { describe, expect, it, vi } from 'vitest';
import { createPreviewAPI, guardedPreviewMembers } from './preview-api';
import { createExternalPluginAPI } from '$lib/plugins/api/plugin-api';

const HOME = '/home/p/.quorex';

/** The core as a community plug-in's relayed calls meet it: the home refused, links resolved. */
function core(links: Record<string, string> = {}) {
	const raw: string[] = [];
	const invoke = vi.fn(async (command: string, args?: Record<string, unknown>, options?: { plugin?: string }) => {
		const path = String(args?.path);
		if (command === 'check_plugin_path_cmd' || command === 'get_path_entry_cmd') {
			if (!options?.plugin) throw new Error('a guard call that names no plug-in');
			const at = links[path] ?? path;
			if (at === HOME || at.startsWith(`${HOME}/`)) throw new Error(`Plugins cannot reach inside Quorex Home: ${path}`);
			return command === 'check_plugin_path_cmd' ? { path: at } : { path: at, name: at.slice(at.lastIndexOf('/') + 1), is_dir: false, is_file: true };
		}
		if (command === 'stat_file_cmd') raw.push(path);
		return { size: 3, modified: 1 };
	});
	return { invoke, raw };
}

/** The preview members a community plug-in's frame reaches, over a window that records what it was asked. */
function members(permissions: string[], links?: Record<string, string>) {
	const { invoke, raw } = core(links);
	const asked: [string, string][] = [];
	const base = createExternalPluginAPI('acme.peek', permissions, {
		invoke: invoke as never,
		invokePlugin: vi.fn() as never,
		clipboard: { writeText: vi.fn(), readText: vi.fn() },
		fetch: vi.fn() as never,
		origin: 'http://127.0.0.1:1',
		quorexHome: () => HOME
	});
	const preview = createPreviewAPI('acme.peek', {
		invoke: invoke as never,
		extractMetadata: async (file) => (asked.push(['metadata', file.path]), { raw: { GPSLatitude: 51.5 }, extracted: {} }) as never,
		openFileTab: (path) => void asked.push(['tab', path]),
		activePaneId: () => 'p1',
		navigateTo: (path) => void asked.push(['pane', path]),
		base
	});
	const guard = (base as unknown as { guardPath(path: string): Promise<string> }).guardPath;
	return { calls: guardedPreviewMembers(preview, guard), asked, raw };
}

const file = (path: string) => ({ path, name: path.slice(path.lastIndexOf('/') + 1), is_file: true, is_dir: false, size: 0 });

describe("a community plug-in's preview members", () => {
	const ways = [
		['getMetadata', (m: ReturnType<typeof members>['calls'], p: string) => m.getMetadata(file(p))],
		['openFullscreen', (m: ReturnType<typeof members>['calls'], p: string) => m.openFullscreen(file(p))],
		['navigateTo', (m: ReturnType<typeof members>['calls'], p: string) => m.navigateTo(p)]
	] as const;

	it.each(ways)('%s needs filesystem.read, and nothing is read or opened without it', async (_, run) => {
		const { calls, asked, raw } = members([]);
		await expect(run(calls, '/home/p/photo.jpg')).rejects.toThrow('filesystem.read is required');
		expect([asked, raw]).toEqual([[], []]);
	});

	it.each(ways.flatMap(([name, run]) => [
		[name, 'the home', HOME, run],
		[name, 'a file in the home', `${HOME}/state/plugins.json`, run],
		[name, 'a link into the home', '/home/p/way-in', run],
		[name, 'a relative path', 'state/plugins.json', run]
	] as const))('%s is refused %s', async (_, _what, path, run) => {
		const { calls, asked, raw } = members(['filesystem.read'], { '/home/p/way-in': `${HOME}/state` });
		await expect(run(calls, path)).rejects.toThrow();
		expect([asked, raw]).toEqual([[], []]);
	});

	it('reads and opens the path the guard resolved', async () => {
		const { calls, asked } = members(['filesystem.read'], { '/home/p/link.jpg': '/home/p/photo.jpg' });
		expect(await calls.getMetadata(file('/home/p/link.jpg'))).toMatchObject({ raw: { GPSLatitude: 51.5 } });
		await calls.openFullscreen(file('/home/p/link.jpg'));
		await calls.navigateTo('/home/p/link.jpg');
		expect(asked).toEqual([
			['metadata', '/home/p/photo.jpg'],
			['tab', '/home/p/photo.jpg'],
			['pane', '/home/p/photo.jpg']
		]);
	});
});
