// The window menu drawn inside the window (the windows draw their own title bar): the
// catalogue's menus as the kit's menu items, their accelerators read when it is installed and
// their enabled and checked states read each time it opens.
import type { MenuItem } from 'brenmoor-ui';
import { formatShortcut, matchesEvent, parseShortcut, type ShortcutPlatform } from '../shortcuts';
import {
	NEW_FILE_SUBMENU_ID,
	buildWindowMenuCatalog,
	windowMenuItemStates,
	type WindowMenuCommands,
	type WindowMenuEnablementState,
	type WindowMenuEntry,
	type WindowMenuItemState,
	type WindowMenuSpec
} from './window-menu';

export type WindowMenuPlatform = 'windows' | 'macos' | 'linux';

/** The platform's standard items the catalogue names, as a window that draws them shows them. */
const PREDEFINED: Record<string, { label: string; accelerator?: string }> = {
	About: { label: 'About Quorex' },
	Hide: { label: 'Hide Quorex' },
	HideOthers: { label: 'Hide Others' },
	ShowAll: { label: 'Show All' },
	Quit: { label: 'Quit' },
	Undo: { label: 'Undo', accelerator: 'CmdOrCtrl+Z' },
	Redo: { label: 'Redo', accelerator: 'CmdOrCtrl+Shift+Z' },
	Cut: { label: 'Cut', accelerator: 'CmdOrCtrl+X' },
	Copy: { label: 'Copy', accelerator: 'CmdOrCtrl+C' },
	Paste: { label: 'Paste', accelerator: 'CmdOrCtrl+V' },
	SelectAll: { label: 'Select All', accelerator: 'CmdOrCtrl+A' }
};

export interface WindowMenuHostDeps {
	platform: WindowMenuPlatform;
	commands: WindowMenuCommands & {
		/** The command's first active shortcut, as the shortcut manager stores it. */
		accelerator(commandId: string): string | undefined;
		/** Runs the command in the command pane. */
		run(commandId: string): unknown;
	};
	state(): WindowMenuEnablementState;
	closeWindow(): void;
	/** Runs one of the platform's standard items (Undo, Copy, Quit…). */
	predefined(item: string): void;
}

const shortcutPlatform = (platform: WindowMenuPlatform): ShortcutPlatform => (platform === 'macos' ? 'mac' : platform);

export class WindowMenuHost {
	#deps: WindowMenuHostDeps;
	#menus: WindowMenuSpec[] | null = null;
	#accelerators = new Map<string, string>();

	constructor(deps: WindowMenuHostDeps) {
		this.#deps = deps;
	}

	get installed(): boolean {
		return this.#menus !== null;
	}

	/** Builds the catalogue and reads the accelerators; a later change of shortcuts shows after the next install. */
	install(): void {
		const menus = buildWindowMenuCatalog(this.#deps.platform);
		const accelerators = new Map<string, string>();
		const visit = (entries: readonly WindowMenuEntry[]) => {
			for (const entry of entries) {
				if (entry.kind === 'submenu') visit(entry.entries);
				else if (entry.kind === 'command') {
					const accelerator = this.#deps.commands.accelerator(entry.commandId);
					if (accelerator) accelerators.set(entry.commandId, accelerator);
				} else if (entry.kind === 'closeWindow') accelerators.set(entry.id, entry.accelerator);
			}
		};
		for (const menu of menus) visit(menu.entries);
		this.#menus = menus;
		this.#accelerators = accelerators;
	}

	teardown(): void {
		this.#menus = null;
		this.#accelerators = new Map();
	}

	/** One submenu per menu, in the catalogue's order, with the states of this moment. */
	items(): MenuItem[] {
		const menus = this.#menus;
		if (!menus) return [];
		const states = windowMenuItemStates(menus, this.#deps.state(), this.#deps.commands);
		return menus.map((menu) => ({
			type: 'submenu',
			id: menu.id,
			label: menu.label,
			items: this.#entries(menu.entries, states)
		}));
	}

	/** The close-window accelerator, which a native menu would take while the window has focus. */
	handleKeydown(event: KeyboardEvent): boolean {
		const accelerator = this.#accelerators.get('window-menu.closeWindow');
		if (!accelerator || !matchesEvent(parseShortcut(accelerator, shortcutPlatform(this.#deps.platform)), event)) return false;
		event.preventDefault();
		this.#deps.closeWindow();
		return true;
	}

	#shortcut(accelerator: string | undefined): string | undefined {
		return accelerator ? formatShortcut(accelerator, shortcutPlatform(this.#deps.platform)) : undefined;
	}

	#entries(entries: readonly WindowMenuEntry[], states: Map<string, WindowMenuItemState>): MenuItem[] {
		return entries.map((entry, index): MenuItem => {
			switch (entry.kind) {
				case 'separator':
					return { type: 'separator' };
				case 'predefined': {
					const known = PREDEFINED[entry.item] ?? { label: entry.item };
					return {
						type: 'action',
						id: `window-menu.${entry.item}.${index}`,
						label: known.label,
						shortcut: this.#shortcut(known.accelerator),
						action: () => this.#deps.predefined(entry.item)
					};
				}
				case 'closeWindow':
					return {
						type: 'action',
						id: entry.id,
						label: entry.label,
						shortcut: this.#shortcut(entry.accelerator),
						action: () => this.#deps.closeWindow()
					};
				case 'submenu':
					return {
						type: 'submenu',
						id: entry.id,
						label: entry.label,
						disabled: entry.id === NEW_FILE_SUBMENU_ID ? !states.get(entry.id)?.enabled : undefined,
						items: this.#entries(entry.entries, states)
					};
				case 'command': {
					const state = states.get(entry.commandId) ?? { enabled: false };
					const run = () => void this.#deps.commands.run(entry.commandId);
					if (entry.dockCheck)
						return {
							type: 'boolean',
							id: entry.commandId,
							label: entry.label,
							value: state.checked ?? false,
							disabled: !state.enabled,
							onchange: run
						};
					return {
						type: 'action',
						id: entry.commandId,
						label: entry.label,
						shortcut: this.#shortcut(this.#accelerators.get(entry.commandId)),
						disabled: !state.enabled,
						action: run
					};
				}
			}
		});
	}
}
