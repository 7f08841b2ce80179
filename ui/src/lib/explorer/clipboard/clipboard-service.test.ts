import { afterEach, describe, expect, it, vi } from 'vitest';
import { readExplorerClipboard } from '$lib/app/commands/clipboard-state';
import { ClipboardService, PASTE_PROGRESS_DELAY_MS, type FileOperation, type SystemFileClipboard, type SystemFileList } from './clipboard-service.svelte';

const ok = (source: string, destDir: string): FileOperation => ({
	source,
	destination: `${destDir}/${source.split('/').pop()}`,
	success: true,
	error: null,
	was_renamed: null
});

/**
 * The desktop shell's clipboard plug-in as a fake: what another program may put there (null for
 * text), and the notice of each change, which may never come.
 */
function fakeShell(initial: SystemFileList | null = null) {
	let held: SystemFileList | null = initial;
	let notify: (() => void) | null = null;
	const shell: SystemFileClipboard & {
		writes: unknown[];
		otherProgramSets(list: SystemFileList | null, options?: { notice: boolean }): Promise<void>;
	} = {
		writes: [],
		write: async (paths, operation) => {
			shell.writes.push({ paths: [...paths], operation });
			held = { paths: [...paths], operation, ours: true };
			notify?.();
		},
		read: async () => held,
		onChanged: async (handler) => {
			notify = handler;
			return () => (notify = null);
		},
		otherProgramSets: async (list, { notice } = { notice: true }) => {
			held = list && { ...list, ours: false };
			if (notice) notify?.();
			await new Promise((r) => setTimeout(r, 0));
		}
	};
	return shell;
}

/** A browser page: the shell refuses every call. */
const refusingShell = (): SystemFileClipboard => ({
	write: async () => Promise.reject('Command not found: plugin:clipboard|write_files'),
	read: async () => Promise.reject('Command not found: plugin:clipboard|read_files'),
	onChanged: async () => () => {}
});

function service(options: { system?: SystemFileClipboard; fail?: string; rows?: (args: { sources: string[]; destDir: string }) => FileOperation[] } = {}) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const favorites = { updateMovedPaths: vi.fn(async () => 1) };
	const announced: [string, { oldPath: string; newPath: string }][] = [];
	const refreshes = { count: 0 };
	const follows: [string, string[]][] = [];
	const clipboard = new ClipboardService({
		invoke: (async (name: string, args: Record<string, unknown>) => {
			calls.push({ name, args });
			if (options.fail) throw options.fail;
			const { sources, destDir } = args as { sources: string[]; destDir: string };
			return options.rows ? options.rows({ sources, destDir }) : sources.map((s) => ok(s, destDir));
		}) as never,
		system: options.system,
		favorites: () => favorites,
		announce: (event, payload) => void announced.push([event, payload]),
		panes: () => [{ currentPath: '/a', files: [], follow: (path, removed) => void follows.push([path, [...removed]]) }],
		refreshWorkspacePane: () => void refreshes.count++
	});
	const stop = clipboard.start();
	return { clipboard, calls, favorites, announced, refreshes, follows, stop };
}

let stops: (() => void)[] = [];
const started = (options: Parameters<typeof service>[0] = {}) => {
	const s = service(options);
	stops.push(s.stop);
	return s;
};
afterEach(() => {
	stops.forEach((s) => s());
	stops = [];
});

describe('ClipboardService', () => {
	it('moves a cut once: the second paste finds nothing and records no result', async () => {
		const s = started();
		s.clipboard.cut(['/a/x.txt', '/a/docs'], ['/a/docs']);
		expect(readExplorerClipboard()).toEqual({ paths: ['/a/x.txt', '/a/docs'], operation: 'cut' });
		const rows = await s.clipboard.paste('/b');
		expect(s.calls).toEqual([{ name: 'move_files_cmd', args: { sources: ['/a/x.txt', '/a/docs'], destDir: '/b', conflictResolution: 'rename' } }]);
		expect(rows).toHaveLength(2);
		expect(s.clipboard.takePasteToastOutcome()).toEqual({ kind: 'result', succeeded: 2, failed: 0 });
		expect(s.favorites.updateMovedPaths).toHaveBeenCalledWith([
			{ from: '/a/x.txt', to: '/b/x.txt' },
			{ from: '/a/docs', to: '/b/docs' }
		]);
		// Each moved item is announced as renamed, the folder as a folder (its header follows that).
		expect(s.announced).toEqual([
			['core.file.renamed', { oldPath: '/a/x.txt', newPath: '/b/x.txt' }],
			['core.directory.renamed', { oldPath: '/a/docs', newPath: '/b/docs' }]
		]);
		expect(s.refreshes.count).toBe(1);
		// The source folder's pane lets the moved rows go.
		expect(s.follows).toEqual([['/a', ['/a/x.txt', '/a/docs']]]);
		expect(readExplorerClipboard()).toBeNull();
		expect(await s.clipboard.paste('/c')).toBeNull();
		expect(s.calls).toHaveLength(1);
		expect(s.clipboard.takePasteToastOutcome()).toEqual({ kind: 'noop' });
	});

	it.each([
		['copy', 'copy_files_cmd'],
		['copySymlink', 'symlink_files_cmd']
	] as const)('keeps a %s after pasting it, through %s', async (op, command) => {
		const s = started();
		s.clipboard[op](['/a/x.txt']);
		await s.clipboard.paste('/b');
		await s.clipboard.paste('/c');
		expect(s.calls.map((c) => [c.name, c.args.destDir])).toEqual([
			[command, '/b'],
			[command, '/c']
		]);
		expect(s.clipboard.hasContent).toBe(true);
		expect(s.favorites.updateMovedPaths).not.toHaveBeenCalled();
	});

	it('leaves a cut pasted into its own folder where it is, counted as skipped, and moves the rest', async () => {
		const s = started();
		s.clipboard.cut(['/a/x.txt', '/b/y.txt']);
		const rows = await s.clipboard.paste('/a/');
		expect(s.calls).toEqual([{ name: 'move_files_cmd', args: { sources: ['/b/y.txt'], destDir: '/a/', conflictResolution: 'rename' } }]);
		expect(rows?.[0]).toMatchObject({ source: '/a/x.txt', destination: '/a/x.txt', success: true });
		expect(s.clipboard.takePasteToastOutcome()).toEqual({ kind: 'result', succeeded: 2, failed: 0 });
		s.clipboard.cut(['/a/x.txt']);
		await s.clipboard.paste('/a');
		expect(s.calls).toHaveLength(1);
		expect(s.favorites.updateMovedPaths).toHaveBeenCalledTimes(1);
		// A folder named with a trailing slash lies in its parent, not in itself; doubled slashes count once.
		s.clipboard.cut(['/a/b/', '/a/b/y.txt', '/a//z.txt']);
		await s.clipboard.paste('/a');
		expect(s.calls[1]).toEqual({ name: 'move_files_cmd', args: { sources: ['/a/b/y.txt'], destDir: '/a', conflictResolution: 'rename' } });
	});

	it('counts failed rows with the first failure\'s reason, and keeps a cut whose move failed as a whole', async () => {
		const partial = started({ rows: ({ sources, destDir }) => sources.map((src, i) => ({ ...ok(src, destDir), success: i !== 1, error: i === 1 ? 'denied' : null })) });
		partial.clipboard.cut(['/a/1', '/a/2', '/a/3']);
		await partial.clipboard.paste('/b');
		expect(partial.clipboard.takePasteToastOutcome()).toEqual({ kind: 'result', succeeded: 2, failed: 1, reason: 'denied' });
		const failing = started({ fail: 'Failed to move /a/1: Permission denied (os error 13)' });
		failing.clipboard.cut(['/a/1']);
		expect(await failing.clipboard.paste('/b')).toBeNull();
		expect(failing.clipboard.takePasteToastOutcome()).toEqual({ kind: 'error', reason: 'Failed to move /a/1: Permission denied (os error 13)' });
		expect(failing.clipboard.paths).toEqual(['/a/1']);
		expect(failing.clipboard.takePasteToastOutcome()).toBeNull();
	});

	it('ignores empty lists and a paste without a target', async () => {
		const s = started();
		s.clipboard.copy(['']);
		expect(s.clipboard.hasContent).toBe(false);
		s.clipboard.copy(['/a/x']);
		expect(await s.clipboard.paste('')).toBeNull();
		expect(s.calls).toEqual([]);
	});

	it('shows the progress of a paste that runs long, and none of a quick one', async () => {
		vi.useFakeTimers();
		try {
			const shown: (string | null)[] = [];
			let finish: () => void = () => {};
			const clipboard = new ClipboardService({
				invoke: (async (_name: string, args: { sources: string[]; destDir: string }) => {
					if (args.sources.length > 1) await new Promise<void>((r) => (finish = r));
					return args.sources.map((s) => ok(s, args.destDir));
				}) as never,
				refreshWorkspacePane: () => {},
				progress: (message) => shown.push(message)
			});
			clipboard.copy(['/a/x']);
			await clipboard.paste('/b');
			await vi.advanceTimersByTimeAsync(PASTE_PROGRESS_DELAY_MS * 2);
			expect(shown).toEqual([]);

			clipboard.cut(['/a/x', '/a/y']);
			const pasting = clipboard.paste('/b');
			await vi.advanceTimersByTimeAsync(PASTE_PROGRESS_DELAY_MS);
			expect(shown).toEqual(['Moving 2 files...']);
			finish();
			expect((await pasting)?.length).toBe(2);
			expect(shown).toEqual(['Moving 2 files...', null]);
		} finally {
			vi.useRealTimers();
		}
	});
});

describe('other programs’ file lists', () => {
	it('writes our cut and copy for other programs, not a link', async () => {
		const shell = fakeShell();
		const s = started({ system: shell });
		s.clipboard.cut(['/a/x']);
		s.clipboard.copySymlink(['/a/y']);
		s.clipboard.copy(['/a/z']);
		await Promise.resolve();
		expect(shell.writes).toEqual([
			{ paths: ['/a/x'], operation: 'cut' },
			{ paths: ['/a/z'], operation: 'copy' }
		]);
		// Our own list read back from the system is still ours.
		await s.clipboard.paste('/b');
		expect(s.calls.map((c) => c.args.sources)).toEqual([['/a/z']]);
	});

	it('pastes what was put on the clipboard last, ours or another program’s', async () => {
		const shell = fakeShell();
		const s = started({ system: shell });
		s.clipboard.copy(['/ours']);
		await shell.otherProgramSets({ paths: ['/theirs'], operation: 'copy' });
		expect(readExplorerClipboard()?.paths).toEqual(['/theirs']);
		await s.clipboard.paste('/d');
		s.clipboard.copy(['/ours-again']);
		await s.clipboard.paste('/d');
		expect(s.calls.map((c) => c.args.sources)).toEqual([['/theirs'], ['/ours-again']]);
	});

	// Our older copy never comes back once another program has taken the clipboard, whether its
	// notice came or not.
	it.each([
		['text', null, null],
		['a list of remote items only', { paths: ['smb://server/share/a.txt'], operation: 'copy' }, null],
		['a copied file', { paths: ['/theirs/a.txt'], operation: 'copy' }, ['copy_files_cmd', ['/theirs/a.txt']]],
		['a cut file', { paths: ['/theirs/a.txt'], operation: 'cut' }, ['move_files_cmd', ['/theirs/a.txt']]]
	] as const)('after our copy and then %s from another program, pastes only what that program put there', async (_, list, pasted) => {
		for (const notice of [true, false]) {
			const shell = fakeShell();
			const s = started({ system: shell });
			s.clipboard.copy(['/ours/q.txt']);
			await vi.waitFor(() => expect(shell.writes).toHaveLength(1));
			await shell.otherProgramSets(list && { ...list, paths: [...list.paths] }, { notice });
			await s.clipboard.paste('/d');
			await s.clipboard.paste('/e');
			const calls = s.calls.map((c) => [c.name, c.args.sources]);
			// A copy pastes twice, a cut once; nothing at all for text or remote items.
			const expected = pasted === null ? [] : pasted[0] === 'move_files_cmd' ? [pasted] : [pasted, pasted];
			expect(calls, `notice ${notice}`).toEqual(expected);
			expect(s.clipboard.paths).not.toContain('/ours/q.txt');
		}
	});

	it('keeps a link list put after another program’s list, which the system clipboard still holds', async () => {
		const shell = fakeShell({ paths: ['/theirs'], operation: 'copy' });
		const s = started({ system: shell });
		await vi.waitFor(() => expect(readExplorerClipboard()?.paths).toEqual(['/theirs']));
		s.clipboard.copySymlink(['/ours']);
		await s.clipboard.paste('/d');
		expect(s.calls.map((c) => [c.name, c.args.sources])).toEqual([['symlink_files_cmd', ['/ours']]]);
		await shell.otherProgramSets(null);
		expect(await s.clipboard.paste('/d')).toBeNull();
	});

	it('moves another program’s cut once and ends our cut when another program takes the clipboard', async () => {
		const shell = fakeShell();
		const s = started({ system: shell });
		s.clipboard.cut(['/ours']);
		await shell.otherProgramSets({ paths: ['/theirs/a'], operation: 'cut' });
		await s.clipboard.paste('/d');
		expect(s.calls).toEqual([{ name: 'move_files_cmd', args: { sources: ['/theirs/a'], destDir: '/d', conflictResolution: 'rename' } }]);
		expect(await s.clipboard.paste('/e')).toBeNull();
		expect(s.calls).toHaveLength(1);
		expect(readExplorerClipboard()).toBeNull();
	});

	it('reads a list already there at start and pastes nothing from a list without local files', async () => {
		const shell = fakeShell({ paths: ['/home/a.txt'], operation: 'copy' });
		const s = started({ system: shell });
		await vi.waitFor(() => expect(readExplorerClipboard()?.paths).toEqual(['/home/a.txt']));
		await shell.otherProgramSets({ paths: ['smb://server/share/a.txt', ''], operation: 'copy' });
		expect(readExplorerClipboard()).toBeNull();
		expect(await s.clipboard.paste('/d')).toBeNull();
		expect(s.calls).toEqual([]);
	});

	it('keeps the page’s own clipboard where the shell refuses, with no error', async () => {
		const s = started({ system: refusingShell() });
		s.clipboard.cut(['/a/x']);
		await s.clipboard.paste('/b');
		expect(s.clipboard.takePasteToastOutcome()).toEqual({ kind: 'result', succeeded: 1, failed: 0 });
	});
});
