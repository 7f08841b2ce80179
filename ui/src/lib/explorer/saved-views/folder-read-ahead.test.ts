// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { FolderReadAhead, READ_AHEAD_MS } from './folder-read-ahead';

function core() {
	const calls: string[] = [];
	let n = 0;
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		calls.push(`${name} ${JSON.stringify(args)}`);
		if (name === 'get_scope_saved_views_cmd' && args?.scopePath === '/bad') throw 'database is locked';
		return `${name}#${++n}`;
	}) as never;
	return { invoke, calls };
}

describe('FolderReadAhead', () => {
	it("gives a folder's first navigation the answers read ahead, each once, and asks again after", async () => {
		const { invoke, calls } = core();
		const ahead = new FolderReadAhead(invoke);
		ahead.start('/d');
		expect(calls).toEqual([
			'is_workspace_cmd {"path":"/d"}',
			'get_scope_saved_views_cmd {"scopePath":"/d"}',
			'get_directory_column_layout_cmd {"directoryPath":"/d"}'
		]);
		expect(await ahead.invoke('get_scope_saved_views_cmd', { scopePath: '/d' })).toBe('get_scope_saved_views_cmd#2');
		expect(await ahead.invoke('get_scope_saved_views_cmd', { scopePath: '/d' })).toBe('get_scope_saved_views_cmd#4');
		// Another folder's read and other commands go to the core.
		expect(await ahead.invoke('get_directory_column_layout_cmd', { directoryPath: '/e' })).toBe('get_directory_column_layout_cmd#5');
		expect(calls).toHaveLength(5);
	});

	it('hands a failed read to the call that takes it, and drops what is let go or left too long', async () => {
		vi.useFakeTimers();
		try {
			const { invoke, calls } = core();
			const ahead = new FolderReadAhead(invoke);
			ahead.start('/bad');
			await expect(ahead.invoke('get_scope_saved_views_cmd', { scopePath: '/bad' })).rejects.toBe('database is locked');
			const drop = ahead.start('/f.txt');
			drop();
			await ahead.invoke('is_workspace_cmd', { path: '/f.txt' });
			ahead.start('/late');
			await vi.advanceTimersByTimeAsync(READ_AHEAD_MS);
			await ahead.invoke('is_workspace_cmd', { path: '/late' });
			expect(calls.filter((c) => c.startsWith('is_workspace_cmd'))).toEqual([
				'is_workspace_cmd {"path":"/bad"}',
				'is_workspace_cmd {"path":"/f.txt"}',
				'is_workspace_cmd {"path":"/f.txt"}',
				'is_workspace_cmd {"path":"/late"}',
				'is_workspace_cmd {"path":"/late"}'
			]);
		} finally {
			vi.useRealTimers();
		}
	});
});
