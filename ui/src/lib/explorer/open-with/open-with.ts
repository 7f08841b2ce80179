// Open-with: the "Open in…" rows of the file menus, over the applications the core lists for a file.
import { createRawSnippet, mount, unmount } from 'svelte';
import type { MenuItem } from 'brenmoor-ui';
import OpenWithMenuItem from './OpenWithMenuItem.svelte';
import { OPEN_WITH_SUBMENU_ID, type OpenWithHandler } from './open-with-handlers';

export {
	fetchOpenWithHandlers,
	getAppIconPath,
	OPEN_WITH_SUBMENU_ID,
	openWithHandler,
	provideAppIconSource,
	type AppIconSource,
	type OpenWithHandler
} from './open-with-handlers';

export interface OpenWithRowAction {
	(handler: OpenWithHandler): void | Promise<void>;
}

/** One custom row per handler, in list order: "file.openWith.custom.{index}". */
export function buildOpenWithCustomChildItems(
	filePath: string,
	handlers: readonly OpenWithHandler[],
	closeMenu: () => void,
	open: (filePath: string, handler: OpenWithHandler) => void | Promise<void>
): MenuItem[] {
	return handlers.map((handler, index) => {
		const action = () => {
			// A custom row closes the menu itself, before anything starts.
			closeMenu();
			void open(filePath, handler);
		};
		const render = createRawSnippet(() => ({
			render: () => '<div class="open-with-row"></div>',
			setup: (element: Element) => {
				const row = mount(OpenWithMenuItem, {
					target: element,
					props: { label: handler.displayName, appPath: handler.appBundlePath, action }
				});
				return () => void unmount(row);
			}
		}));
		return { type: 'custom', id: `file.openWith.custom.${index}`, ariaLabel: handler.displayName, render } satisfies MenuItem;
	});
}

/** The "Open in…" submenu over those rows; none without handlers. */
export function buildOpenWithSubmenu(
	filePath: string,
	handlers: readonly OpenWithHandler[],
	closeMenu: () => void,
	open: (filePath: string, handler: OpenWithHandler) => void | Promise<void>
): MenuItem | null {
	if (handlers.length === 0) return null;
	return {
		type: 'submenu',
		id: OPEN_WITH_SUBMENU_ID,
		label: 'Open in…',
		items: buildOpenWithCustomChildItems(filePath, handlers, closeMenu, open)
	};
}

/** Puts the submenu right after "Open", else at the end after a separator. */
export function insertOpenWithSubmenu(items: MenuItem[], submenu: MenuItem | null): MenuItem[] {
	if (!submenu) return items;
	const open = items.findIndex((item) => 'id' in item && item.id === 'core.file.open');
	if (open >= 0) return [...items.slice(0, open + 1), submenu, ...items.slice(open + 1)];
	if (items.length === 0) return [submenu];
	return [...items, { type: 'separator' }, submenu];
}
