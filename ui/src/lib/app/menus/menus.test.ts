// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import { builtinCommandProviders } from '$lib/plugins/builtin/commands/providers';
import { fakeHost, fakePane, file, folder } from '$lib/plugins/builtin/commands/test-support';
import { sourceOver } from '$lib/plugins/builtin/commands/test-support';
import type { BuiltinCommand, BuiltinCommandProvider } from '$lib/plugins/builtin/commands/types';
import { buildCommandBarEntries } from './command-bar-entries';
import {
	buildContextMenuCatalog,
	projectVisibleContextMenuItems,
	showAllRegisteredContextMenuEntries,
	type CatalogRegistration
} from './context-menu-catalog';
import { buildWindowMenuCatalog, windowMenuItemStates, type WindowMenuEnablementState } from './window-menu';
import { WindowMenuHost } from './window-menu-host';

const cmd = (id: string, order?: number, submenu?: { id: string; label: string }): BuiltinCommand => ({
	id,
	label: id,
	action: () => {},
	defaultPlacements: [{ area: 'contextMenu', order, submenu }]
});
const reg = (providerId: string, ...commands: BuiltinCommand[]): CatalogRegistration[] => commands.map((command) => ({ command, providerId }));
const action = (id: string): MenuItem => ({ type: 'action', id, label: id });
const shape = (items: MenuItem[]) => items.map((i) => (i.type === 'separator' ? '—' : 'id' in i ? i.id : i.type));

describe('context menu catalogue', () => {
	const builtinCatalog = () => {
		const host = fakeHost(fakePane([]));
		const providers = builtinCommandProviders(host);
		const registrations = providers.flatMap((p) => p.commands.map((command) => ({ command, providerId: p.id })));
		const names = new Map(providers.map((p) => [p.id, p.name]));
		return buildContextMenuCatalog(registrations, (id) => names.get(id) ?? id);
	};

	it('lists the built-in entries grouped by pinned provider, then order', () => {
		expect(builtinCatalog().map((e) => e.key)).toEqual([
			'command:core.file.open',
			'submenu:file.openWith',
			'command:core.file.rename',
			'command:core.file.bulkRename',
			'submenu:core.file.pinFavorites',
			'submenu:core.file.new.context',
			'command:core.file.reveal',
			'command:core.file.delete',
			'command:core.file.deleteMulti',
			'command:core.clipboard.cut',
			'command:core.clipboard.copy',
			'command:core.clipboard.copyAsSymlink',
			'command:core.clipboard.paste',
			'command:core.clipboard.copyPath',
			'command:core.clipboard.copyPaths',
			'command:core.archive.expand',
			'command:core.archive.compress',
			'command:core.archive.compressMulti',
			'command:core.selection.selectAll',
			'command:core.workspace.openPage',
			'submenu:core.workspace.editProperty',
			'submenu:utilities'
		]);
	});

	it('gives a submenu the smallest order of its commands and puts plug-in providers after the built-in ones', () => {
		const catalog = buildContextMenuCatalog(
			[
				...reg('quorex.commands.file', cmd('core.file.rename', 50)),
				...reg('my.plugin', cmd('p.one', 40, { id: 'tools', label: 'Tools' }), cmd('p.two', 20, { id: 'tools', label: 'Tools' })),
				...reg('quorex.commands.clipboard', cmd('core.clipboard.cut', 10))
			],
			(id) => id
		);
		const tools = catalog.find((e) => e.key === 'submenu:tools');
		expect(tools).toMatchObject({ order: 20, label: 'Tools', providerId: 'my.plugin' });
		expect(catalog.map((e) => e.providerId).filter((p, i, a) => a.indexOf(p) === i)).toEqual([
			'quorex.commands.file',
			'quorex.commands.clipboard',
			'quorex.commands.workspace',
			'my.plugin'
		]);
	});

	it('orders a composed menu with one separator between providers and drops unknown items and host separators', () => {
		const catalog = buildContextMenuCatalog(
			[...reg('quorex.commands.clipboard', cmd('core.clipboard.cut', 10)), ...reg('quorex.commands.file', cmd('core.file.rename', 50))],
			(id) => id
		);
		const items = [action('core.clipboard.cut'), { type: 'separator' } as MenuItem, action('unknown'), action('core.file.rename')];
		expect(shape(projectVisibleContextMenuItems(items, catalog, []))).toEqual(['core.file.rename', '—', 'core.clipboard.cut']);
	});

	it('hides pin and unpin together with the pin submenu key', () => {
		const catalog = builtinCatalog();
		for (const id of ['core.file.pinFavorites', 'core.file.unpinFavorites']) {
			const items = [action('core.file.rename'), action(id)];
			expect(shape(projectVisibleContextMenuItems(items, catalog, []))).toContain(id);
			expect(shape(projectVisibleContextMenuItems(items, catalog, ['submenu:core.file.pinFavorites']))).toEqual(['core.file.rename']);
		}
	});

	it('keeps hidden keys of absent plug-ins when everything registered is shown again', () => {
		const catalog = builtinCatalog();
		expect(showAllRegisteredContextMenuEntries(['command:core.file.rename', 'command:gone.plugin'], catalog)).toEqual(['command:gone.plugin']);
	});
});

describe('command bar entries', () => {
	function bar(selected: string[] = [], path = '/t', extra: BuiltinCommandProvider[] = []) {
		const pane = fakePane([file('a.txt'), file('b.txt'), folder('docs')], { path });
		pane.view.selectedPaths = selected;
		const host = fakeHost(pane);
		return { pane, source: sourceOver([...builtinCommandProviders(host), ...extra], pane, { 'core.nav.refresh': 'Ctrl+R' }) };
	}

	it('makes New a subgroup whose creators also stand as rows', () => {
		const { pane, source } = bar();
		const entries = buildCommandBarEntries(source, pane, []);
		const ids = entries.commands.map((c) => c.id);
		expect(entries.subgroups.map((s) => s.id)).toEqual(['core.file.new', 'core.workspace.addProperty']);
		expect(entries.subgroups[0].items!.map((c) => c.id)).toEqual(['core.file.newFolder', 'core.file.newMarkdown', 'core.file.newCsv', 'core.workspace.addProperty', 'core.savedView.create']);
		expect(ids).toEqual(expect.arrayContaining(['core.file.newFolder', 'core.nav.goToPath', 'core.commandBar.open']));
		expect(ids).not.toContain('core.nav.forward');
		expect(entries.commands.find((c) => c.id === 'core.nav.refresh')).toMatchObject({ category: 'Navigation', shortcut: 'Ctrl+R' });
	});

	it('drops the New subgroup without a current folder but still lists its disabled rows', () => {
		const { pane, source } = bar([], '');
		const entries = buildCommandBarEntries(source, pane, []);
		expect(entries.subgroups).toEqual([]);
		expect(entries.commands.map((c) => c.id)).toContain('core.file.newFolder');
	});

	it('lists exactly one Move to Trash for the selection', () => {
		const trash = (selected: string[]) =>
			buildCommandBarEntries(bar(selected).source, bar(selected).pane, [])
				.commands.filter((c) => c.label === 'Move to Trash')
				.map((c) => c.id);
		expect(trash(['/t/a.txt'])).toEqual(['core.file.delete']);
		expect(trash(['/t/a.txt', '/t/b.txt'])).toEqual(['core.file.deleteMulti']);
		expect(trash([])).toEqual([]);
	});

	it('removes hidden commands from the rows and from their parent’s subgroup, and a hidden parent’s subgroup', () => {
		const { pane, source } = bar();
		const entries = buildCommandBarEntries(source, pane, ['core.file.newFolder']);
		expect(entries.commands.map((c) => c.id)).not.toContain('core.file.newFolder');
		expect(entries.subgroups[0].items!.map((c) => c.id)).not.toContain('core.file.newFolder');
		expect(buildCommandBarEntries(source, pane, ['core.file.new']).subgroups.map((s) => s.id)).toEqual(['core.workspace.addProperty']);
	});
});

describe('window menu', () => {
	const state = (patch: Partial<WindowMenuEnablementState> = {}): WindowMenuEnablementState => ({
		hasExplorerFolder: true,
		hasActiveTab: true,
		hasDocks: true,
		leftDockVisible: true,
		rightDockVisible: false,
		bottomDockVisible: false,
		...patch
	});
	const labels = (platform: 'windows' | 'macos' | 'linux') =>
		buildWindowMenuCatalog(platform).map((m) => [m.label, m.entries.map((e) => ('label' in e ? e.label : 'item' in e ? e.item : '—'))]);

	it('has File, Edit and View with Settings and Quit in File outside mac', () => {
		expect(labels('linux').map(([label]) => label)).toEqual(['File', 'Edit', 'View']);
		expect(labels('windows')[0][1]).toEqual(['New Folder', 'New Markdown File', 'New File', '—', 'Close Tab', 'Close Window', '—', 'Settings', '—', 'Quit']);
	});

	it('puts the Quorex application menu first on mac and leaves Settings and Quit out of File', () => {
		const menus = labels('macos');
		expect(menus.map(([label]) => label)).toEqual(['Quorex', 'File', 'Edit', 'View']);
		expect(menus[1][1]).not.toContain('Settings');
		expect(menus[1][1]).not.toContain('Quit');
	});

	it('disables the creators without an explorer folder but keeps Close Tab while a tab is active', () => {
		const commands = { has: () => true, isEnabled: () => true };
		const states = windowMenuItemStates(buildWindowMenuCatalog('linux'), state({ hasExplorerFolder: false }), commands);
		for (const id of ['core.file.newFolder', 'core.file.newMarkdown', 'core.file.newCsv', 'window-menu.file.newFile'])
			expect(states.get(id)?.enabled, id).toBe(false);
		expect(states.get('core.tab.close')?.enabled).toBe(true);
		expect(states.get('core.panel.left.toggle')).toEqual({ enabled: true, checked: true });
		expect(states.get('core.panel.right.toggle')).toEqual({ enabled: true, checked: false });
	});

	it('disables commands that are not registered or not enabled', () => {
		const commands = { has: (id: string) => id !== 'core.settings.open', isEnabled: (id: string) => id !== 'core.tab.close' };
		const states = windowMenuItemStates(buildWindowMenuCatalog('linux'), state(), commands);
		expect(states.get('core.settings.open')?.enabled).toBe(false);
		expect(states.get('core.tab.close')?.enabled).toBe(false);
		expect(states.get('core.file.newFolder')?.enabled).toBe(true);
	});
});

describe('the window menu drawn in the window', () => {
	type Row = { type: string; id?: string; label?: string; disabled?: boolean; shortcut?: string; value?: boolean; items?: Row[]; action?: () => void; onchange?: (v: boolean) => void };
	function setup(patch: Partial<WindowMenuEnablementState> = {}) {
		const shortcuts = new Map([
			['core.file.newFolder', 'CmdOrCtrl+Shift+N'],
			['core.tab.close', 'CmdOrCtrl+W']
		]);
		const run = vi.fn();
		const closeWindow = vi.fn();
		const predefined = vi.fn();
		const current: WindowMenuEnablementState = {
			hasExplorerFolder: true,
			hasActiveTab: true,
			hasDocks: true,
			leftDockVisible: true,
			rightDockVisible: false,
			bottomDockVisible: false,
			...patch
		};
		const host = new WindowMenuHost({
			platform: 'linux',
			commands: { has: () => true, isEnabled: () => true, accelerator: (id) => shortcuts.get(id), run },
			state: () => current,
			closeWindow,
			predefined
		});
		const menus = () => host.items() as Row[];
		const row = (label: string, rows: Row[] = menus()): Row | undefined => {
			for (const r of rows) {
				if (r.label === label) return r;
				const inner = r.items && row(label, r.items);
				if (inner) return inner;
			}
			return undefined;
		};
		return { host, menus, row, run, closeWindow, predefined, shortcuts, current };
	}

	it('shows nothing until installed, then File, Edit and View with the exact labels', () => {
		const { host, menus } = setup();
		expect(menus()).toEqual([]);
		host.install();
		expect(menus().map((m) => [m.label, m.items?.map((r) => r.label ?? '—')])).toEqual([
			['File', ['New Folder', 'New Markdown File', 'New File', '—', 'Close Tab', 'Close Window', '—', 'Settings', '—', 'Quit']],
			['Edit', ['Undo', 'Redo', '—', 'Cut', 'Copy', 'Paste', 'Select All']],
			['View', ['Left Dock', 'Right Dock', 'Bottom Dock']]
		]);
	});

	it.each([
		[
			'without an explorer folder or a tab',
			{ hasExplorerFolder: false, hasActiveTab: false },
			{ 'New Folder': true, 'New Markdown File': true, 'New File': true, 'Spreadsheet (CSV)': true, 'Close Tab': true, 'Left Dock': false, Settings: false, 'Close Window': false }
		],
		[
			'in a window without docks',
			{ hasDocks: false, leftDockVisible: false },
			{ 'New Folder': false, 'Close Tab': false, 'Left Dock': true, 'Right Dock': true, 'Bottom Dock': true }
		]
	] as const)('disables by the menu rules %s', (_name, patch, disabled) => {
		const { host, row } = setup(patch);
		host.install();
		for (const [label, off] of Object.entries(disabled)) expect(!!row(label)?.disabled, label).toBe(off);
	});

	it('reads the states each time it opens, checks the visible docks and runs a chosen command', () => {
		const { host, row, run, current } = setup();
		host.install();
		expect(row('Left Dock')).toMatchObject({ type: 'boolean', value: true });
		expect(row('Right Dock')).toMatchObject({ type: 'boolean', value: false });
		current.leftDockVisible = false;
		expect(row('Left Dock')?.value).toBe(false);
		row('Right Dock')?.onchange?.(true);
		row('New Folder')?.action?.();
		expect(run.mock.calls).toEqual([['core.panel.right.toggle'], ['core.file.newFolder']]);
	});

	it('shows the accelerators read when it was installed, and the close-window key closes the window', () => {
		const { host, row, shortcuts, closeWindow, predefined } = setup();
		host.install();
		expect(row('New Folder')?.shortcut).toBe('Ctrl+Shift+N');
		expect(row('Close Tab')?.shortcut).toBe('Ctrl+W');
		expect(row('Close Window')?.shortcut).toBe('Ctrl+Shift+W');
		expect(row('Copy')?.shortcut).toBe('Ctrl+C');
		shortcuts.set('core.file.newFolder', 'CmdOrCtrl+Alt+N');
		expect(row('New Folder')?.shortcut).toBe('Ctrl+Shift+N');
		host.install();
		expect(row('New Folder')?.shortcut).toBe('Ctrl+Alt+N');

		const key = (init: Partial<KeyboardEvent>) => {
			const event = { ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, defaultPrevented: false, ...init } as KeyboardEvent & { defaultPrevented: boolean };
			event.preventDefault = () => (event.defaultPrevented = true);
			return event;
		};
		expect(host.handleKeydown(key({ key: 'W', code: 'KeyW', ctrlKey: true }))).toBe(false);
		const close = key({ key: 'W', code: 'KeyW', ctrlKey: true, shiftKey: true });
		expect(host.handleKeydown(close)).toBe(true);
		expect(close.defaultPrevented).toBe(true);
		expect(closeWindow).toHaveBeenCalledTimes(1);
		row('Select All')?.action?.();
		row('Quit')?.action?.();
		expect(predefined.mock.calls).toEqual([['SelectAll'], ['Quit']]);
	});
});

