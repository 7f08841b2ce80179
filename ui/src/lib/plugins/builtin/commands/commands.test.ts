// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { MenuActionItem, MenuItem, MenuSubmenuItem } from 'brenmoor-ui';
import { buildCommandMenuItems } from '$lib/app/menus/command-menu';
import { builtinCommandProviders } from './providers';
import { fakeHost, fakePane, fakeWorkspace, file, folder, parentRow, sourceOver, type FakeHost, type FakePane } from './test-support';
import type { BuiltinCommandContext } from './types';

function setup(files = [file('a.txt'), folder('docs')], options: Parameters<typeof fakePane>[1] = {}) {
	const pane = fakePane(files, options);
	const host = fakeHost(pane, { workspace: fakeWorkspace() });
	const source = sourceOver(builtinCommandProviders(host), pane);
	return { pane, host, source };
}

const ids = (items: MenuItem[]): string[] =>
	items.flatMap((i) => (i.type === 'submenu' ? [i.id, ...ids(i.items as MenuItem[])] : 'id' in i ? [i.id] : []));

function command(source: ReturnType<typeof setup>['source'], id: string) {
	const found = source.rootRegistrations().find((r) => r.command.id === id);
	if (!found) throw new Error(`no command ${id}`);
	return found.command;
}

async function run(setupResult: ReturnType<typeof setup>, id: string, target: BuiltinCommandContext['targetFile'], selected = target ? [target] : []) {
	const ctx = setupResult.source.contextForTarget(setupResult.pane, target, selected);
	return setupResult.source.executeWithContext(id, ctx);
}

describe('availability in file menus', () => {
	it('offers none of reveal, rename, trash, pin or flatten on the parent entry', () => {
		const s = setup();
		s.host.favoriteItems = [];
		const parent = parentRow();
		const menu = ids(buildCommandMenuItems(s.source, s.pane, parent, [parent]));
		for (const id of ['core.file.reveal', 'core.file.rename', 'core.file.delete', 'core.file.pinFavorites', 'core.folder.flatten'])
			expect(menu).not.toContain(id);
		expect(menu).toContain('core.selection.selectAll');
	});

	it('offers Flatten Directories for two folders and the parent row, never Flatten Directory', () => {
		const s = setup();
		const selected = [folder('x'), folder('y'), parentRow()];
		const menu = buildCommandMenuItems(s.source, s.pane, selected[0], selected);
		const utilities = menu.find((i): i is MenuSubmenuItem => i.type === 'submenu' && i.id === 'utilities');
		expect(utilities?.label).toBe('Folder Utilities');
		expect(ids(utilities!.items as MenuItem[])).toEqual(['core.folder.flattenMulti']);
		expect(ids(menu)).not.toContain('core.folder.flatten');
	});

	it.each([
		['one folder and a file', [folder('x'), file('z.txt')]],
		['two folders and a file', [folder('x'), folder('y'), file('z.txt')]],
		['one folder and the parent entry', [folder('x'), parentRow()]]
	])('does not offer Flatten Directories for %s', (_name, selected) => {
		const s = setup();
		expect(ids(buildCommandMenuItems(s.source, s.pane, selected[0], selected))).not.toContain('core.folder.flattenMulti');
	});

	it('shows pin for an unpinned item and unpin once it is a favourite', async () => {
		const s = setup();
		const a = file('a.txt');
		expect(ids(buildCommandMenuItems(s.source, s.pane, a, [a]))).toContain('core.file.pinFavorites');
		await run(s, 'core.file.pinFavorites', a);
		expect(s.host.favoriteItems.at(-1)).toMatchObject({ kind: 'file', path: '/t/a.txt', label: 'a.txt', parentId: null, order: 6 });
		const menu = ids(buildCommandMenuItems(s.source, s.pane, a, [a]));
		expect(menu).toContain('core.file.unpinFavorites');
		expect(menu).not.toContain('core.file.pinFavorites');
	});

	it('offers Bulk Rename… for two or more entries besides the parent row; offers Open in… for one file only', async () => {
		const s = setup();
		const two = [file('a.txt'), file('b.txt')];
		const opened: unknown[][] = [];
		s.host.openBulkRename = async (pane, entries) => void opened.push([pane, entries]);
		expect(ids(buildCommandMenuItems(s.source, s.pane, two[0], two))).toContain('core.file.bulkRename');
		const withParent = [parentRow(), file('a.txt')];
		expect(ids(buildCommandMenuItems(s.source, s.pane, withParent[1], withParent))).not.toContain('core.file.bulkRename');
		await command(s.source, 'core.file.bulkRename').action(s.source.contextForTarget(s.pane, two[0], [parentRow(), ...two]));
		expect(opened).toEqual([[s.pane, two]]);
		const openWith = command(s.source, 'core.file.openWith');
		expect(s.source.isAvailable(openWith, s.source.contextForTarget(s.pane, two[0], [two[0]]))).toBe(true);
		expect(s.source.isAvailable(openWith, s.source.contextForTarget(s.pane, two[0], two))).toBe(false);
		expect(s.source.isAvailable(openWith, s.source.contextForTarget(s.pane, folder('docs'), [folder('docs')]))).toBe(false);
	});
});

describe('rename', () => {
	it('moves a file’s rating and tags to the new path and clears the old one', async () => {
		const workspace = fakeWorkspace({ '/t/a.txt': 4 }, { '/t/a.txt': ['a', 'b'] });
		const s = setup();
		s.host.workspace = workspace;
		s.host.answers.prompt = ' b.txt ';
		s.host.replies.rename_path_cmd = '/t/b.txt';
		s.pane.view.selectedPaths = ['/t/a.txt'];
		await run(s, 'core.file.rename', file('a.txt'));
		expect(s.host.calls.find((c) => c.name === 'rename_path_cmd')?.args).toEqual({ path: '/t/a.txt', newName: 'b.txt' });
		expect(workspace.ratings).toEqual({ '/t/b.txt': 4 });
		expect(workspace.tags).toEqual({ '/t/b.txt': ['a', 'b'] });
		expect(s.pane.view.selectedPaths).toEqual(['/t/b.txt']);
		expect(s.pane.refreshes).toBe(1);
		expect(s.host.events).toEqual([{ id: 'core.file.renamed', payload: { oldPath: '/t/a.txt', newPath: '/t/b.txt' } }]);
	});

	it('prompts with the folder title, moves no rating, and relabels the folder favourite', async () => {
		const workspace = fakeWorkspace({ '/t/docs/x.txt': 2 });
		const s = setup();
		s.host.workspace = workspace;
		s.host.favoriteItems = [{ id: 'custom-1', kind: 'location', label: 'docs', path: '/t/docs', parentId: null, order: 0 }];
		s.host.answers.prompt = 'papers';
		s.host.replies.rename_path_cmd = '/t/papers';
		await run(s, 'core.file.rename', folder('docs'));
		expect(s.host.dialogs.prompt).toHaveBeenCalledWith({ title: 'Rename Folder', message: 'Enter a new name:', defaultValue: 'docs', selection: [0, 4] });
		expect(workspace.ratings).toEqual({ '/t/docs/x.txt': 2 });
		expect(s.host.favoriteItems[0]).toMatchObject({ path: '/t/papers', label: 'papers' });
		expect(s.host.events[0].id).toBe('core.directory.renamed');
	});

	it('prompts with the name before its extension selected, so typing keeps the extension', async () => {
		const s = setup();
		s.host.answers.prompt = null;
		await run(s, 'core.file.rename', file('report.final.pdf'));
		expect(s.host.dialogs.prompt).toHaveBeenCalledWith(expect.objectContaining({ defaultValue: 'report.final.pdf', selection: [0, 12] }));
	});

	it.each([
		['cancelled', null],
		['blank', '   '],
		['the same name with blanks around it', ' a.txt ']
	])('does nothing when the answer is %s', async (_name, answer) => {
		const s = setup();
		s.host.answers.prompt = answer;
		await run(s, 'core.file.rename', file('a.txt'));
		expect(s.host.calls).toEqual([]);
		expect(s.host.events).toEqual([]);
	});

	it('shows the core’s message when the rename fails and changes nothing else', async () => {
		const s = setup();
		s.host.answers.prompt = 'b.txt';
		s.host.replies.rename_path_cmd = new Error('Failed to rename /t/a.txt: File exists (os error 17)');
		await run(s, 'core.file.rename', file('a.txt'));
		expect(s.host.errors).toEqual(['Failed to rename /t/a.txt: File exists (os error 17)']);
		expect(s.host.events).toEqual([]);
		expect(s.pane.refreshes).toBe(0);
	});
});

describe('open', () => {
	it('opens the file and announces it, or shows the core’s message when it cannot', async () => {
		const s = setup();
		await run(s, 'core.file.open', file('a.txt'));
		expect(s.host.events).toEqual([{ id: 'core.file.opened', payload: { path: '/t/a.txt' } }]);

		s.host.events.length = 0;
		vi.mocked(s.host.openPath).mockRejectedValueOnce('No application is registered to open /t/a.txt');
		await run(s, 'core.file.open', file('a.txt'));
		expect(s.host.errors).toEqual(['No application is registered to open /t/a.txt']);
		expect(s.host.events).toEqual([]);
	});
});

describe('open in…', () => {
	const alpha = { appBundlePath: '/apps/alpha.desktop', displayName: 'Alpha' };
	const beta = { appBundlePath: '/apps/beta.desktop', displayName: 'beta' };
	const opened = (s: ReturnType<typeof setup>) => s.host.calls.filter((c) => c.name === 'open_path_with_handler_cmd');

	it.each([
		{ name: 'none: the alert', handlers: [], choice: null, app: null, alert: true },
		{ name: 'one: opened at once', handlers: [alpha], choice: null, app: alpha.appBundlePath, alert: false },
		{ name: 'several: the picker’s choice', handlers: [alpha, beta], choice: beta.appBundlePath, app: beta.appBundlePath, alert: false },
		{ name: 'several, cancelled: nothing', handlers: [alpha, beta], choice: null, app: null, alert: false },
		{ name: 'a failed listing: the alert', handlers: new Error('Invalid file path'), choice: null, app: null, alert: true }
	])('$name', async ({ handlers, choice, app, alert }) => {
		const s = setup();
		s.host.replies.get_open_with_handlers_cmd = handlers;
		s.host.replies.open_path_with_handler_cmd = null;
		vi.mocked(s.host.chooseApplication!).mockResolvedValueOnce(choice);
		await run(s, 'core.file.openWith', file('a.txt'));
		expect(s.host.calls[0]).toEqual({ name: 'get_open_with_handlers_cmd', args: { path: '/t/a.txt' } });
		expect(opened(s)).toEqual(app ? [{ name: 'open_path_with_handler_cmd', args: { filePath: '/t/a.txt', appBundlePath: app } }] : []);
		expect(s.host.events).toEqual(app ? [{ id: 'core.file.opened', payload: { path: '/t/a.txt' } }] : []);
		expect(vi.mocked(s.host.dialogs.alert).mock.calls).toEqual(
			alert ? [[{ title: 'Open in…', message: 'No other applications are available for this file.' }]] : []
		);
		const pickerCalls = Array.isArray(handlers) && handlers.length > 1 ? [['a.txt', handlers]] : [];
		expect(vi.mocked(s.host.chooseApplication!).mock.calls).toEqual(pickerCalls);
	});

	it('says nothing when the launch fails', async () => {
		const s = setup();
		s.host.replies.get_open_with_handlers_cmd = [alpha];
		s.host.replies.open_path_with_handler_cmd = new Error('Application is not a handler for this file');
		await run(s, 'core.file.openWith', file('a.txt'));
		expect(s.host.events).toEqual([]);
		expect(s.host.errors).toEqual([]);
	});
});

describe('move to trash', () => {
	it('asks with the file’s name, trashes it, clears its rating and tags and drops it from the selection', async () => {
		const workspace = fakeWorkspace({ '/t/a.txt': 3 }, { '/t/a.txt': ['x'] });
		const s = setup();
		s.host.workspace = workspace;
		s.pane.view.selectedPaths = ['/t/a.txt'];
		s.pane.view.selectedFile = file('a.txt');
		await run(s, 'core.file.delete', file('a.txt'));
		expect(s.host.dialogs.confirm).toHaveBeenCalledWith({
			title: 'Move to Trash',
			message: 'Move "a.txt" to the trash?',
			confirmLabel: 'Move to Trash',
			danger: true
		});
		expect(s.host.calls.map((c) => c.name)).toEqual(['delete_file_cmd']);
		expect(workspace.ratings).toEqual({});
		expect(workspace.tags).toEqual({});
		expect(s.pane.view.selectedPaths).toEqual([]);
		expect(s.pane.view.selectedFile).toBeNull();
		expect(s.host.events).toEqual([{ id: 'core.file.deleted', payload: { paths: ['/t/a.txt'] } }]);
	});

	it('removes a trashed folder’s favourite and announces the folder', async () => {
		const s = setup();
		s.host.favoriteItems = [{ id: 'custom-1', kind: 'location', label: 'docs', path: '/t/docs', parentId: null, order: 0 }];
		await run(s, 'core.file.delete', folder('docs'));
		expect((s.host.dialogs.confirm as unknown as { mock: { calls: [{ message: string }][] } }).mock.calls[0][0].message).toBe(
			'Move folder "docs" and all its contents to the trash?'
		);
		expect(s.host.refreshWorkspaceFolderSummaries).toHaveBeenCalled();
		expect(s.host.favoriteItems).toEqual([]);
		expect(s.host.events).toEqual([{ id: 'core.directory.deleted', payload: { path: '/t/docs' } }]);
	});

	it('announces one deletion per path when several items go to the trash, and skips the parent entry', async () => {
		const s = setup();
		const workspace = fakeWorkspace({ '/t/a.txt': 3, '/t/b.txt': 5, '/t/keep.txt': 2 }, { '/t/a.txt': ['x'], '/t/keep.txt': ['y'] });
		s.host.workspace = workspace;
		s.host.favoriteItems = [{ id: 'custom-1', kind: 'location', label: 'docs', path: '/t/docs', parentId: null, order: 0 }];
		const selected = [parentRow(), file('a.txt'), file('b.txt'), folder('docs')];
		s.pane.view.selectedPaths = selected.map((f) => f.path);
		await run(s, 'core.file.deleteMulti', selected[1], selected);
		expect(s.host.dialogs.confirm).toHaveBeenCalledWith(expect.objectContaining({ message: 'Move 3 items to the trash?' }));
		expect(s.host.calls).toEqual([{ name: 'delete_files_cmd', args: { paths: ['/t/a.txt', '/t/b.txt', '/t/docs'] } }]);
		expect(s.host.events).toEqual(
			['/t/a.txt', '/t/b.txt', '/t/docs'].map((p) => ({ id: 'core.file.deleted', payload: { paths: [p] } }))
		);
		expect(s.pane.view.selectedPaths).toEqual([]);
		// Each trashed item is cleaned up as if trashed alone; what was not trashed keeps its state.
		expect(workspace.ratings).toEqual({ '/t/keep.txt': 2 });
		expect(workspace.tags).toEqual({ '/t/keep.txt': ['y'] });
		expect(s.host.favoriteItems).toEqual([]);
	});

	it.each([
		['core.file.delete', 'delete_file_cmd', [file('a.txt')]],
		['core.file.deleteMulti', 'delete_files_cmd', [file('a.txt'), file('b.txt')]]
	])('%s shows the core’s message on failure and announces nothing', async (id, coreCommand, selected) => {
		const s = setup();
		s.host.replies[coreCommand] = new Error('Failed to move to trash: Permission denied (os error 13)');
		await run(s, id, selected[0], selected);
		expect(s.host.errors).toEqual(['Failed to move to trash: Permission denied (os error 13)']);
		expect(s.host.events).toEqual([]);
		// Of many, the others went to the trash all the same.
		expect(s.host.refreshWorkspaceFolderSummaries).toHaveBeenCalledTimes(selected.length > 1 ? 1 : 0);
	});

	// The core stops at no failure: what its folder no longer lists went, and is cleaned up as if trashed alone.
	it('cleans up the items that went when trashing several fails for one, and keeps what the others hold', async () => {
		const s = setup();
		const workspace = fakeWorkspace({ '/t/a.txt': 3, '/t/b.txt': 5 }, { '/t/a.txt': ['x'], '/t/b.txt': ['y'] });
		s.host.workspace = workspace;
		const selected = [file('a.txt'), file('b.txt')];
		s.pane.view.selectedPaths = selected.map((f) => f.path);
		s.host.replies.delete_files_cmd = new Error('Could not move 1 of 2 items to the trash: /t/b.txt: Permission denied (os error 13)');
		s.host.replies.read_directory = (args: { path: string }) => (args.path === '/t' ? [file('b.txt'), folder('docs')] : []);
		await run(s, 'core.file.deleteMulti', selected[0], selected);
		expect(s.host.errors).toEqual(['Could not move 1 of 2 items to the trash: /t/b.txt: Permission denied (os error 13)']);
		expect(workspace.ratings).toEqual({ '/t/b.txt': 5 });
		expect(workspace.tags).toEqual({ '/t/b.txt': ['y'] });
		expect(s.host.events).toEqual([{ id: 'core.file.deleted', payload: { paths: ['/t/a.txt'] } }]);
		expect(s.pane.view.selectedPaths).toEqual(['/t/b.txt']);
	});

	it('does nothing when the user refuses', async () => {
		const s = setup();
		s.host.answers.confirm = false;
		await run(s, 'core.file.delete', file('a.txt'));
		expect(s.host.calls).toEqual([]);
	});
});

describe('flatten', () => {
	it('confirms, flattens each folder in order and carries moved files’ ratings', async () => {
		const workspace = fakeWorkspace({ '/t/x/p.jpg': 5 });
		const s = setup();
		s.host.workspace = workspace;
		s.host.replies.flatten_directory_cmd = (args: { path: string }) =>
			args.path === '/t/x' ? [{ from: '/t/x/p.jpg', to: '/t/p.jpg', is_file: true, is_dir: false }] : [];
		const selected = [folder('x'), parentRow(), folder('y')];
		await run(s, 'core.folder.flattenMulti', selected[0], selected);
		expect(s.host.dialogs.confirm).toHaveBeenCalledWith({
			title: 'Flatten Directories',
			message:
				'Flatten 2 folders?\n\nFor each folder, everything inside it will be moved into its parent directory, then the empty folder will be removed.\n\nFile ratings and tags will be preserved.',
			confirmLabel: 'Flatten',
			cancelLabel: 'Cancel',
			danger: true
		});
		expect(s.host.calls.map((c) => c.args?.path)).toEqual(['/t/x', '/t/y']);
		expect(workspace.ratings).toEqual({ '/t/p.jpg': 5 });
		// What moved out is announced as renamed, so what holds its path follows it.
		expect(s.host.events).toContainEqual({ id: 'core.file.renamed', payload: { oldPath: '/t/x/p.jpg', newPath: '/t/p.jpg' } });
		expect(s.pane.refreshes).toBe(1);
	});

	it('stops at the first failing folder without refreshing and shows the message', async () => {
		const s = setup();
		s.host.replies.flatten_directory_cmd = new Error('Failed to read /t/x: Permission denied (os error 13)');
		const selected = [folder('x'), folder('y')];
		await run(s, 'core.folder.flattenMulti', selected[0], selected);
		expect(s.host.calls).toHaveLength(1);
		expect(s.pane.refreshes).toBe(0);
		expect(s.host.errors).toEqual(['Failed to read /t/x: Permission denied (os error 13)']);
	});

	it('asks about one folder by name', async () => {
		const s = setup();
		s.host.replies.flatten_directory_cmd = [];
		await run(s, 'core.folder.flatten', folder('docs'));
		expect(s.host.dialogs.confirm).toHaveBeenCalledWith(
			expect.objectContaining({
				title: 'Flatten Directory',
				message:
					'Are you sure you want to flatten "docs"?\n\nThis will move all files and folders currently inside "docs" into its parent directory, and then delete the empty folder.\n\nFile ratings and tags will be preserved.'
			})
		);
	});
});

describe('navigation, new items and selection', () => {
	const state = (s: ReturnType<typeof setup>, id: string) => {
		const cmd = command(s.source, id);
		const ctx = s.source.contextFor(s.pane);
		return { available: s.source.isAvailable(cmd, ctx), disabled: cmd.disabled?.(ctx) ?? false };
	};

	it('leaves Go Forward out and greys Go Back without history', () => {
		const s = setup();
		expect(state(s, 'core.nav.forward').available).toBe(false);
		expect(state(s, 'core.nav.back')).toEqual({ available: true, disabled: true });
		s.pane.history.forward = true;
		s.pane.history.back = true;
		expect(state(s, 'core.nav.forward')).toEqual({ available: true, disabled: false });
		expect(state(s, 'core.nav.back').disabled).toBe(false);
	});

	it('greys New, its file entries, Refresh and Go Up without a current path', () => {
		const s = setup([], { path: '' });
		for (const id of ['core.file.new', 'core.file.newFolder', 'core.file.newMarkdown', 'core.file.newCsv', 'core.nav.refresh', 'core.nav.up'])
			expect(state(s, id), id).toEqual({ available: true, disabled: true });
	});

	it('goes up to the parent folder and home, and go-to-path changes nothing', async () => {
		const s = setup([], { path: '/t/docs' });
		const ctx = s.source.contextFor(s.pane);
		await s.source.executeWithContext('core.nav.up', ctx);
		expect(s.pane.navigation.navigateTo).toHaveBeenLastCalledWith('/t');
		await s.source.executeWithContext('core.nav.home', ctx);
		expect(s.pane.navigation.navigateTo).toHaveBeenLastCalledWith('/home/ann');
		expect(await s.source.executeWithContext('core.nav.goToPath', ctx)).toBe(true);
		expect(s.pane.navigation.navigateTo).toHaveBeenCalledTimes(2);
	});

	it('greys Go Up at the root', () => {
		expect(state(setup([], { path: '/' }), 'core.nav.up').disabled).toBe(true);
	});

	it('selects every listed entry but the parent entry', async () => {
		const s = setup([parentRow(), file('a.txt'), folder('docs')]);
		await s.source.executeWithContext('core.selection.selectAll', s.source.contextFor(s.pane));
		expect(s.pane.view.selectedPaths).toEqual(['/t/a.txt', '/t/docs']);
	});

	it('opens the pane’s dialogs for the current folder', async () => {
		const s = setup();
		const ctx = s.source.contextFor(s.pane);
		await s.source.executeWithContext('core.file.newFolder', ctx);
		await s.source.executeWithContext('core.file.newMarkdown', ctx);
		expect(s.pane.openNewFolderModal).toHaveBeenCalledWith(undefined);
		expect(s.pane.openNewFileModal).toHaveBeenCalledWith('md', '', { openPageTab: true }, undefined);
	});
});

describe('pin submenu', () => {
	async function choose(host: FakeHost, pane: FakePane, itemId: string) {
		const { buildPinToFavoritesSubmenu } = await import('./file-commands');
		const submenu = buildPinToFavoritesSubmenu(host, folder('docs')) as MenuSubmenuItem;
		const item = (submenu.items as MenuItem[]).find((i): i is MenuActionItem => i.type === 'action' && i.id === itemId);
		await item!.action!();
		return submenu;
	}

	it('lists the groups and adds the entry inside a new group', async () => {
		const pane = fakePane([]);
		const host = fakeHost(pane);
		host.favoriteItems = [{ id: 'group-1', kind: 'group', label: 'Work', path: null, parentId: null, order: 0 }];
		host.answers.prompt = ' Photos ';
		const submenu = await choose(host, pane, 'pin-to-create-new');
		expect(ids(submenu.items as MenuItem[])).toEqual(['pin-to-top', 'pin-to-group-1', 'pin-to-create-new']);
		const group = host.favoriteItems.find((i) => i.label === 'Photos');
		expect(group?.kind).toBe('group');
		expect(host.favoriteItems.find((i) => i.path === '/t/docs')).toMatchObject({ kind: 'location', parentId: group!.id });
	});
});
