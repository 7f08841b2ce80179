// The window's menu bar: its fixed catalogue and which items are enabled and checked.
export type DockSide = 'left' | 'right' | 'bottom';

export type WindowMenuEntry =
	| { kind: 'command'; commandId: string; label: string; dockCheck?: DockSide }
	| { kind: 'submenu'; id: string; label: string; entries: WindowMenuEntry[] }
	| { kind: 'predefined'; item: string }
	| { kind: 'separator' }
	| { kind: 'closeWindow'; id: string; label: string; accelerator: string };

export interface WindowMenuSpec {
	id: string;
	label: string;
	entries: WindowMenuEntry[];
}

export interface WindowMenuEnablementState {
	hasExplorerFolder: boolean;
	hasActiveTab: boolean;
	hasDocks: boolean;
	leftDockVisible: boolean;
	rightDockVisible: boolean;
	bottomDockVisible: boolean;
}

export const NEW_FILE_SUBMENU_ID = 'window-menu.file.newFile';

const command = (commandId: string, label: string, dockCheck?: DockSide): WindowMenuEntry =>
	dockCheck ? { kind: 'command', commandId, label, dockCheck } : { kind: 'command', commandId, label };
const predefined = (item: string): WindowMenuEntry => ({ kind: 'predefined', item });
const separator: WindowMenuEntry = { kind: 'separator' };

export function buildWindowMenuCatalog(platform: 'windows' | 'macos' | 'linux'): WindowMenuSpec[] {
	const mac = platform === 'macos';
	const menus: WindowMenuSpec[] = [];
	if (mac) {
		menus.push({
			id: 'window-menu.quorex',
			label: 'Quorex',
			entries: [
				predefined('About'),
				separator,
				command('core.settings.open', 'Settings'),
				separator,
				predefined('Hide'),
				predefined('HideOthers'),
				predefined('ShowAll'),
				separator,
				predefined('Quit')
			]
		});
	}
	menus.push(
		{
			id: 'window-menu.file',
			label: 'File',
			entries: [
				command('core.file.newFolder', 'New Folder'),
				command('core.file.newMarkdown', 'New Markdown File'),
				{ kind: 'submenu', id: NEW_FILE_SUBMENU_ID, label: 'New File', entries: [command('core.file.newCsv', 'Spreadsheet (CSV)')] },
				separator,
				command('core.tab.close', 'Close Tab'),
				{ kind: 'closeWindow', id: 'window-menu.closeWindow', label: 'Close Window', accelerator: 'CmdOrCtrl+Shift+W' },
				...(mac ? [] : [separator, command('core.settings.open', 'Settings'), separator, predefined('Quit')])
			]
		},
		{
			id: 'window-menu.edit',
			label: 'Edit',
			entries: ['Undo', 'Redo', '', 'Cut', 'Copy', 'Paste', 'SelectAll'].map((item) => (item ? predefined(item) : separator))
		},
		{
			id: 'window-menu.view',
			label: 'View',
			entries: [
				command('core.panel.left.toggle', 'Left Dock', 'left'),
				command('core.panel.right.toggle', 'Right Dock', 'right'),
				command('core.panel.bottom.toggle', 'Bottom Dock', 'bottom')
			]
		}
	);
	return menus;
}

const NEEDS_FOLDER = new Set(['core.file.newFolder', 'core.file.newMarkdown', 'core.file.newCsv']);
const NEEDS_DOCKS = new Set(['core.panel.left.toggle', 'core.panel.right.toggle', 'core.panel.bottom.toggle']);

export function passesWindowMenuRule(commandId: string, state: WindowMenuEnablementState): boolean {
	if (NEEDS_FOLDER.has(commandId)) return state.hasExplorerFolder;
	if (commandId === 'core.tab.close') return state.hasActiveTab;
	if (NEEDS_DOCKS.has(commandId)) return state.hasDocks;
	return true;
}

export interface WindowMenuCommands {
	has(commandId: string): boolean;
	isEnabled(commandId: string): boolean;
}

export function isWindowMenuCommandEnabled(commandId: string, state: WindowMenuEnablementState, commands: WindowMenuCommands): boolean {
	return commands.has(commandId) && passesWindowMenuRule(commandId, state) && commands.isEnabled(commandId);
}

export function isDockChecked(side: DockSide, state: WindowMenuEnablementState): boolean {
	return side === 'left' ? state.leftDockVisible : side === 'right' ? state.rightDockVisible : state.bottomDockVisible;
}

export const isNewFileSubmenuEnabled = (state: WindowMenuEnablementState) => state.hasExplorerFolder;

export interface WindowMenuItemState {
	enabled: boolean;
	checked?: boolean;
}

/** The enabled (and, for dock items, checked) state of every command item and of the New File submenu, by id. */
export function windowMenuItemStates(
	menus: readonly WindowMenuSpec[],
	state: WindowMenuEnablementState,
	commands: WindowMenuCommands
): Map<string, WindowMenuItemState> {
	const out = new Map<string, WindowMenuItemState>();
	const visit = (entries: readonly WindowMenuEntry[]) => {
		for (const entry of entries) {
			if (entry.kind === 'command') {
				const item: WindowMenuItemState = { enabled: isWindowMenuCommandEnabled(entry.commandId, state, commands) };
				if (entry.dockCheck) item.checked = isDockChecked(entry.dockCheck, state);
				out.set(entry.commandId, item);
			} else if (entry.kind === 'submenu') {
				if (entry.id === NEW_FILE_SUBMENU_ID) out.set(entry.id, { enabled: isNewFileSubmenuEnabled(state) });
				visit(entry.entries);
			}
		}
	};
	for (const menu of menus) visit(menu.entries);
	return out;
}
