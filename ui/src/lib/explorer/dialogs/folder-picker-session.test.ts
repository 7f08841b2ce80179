import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeFileEntry } from '../file-entry';
import { ExplorerRuntime, type ExplorerPane } from '../pane/explorer-pane.svelte';
import { folderPickerFavorites, type PickerFavorite } from './folder-picker';
import { FolderPickerSession, type FolderPickerHost } from './folder-picker-session';
import FolderPickerModal from './FolderPickerModal.svelte';
import { folderPickerHostFor, type FolderPickerCore } from './open-dialogs';
import type { PathBarHost } from '../pathbar/path-bar-host';

globalThis.ResizeObserver ??= class {
	observe() {}
	unobserve() {}
	disconnect() {}
} as unknown as typeof ResizeObserver;

afterEach(cleanup);

const FAVORITES: PickerFavorite[] = [
	{ id: 'sys-home', kind: 'location', label: 'Home', path: null, systemKey: 'home', parentId: null, order: 0 },
	{ id: 'sys-desktop', kind: 'location', label: 'Desktop', path: null, systemKey: 'desktop', parentId: null, order: 1 },
	{ id: 'f-notes', kind: 'file', label: 'notes.txt', path: '/home/ann/notes.txt', parentId: null, order: 2 },
	{ id: 'g-work', kind: 'group', label: 'Work', path: null, parentId: null, order: 3, collapsed: true },
	{ id: 'c-todo', kind: 'file', label: 'todo.md', path: '/work/todo.md', parentId: 'g-work', order: 0 },
	{ id: 'c-projects', kind: 'location', label: 'Projects', path: '/work/projects', parentId: 'g-work', order: 1 },
	{ id: 'orphan', label: 'Orphan', path: '/orphan', parentId: 'group-gone', order: 4 }
];

function setup(options: { failing?: string[]; home?: string; newTab?: string; storage?: Promise<void> } = {}) {
	const failing = new Set(options.failing ?? []);
	const opened: string[] = [];
	const released: string[] = [];
	const invoke = async <T,>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
		const path = String(args.path ?? '');
		if (name === 'open_directory_cmd') {
			opened.push(path);
			if (failing.has(path)) throw `Failed to read ${path}: No such file or directory (os error 2)`;
			const entries = [makeFileEntry('sub', `${path}/sub`, { is_dir: true }), makeFileEntry('a.txt', `${path}/a.txt`)];
			return { path, entries, revision: { filesystemGeneration: 1 }, folderUnavailable: false } as T;
		}
		if (name === 'release_directory_cmd') released.push(path);
		if (name === 'get_drives_cmd') return [{ path: '/', label: 'System', ejectable: false, drive_type: 'internal' }] as T;
		if (name === 'get_cloud_locations_cmd') return [] as T;
		return null as T;
	};
	const runtime = new ExplorerRuntime({ bridge: { invoke, listen: async () => () => {}, toastError: () => {} } });
	const core: FolderPickerCore & { systemPaths: Record<string, string>; loadSystemPaths: ReturnType<typeof vi.fn> } = {
		systemPaths: options.home === undefined ? { home: '/home/ann' } : options.home ? { home: options.home } : {},
		storageReady: () => options.storage ?? Promise.resolve(),
		loadSystemPaths: vi.fn(async () => {
			core.systemPaths = { home: '/home/loaded' };
		}),
		config: { defaultNewTabDirectory: options.newTab ?? '' },
		state: { favoritesItems: FAVORITES }
	};
	const host: FolderPickerHost = folderPickerHostFor(core, runtime);
	return { host, core, opened, released };
}

const historyOf = (s: FolderPickerSession) => [s.pane.navigation.history, s.pane.navigation.historyIndex];
const loadError = (s: FolderPickerSession) => (s.pane.explorer as ExplorerPane).fileSystem.loadError;

describe('folder picker session', () => {
	it('starts in the initial folder, else the new-tab folder', async () => {
		const { host, opened } = setup({ newTab: '/tab' });
		const given = new FolderPickerSession(host, '/work');
		await given.start();
		expect([given.currentPath, loadError(given)]).toEqual(['/work', null]);
		const fallback = new FolderPickerSession(host);
		await fallback.start();
		expect(fallback.currentPath).toBe('/tab');
		expect(opened).toEqual(['/work', '/tab']);
	});

	it('falls back once to home with a one-entry history when the start folder cannot be listed', async () => {
		const { host, opened } = setup({ failing: ['/gone'] });
		const session = new FolderPickerSession(host, '/gone');
		await session.start();
		expect(opened).toEqual(['/gone', '/home/ann']);
		expect([session.currentPath, loadError(session)]).toEqual(['/home/ann', null]);
		expect(historyOf(session)).toEqual([['/home/ann'], 0]);
	});

	it('shows the listing error when home cannot be listed either', async () => {
		const { host, opened } = setup({ failing: ['/gone', '/home/ann'] });
		const session = new FolderPickerSession(host, '/gone');
		await session.start();
		expect(opened).toEqual(['/gone', '/home/ann']);
		expect(session.currentPath).toBe('/home/ann');
		expect(loadError(session)).toBe('Failed to read /home/ann: No such file or directory (os error 2)');
		session.navigate('/work');
		await vi.waitFor(() => expect(loadError(session)).toBeNull());
	});

	it('does not fall back when home is the folder that failed', async () => {
		const { host, opened } = setup({ failing: ['/home/ann'] });
		const session = new FolderPickerSession(host);
		await session.start();
		expect(opened).toEqual(['/home/ann']);
		expect(loadError(session)).not.toBeNull();
	});

	it('loads the system paths when home is not known yet', async () => {
		const { host, core, opened } = setup({ home: '' });
		const session = new FolderPickerSession(host);
		await session.start();
		expect(core.loadSystemPaths).toHaveBeenCalledTimes(1);
		expect(opened).toEqual(['/home/loaded']);
	});

	it('answers a selected folder, else the folder shown', async () => {
		const { host } = setup();
		const session = new FolderPickerSession(host, '/work');
		await session.start();
		const view = (session.pane.explorer as ExplorerPane).viewManager;
		expect(session.previewPath).toBe('/work');
		view.selectSingle(view.sortedFiles.find((f) => f.name === 'sub')!);
		expect(session.previewPath).toBe('/work/sub');
		view.selectSingle(view.sortedFiles.find((f) => f.name === 'a.txt')!);
		expect(session.previewPath).toBe('/work');
	});

	it('shows Details only and offers no saved views', async () => {
		const { host } = setup();
		const session = new FolderPickerSession(host, '/work');
		await session.start();
		const view = (session.pane.explorer as ExplorerPane).viewManager;
		view.viewMode = 'thumbnails';
		expect([view.viewMode, session.pane.views]).toEqual(['details', null]);
	});

	it('closed before storage is ready, navigates nowhere', async () => {
		let ready!: () => void;
		const { host, opened } = setup({ storage: new Promise<void>((r) => (ready = r)) });
		const session = new FolderPickerSession(host, '/work');
		const started = session.start();
		session.close();
		ready();
		await started;
		expect(opened).toEqual([]);
		expect(session.pane.initialized).toBe(false);
	});
});

describe('folder picker favourites', () => {
	it('lists groups and folders in order, never files, with system folders resolved', () => {
		const items = folderPickerFavorites(FAVORITES, { home: '/home/ann' });
		expect(items.map((i) => [i.id, i.kind === 'group' ? i.children.map((c) => c.id) : i.path])).toEqual([
			['sys-home', '/home/ann'],
			['sys-desktop', null],
			['g-work', ['c-projects']],
			['orphan', '/orphan']
		]);
	});
});

// Mounting the dialog with its Details view is slow on a loaded machine.
const SLOW = { timeout: 10_000 };

describe('folder picker dialog', () => {
	it('navigates from its favourites and answers the folder shown', async () => {
		const { host, released } = setup();
		const onClose = vi.fn();
		const { container, unmount } = render(FolderPickerModal, { host, onClose });
		const row = (key: string) => container.querySelector<HTMLButtonElement>(`[data-nav-key="${key}"]`);
		await vi.waitFor(() => expect(row('favorite:sys-home')?.getAttribute('aria-current')).toBe('location'), SLOW);
		expect(row('favorite:sys-desktop')?.disabled).toBe(true);
		expect(screen.queryByText('notes.txt')).toBeNull();
		await vi.waitFor(() => expect(row('drive:/')?.textContent).toContain('System'), SLOW);
		expect(container.querySelector('[data-preview-path]')?.textContent).toBe('/home/ann');

		// The group is stored collapsed; opening it here shows its folders but never its files.
		expect(row('favorite:c-projects')).toBeNull();
		await fireEvent.click(row('group:g-work')!);
		expect(screen.queryByText('todo.md')).toBeNull();
		await fireEvent.click(row('favorite:c-projects')!);
		await vi.waitFor(() => expect(row('favorite:c-projects')?.getAttribute('aria-current')).toBe('location'), SLOW);
		expect(row('favorite:sys-home')?.getAttribute('aria-current')).toBeNull();

		await fireEvent.click(screen.getByRole('button', { name: 'Select Folder' }));
		expect(onClose).toHaveBeenCalledWith('/work/projects');
		await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
		expect(onClose).toHaveBeenLastCalledWith();
		unmount();
		expect(released).toContain('/work/projects');
	}, 30_000);
});

describe('folder picker path bar', () => {
	it('goes up with Up, back with Back, and shows the crumbs of the folder', async () => {
		const { host } = setup();
		const openMenu = vi.fn();
		const pathBar: PathBarHost = {
			command: () => undefined,
			config: { version: 3, items: [{ type: 'command', commandId: 'core.file.new' }], customGroups: [] },
			saveConfig: async () => {},
			resolveDirectory: async (p) => p,
			alert: () => {},
			openInNewTab: () => {},
			folderSources: () => ({}),
			openMenu
		};
		const { container } = render(FolderPickerModal, { host: { ...host, pathBar }, initialPath: '/work/projects', onClose: () => {} });
		const bar = () => container.querySelector<HTMLElement>('[data-pathbar]')!;
		const button = (name: string) => screen.getByRole('button', { name });
		await vi.waitFor(() => expect(container.querySelector('[data-preview-path]')?.textContent).toBe('/work/projects'), SLOW);
		expect([...bar().querySelectorAll('[data-pathbar-item]')].map((e) => e.getAttribute('data-pathbar-item'))).toEqual([
			'cmd:core.nav.back',
			'cmd:core.nav.up',
			'cmd:core.nav.refresh',
			'breadcrumb'
		]);
		expect([...bar().querySelectorAll('[data-crumb-path]')].map((e) => e.getAttribute('data-crumb-path'))).toEqual(['/', '/work', '/work/projects']);
		expect((button('Go Back') as HTMLButtonElement).disabled).toBe(true);

		await fireEvent.click(button('Go Up'));
		await vi.waitFor(() => expect(container.querySelector('[data-preview-path]')?.textContent).toBe('/work'), SLOW);
		await fireEvent.click(button('Go Back'));
		await vi.waitFor(() => expect(container.querySelector('[data-preview-path]')?.textContent).toBe('/work/projects'), SLOW);
		await fireEvent.contextMenu(bar());
		expect(openMenu).not.toHaveBeenCalled();
	}, 30_000);
});

