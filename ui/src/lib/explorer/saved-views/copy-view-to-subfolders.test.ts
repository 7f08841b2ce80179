// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { makeFileEntry, type FileEntry } from '../file-entry';
import { collectCopyTargets, copyCountText, copyViewToTargets, copyWarningText } from './copy-view-to-subfolders';
import { CopyTargetCounter } from './copy-target-counter.svelte';
import type { SavedView } from '$lib/layout/views/saved-view-state.svelte';

const dir = (path: string, extra: Partial<FileEntry> = {}) => makeFileEntry(path.split('/').pop()!, path, { is_dir: true, ...extra });
const view: SavedView = { id: 'v1', name: 'By size', viewMode: 'details', sortCriteria: [{ property: 'size', order: 'desc' }] };

/** A fake core: folders, folder-scope lists, Workspace roots and their lists. */
function fakeCore(tree: Record<string, FileEntry[]>, options: { scopeViews?: Record<string, SavedView[]>; workspaces?: Record<string, SavedView[]>; failing?: Set<string> } = {}) {
	const scopeViews = new Map(Object.entries(options.scopeViews ?? {}));
	const workspaces = new Map(Object.entries(options.workspaces ?? {}));
	const invoke = vi.fn(async (name: string, args: Record<string, unknown> = {}): Promise<unknown> => {
		const path = (args.path ?? args.scopePath) as string;
		switch (name) {
			case 'read_directory':
				return tree[path] ?? [];
			case 'is_workspace_cmd':
				return workspaces.has(path);
			case 'get_saved_views_cmd':
				return workspaces.get(path) ?? [];
			case 'get_scope_saved_views_cmd': {
				const list = scopeViews.get(path);
				return list ? JSON.stringify(list) : null;
			}
			case 'save_workspace_view_cmd':
				workspaces.set(path, [...(workspaces.get(path) ?? []), args.view as SavedView]);
				return args.view;
			case 'upsert_scope_saved_view_cmd':
				if (options.failing?.has(path)) throw `Failed to write ${path}`;
				scopeViews.set(path, [...(scopeViews.get(path) ?? []), JSON.parse(args.viewJson as string)]);
				return null;
		}
		throw new Error(`unexpected ${name}`);
	});
	return { bridge: { invoke: invoke as never }, invoke, scopeViews, workspaces };
}

const visible = (e: { name: string }) => !e.name.startsWith('.');

describe('copying a view into subfolders', () => {
	it('immediate targets are the visible subfolders; nested ones go breadth first and never through a folder link', async () => {
		const { bridge } = fakeCore({
			'/r': [dir('/r/a'), dir('/r/.hidden'), makeFileEntry('f.txt', '/r/f.txt'), dir('/r/loop', { is_symlink: true }), dir('/r/b')],
			'/r/a': [dir('/r/a/x')],
			'/r/a/x': [],
			'/r/b': [],
			// The link points back up: entering it would never end.
			'/r/loop': [dir('/r/loop/a')]
		});
		expect(await collectCopyTargets('/r', 'immediate', visible, bridge)).toEqual(['/r/a', '/r/b']);
		expect(await collectCopyTargets('/r', 'nested', visible, bridge)).toEqual(['/r/a', '/r/b', '/r/a/x']);
	});

	it('150 subfolders: the warning shows, same-named views are skipped, a Workspace root gets it in its schema', async () => {
		const subfolders = Array.from({ length: 150 }, (_, i) => dir(`/r/s${i}`));
		const { bridge, scopeViews, workspaces, invoke } = fakeCore(
			{ '/r': subfolders },
			{ scopeViews: { '/r/s0': [{ ...view, id: 'other', name: ' By size ' }] }, workspaces: { '/r/s1': [] } }
		);
		const targets = await collectCopyTargets('/r', 'nested', visible, bridge);
		expect(copyCountText(targets.length, false, 'en-US')).toBe('150 folders will receive this view.');
		expect(copyWarningText(targets.length, 'en-US')).toBe('This will update 150 folders. This may take a while.');
		const summary = await copyViewToTargets(view, targets, bridge);
		expect(summary).toEqual({ added: 149, skipped: 1, failed: [], notProcessed: 0 });
		expect(workspaces.get('/r/s1')).toHaveLength(1);
		expect(scopeViews.has('/r/s1')).toBe(false);
		expect(invoke).toHaveBeenCalledWith('save_workspace_view_cmd', expect.objectContaining({ path: '/r/s1' }));
		const copied = scopeViews.get('/r/s2')![0];
		expect(copied).toMatchObject({ name: 'By size', sortCriteria: [{ property: 'size', order: 'desc' }] });
		expect(copied.id).not.toBe('v1');
	});

	it('records failures with their message and counts the rest as not processed after a cancel', async () => {
		const targets = ['/r/a', '/r/b', '/r/c', '/r/d'];
		const { bridge } = fakeCore({}, { failing: new Set(['/r/a']) });
		let done = 0;
		const summary = await copyViewToTargets(view, targets, bridge, { cancelled: () => done >= 2, onProgress: () => done++ });
		expect(summary).toEqual({ added: 1, skipped: 0, failed: [{ path: '/r/a', error: 'Failed to write /r/a' }], notProcessed: 2 });
	});

	it('only the latest count is shown, and a failed count reads as none', async () => {
		const pending: Record<string, (v: string[]) => void> = {};
		const counter = new CopyTargetCounter((depth) => new Promise((resolve) => (pending[depth] = resolve)));
		const first = counter.recount('immediate');
		const second = counter.recount('nested');
		pending.nested(['/a', '/b', '/c']);
		pending.immediate(['/a']);
		await Promise.all([first, second]);
		expect(counter.count).toBe(3);
		const failing = new CopyTargetCounter(async () => Promise.reject(new Error('gone')));
		await failing.recount('immediate');
		expect(failing.count).toBe(0);
		expect(copyCountText(0, false)).toBe('No subdirectories to update.');
		expect(copyCountText(1, false)).toBe('1 folder will receive this view.');
		expect(copyCountText(null, true)).toBe('Counting folders…');
	});
});
