import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileFacts } from '$lib/plugins/types';

const core = vi.hoisted(() => ({ calls: [] as string[], extracted: [] as FileFacts[] }));
vi.mock('$lib/core/bridge', () => ({
	invoke: vi.fn(async (name: string, args: { path: string }) => {
		core.calls.push(`${name} ${args.path}`);
		return { name: 'a.png', path: args.path, is_file: true, is_dir: false, size: 900, modified: 2000, created: 1000 };
	})
}));
vi.mock('$lib/plugins/registries', () => ({
	getProviderRegistries: () => ({
		metadata: {
			extractMetadata: async (entry: FileFacts) => {
				core.extracted.push(entry);
				return { raw: {}, extracted: {} };
			}
		}
	})
}));

const { loadFileMetadata } = await import('./metadata-loading');

beforeEach(() => {
	core.calls = [];
	core.extracted = [];
});

const facts = (fields: Partial<FileFacts>): FileFacts => ({ name: 'a.png', path: '/p/a.png', is_file: true, is_dir: false, size: 0, modified: null, ...fields }) as FileFacts;

describe('loading a file for the metadata panel', () => {
	it.each([
		['a listed entry is taken as it is', facts({ size: 500, modified: 1500, created: 700 }), false, [], { size: 500, modified: 1500, created: 700 }],
		['an entry without size or time (a Page tab) is completed with its created time', facts({}), false, ['get_path_entry_cmd /p/a.png'], { size: 900, modified: 2000, created: 1000 }],
		['after a save the file is read anew, whatever the entry holds', facts({ size: 500, modified: 1500, created: 700 }), true, ['get_path_entry_cmd /p/a.png'], { size: 900, modified: 2000, created: 1000 }]
	])('%s', async (_, entry, reread, calls, seen) => {
		await loadFileMetadata(entry, reread);
		expect(core.calls).toEqual(calls);
		expect(core.extracted[0]).toMatchObject(seen);
	});
});
