// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { ToastOptions } from 'brenmoor-ui';
import type { FileOperation } from '../clipboard/clipboard-service.svelte';
import { makeFileEntry } from '../file-entry';
import { executeDropRequest, type DropEnvironment, type DropRequest } from './drop-execution';

const ok = (source: string, destination: string): FileOperation => ({ source, destination, success: true, error: null, was_renamed: null });
const failed = (source: string, error: string): FileOperation => ({ source, destination: '', success: false, error, was_renamed: null });

function fakeEnv(answers: Record<string, unknown> = {}, overrides: Partial<DropEnvironment> = {}) {
	const calls: Array<[string, unknown]> = [];
	const progress: Array<string | null> = [];
	const toasts: ToastOptions[] = [];
	const follows: [string, string[], string[]][] = [];
	const env: DropEnvironment = {
		invoke: async <T,>(name: string, args?: Record<string, unknown>) => {
			calls.push([name, args]);
			const answer = answers[name];
			if (answer instanceof Error) throw answer.message;
			return (typeof answer === 'function' ? answer(args) : (answer ?? null)) as T;
		},
		chooseConflict: vi.fn(async () => 'rename' as const),
		panes: () =>
			['/src', '/dest', '/elsewhere', '/dest/'].map((currentPath) => ({
				currentPath,
				files: currentPath === '/src' ? [makeFileEntry('a.txt', '/src/a.txt', { size: 5 }), makeFileEntry('photos', '/src/photos', { is_dir: true })] : [],
				follow: (path, removed, added) => void follows.push([path, [...removed], added.map((e) => `${e.path} ${e.name} ${e.size}`)])
			})),
		progress: (m) => progress.push(m),
		toast: (t) => toasts.push(t),
		...overrides
	};
	return { env, calls, progress, toasts, follows };
}

const move: DropRequest = { sources: ['/src/a.txt', '/src/photos'], folders: new Set(['/src/photos']), destDir: '/dest', operation: 'move' };

describe('executeDrop', () => {
	it('without clashes moves with "rename", follows the moves and has each affected folder follow once, the moved rows leaving', async () => {
		const updateMovedPaths = vi.fn(async () => 1);
		const announced: unknown[] = [];
		const { env, calls, progress, toasts, follows } = fakeEnv(
			{
				check_conflicts_cmd: [],
				move_files_cmd: [ok('/src/a.txt', '/dest/a.txt'), ok('/src/photos', '/dest/photos')],
				is_workspace_cmd: ({ path }: { path: string }) => path === '/dest'
			},
			{ favorites: () => ({ updateMovedPaths }), announce: (event, payload) => void announced.push([event, payload]) }
		);
		const rows = await executeDropRequest(env, move);
		expect(rows).toHaveLength(2);
		expect(env.chooseConflict).not.toHaveBeenCalled();
		expect(calls.filter(([n]) => n.endsWith('files_cmd'))).toEqual([
			['move_files_cmd', { sources: move.sources, destDir: '/dest', conflictResolution: 'rename' }]
		]);
		expect(updateMovedPaths).toHaveBeenCalledWith([
			{ from: '/src/a.txt', to: '/dest/a.txt' },
			{ from: '/src/photos', to: '/dest/photos' }
		]);
		// Each moved item is announced as renamed, the folder as a folder (its header follows that).
		expect(announced).toEqual([
			['core.file.renamed', { oldPath: '/src/a.txt', newPath: '/dest/a.txt' }],
			['core.directory.renamed', { oldPath: '/src/photos', newPath: '/dest/photos' }]
		]);
		// The source's parent and the destination are checked; only the Workspace Folder is reconciled.
		expect(calls.filter(([n]) => n === 'is_workspace_cmd').map(([, a]) => a)).toEqual([{ path: '/src' }, { path: '/dest' }]);
		expect(calls.filter(([n]) => n === 'reconcile_workspace_cmd')).toEqual([['reconcile_workspace_cmd', { path: '/dest', allowHashRecovery: false }]]);
		// The moved entries come into the destination as the source's listing had them.
		expect(follows).toEqual([
			['/dest', ['/src/a.txt', '/src/photos'], ['/dest/a.txt a.txt 5', '/dest/photos photos 0']],
			['/src', ['/src/a.txt', '/src/photos'], []]
		]);
		expect(progress).toEqual(['Moving 2 files...', null]);
		expect(toasts).toEqual([]);
	});

	it('holds the changed folders\' updates until it has followed, the destination first and the source folder in a task of its own', async () => {
		const log: string[] = [];
		const { env } = fakeEnv(
			{ check_conflicts_cmd: [], move_files_cmd: () => (log.push('moved'), [ok('/src/a.txt', '/dest/a.txt')]) },
			{
				panes: () =>
					['/src', '/dest'].map((currentPath) => ({
						currentPath,
						files: [],
						hold: (path: string) => (log.push(`hold ${path}`), () => log.push(`release ${path}`)),
						follow: (path: string) => {
							log.push(`follow ${path}`);
							queueMicrotask(() => log.push(`microtask after ${path}`));
							setTimeout(() => log.push(`task after ${path}`), 0);
						}
					}))
			}
		);
		await executeDropRequest(env, { ...move, sources: ['/src/a.txt'] });
		expect(log.slice(0, 7)).toEqual(['hold /dest', 'hold /src', 'moved', 'follow /dest', 'microtask after /dest', 'task after /dest', 'follow /src']);
		expect(log.filter((l) => l.startsWith('release'))).toEqual(['release /dest', 'release /src']);
		expect(log.indexOf('release /dest')).toBeGreaterThan(log.indexOf('follow /src'));
	});

	it('asks about the source folder and the destination together, not one after the other', async () => {
		const asked: string[] = [];
		let answer!: () => void;
		const held = new Promise<void>((resolve) => (answer = resolve));
		const { env, calls } = fakeEnv({
			check_conflicts_cmd: [],
			move_files_cmd: [ok('/src/a.txt', '/dest/a.txt')],
			is_workspace_cmd: async ({ path }: { path: string }) => {
				asked.push(path);
				if (asked.length === 2) answer();
				await held;
				return path === '/src';
			}
		});
		expect(await executeDropRequest(env, { ...move, sources: ['/src/a.txt'], folders: new Set() })).toHaveLength(1);
		expect(asked).toEqual(['/src', '/dest']);
		expect(calls.filter(([n]) => n === 'reconcile_workspace_cmd')).toEqual([['reconcile_workspace_cmd', { path: '/src', allowHashRecovery: false }]]);
	});

	it('runs nothing when the conflict dialog is closed without a choice', async () => {
		const { env, calls, progress } = fakeEnv({ check_conflicts_cmd: ['a.txt'] }, { chooseConflict: vi.fn(async () => null) });
		expect(await executeDropRequest(env, { ...move, operation: 'copy' })).toBeNull();
		expect(env.chooseConflict).toHaveBeenCalledWith(['a.txt'], 'copy');
		expect(calls.map(([n]) => n)).toEqual(['check_conflicts_cmd']);
		expect(progress).toEqual([null]);
	});

	it('copies with the chosen resolution, reconciling only the destination, whose pane alone follows', async () => {
		const { env, calls, progress, follows } = fakeEnv(
			{ check_conflicts_cmd: ['a.txt'], copy_files_cmd: [ok('/src/a.txt', '/src/a (1).txt')], is_workspace_cmd: true },
			{ chooseConflict: vi.fn(async () => 'skip' as const) }
		);
		await executeDropRequest(env, { sources: ['/src/a.txt'], folders: new Set(), destDir: '/src', operation: 'copy' });
		expect(calls.find(([n]) => n === 'copy_files_cmd')?.[1]).toMatchObject({ conflictResolution: 'skip' });
		expect(calls.filter(([n]) => n === 'is_workspace_cmd').map(([, a]) => a)).toEqual([{ path: '/src' }]);
		expect(progress[0]).toBe('Copying 1 file...');
		expect(follows).toEqual([['/src', [], []]]);
	});

	it('reports a failed drop with the core message, and failed rows counted', async () => {
		const gone = fakeEnv({ check_conflicts_cmd: [], move_files_cmd: new Error('Destination does not exist: /dest') });
		expect(await executeDropRequest(gone.env, move)).toBeNull();
		expect(gone.toasts).toMatchObject([{ message: 'Move failed', description: 'Destination does not exist: /dest', variant: 'error' }]);
		expect(gone.progress).toEqual(['Moving 2 files...', null]);

		const partly = fakeEnv({ check_conflicts_cmd: [], move_files_cmd: [ok('/src/a.txt', '/dest/a.txt'), failed('/src/photos', 'Permission denied (os error 13)')] });
		await executeDropRequest(partly.env, move);
		expect(partly.toasts).toMatchObject([
			{ message: 'Move completed with errors', description: '1 succeeded, 1 failed. Permission denied (os error 13)', variant: 'warning' }
		]);
		// Only what moved leaves the source folder's listing.
		expect(partly.follows).toEqual([
			['/dest', ['/src/a.txt'], ['/dest/a.txt a.txt 5']],
			['/src', ['/src/a.txt'], []]
		]);
	});

	it('moves nothing when the calendar transfer is called off', async () => {
		const transfer = { prepare: vi.fn(async () => null), apply: vi.fn(async () => {}) };
		const { env, calls } = fakeEnv({ check_conflicts_cmd: [] }, { calendarTransfer: () => transfer });
		expect(await executeDropRequest(env, move)).toEqual([]);
		expect(transfer.prepare).toHaveBeenCalledWith(move.sources, '/dest', 'move');
		expect(calls.map(([n]) => n)).toEqual(['check_conflicts_cmd']);
	});
});
