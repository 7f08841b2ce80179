// A window's menu: the catalogue's menus behind the title bar's menu button and F10, enabled and
// checked from the command pane, the center and the docks.
import type { MenuItem } from 'brenmoor-ui';
import type { Core } from '../core.svelte';
import { closeShellWindow } from '../window-close';
import type { WindowMenuHost, WindowMenuHostDeps, WindowMenuPlatform } from './window-menu-host';

export interface WindowMenuOpener {
	/** Notes what has the focus, for the editing items, before the button takes it. */
	noteFocus(): void;
	open(anchor: HTMLElement | null): void;
}

type OpenMenu = (items: () => MenuItem[], x: number, y: number, options: { ariaLabel: string; anchor: 'end' }) => void;

export const WINDOW_MENU_KEY = 'F10';

/** What of the window the menu reads: its center's active tab and its docks (none outside the main window). */
export interface WindowMenuView {
	hasActiveTab(): boolean;
	docks(): { left: boolean; right: boolean; bottom: boolean } | null;
}

export function createWindowMenu(
	core: Core,
	view: WindowMenuView,
	platform: () => WindowMenuPlatform,
	openMenu: OpenMenu
): { opener: WindowMenuOpener; install(): () => void } {
	let focusBefore: Element | null = null;
	const deps = (): WindowMenuHostDeps => ({
		platform: platform(),
		commands: {
			has: (id) => core.commands.hasCommand(id),
			isEnabled: (id) => core.commands.isCommandEnabled(id),
			accelerator: (id) => core.commands.getCommandAccelerator(id),
			run: (id) => core.commands.execute(id)
		},
		state: () => {
			const docks = core.shellKind === 'main' && core.isReady ? view.docks() : null;
			return {
				hasExplorerFolder: !!core.commands.resolveCommandPane()?.currentPath,
				hasActiveTab: view.hasActiveTab(),
				hasDocks: docks !== null,
				leftDockVisible: !!docks?.left,
				rightDockVisible: !!docks?.right,
				bottomDockVisible: !!docks?.bottom
			};
		},
		closeWindow: () => closeShellWindow(core.bridge),
		predefined: (item) => {
			if (item === 'Quit') void core.bridge.invokePlugin('process', 'exit', {}).catch(() => {});
			else runStandardEditItem?.(item, focusBefore);
		}
	});
	// The menu's code loads after the first rows, when it is installed.
	let host: WindowMenuHost | null = null;
	let runStandardEditItem: typeof import('./standard-items').runStandardEditItem | null = null;
	const opener: WindowMenuOpener = {
		noteFocus: () => (focusBefore = document.activeElement),
		open: (anchor) => {
			if (!host?.installed) return;
			const box = anchor?.getBoundingClientRect();
			const shown = host;
			openMenu(() => shown.items(), box ? box.right : window.innerWidth - 8, box ? box.bottom : 40, {
				ariaLabel: 'Window menu',
				anchor: 'end'
			});
		}
	};
	const onKeydown = (event: KeyboardEvent) => {
		if (event.defaultPrevented || !host?.installed) return;
		if (event.key === WINDOW_MENU_KEY && !event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey) {
			event.preventDefault();
			opener.noteFocus();
			opener.open(document.querySelector<HTMLElement>('[data-window-menu-button]'));
			return;
		}
		host.handleKeydown(event);
	};
	return {
		opener,
		install: () => {
			let stopped = false;
			void Promise.all([import('./window-menu-host'), import('./standard-items')]).then(([menu, editing]) => {
				if (stopped) return;
				runStandardEditItem = editing.runStandardEditItem;
				host = new menu.WindowMenuHost(deps());
				host.install();
			});
			window.addEventListener('keydown', onKeydown);
			return () => {
				stopped = true;
				window.removeEventListener('keydown', onKeydown);
				host?.teardown();
				host = null;
			};
		}
	};
}
