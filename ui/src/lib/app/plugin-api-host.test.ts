import { createHmac } from 'node:crypto';
// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { windowPluginApiHost } from './plugin-api-host';
import { assetAddress } from './local-files';
import { createExternalPluginAPI, createPluginCallHandler } from '$lib/plugins/api/plugin-api';
import { cloneable } from '$lib/plugins/realm/realm-protocol';

vi.mock('$lib/plugins/api/notify-api', () => ({ createNotifyAPI: () => ({}) }));
vi.mock('$lib/plugins/api/modal-api', () => ({ createModalAPI: () => ({}) }));

type Fn = (...a: unknown[]) => Promise<any>;
type Members = Record<string, Record<string, Fn>>;

function pane(id: string, folder: string, workspace: { root?: string } = {}) {
	return {
		id,
		currentPath: folder,
		explorer: {
			fileSystem: { files: [{ path: `${folder}/a.md`, name: 'a.md' }], isLoading: false, loadError: null },
			columns: { allColumns: [{ id: 'name', width: 240, order: 0 }, { id: 'size', visible: false, width: 80, order: 1 }] },
			workspaceManager: {
				workspacePath: workspace.root ?? null,
				contains: (path: string) => !!workspace.root && path.startsWith(workspace.root),
				isWorkspace: async () => false
			}
		},
		view: { selectedPaths: [] as string[], viewMode: 'details', itemSize: null, sortCriteria: [{ property: 'modified', order: 'desc' }, { property: 'name', order: 'asc' }] },
		navigation: { canBack: false, canForward: false, canUp: true, navigateTo: vi.fn(async () => {}), back: vi.fn(), forward: vi.fn(), up: vi.fn() }
	};
}

function windowWith(permissions: string[], options: { confirm?: boolean; openedInstance?: string | null } = {}) {
	const first = pane('pane-1', '/home/u/Notes', { root: '/home/u/Notes' });
	const second = pane('pane-2', '/home/u/Loose');
	const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
		if (command === 'get_workspace_files_cmd') return [{ id: 'f1', path: `${String(args.path)}/a.md`, name: 'a.md' }];
		if (command === 'get_path_entry_cmd') return { path: args.path, name: 'b.txt', is_dir: false, is_file: true };
		if (command === 'check_plugin_path_cmd') return { path: args.path, isDir: true };
		return null;
	});
	const openPageTab = vi.fn(async () => {});
	const reveal = vi.fn(async (_path: string) => {});
	const openPageForFile = vi.fn(async () => true);
	const confirm = vi.fn(async () => options.confirm ?? true);
	const openModuleTab = vi.fn(async (..._args: unknown[]) => ({ status: 'replaced' as const, moduleInstanceId: options.openedInstance === undefined ? 'm-7' : options.openedInstance }));
	const providers: Record<string, { id: string; allowedPositions: string[] }> = {
		'acme.tool.board': { id: 'acme.tool.board', allowedPositions: ['center', 'right'] },
		'acme.tool.side': { id: 'acme.tool.side', allowedPositions: ['left'] }
	};
	const host = windowPluginApiHost({
		invoke: invoke as never,
		invokePlugin: vi.fn() as never,
		settings: () => undefined,
		events: undefined,
		config: { thumbnailsEnabled: true, thumbnailSize: 128, thumbnailQuality: 80, showHiddenFiles: false, showParentDirectory: false },
		state: { knownCollections: [{ workspaceId: 'w1', path: '/home/u/Notes', name: 'Notes' }], workspaceFolderSummaries: [] },
		panes: () => [first, second] as never,
		activePane: () => first as never,
		openPageTab,
		openPageForFile: openPageForFile as never,
		confirm,
		modules: { provider: (id) => providers[id], openCenter: (id, state, o) => openModuleTab(id, state, o) as never },
		files: { assetUrl: assetAddress, reveal, confirmReveal: async () => true }
	});
	const api = createExternalPluginAPI('acme.tool', permissions, {
		...host,
		clipboard: { writeText: async () => {}, readText: async () => '' },
		fetch,
		origin: 'http://h',
		quorexHome: () => '/home/u/.quorex'
	}) as unknown as Members;
	return { api, invoke, openPageTab, openPageForFile, confirm, openModuleTab, reveal, panes: { first, second } };
}

describe('a plug-in opening pages', () => {
	it("opens a member's page with its ids, the source pane as origin when that pane exists", async () => {
		const w = windowWith(['workspace-folders.read']);
		await w.api.workspaceFolders.openPage({ path: '/home/u/Notes/a.md' }, { sourcePaneId: 'pane-2', focusEditor: true });
		await w.api.workspaceFolders.openPage({ workspaceFolderId: 'w1', fileId: 'f1' }, { sourcePaneId: 'gone' });
		expect(w.openPageTab.mock.calls).toEqual([
			[
				{
					workspaceId: 'w1',
					workspaceRootPath: '/home/u/Notes',
					fileId: 'f1',
					subjectPath: '/home/u/Notes/a.md',
					subjectIsDir: false,
					originatingPaneId: 'pane-2',
					focusEditor: true
				}
			],
			[{ workspaceId: 'w1', workspaceRootPath: '/home/u/Notes', fileId: 'f1', subjectPath: '/home/u/Notes/a.md', subjectIsDir: false }]
		]);
	});

	it.each([
		{ name: 'creates after the user agrees', permissions: ['workspace-folders.write'], pane: 'pane-2', confirm: true, outcome: null, flow: true },
		{ name: 'reports a declined creation', permissions: ['workspace-folders.write'], pane: 'pane-2', confirm: false, outcome: { code: 'aborted', message: 'Workspace Folder creation was cancelled' }, flow: false },
		{ name: 'never creates for a reader', permissions: ['workspace-folders.read'], pane: 'pane-2', confirm: true, outcome: { code: 'not-found', message: 'Path is not in a known Workspace Folder' }, flow: false },
		{ name: 'never creates without a source pane', permissions: ['workspace-folders.write'], pane: 'gone', confirm: true, outcome: { code: 'not-found' }, flow: false }
	])('a path outside every Workspace Folder: $name', async ({ permissions, pane, confirm, outcome, flow }) => {
		const w = windowWith(permissions, { confirm });
		const opened = w.api.workspaceFolders.openPage({ path: '/home/u/Loose/b.txt' }, { sourcePaneId: pane });
		if (outcome) await expect(opened).rejects.toMatchObject(outcome);
		else await expect(opened).resolves.toBeUndefined();
		expect(w.openPageForFile.mock.calls.length).toBe(flow ? 1 : 0);
		if (flow) expect(w.openPageForFile).toHaveBeenCalledWith(w.panes.second, { path: '/home/u/Loose/b.txt', name: 'b.txt', is_dir: false, is_file: true });
		expect(w.openPageTab).not.toHaveBeenCalled();
	});
});

describe('a plug-in opening centre tabs through the window', () => {
	it("goes through the centre router in the source pane's group and reports its outcome", async () => {
		const w = windowWith([]);
		await expect(w.api.modules.openCenter('acme.tool.board', { n: 1 }, { sourcePaneId: 'pane-2' })).resolves.toEqual({ status: 'replaced', moduleInstanceId: 'm-7' });
		expect(w.openModuleTab).toHaveBeenCalledWith('acme.tool.board', { n: 1 }, { sourcePaneId: 'pane-2' });
		await expect(w.api.modules.openCenter('acme.tool.side', {})).rejects.toThrow('Module provider "acme.tool.side" is not allowed in center');
		expect(w.openModuleTab).toHaveBeenCalledTimes(1);
	});

	it('refuses a tab without a module instance', async () => {
		const w = windowWith([], { openedInstance: null });
		await expect(w.api.modules.openCenter('acme.tool.board', {})).rejects.toThrow('Center router returned a non-module tab for "acme.tool.board"');
	});
});

describe('the explorer panes as a plug-in sees them', () => {
	it("reads any pane's columns and sort criteria", () => {
		const w = windowWith([]);
		const view = w.api.explorer.getPane('pane-2') as unknown as { view: { columns: unknown; sorting: unknown; mode: string } };
		expect(view.view.mode).toBe('details');
		expect(view.view.columns).toEqual([
			{ id: 'name', visible: true, width: 240, order: 0 },
			{ id: 'size', visible: false, width: 80, order: 1 }
		]);
		expect(view.view.sorting).toEqual([
			{ property: 'modified', order: 'desc' },
			{ property: 'name', order: 'asc' }
		]);
	});

	it("reaches a frame as plain data, and a frame's pane actions go to that pane", async () => {
		await expect(
			createPluginCallHandler(() => windowWith([]).api as never, () => undefined).call('explorer.pane.navigation.navigateTo', ['pane-2', '/home/u/Loose'])
		).rejects.toThrow('filesystem.read is required');
		const w = windowWith(['filesystem.read']);
		const calls = createPluginCallHandler(
			() => w.api as never,
			() => undefined
		);
		// What the frame's port carries.
		const shown = cloneable(await calls.call('explorer.getActivePane', [])) as Record<string, any>;
		expect(structuredClone(shown)).toEqual(shown);
		expect(shown.listing.entries).toEqual([{ path: '/home/u/Notes/a.md', name: 'a.md' }]);
		expect(shown.navigation.currentPath).toBe('/home/u/Notes');
		expect(shown.workspaceFolder).toEqual({ id: 'w1', rootPath: '/home/u/Notes', available: true });
		await calls.call('explorer.pane.navigation.navigateTo', ['pane-2', '/home/u/Loose/sub/../x']);
		expect(w.panes.second.navigation.navigateTo).toHaveBeenCalledWith('/home/u/Loose/x');
		expect(w.invoke).toHaveBeenCalledWith('check_plugin_path_cmd', { path: '/home/u/Loose/x' }, { plugin: 'acme.tool' });
		await calls.call('explorer.pane.selection.set', ['pane-1', ['/home/u/Notes/a.md', '/nowhere']]);
		expect(w.panes.first.view.selectedPaths).toEqual(['/home/u/Notes/a.md']);
		await expect(calls.call('explorer.pane.navigation.navigateTo', ['pane-9', '/x'])).rejects.toThrow('Explorer pane is not open: pane-9');
		await expect(calls.call('explorer.pane.listing.entries', ['pane-1'])).rejects.toThrow('Unknown plugin API member');
	});

	it.each([
		['back', 1, '/home/u/.quorex/state', true, false],
		['forward', 1, '/home/u/.quorex/plugins', true, false],
		['up', 1, '/home/u', false, true],
		['back', 0, undefined, false, false],
		['forward', 2, undefined, false, false]
	] as const)('asks the core about the folder %s leads to from history entry %i before the pane moves', async (move, index, asked, refused, moved) => {
		const w = windowWith(['filesystem.read']);
		const history = ['/home/u/.quorex/state', '/home/u/Loose', '/home/u/.quorex/plugins'];
		Object.assign(w.panes.second.navigation, { history, historyIndex: index, currentPath: history[index], canBack: index > 0, canForward: index < 2 });
		const refusal = async (command: string, args: Record<string, unknown> = {}) => {
			if (command === 'check_plugin_path_cmd' && String(args.path).startsWith('/home/u/.quorex/')) throw new Error(`Plugins cannot reach inside Quorex Home: ${String(args.path)}`);
			return { path: args.path, name: 'x', is_dir: true, is_file: false };
		};
		w.invoke.mockImplementation(refusal as never);
		const calls = createPluginCallHandler(() => w.api as never, () => undefined);
		const moving = calls.call(`explorer.pane.navigation.${move}`, ['pane-2']);
		if (refused) await expect(moving).rejects.toThrow('Plugins cannot reach inside Quorex Home');
		else await moving;
		const checked = w.invoke.mock.calls.filter(([command]) => command === 'check_plugin_path_cmd').map(([, args]) => (args as { path: string }).path);
		expect(checked).toEqual(asked ? [asked] : []);
		expect(w.panes.second.navigation[move]).toHaveBeenCalledTimes(moved ? 1 : 0);
	});
});

describe('asset addresses', () => {
	it("a plug-in's address names the path the guard resolved, its id and the grant made for that id; the window's own carry the key", async () => {
		vi.stubGlobal('window', { __QUOREX__: { label: 'main', secret: 's', assets: 'k3y' } });
		try {
			const w = windowWith(['filesystem.read']);
			const grant = createHmac('sha256', 'k3y').update('acme.tool').digest('hex');
			await expect(w.api.files.toAssetUrl('/home/u/Loose/a#b.png')).resolves.toBe(`/__quorex/asset/home%2Fu%2FLoose%2Fa%23b.png?plugin=acme.tool&grant=${grant}`);
			expect(w.invoke).toHaveBeenCalledWith('check_plugin_path_cmd', { path: '/home/u/Loose/a#b.png' }, { plugin: 'acme.tool' });
			// The key itself never reaches the plug-in.
			expect(assetAddress('/home/u/Loose/a#b.png')).toBe('/__quorex/asset/k3y/home%2Fu%2FLoose%2Fa%23b.png');
		} finally {
			vi.unstubAllGlobals();
		}
	});
});

describe("the window's own calls on a path a plug-in names", () => {
	// "/home/u/Loose/ln" is a link to "/home/u/Real"; "/home/u/Loose/home" one to Quorex Home.
	const resolved = (path: string) => path.replace('/home/u/Loose/ln', '/home/u/Real').replace('/home/u/Loose/home', '/home/u/.quorex');
	const core = async (command: string, args: Record<string, unknown> = {}) => {
		const path = String(args.path);
		if (command === 'check_plugin_path_cmd') {
			if (resolved(path).startsWith('/home/u/.quorex')) throw new Error(`Plugins cannot reach inside Quorex Home: ${path}`);
			return { path: resolved(path), isDir: !path.endsWith('.txt') };
		}
		if (command === 'get_path_entry_cmd') return { path, name: path.slice(path.lastIndexOf('/') + 1), is_dir: false, is_file: true };
		if (command === 'is_workspace_cmd') return true;
		return null;
	};
	// Each member, and what the window did with the path: the paths it acted on.
	const members = [
		{
			member: 'files.revealPath',
			call: (w: ReturnType<typeof windowWith>, path: string) => w.api.files.revealPath(path),
			acted: (w: ReturnType<typeof windowWith>) => w.reveal.mock.calls.map(([p]) => p)
		},
		{
			member: 'workspaceFolders.isWorkspaceFolder',
			call: (w: ReturnType<typeof windowWith>, path: string) => w.api.workspaceFolders.isWorkspaceFolder(path),
			acted: (w: ReturnType<typeof windowWith>) => unrelayed(w, 'is_workspace_cmd')
		},
		{
			member: 'workspaceFolders.openPage',
			call: (w: ReturnType<typeof windowWith>, path: string) => w.api.workspaceFolders.openPage({ path: `${path}/b.txt` }, { sourcePaneId: 'pane-2' }),
			acted: (w: ReturnType<typeof windowWith>) => [
				...unrelayed(w, 'get_path_entry_cmd'),
				...w.openPageForFile.mock.calls.map((c) => (c as unknown as [unknown, { path: string }])[1].path)
			]
		}
	];
	const unrelayed = (w: ReturnType<typeof windowWith>, name: string) =>
		(w.invoke.mock.calls as unknown as [string, { path: string }, { plugin?: string }?][])
			.filter(([command, , options]) => command === name && !options?.plugin)
			.map(([, args]) => String(args.path));

	it.each(members)('$member acts on the path the core resolved, never on the link it was named by', async ({ call, acted, member }) => {
		const w = windowWith(['workspace-folders.write']);
		w.invoke.mockImplementation(core as never);
		await call(w, '/home/u/Loose/ln');
		const target = member === 'workspaceFolders.openPage' ? '/home/u/Real/b.txt' : '/home/u/Real';
		expect(acted(w)).toEqual(member === 'workspaceFolders.openPage' ? [target, target] : [target]);
		expect(w.invoke).toHaveBeenCalledWith('check_plugin_path_cmd', { path: member === 'workspaceFolders.openPage' ? '/home/u/Loose/ln/b.txt' : '/home/u/Loose/ln' }, { plugin: 'acme.tool' });
	});

	it.each(members)('$member does nothing with a path the core refuses', async ({ call, acted }) => {
		const w = windowWith(['workspace-folders.write']);
		w.invoke.mockImplementation(core as never);
		await expect(call(w, '/home/u/Loose/home')).rejects.toThrow('Plugins cannot reach inside Quorex Home');
		expect(acted(w)).toEqual([]);
	});

	it('answers that nothing at a path is no Workspace Folder', async () => {
		const w = windowWith(['workspace-folders.read']);
		w.invoke.mockImplementation((async (command: string, args: Record<string, unknown> = {}) => {
			if (command === 'check_plugin_path_cmd') throw new Error(`No such file or directory: ${String(args.path)}`);
			return true;
		}) as never);
		await expect(w.api.workspaceFolders.isWorkspaceFolder('/home/u/gone')).resolves.toBe(false);
		expect(unrelayed(w, 'is_workspace_cmd')).toEqual([]);
	});
});
