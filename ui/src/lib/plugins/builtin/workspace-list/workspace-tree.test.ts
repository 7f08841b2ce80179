import { describe, expect, it } from 'vitest';
import { activeRowId, directoryChildren, pruneExpandedIds, rootWorkspaces, type ListedEntry } from './workspace-tree';
import { WorkspaceTree } from './workspace-tree.svelte';

const entry = (path: string, kind: 'file' | 'dir' | 'ws'): ListedEntry => ({
	name: path.split('/').pop()!,
	path,
	is_dir: kind !== 'file',
	is_file: kind === 'file',
	is_workspace: kind === 'ws'
});

describe('the Workspaces tree', () => {
	it('lists a workspace inside another only as its child', () => {
		expect(rootWorkspaces([{ path: '/a' }, { path: '/a/b' }, { path: '/ab' }]).map((w) => w.path)).toEqual(['/a', '/ab']);
	});

	it('orders child workspaces, folders, then files by name ignoring case, and drops ".."', () => {
		const rows = directoryChildren(
			'v:/w',
			'/w',
			[entry('/w/b.txt', 'file'), entry('/w/..', 'dir'), entry('/w/Zeta', 'dir'), entry('/w/A.txt', 'file'), entry('/w/inner', 'ws'), entry('/w/alpha', 'dir')],
			new Map([['/w/b.txt', 'F1']]),
			() => true
		);
		expect(rows.map((r) => [r.label, r.data.kind, r.data.fileId ?? null])).toEqual([
			['inner', 'childWorkspace', null],
			['alpha', 'folder', null],
			['Zeta', 'folder', null],
			['A.txt', 'file', null],
			['b.txt', 'file', 'F1']
		]);
		expect(rows[0].children?.map((c) => c.id)).toEqual([`pend:n:v:/w::/w/inner::${encodeURIComponent('/w/inner')}`]);
	});

	it('loads a child workspace with its own root, so its files carry its own ids', async () => {
		const listings: Record<string, ListedEntry[]> = { '/w': [entry('/w/inner', 'ws')], '/w/inner': [entry('/w/inner/n.txt', 'file')] };
		const asked: [string, unknown][] = [];
		const stored: Record<string, unknown> = { 'tree.expanded': ['v:/w', 'v:/forgotten'] };
		const tree = new WorkspaceTree({
			invoke: async <T,>(name: string, args: Record<string, unknown> = {}) => {
				asked.push([name, args]);
				if (name === 'read_directory') return (listings[args.path as string] ?? []) as T;
				if (name === 'get_workspace_files_cmd') return (args.path === '/w/inner' ? [{ id: 'INNER', path: '/w/inner/n.txt' }] : []) as T;
				return { name: 'Work' } as T;
			},
			known: () => [{ path: '/w', name: 'w' }],
			visible: () => true,
			storage: async () => ({ get: async (k) => stored[k], set: async (k, v) => void (stored[k] = v), delete: async () => {}, keys: async () => [] })
		});
		await tree.load();
		expect(stored['tree.expanded']).toEqual(['v:/w']);
		expect(tree.roots[0].label).toBe('Work');
		const inner = tree.roots[0].children![0];
		await tree.setExpanded([...tree.expanded, inner.id]);
		const file = tree.find(inner.id)!.children![0];
		expect([file.label, file.data.workspaceRootPath, file.data.fileId]).toEqual(['n.txt', '/w/inner', 'INNER']);
		expect(asked).toContainEqual(['read_directory', { path: '/w/inner', activeWorkspaceRoot: '/w/inner' }]);
		expect(pruneExpandedIds(['v:/w', inner.id, 'gone'], tree.roots)).toEqual(['v:/w', inner.id]);
	});

	it('marks the active file by path, else the deepest folder that holds the pane\'s folder', () => {
		const roots = [
			{
				id: 'v:/w',
				label: 'w',
				data: { kind: 'workspaceRoot' as const, workspaceRootPath: '/w', dirPath: '/w' },
				children: directoryChildren('v:/w', '/w', [entry('/w/d', 'dir'), entry('/w/f.txt', 'file')], new Map(), () => true)
			}
		];
		expect(activeRowId(roots, '/w/f.txt', '/w')).toBe('n:v:/w::/w/f.txt');
		expect(activeRowId(roots, null, '/w/d/deeper')).toBe('n:v:/w::/w/d');
		expect(activeRowId(roots, null, '/w')).toBe('v:/w');
	});
});
