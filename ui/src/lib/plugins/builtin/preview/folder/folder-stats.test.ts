import { describe, expect, it, vi } from 'vitest';
import { FolderStatsView, type FolderStats } from './folder-stats.svelte';
import { createFolderCacheStore, type FolderCacheRow } from './folder-cache-store';
import { folderIconEdge, formatCompactCount, formatFolderSize } from './folder-numbers';

const stats = (files: number): FolderStats => ({
	total_files: files,
	total_folders: 1,
	total_size: 2048,
	hidden_files: 0,
	file_types: [],
	oldest_modified: null,
	newest_modified: null
});

function fakes(row: Partial<FolderCacheRow> | null, scan: () => Promise<FolderStats>) {
	const order: string[] = [];
	const host = {
		cache: {
			read: vi.fn(async () => {
				order.push('read');
				return row ? ({ path: '/f', updated_at: 1, counts_json: null, stats_json: null, ...row } as FolderCacheRow) : null;
			}),
			write: vi.fn(async () => void order.push('write'))
		},
		scan: vi.fn(async () => {
			order.push('scan');
			return scan();
		}),
		cancel: vi.fn(async () => void order.push('cancel')),
		now: () => 42,
		newScanId: () => 'scan-1'
	};
	return { host, order, view: new FolderStatsView('/f', host) };
}

describe('folder numbers', () => {
	it.each([
		[999, '999'],
		[1234, '1.2K'],
		[2_500_000, '2.5M'],
		[0, '0']
	])('%s files show as %s', (n, text) => expect(formatCompactCount(n)).toBe(text));

	it.each([
		[0, '0 B'],
		[1023, '1023 B'],
		[1024, '1 KB'],
		[1536, '1.5 KB'],
		[5 * 1024 ** 3, '5 GB'],
		[3 * 1024 ** 5, '3072 TB']
	])('%s bytes show as %s', (n, text) => expect(formatFolderSize(n)).toBe(text));

	it.each([
		[undefined, 100],
		[256, 200],
		[20, 12]
	])('a tile edge of %s draws a %s pixel icon', (edge, icon) => expect(folderIconEdge(edge)).toBe(icon));
});

describe('FolderStatsView', () => {
	it('paints the cached numbers, then the scan, then writes the row', async () => {
		const { view, host, order } = fakes({ counts_json: JSON.stringify({ total_files: 7, total_folders: 2 }) }, async () => {
			expect([view.counts?.total_files, view.countsLoading, view.statsLoading]).toEqual([7, false, true]);
			return stats(3);
		});
		await view.start();
		expect(order).toEqual(['read', 'scan', 'write']);
		expect([view.counts?.total_files, view.stats?.total_size, view.statsLoading]).toEqual([3, 2048, false]);
		expect(host.scan).toHaveBeenCalledWith('/f', 'scan-1');
		expect(host.cache.write).toHaveBeenCalledWith('/f', JSON.stringify({ total_files: 3, total_folders: 1 }), JSON.stringify(stats(3)), 42);
	});

	it('closing before the scan ends cancels it and leaves the cache unchanged', async () => {
		let finish!: (s: FolderStats) => void;
		const { view, host, order } = fakes(null, () => new Promise((r) => (finish = r)));
		const started = view.start();
		await vi.waitFor(() => expect(host.scan).toHaveBeenCalled());
		view.close();
		finish(stats(3));
		await started;
		expect(order).toEqual(['read', 'scan', 'cancel']);
		expect(host.cancel).toHaveBeenCalledWith('scan-1');
		expect(view.counts).toBeNull();
	});

	it.each([
		['a failed scan keeps the cached numbers', new Error('Failed to read /f: permission denied'), 7],
		['a cancelled scan keeps them too', 'cancelled', 7]
	])('%s', async (_, failure, files) => {
		const { view, host } = fakes({ counts_json: JSON.stringify({ total_files: 7, total_folders: 2 }), stats_json: '{broken' }, () =>
			Promise.reject(failure)
		);
		await view.start();
		expect([view.counts?.total_files, view.stats, view.countsLoading, view.statsLoading]).toEqual([files, null, false, false]);
		expect(host.cache.write).not.toHaveBeenCalled();
	});

	it('a database failure only means nothing to paint early', async () => {
		const { view, host } = fakes(null, async () => stats(3));
		host.cache.read.mockRejectedValueOnce(new Error('plugin database is owned by another transaction'));
		host.cache.write.mockRejectedValueOnce(new Error('disk full'));
		await view.start();
		expect(view.counts?.total_files).toBe(3);
	});
});

describe('folder cache store', () => {
	it('creates the table once in one transaction, then reads and upserts scoped to the plug-in', async () => {
		const calls: [string, Record<string, unknown>][] = [];
		const invoke = vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
			calls.push([name, args]);
			if (name === 'plugin_database_host_token_cmd') return 'host-1';
			if (name === 'plugin_database_begin_cmd') return 'owner-1';
			if (name === 'plugin_database_select_cmd') return String(args.sql).includes('schema_versions') ? [] : [{ path: '/f' }];
			return null;
		}) as never;
		const store = createFolderCacheStore(invoke);
		await store.read('/f');
		await store.write('/f', '{}', null, 5);
		const names = calls.map(([n]) => n);
		expect(names.filter((n) => n === 'plugin_database_begin_cmd')).toHaveLength(1);
		expect(calls.find(([n, a]) => n === 'plugin_database_finish_cmd' && a.commit === true)).toBeTruthy();
		const ddl = calls.filter(([, a]) => String(a.sql ?? '').startsWith('CREATE'));
		expect(ddl.every(([, a]) => a.transactionOwner === 'owner-1' && a.pluginId === undefined && a.hostToken === 'host-1')).toBe(true);
		const [, upsert] = calls.at(-1)!;
		expect(upsert).toMatchObject({ pluginId: 'quorex.folder', params: ['/f', '{}', null, 5] });
		expect(upsert.hostToken).toBeUndefined();
		expect(String(upsert.sql)).toContain('ON CONFLICT(path) DO UPDATE');
	});

	it('rolls the creation back when a step fails', async () => {
		const invoke = vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
			if (name === 'plugin_database_begin_cmd') return 'owner-1';
			if (name === 'plugin_database_select_cmd') return [];
			if (name === 'plugin_database_execute_cmd' && String(args.sql).startsWith('CREATE INDEX')) throw 'disk I/O error';
			return null;
		});
		await expect(createFolderCacheStore(invoke as never).read('/f')).rejects.toThrow('disk I/O error');
		expect(invoke).toHaveBeenCalledWith('plugin_database_finish_cmd', { transactionOwner: 'owner-1', commit: false });
	});
});
