import { describe, expect, it, vi } from 'vitest';
import { beginFirstReads, LOADER_FIRST_READS } from './first-reads';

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

	it("reads each installed plug-in's manifest and an enabled one's checked files and themes once the first answers name them", async () => {
		const answers: Record<string, unknown> = {
			list_installed_plugins_cmd: ['a', 'b'],
			get_plugins_state_cmd: { enabled: ['a', 'b'] },
			// b's install recorded no check, so its code is read by its activation alone.
			get_plugin_trust_state_cmd: { installMeta: { a: { candidateChecksum: 'x', candidateInventory: ['manifest.json', 'main.js'] } } },
			get_plugins_dir_cmd: '/home/p/plugins'
		};
		const core = vi.fn(async (name: string, args?: Record<string, unknown>) => answers[name] ?? `${name} ${JSON.stringify(args)}`);
		const reads = beginFirstReads(core as never);
		// The loader asked b's manifest itself before the list answered: it is not read a second time.
		await reads.invoke('read_plugin_manifest_cmd', { pluginId: 'b' });
		await vi.waitFor(() => expect(core.mock.calls.length).toBe(LOADER_FIRST_READS.length + 5));
		expect(core.mock.calls.slice(LOADER_FIRST_READS.length + 1).map((c) => [c[0], c[1]])).toEqual([
			['read_plugin_manifest_cmd', { pluginId: 'a' }],
			['read_plugin_file_cmd', { pluginId: 'a', filename: 'main.js' }],
			['read_directory', { path: '/home/p/plugins/a/themes', activeWorkspaceRoot: null }],
			['read_directory', { path: '/home/p/plugins/b/themes', activeWorkspaceRoot: null }]
		]);
		// Taken by the loader's call with the same arguments in any order, once.
		expect(await reads.invoke('read_plugin_file_cmd', { filename: 'main.js', pluginId: 'a' })).toContain('main.js');
		await reads.invoke('read_plugin_file_cmd', { pluginId: 'a', filename: 'main.js' });
		expect(core.mock.calls.length).toBe(LOADER_FIRST_READS.length + 6);
	});

	it('begins no further reads once its start has ended', async () => {
		let answerList!: (ids: string[]) => void;
		const core = vi.fn((name: string) => (name === 'list_installed_plugins_cmd' ? new Promise((r) => (answerList = r)) : Promise.resolve({ enabled: ['a'] })));
		const reads = beginFirstReads(core as never);
		reads.end();
		answerList(['a']);
		await new Promise((r) => setTimeout(r, 0));
		expect(core.mock.calls.length).toBe(LOADER_FIRST_READS.length);
	});
});
