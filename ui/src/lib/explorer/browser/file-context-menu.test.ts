import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { MenuActionItem, MenuItem, MenuSubmenuItem } from 'brenmoor-ui';
import { loadCommandBodies } from '$lib/plugins/builtin/commands/bodies.svelte';
import { builtinCommandProviders } from '$lib/plugins/builtin/commands/providers';
import { fakeHost, fakePane, file, folder, sourceOver } from '$lib/plugins/builtin/commands/test-support';
import type { AppPlatform } from '$lib/app/platform';
import { syntheticPathFileEntry } from '../navigator/navigator-menus';
import { getOpenInFileManagerPresentation } from './browser-helpers';
import {
	buildFileContextMenu,
	folderEntryFor,
	menuTargets,
	mergeHostItems,
	openContextMenu,
	openEmptySpaceContextMenu
} from './file-context-menu';
import type { FileMenuEnvironment } from './file-menu-environment';

function env(hidden: string[] = [], path = '/t', platform: AppPlatform = 'linux') {
	const files = [file('a.txt'), file('b.txt'), folder('docs')];
	const pane = fakePane(files, { path });
	const host = fakeHost(pane);
	host.platform = () => platform;
	const environment: FileMenuEnvironment = {
		commands: sourceOver(builtinCommandProviders(host), pane),
		commandHost: host,
		hiddenKeys: () => hidden,
		activePane: () => pane
	};
	return { pane, host, environment, files };
}

const shape = (items: MenuItem[]) => items.map((i) => (i.type === 'separator' ? '—' : 'id' in i ? i.id : i.type));
const find = <T extends MenuItem>(items: MenuItem[], id: string) => items.find((i) => 'id' in i && i.id === id) as T | undefined;

// The menus are built by the commands' code.
beforeAll(async () => {
	await loadCommandBodies();
});

describe('file context menu', () => {
	it('composes a folder’s menu with the pin and New submenus in catalogue order', () => {
		const { environment } = env();
		const docs = folder('docs');
		const items = buildFileContextMenu(environment, docs, [docs]);
		expect(shape(items)).toEqual([
			'core.file.rename',
			'core.file.pinFavorites',
			'core.file.new.context',
			'core.file.reveal',
			'core.file.delete',
			'—',
			'core.clipboard.cut',
			'core.clipboard.copy',
			'core.clipboard.copyAsSymlink',
			'core.clipboard.copyPath',
			'—',
			'core.archive.compress',
			'—',
			'core.selection.selectAll',
			'—',
			'utilities'
		]);
		expect(find<MenuActionItem>(items, 'core.file.rename')?.label).toBe('Rename Folder');
		expect(find<MenuSubmenuItem>(items, 'core.file.pinFavorites')?.type).toBe('submenu');
		const created = find<MenuSubmenuItem>(items, 'core.file.new.context')!.items as MenuItem[];
		expect(shape(created)).toEqual(['core.file.newFolder.context', 'core.file.newMarkdown.context', 'core.file.newCsv.context']);
	});

	it('creates inside the right-clicked folder', async () => {
		const { environment, pane } = env();
		const docs = folder('docs');
		const created = find<MenuSubmenuItem>(buildFileContextMenu(environment, docs, [docs]), 'core.file.new.context')!.items as MenuItem[];
		(created[1] as MenuActionItem).action!();
		expect(pane.openNewFileModal).toHaveBeenCalledWith('md', '', { openPageTab: true }, '/t/docs');
	});

	it('selects what the empty space’s New menu created in the shown folder', async () => {
		const { environment, pane } = env();
		pane.openNewFolderModal = vi.fn(async () => '/t/reports');
		const menus = { open: vi.fn() };
		openEmptySpaceContextMenu(new MouseEvent('contextmenu', { cancelable: true }), '/t', menus, pane, environment);
		const created = find<MenuSubmenuItem>(menus.open.mock.calls[0][0], 'core.file.new.context')!.items as MenuItem[];
		(created[0] as MenuActionItem).action!();
		await vi.waitFor(() => expect(pane.view.selectedPaths).toEqual(['/t/reports']));
		expect(pane.openNewFolderModal).toHaveBeenCalledWith('/t');
	});

	it('offers a new saved view in the shown folder’s New menu only', () => {
		const { environment, pane } = env();
		const openCreateSavedView = vi.fn(async () => {});
		Object.assign(pane, { openCreateSavedView });
		const menus = { open: vi.fn() };
		openEmptySpaceContextMenu(new MouseEvent('contextmenu', { cancelable: true }), '/t', menus, pane, environment);
		const created = find<MenuSubmenuItem>(menus.open.mock.calls[0][0], 'core.file.new.context')!.items as MenuItem[];
		find<MenuActionItem>(created, 'core.savedView.create.context')!.action!();
		expect(openCreateSavedView).toHaveBeenCalledTimes(1);
		const docs = folder('docs');
		const inDocs = find<MenuSubmenuItem>(buildFileContextMenu(environment, docs, [docs]), 'core.file.new.context')!.items as MenuItem[];
		expect(find(inDocs, 'core.savedView.create.context')).toBeUndefined();
	});

	it('labels rename for a file, and leaves hidden entries out', () => {
		const { environment } = env(['submenu:core.file.pinFavorites', 'command:core.selection.selectAll']);
		const a = file('a.txt');
		const items = buildFileContextMenu(environment, a, [a]);
		expect(find<MenuActionItem>(items, 'core.file.rename')?.label).toBe('Rename File');
		expect(shape(items)).toEqual([
			'core.file.open',
			'core.file.rename',
			'core.file.reveal',
			'core.file.delete',
			'—',
			'core.clipboard.cut',
			'core.clipboard.copy',
			'core.clipboard.copyAsSymlink',
			'core.clipboard.copyPath',
			'—',
			'core.archive.compress'
		]);
	});

	it('adds Open in… after Open for one file with handlers, never for a folder or a selection', () => {
		const { environment } = env();
		const a = file('a.txt');
		const handlers = [{ appBundlePath: '/apps/alpha.desktop', displayName: 'Alpha' }];
		const rows = { handlers, closeMenu: () => {} };
		const items = buildFileContextMenu(environment, a, [a], undefined, rows);
		expect(shape(items).slice(0, 2)).toEqual(['core.file.open', 'file.openWith']);
		expect(shape(find<MenuSubmenuItem>(items, 'file.openWith')!.items as MenuItem[])).toEqual(['file.openWith.custom.0']);
		expect(shape(buildFileContextMenu(environment, a, [a], undefined, { handlers: [], closeMenu: () => {} }))).not.toContain('file.openWith');
		expect(shape(buildFileContextMenu(environment, a, [a, file('b.txt')], undefined, rows))).not.toContain('file.openWith');
		expect(shape(buildFileContextMenu(environment, folder('docs'), [folder('docs')], undefined, rows))).not.toContain('file.openWith');
		const hidden = env(['submenu:file.openWith']).environment;
		expect(shape(buildFileContextMenu(hidden, a, [a], undefined, rows))).not.toContain('file.openWith');
	});

	it('is empty without a pane', () => {
		const { environment } = env();
		environment.activePane = () => undefined;
		expect(buildFileContextMenu(environment, file('a.txt'), [file('a.txt')])).toEqual([]);
	});

	it('acts on the whole selection only when the entry is part of it, in selection order', () => {
		const { pane, files } = env();
		pane.view.selectedPaths = ['/t/docs', '/t/a.txt', '/t/gone'];
		expect(menuTargets(pane, files[1]).map((f) => f.name)).toEqual(['b.txt']);
		expect(menuTargets(pane, files[0]).map((f) => f.name)).toEqual(['docs', 'a.txt']);
	});

	it('opens the current folder’s menu on the empty space, and nothing when another handler took the event', () => {
		const { environment } = env();
		const menus = { open: vi.fn() };
		const event = new MouseEvent('contextmenu', { cancelable: true, clientX: 5, clientY: 6 });
		expect(openEmptySpaceContextMenu(event, '/t/docs', menus, undefined, environment)).toBe(true);
		const [items, x, y] = menus.open.mock.calls[0];
		expect([x, y]).toEqual([5, 6]);
		expect(shape(items)).toContain('core.file.new.context');
		const taken = new MouseEvent('contextmenu', { cancelable: true });
		taken.preventDefault();
		expect(openEmptySpaceContextMenu(taken, '/t', menus, undefined, environment)).toBe(false);
	});

	it('puts a caller’s own rows first and drops those that duplicate a file row', () => {
		const host: MenuItem[] = [
			{ type: 'action', id: 'sidebar.remove', label: 'Remove' },
			{ type: 'action', id: 'core.file.rename', label: 'Rename' }
		];
		const fileItems: MenuItem[] = [{ type: 'action', id: 'core.file.rename', label: 'Rename File' }];
		expect(shape(mergeHostItems(host, fileItems))).toEqual(['sidebar.remove', '—', 'core.file.rename']);
		expect(shape(mergeHostItems(host, []))).toEqual(['sidebar.remove', 'core.file.rename']);
	});

	it('opens a file’s menu at once, fills “Open in…” in place when the handlers come, and drops a late answer', async () => {
		const { environment, host, files } = env();
		const answers: ((handlers: unknown) => void)[] = [];
		host.invoke = vi.fn((name: string) =>
			name === 'get_open_with_handlers_cmd' ? new Promise((resolve) => answers.push(resolve)) : Promise.resolve(null)
		) as typeof host.invoke;
		let state: { id: string } | null = null;
		let opened = 0;
		let source: () => MenuItem[] = () => [];
		const menus = {
			open: vi.fn((items: MenuItem[] | (() => MenuItem[])) => {
				state = { id: `menu-${++opened}` };
				source = typeof items === 'function' ? items : () => items;
			}),
			close: () => (state = null),
			get state() {
				return state;
			},
			bumpTick: vi.fn()
		};
		const rowsOf = () => {
			const submenu = find<MenuSubmenuItem>(source(), 'file.openWith');
			if (!submenu) return null;
			const items = typeof submenu.items === 'function' ? submenu.items() : submenu.items;
			return items.map((i) => (i.type === 'label' ? 'label' : 'id' in i ? i.id : i.type));
		};
		const click = () => new MouseEvent('contextmenu', { cancelable: true });
		expect(openContextMenu(click(), files[0], menus, undefined, environment)).toBe(true);
		expect(menus.open).toHaveBeenCalledTimes(1);
		const before = shape(source());
		expect(rowsOf()).toEqual(['label']);
		answers[0]([{ appBundlePath: 'gedit.desktop', displayName: 'Text Editor' }]);
		await vi.waitFor(() => expect(menus.bumpTick).toHaveBeenCalledTimes(1));
		expect(rowsOf()).toEqual(['file.openWith.custom.0']);
		// Filled in place: no row moved under the pointer.
		expect(shape(source())).toEqual(before);

		// No handler: the row stays and says so, so nothing below it moves either.
		openContextMenu(click(), files[0], menus, undefined, environment);
		const pending = shape(source());
		answers[1]([]);
		await vi.waitFor(() => expect(menus.bumpTick).toHaveBeenCalledTimes(2));
		expect(rowsOf()).toEqual(['label']);
		expect(shape(source())).toEqual(pending);

		// The person has gone on to another file before the answer came.
		openContextMenu(click(), files[0], menus, undefined, environment);
		openContextMenu(click(), files[1], menus, undefined, environment);
		answers[2]([{ appBundlePath: 'gedit.desktop', displayName: 'Text Editor' }]);
		await Promise.resolve();
		await Promise.resolve();
		expect(menus.bumpTick).toHaveBeenCalledTimes(2);
		expect(rowsOf()).toEqual(['label']);
	});
});

describe('one rule for the file manager label and for the name of a bare path', () => {
	it.each([
		['macos', 'Open in Finder'],
		['windows', 'Open in File Explorer'],
		['linux', 'Open in File Manager']
	] as const)('on %s the reveal item and the panels say %s', (platform, label) => {
		const { environment } = env([], '/t', platform);
		const docs = folder('docs');
		const reveal = find<MenuActionItem>(buildFileContextMenu(environment, docs, [docs]), 'core.file.reveal');
		expect(reveal?.label).toBe(label);
		expect(reveal?.icon).toBe(getOpenInFileManagerPresentation(platform).icon);
		expect(getOpenInFileManagerPresentation(platform).label).toBe(label);
	});

	it.each([
		['/home/ann/', 'ann'],
		['/home/ann/notes.md', 'notes.md'],
		['/', '/'],
		['C:\\', 'C:\\'],
		['\\\\srv\\share\\', '\\\\srv\\share\\']
	])('%s is named %s by the empty-space menu and the navigator', (path, name) => {
		expect(folderEntryFor(path).name).toBe(name);
		expect(syntheticPathFileEntry(path, 'dir').name).toBe(name);
	});
});
