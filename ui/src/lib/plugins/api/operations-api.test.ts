// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createExternalPluginAPI } from './plugin-api';
import { publicToStored, storedToPublic } from './workspace-folders-api';
import { stripRemoteCredentials } from './git-api';
import type { ExplorerPaneSource } from './explorer-api';

vi.mock('./notify-api', () => ({ createNotifyAPI: () => ({}) }));
vi.mock('./modal-api', () => ({ createModalAPI: () => ({}) }));

type Fn = (...a: unknown[]) => Promise<any>;
type Members = Record<string, Record<string, Fn>>;

const KNOWN = [
	{ workspaceId: 'w1', path: '/home/u/Notes', name: 'Notes' },
	{ workspaceId: 'w2', path: '/home/u/Notes/Inner', name: 'Inner' },
	{ workspaceId: 'w3', path: '/home/u/Hidden', name: 'Hidden', developerHidden: true },
	{ path: '/home/u/NoId', name: 'No id' }
];
// As the core answers: the schema document holds no properties; the property list does, a
// Select's options in its config, a Tags property's in the global tag list.
const SCHEMA = { version: 2, properties: [] };
const PROPERTIES = [
	{ id: 'p-tags', name: 'Tags', type: 'tags', config: null },
	{ id: 'p-stars', name: 'Stars', type: 'rating', config: null },
	{ id: 'p-sum', name: 'Sum', type: 'formula', config: null },
	{ id: 'p-kind', name: 'Kind', type: 'select', config: { options: [{ id: 'o-1', value: 'Draft', sortOrder: 0 }] } }
];
const GLOBAL_TAGS = [
	{ tagId: 't-a', label: 'a' },
	{ tagId: 't-b', label: 'b' }
];

function objectWith(permissions: string[], pane?: ExplorerPaneSource, opened: string[] = []) {
	const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
		switch (command) {
			case 'get_git_info_cmd':
				return { is_git_repo: true, branch: 'main', remote_url: 'https://me:secret@git.example/r.git', status: { modified: 0, untracked: 1, staged: 0 } };
			case 'get_repo_languages_cmd':
				return { languages: [{ name: 'C++', bytes: 300, percentage: 75 }], total_bytes: 400 };
			case 'get_workspace_files_cmd':
				return [{ id: 'f1', path: `${String(args.path)}/a.md`, name: 'a.md' }];
			case 'get_workspace_schema_cmd':
				return SCHEMA;
			case 'get_properties_cmd':
				return PROPERTIES;
			case 'list_global_tags_cmd':
				return GLOBAL_TAGS;
			case 'get_file_property_value_cmd':
				return args.propertyId === 'p-tags' ? { selectedOptions: ['t-b', 't-a'] } : { valueNumber: 4 };
			default:
				return null;
		}
	});
	const api = createExternalPluginAPI('acme.tool', permissions, {
		invoke,
		invokePlugin: vi.fn(),
		clipboard: { writeText: async () => {}, readText: async () => '' },
		fetch,
		origin: 'http://h',
		quorexHome: () => '/home/u/.quorex',
		workspaceFolders: { known: () => KNOWN, summaries: () => [] },
		explorer: { activePane: () => pane, pane: (id: string) => (pane?.id === id ? pane : undefined), pathEntry: async (path: string) => ({ path }) },
		modules: {
			provider: (id: string) =>
				(
					({
						'acme.tool.board': { id, allowedPositions: ['center'] },
						'acme.tool.side': { id, allowedPositions: ['sidebar'] },
						'quorex.terminal': { id, name: 'Terminal', allowedPositions: ['center'], reach: 'programs' },
						'quorex.web-browser': { id, name: 'Web Browser', allowedPositions: ['center'], reach: 'network' }
					}) as Record<string, unknown>
				)[id],
			openCenter: async (id: string) => (opened.push(id), { status: 'focused', moduleInstanceId: 'm-1' })
		}
	} as never) as unknown as Members;
	return { api, invoke };
}

describe('git for a community plug-in', () => {
	it('answers with a file permission and strips credentials from the remote', async () => {
		const { api } = objectWith(['filesystem.read']);
		await expect(api.git.getInfo('/src/repo/./')).resolves.toEqual({
			rootPath: '/src/repo',
			branch: 'main',
			detached: false,
			dirty: true,
			ahead: 0,
			behind: 0,
			remoteUrl: 'https://git.example/r.git'
		});
		await expect(api.git.getLanguages('/src/repo')).resolves.toEqual([{ language: 'C++', bytes: 300, share: 0.75 }]);
		expect(stripRemoteCredentials('git@github.com:o/r.git')).toBe('github.com:o/r.git');
	});

	it('is refused without one, before anything is sent', async () => {
		const { api, invoke } = objectWith(['workspace-folders.write']);
		await expect(api.git.getInfo('/src/repo')).rejects.toMatchObject({ code: 'permission-denied', message: 'filesystem.read is required' });
		await expect(api.git.getLanguages('/src/repo')).rejects.toMatchObject({ code: 'permission-denied' });
		expect(invoke).not.toHaveBeenCalled();
	});
});

describe('Workspace Folders for a community plug-in', () => {
	it('reads with workspace-folders.read: known folders, the inner owner of a path, tags in option order', async () => {
		const { api, invoke } = objectWith(['workspace-folders.read']);
		await expect(api.workspaceFolders.listKnown()).resolves.toEqual([
			{ id: 'w1', rootPath: '/home/u/Notes', name: 'Notes', available: true },
			{ id: 'w2', rootPath: '/home/u/Notes/Inner', name: 'Inner', available: true }
		]);
		await expect(api.workspaceFolders.getTags({ path: '/home/u/Notes/Inner/a.md' })).resolves.toEqual(['a', 'b']);
		expect(invoke).toHaveBeenCalledWith('get_workspace_files_cmd', { path: '/home/u/Notes/Inner' });
		await expect(api.workspaceFolders.getRating({ workspaceFolderId: 'w1', fileId: 'f1' })).resolves.toBe(4);
		const schema = await api.workspaceFolders.getSchema('w1');
		expect(schema.properties.map((p: { type: string; derived: boolean }) => [p.type, p.derived])).toEqual([
			['multi-select', false],
			['rating', false],
			['formula', true],
			['select', false]
		]);
		expect(schema.properties[3].options).toEqual([{ id: 'o-1', name: 'Draft' }]);
		await expect(api.workspaceFolders.getTags({ path: '/elsewhere/a.md' })).rejects.toMatchObject({ code: 'not-found', message: 'Path is not in a known Workspace Folder' });
	});

	it('refuses writes without workspace-folders.write, and everything without a folder permission', async () => {
		const reader = objectWith(['workspace-folders.read']);
		await expect(reader.api.workspaceFolders.setRating({ path: '/home/u/Notes/a.md' }, 3)).rejects.toMatchObject({
			code: 'permission-denied',
			message: 'workspace-folders.write is required'
		});
		const none = objectWith(['filesystem.write']);
		await expect(none.api.workspaceFolders.listKnown()).rejects.toThrow('workspace-folders.read is required');
		expect([...reader.invoke.mock.calls, ...none.invoke.mock.calls]).toEqual([]);
	});

	it('writes with workspace-folders.write, all values converted before anything is sent', async () => {
		const { api, invoke } = objectWith(['workspace-folders.write']);
		await api.workspaceFolders.setPropertyValues({ path: '/home/u/Notes/a.md' }, [
			{ propertyId: 'tags', value: ['t-a', 't-a', 't-b'] },
			{ propertyId: 'p-stars', value: 5 },
			{ propertyId: 'p-kind', value: 'o-1' }
		]);
		expect(invoke).toHaveBeenLastCalledWith('set_file_property_values_atomic_cmd', {
			workspacePath: '/home/u/Notes',
			filePath: '/home/u/Notes/a.md',
			filename: 'a.md',
			mutations: [
				{ propertyId: 'p-tags', value: { selectedOptions: ['t-a', 't-b'] } },
				{ propertyId: 'p-stars', value: { valueNumber: 5 } },
				{ propertyId: 'p-kind', value: { valueText: 'o-1' } }
			]
		});
		invoke.mockClear();
		await expect(
			api.workspaceFolders.setPropertyValues({ path: '/home/u/Notes/a.md' }, [
				{ propertyId: 'p-stars', value: 2 },
				{ propertyId: 'p-sum', value: 1 }
			])
		).rejects.toMatchObject({ code: 'unsupported', message: 'Property "p-sum" is read-only' });
		expect(invoke.mock.calls.map((c) => c[0])).not.toContain('set_file_property_values_atomic_cmd');
	});

	it.each([
		[{ id: 's', type: 'select', options: [{ id: 'y', value: 'x' }] }, 'x', 'Unknown property option'],
		[{ id: 'r', type: 'rating' }, 6, 'Rating must be between 0 and 5'],
		[{ id: 'n', type: 'number' }, Infinity, 'Expected a finite number'],
		[{ id: 'c', type: 'calendar' }, { kind: 'datetime', start: '2024-05-01T10:00:00' }, 'Datetime values require an explicit timezone offset'],
		[{ id: 'c', type: 'calendar' }, { kind: 'date', start: '2024-02-30' }, 'Invalid civil date'],
		[{ id: 'c', type: 'calendar' }, { kind: 'date', start: '2024-05-02', end: '2024-05-01' }, 'Calendar end must not precede its start'],
		[{ id: 'b', type: 'boolean' }, 'yes', 'Expected a boolean']
	])('refuses %j = %j', (property, value, message) => {
		expect(() => publicToStored({ name: '', ...property } as never, value)).toThrow(message);
	});

	it('reads and writes calendar values', () => {
		const p = { id: 'c', name: 'When', type: 'calendar' };
		const stored = publicToStored(p, { kind: 'date', start: '2024-05-01', end: '2024-05-03' });
		expect(stored).toEqual({ valueDate: Date.UTC(2024, 4, 1), valueDateEnd: Date.UTC(2024, 4, 3) });
		expect(storedToPublic(p, stored)).toEqual({ kind: 'date', start: '2024-05-01', end: '2024-05-03' });
		const instant = publicToStored(p, { kind: 'datetime', start: '2024-05-01T10:00:00+02:00' });
		expect(storedToPublic(p, instant)).toEqual({ kind: 'datetime', start: '2024-05-01T08:00:00.000Z' });
	});
});

describe('the explorer pane view and centre tabs', () => {
	const pane = (): ExplorerPaneSource => {
		let selected = ['/d/b.txt', '/d/gone.txt'];
		return {
			id: 'pane-1',
			loading: () => false,
			entries: () => [{ path: '/d/a.txt' }, { path: '/d/b.txt' }],
			loadError: () => null,
			refresh: () => {},
			selectedPaths: () => selected,
			setSelectedPaths: (paths) => (selected = paths),
			currentPath: () => '/d/',
			canGoBack: () => false,
			canGoForward: () => false,
			canGoUp: () => true,
			navigateTo: () => {},
			back: () => {},
			forward: () => {},
			up: () => {},
			activate: () => {},
			view: () => ({ mode: 'details', itemSize: null, columns: [], sorting: [] }),
			workspaceFolder: () => null
		};
	};

	it('is open without a permission: one live view per pane, selection limited to the listing', () => {
		const source = pane();
		const { api } = objectWith([], source);
		const view = api.explorer.getActivePane() as any;
		expect(api.explorer.getPane('pane-1')).toBe(view);
		expect(api.explorer.getPane('nope')).toBeNull();
		expect(view.navigation.currentPath).toBe('/d');
		expect(view.selection.entries).toEqual([{ path: '/d/b.txt' }]);
		view.selection.set(['/d/a.txt', '/d/missing.txt']);
		expect(view.selection.paths).toEqual(['/d/a.txt']);
		expect(view.view.options).toEqual({});
	});

	it('opens a module provider in the centre only when it allows that position', async () => {
		const { api } = objectWith([]);
		await expect(api.modules.openCenter('acme.tool.board', {})).resolves.toEqual({ status: 'focused', moduleInstanceId: 'm-1' });
		await expect(api.modules.openCenter('acme.tool.side', {})).rejects.toThrow('Module provider "acme.tool.side" is not allowed in center');
		await expect(api.modules.openCenter('acme.other', {})).rejects.toThrow('Unknown module provider: acme.other');
	});

	it.each([
		[[], 'quorex.terminal', 'Permission denied: "Terminal" runs programs, so plugins cannot open it; it opens only from your own action'],
		[['filesystem.write', 'network.fetch', 'clipboard.read'], 'quorex.terminal', 'runs programs'],
		[['filesystem.read'], 'quorex.web-browser', 'Permission denied: network.fetch is required to open "Web Browser"'],
		[['network.fetch'], 'quorex.web-browser', null]
	])('with %j, opening %s is refused unless a permission covers what it reaches', async (permissions, id, refusal) => {
		const opened: string[] = [];
		const { api } = objectWith(permissions as string[], undefined, opened);
		const opening = api.modules.openCenter(id as string, {});
		if (refusal) await expect(opening).rejects.toThrow(refusal as string);
		else await expect(opening).resolves.toEqual({ status: 'focused', moduleInstanceId: 'm-1' });
		expect(opened).toEqual(refusal ? [] : [id]);
	});
});
