import { describe, expect, it, vi } from 'vitest';
import { beginFirstReads, enabledPluginCodeReads, enabledPluginReads, pluginsFolderWalk } from './first-reads';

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
		const reads = beginFirstReads(core as never, [
			'a_cmd',
			...enabledPluginReads(['acme.one']),
			{ command: 'read_plugin_file_cmd', args: { pluginId: 'acme.one', filename: 'main.js' } }
		]);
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

	it('begins reads added later, each once, hands them on as the first ones, and none once ended', async () => {
		const core = vi.fn(async (name: string, args?: Record<string, unknown>) => `${name} ${JSON.stringify(args)}`);
		const reads = beginFirstReads(core as never, ['get_plugins_dir_cmd', ...enabledPluginReads(['acme.one'])]);
		// Looking at an answer leaves it for its first call.
		expect(await reads.peek('get_plugins_dir_cmd')).toBe('get_plugins_dir_cmd undefined');
		reads.add([...enabledPluginCodeReads(['acme.one', 'acme.two']), ...enabledPluginReads(['acme.one']), pluginsFolderWalk('/h/plugins')]);
		expect(core.mock.calls.slice(2)).toEqual([
			['read_plugin_file_cmd', { pluginId: 'acme.one', filename: 'main.js' }],
			['read_plugin_file_cmd', { pluginId: 'acme.two', filename: 'main.js' }],
			['list_directories_recursive_cmd', { path: '/h/plugins', stopPaths: [] }]
		]);
		const before = core.mock.calls.length;
		await reads.invoke('get_plugins_dir_cmd');
		await reads.invoke('read_plugin_file_cmd', { filename: 'main.js', pluginId: 'acme.two' });
		await reads.invoke('list_directories_recursive_cmd', { stopPaths: [], path: '/h/plugins' });
		expect(core.mock.calls.length).toBe(before);
		expect(reads.peek('get_plugins_dir_cmd')).toBeUndefined();
		reads.end();
		reads.add(enabledPluginCodeReads(['acme.three']));
		expect(core.mock.calls.length).toBe(before);
	});
});
