import { describe, expect, it, vi } from 'vitest';
import { createExplorerAPI, type ExplorerPaneSource } from './explorer-api';
import { createModulesAPI } from './modules-api';
import { createPathGuard } from './path-guard';

const HOME = '/home/p/.quorex';

/** The core's answers: links by path, and the home refused whatever the spelling. */
function core(links: Record<string, string> = {}, withCheck = false) {
	const calls: [string, Record<string, unknown> | undefined][] = [];
	const refuseHome = (path: string, given: string) => {
		if (path === HOME || path.startsWith(`${HOME}/`)) throw new Error(`Plugins cannot reach inside Quorex Home: ${given}`);
	};
	const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
		calls.push([command, args]);
		const path = String(args?.path);
		if (command === 'check_plugin_path_cmd') {
			if (!withCheck) throw new Error(`Permission denied: command "${command}" is not allowed. This plugin may need additional permissions.`);
			let at = path;
			while (links[at]) at = links[at].startsWith('/') ? links[at] : `${at.slice(0, at.lastIndexOf('/'))}/${links[at]}`;
			refuseHome(at, path);
			return { path: at, isDir: !at.includes('.') };
		}
		refuseHome(path, path);
		const name = path.slice(path.lastIndexOf('/') + 1);
		if (links[path]) return { path, name, is_dir: false, is_file: false, is_symlink: true, symlink_target: links[path] };
		return { path, name, is_dir: !name.includes('.'), is_file: name.includes('.') };
	});
	return { invoke: invoke as never, calls };
}

function pane(entries: string[] = ['/home/p/a.txt']) {
	let at = '/home/p';
	const source: ExplorerPaneSource & { activated: unknown[] } = {
		id: 'p1',
		activated: [],
		loading: () => false,
		entries: () => entries.map((path) => ({ path })),
		loadError: () => null,
		refresh: () => {},
		selectedPaths: () => [],
		setSelectedPaths: () => {},
		currentPath: () => at,
		canGoBack: () => true,
		canGoForward: () => false,
		canGoUp: () => true,
		navigateTo: (path) => void (at = path),
		back: () => void (at = '/home/p'),
		forward: () => {},
		up: () => void (at = '/home'),
		activate: (entry, options) => void source.activated.push([entry.path, options]),
		view: () => ({ mode: 'details', itemSize: null, columns: [], sorting: [] }),
		workspaceFolder: () => null
	};
	return source;
}

const hostOf = (source: ExplorerPaneSource) => ({ activePane: () => source, pane: () => source, pathEntry: async (path: string) => ({ path }) });

describe('a community plug-in steering a pane', () => {
	it.each([false, true])('is refused the home (the core has its own check: %s)', async (withCheck) => {
		const { invoke } = core({ '/home/p/way-in': `${HOME}/state`, '/home/p/hop': 'way-in' }, withCheck);
		const source = pane();
		const view = createExplorerAPI(hostOf(source), { guard: createPathGuard(invoke), canRead: true }).getActivePane()!;
		for (const path of [HOME, '/home/p/hop']) await expect(view.navigation.navigateTo(path)).rejects.toMatchObject({ code: 'permission-denied' });
		await view.navigation.navigateTo('/home/p/docs');
		expect(source.currentPath()).toBe('/home/p/docs');
	});

	it.each([
		['the home', HOME],
		['a folder below it', `${HOME}/state`],
		['a link whose target is in the home', '/home/p/way-in'],
		['a link to a link into the home', '/home/p/hop']
	])('is refused %s, and the pane stays where it was', async (_, path) => {
		const { invoke } = core({ '/home/p/way-in': `${HOME}/state`, '/home/p/hop': 'way-in' });
		const source = pane();
		const api = createExplorerAPI(hostOf(source), { guard: createPathGuard(invoke), canRead: true });
		const view = api.getActivePane()!;
		await expect(view.navigation.navigateTo(path)).rejects.toMatchObject({ code: 'permission-denied' });
		await expect(view.navigation.openPath(path)).rejects.toMatchObject({ code: 'permission-denied' });
		expect(source.currentPath()).toBe('/home/p');
		expect(source.activated).toEqual([]);
	});

	it('goes where the core resolved the path, and opens files as a plug-in call', async () => {
		const { invoke, calls } = core({ '/home/p/docs-link': '/home/p/docs' });
		const source = pane();
		const view = createExplorerAPI(hostOf(source), { guard: createPathGuard(invoke), canRead: true }).getActivePane()!;
		await view.navigation.navigateTo('/home/p/docs-link');
		expect(source.currentPath()).toBe('/home/p/docs');
		await view.navigation.openPath('/home/p/a.txt');
		expect(source.activated).toEqual([['/home/p/a.txt', { byPlugin: true }]]);
		expect(new Set(calls.map(([command]) => command))).toEqual(new Set(['check_plugin_path_cmd', 'get_path_entry_cmd']));
	});

	it('needs filesystem.read to move a pane, and sees no listing its own move produced without it', async () => {
		const { invoke } = core();
		const source = pane(['/home/p/a.txt']);
		const view = createExplorerAPI(hostOf(source), { guard: createPathGuard(invoke), canRead: false }).getActivePane()!;
		// Where the person is stays open to every plug-in.
		expect(view.listing.entries.map((e) => e.path)).toEqual(['/home/p/a.txt']);
		for (const move of [() => view.navigation.navigateTo('/etc'), () => view.navigation.openPath('/etc'), () => view.navigation.up(), () => view.navigation.back()])
			await expect(move()).rejects.toMatchObject({ code: 'permission-denied', message: 'filesystem.read is required' });
		expect(source.currentPath()).toBe('/home/p');

		// Another plug-in with the grant moves the pane: the one without it is shown nothing there.
		await createExplorerAPI(hostOf(source), { guard: createPathGuard(invoke), canRead: true }).getActivePane()!.navigation.navigateTo('/etc');
		expect(view.listing.entries).toEqual([]);
		expect(view.selection.paths).toEqual([]);
		// The person goes elsewhere: that listing is theirs again.
		source.navigateTo('/home/p');
		expect(view.listing.entries.map((e) => e.path)).toEqual(['/home/p/a.txt']);
	});
});

/** A pane with a history, as the person left it: `at` is the current entry. */
function historyPane(history: string[], at: number) {
	const source = pane();
	let index = at;
	const parent = (path: string) => path.slice(0, path.lastIndexOf('/')) || '/';
	const target = (move: string) => (move === 'back' ? history[index - 1] : move === 'forward' ? history[index + 1] : parent(history[index]));
	return Object.assign(source, {
		currentPath: () => history[index],
		back: () => void (index -= 1),
		forward: () => void (index += 1),
		up: () => void (history = [...history.slice(0, index + 1), parent(history[index])], (index += 1)),
		moveTarget: target
	});
}

describe('a community plug-in moving a pane by its history or to the parent', () => {
	it.each([
		['back', 'into the home', [`${HOME}/state`, '/home/p'], 1],
		['forward', 'into the home', ['/home/p', `${HOME}/plugins`], 0],
		['back', 'through a link into the home', ['/home/p/way-in', '/home/p'], 1],
		['up', 'from a folder the person opened in the home', ['/home/p', `${HOME}/state`], 1]
	] as const)('is refused %s %s, and the pane stays where it was', async (move, _, history, at) => {
		const { invoke } = core({ '/home/p/way-in': `${HOME}/state` });
		const source = historyPane([...history], at);
		const view = createExplorerAPI(hostOf(source), { guard: createPathGuard(invoke), canRead: true }).getActivePane()!;
		await expect(view.navigation[move]()).rejects.toMatchObject({ code: 'permission-denied' });
		expect(source.currentPath()).toBe(history[at]);
	});

	it('moves where the guard allows, and not when the history changed after the check', async () => {
		const { invoke } = core();
		const source = historyPane(['/home/p/docs', '/home/p', '/home/p/music'], 1);
		const view = createExplorerAPI(hostOf(source), { guard: createPathGuard(invoke), canRead: true }).getActivePane()!;
		await view.navigation.back();
		expect(source.currentPath()).toBe('/home/p/docs');
		await view.navigation.forward();
		await view.navigation.up();
		expect(source.currentPath()).toBe('/home');

		const racing = historyPane(['/home/p/docs', '/home/p'], 1);
		let checked = 0;
		const guard = async (path: string) => {
			if (checked++ === 0) racing.moveTarget = () => `${HOME}/state`;
			return createPathGuard(invoke)(path);
		};
		await expect(createExplorerAPI(hostOf(racing), { guard, canRead: true }).getActivePane()!.navigation.back()).rejects.toMatchObject({ code: 'aborted' });
		expect(racing.currentPath()).toBe('/home/p');
	});
});

describe('a community plug-in opening a centre tab', () => {
	const provider = { id: 'quorex.module.page-tab', allowedPositions: ['center'], statePaths: ['subjectPath', 'workspaceRootPath'] };
	const modulesHost = () => {
		const opened: unknown[] = [];
		return { opened, provider: () => provider, openCenter: async (_: string, state: unknown) => (opened.push(state), { moduleInstanceId: 'm1' }) };
	};

	it.each([
		['a note in the home', { subjectPath: `${HOME}/plugins/acme/note.md` }, /Quorex Home/],
		['a workspace root through a link', { subjectPath: '/home/p/a.md', workspaceRootPath: '/home/p/way-in' }, /Quorex Home/],
		['a path that is not text', { subjectPath: 7 }, /must be a path/]
	])('refuses %s', async (_, state, message) => {
		const { invoke } = core({ '/home/p/way-in': HOME });
		const host = modulesHost();
		const api = createModulesAPI(host, { pluginId: 'acme.x', permissions: new Set(['filesystem.read']), guard: createPathGuard(invoke) });
		await expect(api.openCenter(provider.id, state)).rejects.toThrow(message);
		expect(host.opened).toEqual([]);
	});

	it('needs filesystem.read for a path, and hands the resolved one on', async () => {
		const { invoke } = core({ '/home/p/n-link.md': '/home/p/n.md' });
		const host = modulesHost();
		await expect(
			createModulesAPI(host, { pluginId: 'acme.x', permissions: new Set(), guard: createPathGuard(invoke) }).openCenter(provider.id, { subjectPath: '/home/p/n.md' })
		).rejects.toThrow('filesystem.read is required');
		await createModulesAPI(host, { pluginId: 'acme.x', permissions: new Set(['filesystem.read']), guard: createPathGuard(invoke) }).openCenter(provider.id, {
			subjectPath: '/home/p/n-link.md',
			contentMode: 'file'
		});
		expect(host.opened).toEqual([{ subjectPath: '/home/p/n.md', contentMode: 'file' }]);
	});
});
