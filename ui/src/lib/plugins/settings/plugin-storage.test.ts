// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { PluginStorageFile } from './plugin-storage';

/** The shell's key-value plug-in, in memory; `saved` is what reached the file. */
function fakeHost(initial: Record<string, unknown> = {}) {
	const data = new Map<string, unknown>(Object.entries(initial));
	const saved: Record<string, unknown>[] = [];
	const opened: string[] = [];
	return {
		data,
		saved,
		opened,
		host: {
			invoke: async <T>(name: string, args?: Record<string, unknown>) => {
				expect(name).toBe('get_state_file_path_cmd');
				return `/home/state/${args?.name}.json` as T;
			},
			invokePlugin: async <T>(plugin: string, command: string, args: Record<string, unknown> = {}) => {
				expect(plugin).toBe('store');
				await new Promise((r) => setTimeout(r, 1));
				if (command === 'load') opened.push(args.path as string);
				if (command === 'keys') return [...data.keys()] as T;
				if (command === 'get') return [structuredClone(data.get(args.key as string)), data.has(args.key as string)] as T;
				if (command === 'set') data.set(args.key as string, structuredClone(args.value));
				if (command === 'delete') data.delete(args.key as string);
				if (command === 'save') saved.push(Object.fromEntries(data));
				return 1 as T;
			}
		}
	};
}

describe('plug-in storage', () => {
	it('keeps entries under "<id>:<key>" in "plugin-data", saves each change, and never mixes prefixed ids', async () => {
		const { host, saved, opened } = fakeHost();
		const file = new PluginStorageFile(host);
		const a = file.forPlugin('acme.a');
		const ab = file.forPlugin('acme.ab');
		await Promise.all([a.set('volume', 0.5), a.set('list', [1, { x: null }]), ab.set('sort', 'name')]);
		expect(opened).toEqual(['/home/state/plugin-data.json']);
		expect(saved.at(-1)).toEqual({ 'acme.a:volume': 0.5, 'acme.a:list': [1, { x: null }], 'acme.ab:sort': 'name' });
		expect(await a.get('volume')).toBe(0.5);
		expect(await a.get('missing')).toBeNull();
		expect(await a.keys()).toEqual(['volume', 'list']);
		expect(await ab.keys()).toEqual(['sort']);
		const saves = saved.length;
		await a.clear();
		expect(saved.length).toBe(saves + 1);
		expect(saved.at(-1)).toEqual({ 'acme.ab:sort': 'name' });
		await ab.delete('sort');
		expect(await ab.get('sort')).toBeNull();
	});

	it('clears entries another window wrote to the shared file after this window read it', async () => {
		const { host, data, saved } = fakeHost({ 'quorex.tutorials:completion': { welcome: 1 } });
		const settingsWindow = new PluginStorageFile(host);
		expect(await settingsWindow.forPlugin('quorex.tutorials').get('completion')).toEqual({ welcome: 1 });
		// The main window's plug-in writes into the same store afterwards.
		data.set('acme.hello:kept', 2);
		const hello = settingsWindow.forPlugin('acme.hello');
		expect(await hello.keys()).toEqual(['kept']);
		await hello.clear();
		expect(saved.at(-1)).toEqual({ 'quorex.tutorials:completion': { welcome: 1 } });
	});

	it('refuses bad keys and values before anything is written', async () => {
		const { host, saved } = fakeHost();
		const s = new PluginStorageFile(host).forPlugin('acme.a');
		const keyMessage = /Plugin storage keys must start with a letter, be at most 128 characters/;
		await expect(s.set('k'.repeat(128), 1)).resolves.toBeUndefined();
		const cyclic: Record<string, unknown> = {};
		cyclic.self = cyclic;
		const cases: [string, unknown, RegExp][] = [
			['k'.repeat(129), 1, keyMessage],
			['1st', 1, keyMessage],
			['a:b', 1, keyMessage],
			['n', NaN, /Plugin storage value for "n" is not JSON-safe/],
			['u', undefined, /not JSON-safe/],
			['d', new Date(0), /not JSON-safe/],
			['c', cyclic, /not JSON-safe/],
			// eslint-disable-next-line no-sparse-arrays
			['h', [1, , 3], /not JSON-safe/],
			['f', { f: () => 1 }, /not JSON-safe/]
		];
		for (const [key, value, message] of cases) await expect(s.set(key, value), key).rejects.toThrow(message);
		await expect(s.get('9')).rejects.toThrow(keyMessage);
		await expect(s.delete('')).rejects.toThrow(keyMessage);
		expect(saved).toHaveLength(1);
	});

	it('moves the earlier per-plug-in records into prefixed entries once', async () => {
		const { host, data, saved } = fakeHost({ 'quorex.video': { volume: 0.3, loop: false }, 'acme.x:kept': 1, other: 'scalar' });
		const video = new PluginStorageFile(host).forPlugin('quorex.video');
		expect(await video.get('volume')).toBe(0.3);
		expect(await video.keys()).toEqual(['volume', 'loop']);
		expect(data.has('quorex.video')).toBe(false);
		expect(saved).toHaveLength(1);
		expect(data.get('acme.x:kept')).toBe(1);
	});
});
