import { describe, expect, it, vi } from 'vitest';
import { beginFirstReads, enabledPluginReads, pluginsFolderWalk } from './first-reads';

describe('first reads', () => {
	it('asks each command at once, hands its answer to the first call only and asks the core for the rest', async () => {
		let answer = 0;
		const core = vi.fn(async (name: string) => `${name} ${++answer}`);
		const reads = beginFirstReads(core as never, ['a_cmd', 'b_cmd']);
		expect(core.mock.calls.map((c) => c[0])).toEqual(['a_cmd', 'b_cmd']);
		expect(await reads.invoke('a_cmd')).toBe('a_cmd 1');
		expect(await reads.invoke('a_cmd')).toBe('a_cmd 3');
		// A call with arguments or options is never answered from a read made without them.
		await reads.invoke('b_cmd', { x: 1 });
		await reads.invoke('b_cmd', undefined, { plugin: 'p' });
		expect(core.mock.calls.slice(3)).toEqual([
			['b_cmd', { x: 1 }, undefined],
			['b_cmd', undefined, { plugin: 'p' }]
		]);
		reads.end();
		expect(await reads.invoke('b_cmd')).toBe('b_cmd 6');
	});

	it('a failed read fails its first call only, and is not reported unhandled before it', async () => {
		const core = vi.fn(async (name: string) => (core.mock.calls.length === 1 ? Promise.reject(new Error('busy')) : name));
		const reads = beginFirstReads(core as never, ['a_cmd']);
		await new Promise((r) => setTimeout(r, 0));
		await expect(reads.invoke('a_cmd')).rejects.toThrow('busy');
		expect(await reads.invoke('a_cmd')).toBe('a_cmd');
	});

	it('hands on a read already made instead of asking again', async () => {
		const core = vi.fn(async (name: string) => name);
		const reads = beginFirstReads(core as never, ['a_cmd', 'b_cmd'], { b_cmd: Promise.resolve('made') });
		expect(core.mock.calls.map((c) => c[0])).toEqual(['a_cmd']);
		expect(await reads.invoke('b_cmd')).toBe('made');
		expect(await reads.invoke('b_cmd')).toBe('b_cmd');
	});

	it('hands a read made with arguments to the first call with the same arguments only, in any order of their keys', async () => {
		const core = vi.fn(async (name: string, args?: Record<string, unknown>) => `${name} ${JSON.stringify(args)}`);
		const reads = beginFirstReads(core as never, ['a_cmd', ...enabledPluginReads(['acme.one'])]);
		expect(core.mock.calls).toEqual([
			['a_cmd', undefined],
			['read_plugin_manifest_cmd', { pluginId: 'acme.one' }],
			['read_plugin_file_cmd', { pluginId: 'acme.one', filename: 'main.js' }]
		]);
		const cases: [string, Record<string, unknown> | undefined, { plugin?: string } | undefined, boolean][] = [
			['read_plugin_file_cmd', { filename: 'main.js', pluginId: 'acme.two' }, undefined, false],
			['read_plugin_file_cmd', { filename: 'styles.css', pluginId: 'acme.one' }, undefined, false],
			['read_plugin_manifest_cmd', undefined, undefined, false],
			['read_plugin_manifest_cmd', { pluginId: 'acme.one' }, { plugin: 'acme.one' }, false],
			['read_plugin_file_cmd', { filename: 'main.js', pluginId: 'acme.one' }, undefined, true],
			['read_plugin_file_cmd', { filename: 'main.js', pluginId: 'acme.one' }, undefined, false],
			['read_plugin_manifest_cmd', { pluginId: 'acme.one' }, undefined, true]
		];
		for (const [name, args, options, early] of cases) {
			const before = core.mock.calls.length;
			await reads.invoke(name, args, options);
			expect([name, args, options, core.mock.calls.length === before]).toEqual([name, args, options, early]);
		}
	});

	it('begins a chained read once the read it follows answers, and none from a failed or empty answer or after the end', async () => {
		const cases: [string, unknown, boolean, boolean][] = [
			['the folder', '/home/q/plugins', false, true],
			['an empty answer', '', false, false],
			['a failed read', new Error('gone'), false, false],
			['a read ended first', '/home/q/plugins', true, false]
		];
		for (const [label, dir, endFirst, walked] of cases) {
			let answer!: (v: unknown) => void;
			const core = vi.fn((name: string) =>
				name === 'get_plugins_dir_cmd' ? new Promise((resolve, reject) => (answer = (v) => (v instanceof Error ? reject(v) : resolve(v)))) : Promise.resolve(name)
			);
			const reads = beginFirstReads(core as never, ['get_plugins_dir_cmd'], {}, [pluginsFolderWalk]);
			if (endFirst) reads.end();
			answer(dir);
			await new Promise((r) => setTimeout(r, 0));
			const asked = core.mock.calls.filter((c) => c[0] === 'list_directories_recursive_cmd');
			expect([label, asked]).toEqual([label, walked ? [['list_directories_recursive_cmd', { path: dir, stopPaths: [] }]] : []]);
			if (!walked) continue;
			// The loader's own call, with its arguments in its own order, takes the walk under way.
			await reads.invoke('list_directories_recursive_cmd', { stopPaths: [], path: dir });
			expect(core.mock.calls.filter((c) => c[0] === 'list_directories_recursive_cmd')).toHaveLength(1);
		}
	});
});
