import { describe, expect, it, vi } from 'vitest';
import type { WorkspaceFolderSummary } from '$lib/session/known-workspaces';
import { buildTreeRows, cleanupConfirmMessage, cleanupResultAlert, countNoun, entryButtons, fileCountText, loadEntries } from './known-workspaces.logic';

const summary = (extra: Partial<WorkspaceFolderSummary> = {}): WorkspaceFolderSummary => ({
	workspaceId: 'id-' + (extra.rootPath ?? '/w'),
	rootPath: '/w',
	name: 'W',
	storageMode: 'portable',
	status: 'active',
	...extra
});

describe('tree rows', () => {
	it.each([
		[
			'natural order, folders once',
			['b/10.txt', 'b/9.txt', 'a.txt'],
			[
				['file', 0, 'a.txt'],
				['folder', 0, 'b'],
				['file', 1, '9.txt'],
				['file', 1, '10.txt']
			]
		],
		[
			'case and accents aside, nested folders, empty parts dropped',
			['Élan/x/B.md', 'elan/x/a.md', '/top//c.md'],
			[
				['folder', 0, 'top'],
				['file', 1, 'c.md'],
				['folder', 0, 'elan'],
				['folder', 1, 'x'],
				['file', 2, 'a.md'],
				['folder', 0, 'Élan'],
				['folder', 1, 'x'],
				['file', 2, 'B.md']
			]
		]
	])('%s', (_, paths, rows) => {
		expect(buildTreeRows(paths.map((path) => ({ path, filename: path.split('/').pop() ?? '' }))).map((r) => [r.kind, r.depth, r.name])).toEqual(
			rows
		);
	});

	it('a path with nothing left names the file by its filename and keeps its status', () => {
		expect(buildTreeRows([{ path: '/', filename: 'odd', status: 'missing' }])).toEqual([
			{ kind: 'file', depth: 0, name: 'odd', path: '/', status: 'missing' }
		]);
	});
});

describe('entry buttons', () => {
	const labels = (s: Partial<WorkspaceFolderSummary>) => entryButtons(summary(s)).map((b) => b.label);
	it.each([
		[{}, ['Open', 'Store Home', 'Hide from Workspaces', 'Remove…', 'New Tab']],
		[{ storageMode: 'local' as const, developerHidden: true }, ['Open', 'Make Portable', 'Show in Workspaces', 'Remove…', 'New Tab']],
		[{ status: 'missing' }, ['Hide from Workspaces', 'Forget']],
		[{ status: 'missing', storageMode: 'local' as const }, ['Locate Folder…', 'Hide from Workspaces', 'Remove…']]
	])('%j offers %j', (s, expected) => expect(labels(s)).toEqual(expected));
});

describe('loading entries', () => {
	it('orders by name then path, reads schema and files, and keeps each failure to its own entry', async () => {
		const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
			const path = args?.path;
			if (path === '/broken') throw 'Failed to open metadata.db: file is not a database';
			if (name === 'get_workspace_schema_cmd') return { name: path === '/b' ? '  Beta Notes ' : '   ', icon: 'brenmoor-mono:star' };
			// Members come by absolute path; the tree shows them below the root.
			return [
				{ path: `${path}/x/1.txt`, filename: '1.txt' },
				{ path: `${path}/gone.txt`, filename: 'gone.txt', status: 'missing' }
			];
		}) as never;
		const entries = await loadEntries(invoke, [
			summary({ rootPath: '/b', name: 'beta' }),
			summary({ rootPath: '/broken', name: 'Alpha', icon: 'brenmoor-mono:folder' }),
			summary({ rootPath: '/gone', name: 'álpha', status: 'missing' }),
			summary({ rootPath: '/a', name: 'Beta' })
		]);
		expect(entries.map((e) => [e.path, e.name, e.error, e.fileCount, e.missingCount, e.rows.length])).toEqual([
			['/broken', 'Alpha', 'Failed to open metadata.db: file is not a database', 0, 0, 0],
			['/gone', 'álpha', 'Folder unavailable', 0, 0, 0],
			['/a', 'Beta', null, 2, 1, 3],
			['/b', 'Beta Notes', null, 2, 1, 3]
		]);
		expect(entries[2].rows.map((r) => r.path)).toEqual(['gone.txt', 'x', 'x/1.txt']);
		expect(entries[0].icon).toBe('brenmoor-mono:folder');
		expect(entries[3].icon).toBe('brenmoor-mono:star');
		expect((invoke as ReturnType<typeof vi.fn>).mock.calls.some(([, a]) => (a as { path: string }).path === '/gone')).toBe(false);
	});
});

describe('clean-up texts', () => {
	it.each([
		[1, 'bundle', '1 bundle'],
		[0, 'bundle', '0 bundles'],
		[2, 'stale registry record', '2 stale registry records']
	])('%i %s is "%s"', (n, noun, text) => expect(countNoun(n, noun)).toBe(text));

	it('file counts', () => expect([fileCountText(1), fileCountText(0), fileCountText(2)]).toEqual(['1 file', '0 files', '2 files']));

	it('the confirmation for one candidate whose bundle goes to the trash', () => {
		expect(cleanupConfirmMessage({ candidateCount: 1, trashBundleCount: 1, registryOnlyCount: 0 })).toBe(
			'Quorex found 1 workspace to clean up.\n\n' +
				'1 bundle will be moved to Trash. 0 stale registry records will be removed because no canonical bundle can be safely deleted.\n\n' +
				'This includes missing roots and bundles with a missing schema, missing database, or database error.'
		);
	});

	it.each([
		[
			{ removedCount: 1, trashedBundleCount: 1, registryOnlyCount: 0, failures: [] },
			'Workspaces cleanup complete',
			'1 workspace removed: 1 bundle moved to Trash and 0 registry records removed.'
		],
		[
			{ removedCount: 0, trashedBundleCount: 0, registryOnlyCount: 2, failures: [{ rootPath: '/home/u/Old', error: 'Permission denied' }] },
			'Workspaces cleanup completed with errors',
			'0 workspaces removed: 0 bundles moved to Trash and 2 registry records removed.\n\n1 failure retained in the registry:\n/home/u/Old: Permission denied'
		]
	])('the result %j', (result, title, message) => expect(cleanupResultAlert(result)).toEqual({ title, message }));
});
