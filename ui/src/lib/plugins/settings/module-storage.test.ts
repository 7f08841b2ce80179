// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ModuleStorageFile } from './module-storage';

/** The shell's key-value plug-in, in memory; `saved` is what reached the file. */
function fakeHost() {
	const data = new Map<string, unknown>();
	const saved: Record<string, unknown>[] = [];
	const opened: string[] = [];
	return {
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
				if (command === 'get') return [structuredClone(data.get(args.key as string)), data.has(args.key as string)] as T;
				if (command === 'set') data.set(args.key as string, structuredClone(args.value));
				if (command === 'delete') data.delete(args.key as string);
				if (command === 'save') saved.push(Object.fromEntries(data));
				return 1 as T;
			}
		}
	};
}

describe('module storage', () => {
	it('keeps each plug-in’s keys under its id in "plugin-data", without losing concurrent writes', async () => {
		const { host, saved, opened } = fakeHost();
		const file = new ModuleStorageFile(host);
		const video = file.forPlugin('quorex.video');
		const folder = file.forPlugin('quorex.folder');
		await Promise.all([video.set('volume', 0.5), video.set('muted', true), folder.set('sort', 'name')]);
		expect(opened).toEqual(['/home/state/plugin-data.json']);
		expect(saved.at(-1)).toEqual({ 'quorex.video': { volume: 0.5, muted: true }, 'quorex.folder': { sort: 'name' } });
		expect(await video.get('volume')).toBe(0.5);
		expect(await video.keys()).toEqual(['volume', 'muted']);
		await folder.delete('sort');
		expect(saved.at(-1)).toEqual({ 'quorex.video': { volume: 0.5, muted: true } });
		expect(await folder.get('sort')).toBeUndefined();
	});
});
