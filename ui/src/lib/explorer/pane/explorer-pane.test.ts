import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import type { CenterTabSnapshot } from '$lib/layout/center/tab-context.svelte';
import { TabContext } from '$lib/layout/center/tab-context.svelte';
import { makeFileEntry, type FileEntry } from '../file-entry';
import { afterFirstPaint } from '../view-model/test-entries';
import { ExplorerRuntime, type ExplorerRuntimeOptions } from './explorer-pane.svelte';
import { OFF_THREAD_SORT_MIN } from '../view-model/sort-worker-client';
import { GlobalTagsService } from '$lib/workspace/tags/global-tags.svelte';
import { WorkspaceRepository } from '$lib/workspace/interface/workspace-repository.svelte';

const entry = (name: string, extra: Partial<FileEntry> = {}): FileEntry => makeFileEntry(name, `/d/${name}`, { size: 1, ...extra });

function fakeBridge(listing: Record<string, FileEntry[] | Error>, failures: Record<string, string> = {}) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const toasts: string[] = [];
	let handler: ((p: unknown) => void) | null = null;
	return {
		calls,
		toasts,
		emit: (payload: unknown) => handler?.(payload),
		opens: (path: string) => calls.filter((c) => c.name === 'open_directory_cmd' && c.args.path === path).length,
		releases: (path: string) => calls.filter((c) => c.name === 'release_directory_cmd' && c.args.path === path).length,
		bridge: {
			async invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
				calls.push({ name, args });
				if (name in failures) throw failures[name];
				if (name === 'rename_path_cmd') return `/d/${args.newName}` as T;
				if (name === 'open_directory_cmd') {
					const found = listing[args.path as string];
					if (found instanceof Error) throw found.message;
					return { path: args.path, entries: found ?? [], revision: { filesystemGeneration: 1 }, folderUnavailable: false } as T;
				}
				return undefined as T;
			},
			async listen<T>(_event: string, h: (p: T) => void) {
				handler = h as (p: unknown) => void;
				return () => (handler = null);
			},
			toastError: (message: string) => toasts.push(message)
		}
	};
}

function explorerTab(fake: ReturnType<typeof fakeBridge>, favorites?: ExplorerRuntimeOptions['favorites']) {
	const runtime = new ExplorerRuntime({ bridge: fake.bridge, favorites });
	const tab = new TabContext({
		environment: { directoryRuntime: runtime.tabRuntime, pane: { createExplorer: (pane) => runtime.createPane(pane) } }
	});
	tab.init();
	tab.directoryHost.onTabActivated();
	return { tab, runtime, explorer: () => tab.pane!.explorer as ReturnType<ExplorerRuntime['createPane']> };
}

describe('explorer pane', () => {
	it('lists the folder it navigates to, sorted for display', async () => {
		const fake = fakeBridge({ '/d': [entry('b.txt', { size: 5 }), entry('a.txt', { size: 9 })] });
		const { tab, explorer } = explorerTab(fake);
		await tab.pane!.navigation.navigateTo('/d');
		expect(explorer().fileSystem.isPending).toBe(false);
		expect(explorer().viewManager.displayOrderFiles.map((f) => f.name)).toEqual(['a.txt', 'b.txt']);
		expect(explorer().columns.visibleColumns.map((c) => c.definition.label)).toEqual(['Name', 'Kind', 'Modified', 'Size']);
	});

	it('releases each folder it opened when it moves on and when the tab closes', async () => {
		const fake = fakeBridge({ '/a': [entry('x')], '/b': [entry('y')] });
		const { tab } = explorerTab(fake);
		await tab.pane!.navigation.navigateTo('/a');
		await tab.pane!.navigation.navigateTo('/b');
		expect(fake.opens('/a')).toBe(fake.releases('/a'));
		expect(fake.releases('/b')).toBe(0);
		tab.destroy();
		expect(fake.opens('/b')).toBeGreaterThan(0);
		expect(fake.releases('/b')).toBe(fake.opens('/b'));
	});

	it.each([
		['the view its pane chose', { id: 'p', activeSavedViewsByScope: { '/ws': 'v2' } }, [{ selector: { path: '/ws' }, valuesOf: ['n'] }]],
		// The first view, sorted by name: its first rows need no values, only its catalog, asked once they are drawn.
		['the first view, for a pane with no choice', undefined, [{ selector: { path: '/ws' }, valuesOf: [] }]]
	])("start-up asks for a Workspace Folder's snapshot with the values of %s", async (_label, pane, snapshots) => {
		const fake = fakeBridge({});
		const answers: Record<string, unknown> = {
			is_workspace_cmd: true,
			inspect_portable_workspace_cmd: { hasPortableBundle: false },
			get_saved_views_cmd: [
				{ id: 'v1', name: 'A', viewMode: 'details', sortBy: 'name' },
				{ id: 'v2', name: 'B', viewMode: 'details', sortBy: 'prop_n' }
			]
		};
		const invoke = async <T,>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
			if (!(name in answers)) return fake.bridge.invoke<T>(name, args);
			fake.calls.push({ name, args });
			return answers[name] as T;
		};
		const runtime = new ExplorerRuntime({ bridge: { ...fake.bridge, invoke } });
		runtime.readAhead('/ws', pane);
		await vi.waitFor(() => expect(fake.calls.some((c) => c.name === 'get_saved_views_cmd')).toBe(true));
		await new Promise((r) => setTimeout(r, 0));
		expect(fake.calls.filter((c) => c.name === 'get_workspace_open_snapshot_cmd').map((c) => c.args)).toEqual(snapshots);
	});

	it('two tabs on one folder share one listing and keep it open until the last one closes', async () => {
		const fake = fakeBridge({ '/d': [entry('x')] });
		const runtime = new ExplorerRuntime({ bridge: fake.bridge });
		const env = { directoryRuntime: runtime.tabRuntime, pane: { createExplorer: (pane: never) => runtime.createPane(pane) } };
		const [one, two] = [new TabContext({ environment: env }), new TabContext({ environment: env })];
		for (const t of [one, two]) t.directoryHost.onTabActivated();
		await one.pane!.navigation.navigateTo('/d');
		await two.pane!.navigation.navigateTo('/d');
		one.destroy();
		expect(fake.releases('/d')).toBe(0);
		two.destroy();
		expect(fake.releases('/d')).toBe(fake.opens('/d'));
	});

	it('follows change events and reports a failed load', async () => {
		const fake = fakeBridge({ '/d': [entry('x')], '/gone': new Error('Failed to read /gone: No such file or directory (os error 2)') });
		const { tab, explorer } = explorerTab(fake);
		await tab.pane!.navigation.navigateTo('/d');
		fake.emit({ path: '/d', entries: [entry('x'), entry('new.txt')], revision: { filesystemGeneration: 2 }, folderUnavailable: false });
		expect(explorer().fileSystem.files.map((f) => f.name)).toEqual(['x', 'new.txt']);
		await tab.pane!.navigation.navigateTo('/gone');
		expect(explorer().fileSystem.loadError).toContain('os error 2');
		expect(fake.toasts).toEqual(['Could not refresh folder: Failed to read /gone: No such file or directory (os error 2)']);
	});

	it('renames and deletes through the core, keeping the selection on what is left', async () => {
		const fake = fakeBridge({ '/d': [entry('a.txt'), entry('b.txt')] });
		const { tab, explorer } = explorerTab(fake);
		await tab.pane!.navigation.navigateTo('/d');
		const [a, b] = explorer().viewManager.displayOrderFiles;
		explorer().viewManager.selectSingle(a);
		expect(await explorer().rename(a, '  c.txt ')).toBe('/d/c.txt');
		expect(fake.calls.find((c) => c.name === 'rename_path_cmd')?.args).toEqual({ path: '/d/a.txt', newName: 'c.txt' });
		expect(explorer().viewManager.selectedPaths).toEqual(['/d/c.txt']);
		expect(await explorer().rename(b, 'b.txt')).toBeNull();
		expect(await explorer().rename(b, '   ')).toBeNull();
		expect(fake.calls.filter((c) => c.name === 'rename_path_cmd')).toHaveLength(1);
		await explorer().deleteSelected();
		expect(fake.calls.find((c) => c.name === 'delete_files_cmd')?.args).toEqual({ paths: ['/d/c.txt'] });
		expect(explorer().viewManager.selectedPaths).toEqual([]);
	});

	it.each([
		['rename_path_cmd', 'Failed to rename /d/a.txt: Permission denied (os error 13)', 'Could not rename a.txt: '],
		['delete_files_cmd', 'Failed to trash /d/a.txt: Permission denied (os error 13)', 'Could not delete: ']
	])('a failing %s shows the core message and keeps the selection', async (command, message, prefix) => {
		const fake = fakeBridge({ '/d': [entry('a.txt')] }, { [command]: message });
		const { tab, explorer } = explorerTab(fake);
		await tab.pane!.navigation.navigateTo('/d');
		const [a] = explorer().viewManager.displayOrderFiles;
		explorer().viewManager.selectSingle(a);
		if (command === 'rename_path_cmd') expect(await explorer().rename(a, 'z.txt')).toBeNull();
		else await explorer().deleteSelected();
		expect(fake.toasts).toEqual([prefix + message]);
		expect(explorer().viewManager.selectedPaths).toEqual(['/d/a.txt']);
	});

	it('refuses forbidden characters before the core, and after a rename moves favourites and reloads the folder', async () => {
		const fake = fakeBridge({ '/d': [entry('a.txt')] });
		const moved: unknown[][] = [];
		const { tab, explorer } = explorerTab(fake, { updatePath: (...change) => moved.push(change) });
		await tab.pane!.navigation.navigateTo('/d');
		const [a] = explorer().viewManager.displayOrderFiles;
		expect(await explorer().rename(a, 'a:b')).toBeNull();
		expect(fake.toasts).toEqual(['Could not rename a.txt: Invalid characters in filename']);
		expect(fake.calls.some((c) => c.name === 'rename_path_cmd')).toBe(false);
		const opensBefore = fake.opens('/d');
		expect(await explorer().rename(a, 'b.txt')).toBe('/d/b.txt');
		expect(moved).toEqual([['/d/a.txt', '/d/b.txt']]);
		expect(fake.opens('/d')).toBe(opensBefore + 1);
	});

	it('renames in place as the command does: the rating and tags follow the file, the event is sent, the focus follows', async () => {
		const fake = fakeBridge({ '/d': [entry('a.txt')] });
		const ratings: Record<string, number> = { '/d/a.txt': 3 };
		const tags: Record<string, string[]> = { '/d/a.txt': ['x'] };
		const workspace = {
			getRating: (p: string) => ratings[p] ?? 0,
			setRating: (p: string, r: number) => void (r ? (ratings[p] = r) : delete ratings[p]),
			getTagNames: (p: string) => tags[p] ?? [],
			setTagNames: (p: string, t: string[]) => void (t.length ? (tags[p] = t) : delete tags[p])
		};
		const events: { id: string; payload: unknown }[] = [];
		const runtime = new ExplorerRuntime({ bridge: fake.bridge, workspace: () => workspace, events: { emit: (id, payload) => events.push({ id, payload }) } });
		const tab = new TabContext({ environment: { directoryRuntime: runtime.tabRuntime, pane: { createExplorer: (pane) => runtime.createPane(pane) } } });
		tab.init();
		tab.directoryHost.onTabActivated();
		await tab.pane!.navigation.navigateTo('/d');
		const pane = tab.pane!.explorer as ReturnType<ExplorerRuntime['createPane']>;
		const [a] = pane.viewManager.displayOrderFiles;
		pane.viewManager.selectSingle(a);
		expect(await pane.rename(a, 'b.txt')).toBe('/d/b.txt');
		expect([ratings, tags]).toEqual([{ '/d/b.txt': 3 }, { '/d/b.txt': ['x'] }]);
		expect(events).toEqual([{ id: 'core.file.renamed', payload: { oldPath: '/d/a.txt', newPath: '/d/b.txt' } }]);
		expect([pane.viewManager.selectedPaths, pane.viewManager.selectedFile?.path]).toEqual([['/d/b.txt'], '/d/b.txt']);
	});

	describe('closing the tab', () => {
		/** Stands in for the sort worker; never answers, so the sort is still running when the tab closes. */
		class FakeWorker {
			static made: FakeWorker[] = [];
			terminated = false;
			onmessage: unknown = null;
			onerror: unknown = null;
			onmessageerror: unknown = null;
			constructor() {
				FakeWorker.made.push(this);
			}
			postMessage() {}
			terminate() {
				this.terminated = true;
			}
		}
		afterEach(() => vi.unstubAllGlobals());

		it('stops the sort worker of a large folder and makes no new one', async () => {
			FakeWorker.made = [];
			vi.stubGlobal('Worker', FakeWorker);
			const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
			const big = Array.from({ length: OFF_THREAD_SORT_MIN }, (_, i) => entry(`f${i}.txt`, { size: i }));
			const fake = fakeBridge({ '/big': big });
			const { tab, explorer } = explorerTab(fake);
			await tab.pane!.navigation.navigateTo('/big');
			const pane = explorer();
			expect(pane.viewManager.displayOrderFiles).toHaveLength(big.length);
			await afterFirstPaint();
			expect(FakeWorker.made).toHaveLength(1);
			tab.destroy();
			await Promise.resolve();
			expect(FakeWorker.made.map((w) => w.terminated)).toEqual([true]);
			pane.viewManager.sort.criteria = [{ property: 'size', order: 'desc' }] as never;
			void pane.viewManager.displayOrderFiles;
			expect(FakeWorker.made).toHaveLength(1);
			expect(warn).not.toHaveBeenCalled();
			warn.mockRestore();
		});
	});
});

describe('saved view state', () => {
	const storedTab = (id: string, pane: Record<string, unknown>) =>
		({ kind: 'explorer', id, pinned: false, pane: { id: `${id}-p`, path: '/d', historyStack: ['/d'], historyIndex: 0, ...pane } }) as CenterTabSnapshot;

	it('shows a stored sort, filter, grouping, view mode and selection, and stores the user’s own', async () => {
		const fake = fakeBridge({ '/d': [entry('a.txt', { size: 9 }), entry('b.txt', { size: 5 }), entry('c.md', { size: 1 })] });
		const runtime = new ExplorerRuntime({ bridge: fake.bridge });
		const scheduleLayoutSave = vi.fn();
		const environment = { directoryRuntime: runtime.tabRuntime, pane: { createExplorer: runtime.paneEnvironment.createExplorer, scheduleLayoutSave } };
		const open = async (snapshot: CenterTabSnapshot) => {
			const tab = await TabContext.fromCenterSnapshot(snapshot, true, environment);
			tab.directoryHost.onTabActivated();
			await tab.pane!.explorer!.navigate('/d');
			return { tab, vm: (tab.pane!.explorer as ReturnType<ExplorerRuntime['createPane']>).viewManager };
		};
		const onlyText = { logic: 'and', children: [{ type: 'condition', id: 'f1', property: 'name', operator: 'contains', value: '.txt' }] };
		const { tab, vm } = await open(
			storedTab('t1', { viewMode: 'grid', sortCriteria: [{ property: 'size', order: 'asc' }], filterGroup: onlyText, groupBy: 'extension', groupDirection: 'desc', selectedPaths: ['/d/b.txt'] })
		);
		expect(vm.viewMode).toBe('grid');
		expect(vm.sort.criteria).toEqual([{ property: 'size', order: 'asc' }]);
		expect(vm.group.groupBy).toBe('extension');
		expect(vm.group.direction).toBe('desc');
		expect(vm.selectedPaths).toEqual(['/d/b.txt']);
		expect(vm.displayOrderFiles.map((f) => f.name)).toEqual(['b.txt', 'a.txt']);

		flushSync();
		expect(scheduleLayoutSave).not.toHaveBeenCalled();
		vm.sortOrder = 'desc';
		vm.applyFileSelectionClick(vm.displayOrderFiles, vm.displayOrderFiles[0], false, false);
		flushSync();
		expect(scheduleLayoutSave).toHaveBeenCalled();
		const saved = tab.toCenterSnapshot() as Extract<CenterTabSnapshot, { kind: 'explorer' }>;
		expect(saved.pane).toMatchObject({ viewMode: 'grid', sortCriteria: [{ property: 'size', order: 'desc' }], groupBy: 'extension', selectedPaths: ['/d/a.txt'] });
		expect(saved.pane.filterGroup).toMatchObject(onlyText);

		// A duplicate (or the Layout read back) shows the same.
		const copy = await open({ ...structuredClone(saved), id: 't2', pane: { ...structuredClone(saved.pane), id: 't2-p' } });
		expect(copy.vm.displayOrderFiles.map((f) => f.name)).toEqual(['a.txt', 'b.txt']);
		expect(copy.vm.selectedPaths).toEqual(['/d/a.txt']);
		expect(copy.vm.viewMode).toBe('grid');
	});
});

describe('Workspace Folder saved views', () => {
	it.each([
		['a Workspace Folder reads them from its schema', true, 'get_saved_views_cmd', { path: '/d' }],
		['another folder from its presentation', false, 'get_scope_saved_views_cmd', { scopePath: '/d' }]
	])('%s', async (_, workspace, command, args) => {
		const fake = fakeBridge({ '/d': [entry('a.txt', { size: 9 })] });
		const plain = fake.bridge.invoke;
		fake.bridge.invoke = async <T,>(name: string, a: Record<string, unknown> = {}): Promise<T> => {
			const answer = await plain<T>(name, a);
			if (name === 'is_workspace_cmd') return workspace as T;
			if (name === 'get_saved_views_cmd') return [{ id: 'schema', name: 'Schema', viewMode: 'details' }] as T;
			// The folder's own views are asked for beside the Workspace Folder check; a Workspace Folder's come from its schema.
			if (name === 'get_scope_saved_views_cmd') return JSON.stringify([{ id: 'own', name: 'Own', viewMode: 'details' }]) as T;
			return answer;
		};
		const runtime = new ExplorerRuntime({ bridge: fake.bridge });
		const tab = new TabContext({ environment: { directoryRuntime: runtime.tabRuntime, pane: runtime.paneEnvironment } });
		tab.init();
		tab.directoryHost.onTabActivated();
		await tab.pane!.navigation.navigateTo('/d');
		await vi.waitFor(() => expect(fake.calls).toContainEqual({ name: command, args }), { timeout: 2000 });
		await vi.waitFor(() => expect(tab.pane!.views!.savedViews.map((v) => v.id)).toEqual([workspace ? 'schema' : 'own']), { timeout: 2000 });
		if (!workspace) expect(fake.calls.filter((c) => c.name === 'get_saved_views_cmd')).toEqual([]);
	});
});

describe('the Workspace Folder check of a navigation', () => {
	it('asks the core once per navigation, and again when the folder is refreshed', async () => {
		const fake = fakeBridge({ '/d': [entry('a.txt')], '/e': [entry('b.txt')] });
		const runtime = new ExplorerRuntime({ bridge: fake.bridge });
		const tab = new TabContext({ environment: { directoryRuntime: runtime.tabRuntime, pane: runtime.paneEnvironment } });
		tab.init();
		tab.directoryHost.onTabActivated();
		const checks = (path: string) => fake.calls.filter((c) => c.name === 'is_workspace_cmd' && c.args.path === path).length;
		await tab.pane!.navigation.navigateTo('/d');
		await tab.pane!.navigation.navigateTo('/e');
		expect([checks('/d'), checks('/e')]).toEqual([1, 1]);
		await tab.pane!.navigation.refresh();
		expect(checks('/e')).toBeGreaterThan(1);
	});
});

describe('a restored Workspace Folder', () => {
	it.each([
		['takes what its start-up read ahead for its check', false, 1, ['v1']],
		// A view saved after the read ahead: the binding asks anew, and shows the saved one.
		['reads them anew after a view is saved in between', true, 2, ['v1', 'v2']]
	])('asks for its saved views once per need: %s', async (_, saveBetween, reads, shown) => {
		const fake = fakeBridge({ '/ws': [entry('a.txt')] });
		const views: unknown[] = [{ id: 'v1', name: 'A', viewMode: 'details', sortBy: 'size', sortDirection: 'desc' }];
		const answers: Record<string, unknown> = {
			is_workspace_cmd: true,
			inspect_portable_workspace_cmd: { hasPortableBundle: false },
			get_workspace_id_cmd: 'w1',
			get_saved_views_cmd: views,
			save_workspace_view_cmd: null
		};
		const invoke = async <T,>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
			if (!(name in answers)) return fake.bridge.invoke<T>(name, args);
			fake.calls.push({ name, args });
			if (name === 'save_workspace_view_cmd') views.push(args.view);
			return structuredClone(answers[name]) as T;
		};
		const runtime = new ExplorerRuntime({ bridge: { ...fake.bridge, invoke } });
		const tab = new TabContext({ environment: { directoryRuntime: runtime.tabRuntime, pane: runtime.paneEnvironment } });
		tab.init();
		runtime.readAhead('/ws', tab.pane!);
		await vi.waitFor(() => expect(fake.calls.some((c) => c.name === 'get_saved_views_cmd')).toBe(true));
		if (saveBetween) await runtime.paneEnvironment.savedViews.service.saveView('/ws', { id: 'v2', name: 'B', viewMode: 'details' } as never, '/ws');
		tab.directoryHost.onTabActivated();
		await tab.pane!.navigation.restoreState('/ws', ['/ws'], 0, true);
		await vi.waitFor(() => expect(tab.pane!.views!.savedViews.map((v) => v.id)).toEqual(shown));
		await vi.waitFor(() => expect(tab.pane!.views!.activeSavedViewId).toBe('v1'));
		expect(fake.calls.filter((c) => c.name === 'get_saved_views_cmd' && c.args.path === '/ws')).toHaveLength(reads);
	});
});

describe('folder column layout', () => {
	/** A bridge whose core keeps one column layout text per folder, as the layout commands do. */
	function layoutKeepingBridge() {
		const fake = fakeBridge({ '/d': [entry('a.txt', { size: 9 })], '/e': [entry('b.txt', { size: 5 })] });
		const layouts = new Map<string, string>();
		const plain = fake.bridge.invoke;
		fake.bridge.invoke = async <T,>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
			if (name === 'set_directory_column_layout_cmd') layouts.set(args.directoryPath as string, args.columnConfigJson as string);
			if (name === 'get_directory_column_layout_cmd') {
				await plain(name, args);
				return (layouts.get(args.directoryPath as string) ?? null) as T;
			}
			if (name === 'get_scope_saved_views_cmd') {
				await plain(name, args);
				return null as T;
			}
			return plain<T>(name, args);
		};
		return { fake, layouts };
	}

	async function openOn(runtime: ExplorerRuntime, folder: string) {
		const tab = new TabContext({ environment: { directoryRuntime: runtime.tabRuntime, pane: runtime.paneEnvironment } });
		tab.init();
		tab.directoryHost.onTabActivated();
		await tab.pane!.navigation.navigateTo(folder);
		return tab.pane!.explorer as ReturnType<ExplorerRuntime['createPane']>;
	}
	const widthOf = (explorer: ReturnType<ExplorerRuntime['createPane']>, id: string) =>
		explorer.columns.visibleColumns.find((c) => c.id === id)?.width;

	it('keeps a resized column for its folder and shows it again in a pane opened later, only there', async () => {
		const { fake, layouts } = layoutKeepingBridge();
		const runtime = new ExplorerRuntime({ bridge: fake.bridge });
		const first = await openOn(runtime, '/d');
		const factory = widthOf(first, 'size')!;
		first.columns.setColumnWidth('size', factory + 60);
		await vi.waitFor(() => expect(layouts.has('/d')).toBe(true), { timeout: 2000 });
		const stored = JSON.parse(layouts.get('/d')!);
		expect(stored.columns.find((c: { id: string }) => c.id === 'size').width).toBe(factory + 60);

		const again = await openOn(runtime, '/d');
		expect(widthOf(again, 'size')).toBe(factory + 60);
		const other = await openOn(runtime, '/e');
		expect(widthOf(other, 'size')).toBe(factory);
		expect(fake.toasts).toEqual([]);
	});

	it.each([
		['loaded at once', true],
		['loaded when shown', false]
	])('shows the folder layout in a pane restored from the Layout (%s) without dropping its sort, and again after back and forward', async (_, loadPane) => {
		const { fake, layouts } = layoutKeepingBridge();
		const runtime = new ExplorerRuntime({ bridge: fake.bridge });
		const factory = widthOf(await openOn(runtime, '/e'), 'size')!;
		layouts.set('/d', JSON.stringify({ columns: [{ id: 'name', visible: true, width: 300, order: 0, frozen: false }, { id: 'size', visible: true, width: factory + 40, order: 1, frozen: false }] }));
		const snapshot = { kind: 'explorer', id: 'r', pinned: false, pane: { id: 'r-p', path: '/d', historyStack: ['/e', '/d'], historyIndex: 1, sortCriteria: [{ property: 'size', order: 'desc' }] } } as CenterTabSnapshot;
		const tab = await TabContext.fromCenterSnapshot(snapshot, loadPane, { directoryRuntime: runtime.tabRuntime, pane: runtime.paneEnvironment });
		tab.directoryHost.onTabActivated();
		await tab.ensureLoaded();
		const explorer = tab.pane!.explorer as ReturnType<ExplorerRuntime['createPane']>;
		expect(widthOf(explorer, 'size')).toBe(factory + 40);
		expect(widthOf(explorer, 'name')).toBe(300);
		// The Layout's own sort stays: the folder has no saved view to replace it.
		expect(explorer.viewManager.sort.criteria).toEqual([{ property: 'size', order: 'desc' }]);

		await tab.pane!.navigation.back();
		expect(widthOf(explorer, 'size')).toBe(factory);
		await tab.pane!.navigation.forward();
		expect(widthOf(explorer, 'size')).toBe(factory + 40);
	});
});

describe('pane search tags', () => {
	it('offers the profile’s global tags, loaded once, and sends a chosen tag by its id', async () => {
		const TAG = '0f8c2a4e-6b1d-4c3e-9a57-2d9e8b1f4a10';
		const fake = fakeBridge({ '/d': [entry('a.txt')] });
		const plain = fake.bridge.invoke;
		fake.bridge.invoke = async <T,>(name: string, a: Record<string, unknown> = {}): Promise<T> => {
			const answer = await plain<T>(name, a);
			if (name === 'list_global_tags_cmd') return [{ tagId: TAG, label: 'Urgent', colorJson: null }] as T;
			if (name === 'search_files_cmd') return { files: [], totalMatches: 0, truncated: false } as T;
			return answer;
		};
		const channel = { invoke: fake.bridge.invoke };
		const tags = new GlobalTagsService(channel);
		const runtime = new ExplorerRuntime({ bridge: fake.bridge, workspaceEnvironment: { channel, repository: new WorkspaceRepository(channel), globalTags: () => tags } });
		const tab = new TabContext({ environment: { directoryRuntime: runtime.tabRuntime, pane: runtime.paneEnvironment } });
		tab.init();
		tab.directoryHost.onTabActivated();
		await tab.pane!.navigation.navigateTo('/d');
		const search = (tab.pane!.explorer as ReturnType<ExplorerRuntime['createPane']>).paneSearch;
		const tagsField = () => search.fields.find((f) => f.id === 'tags')!;

		expect(tagsField().options).toEqual([]);
		await vi.waitFor(() => expect(tagsField().options).toEqual([{ id: TAG, value: 'Urgent' }]));
		// Reading the field again asks the core no second time.
		void tagsField();
		expect(fake.calls.filter((c) => c.name === 'list_global_tags_cmd')).toEqual([{ name: 'list_global_tags_cmd', args: { includeRetired: false } }]);

		search.filters.filterGroup = { logic: 'and', children: [{ type: 'condition', id: 'c1', property: 'tags', operator: 'contains', value: TAG }] };
		await search.flushSearch();
		const sent = fake.calls.find((c) => c.name === 'search_files_cmd')!.args.query as { filterGroup: { children: { value: unknown }[] } };
		expect(sent.filterGroup.children.map((c) => c.value)).toEqual([TAG]);
		tab.destroy();
	});
});
