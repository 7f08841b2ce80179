// Open-with: the applications the core lists for a file, the "Open in…" rows and opening a
// file with one of them.
import { createRawSnippet, mount, unmount } from 'svelte';
import type { MenuItem } from 'brenmoor-ui';
import OpenWithMenuItem from './OpenWithMenuItem.svelte';

export interface OpenWithHandler {
	appBundlePath: string;
	displayName: string;
}

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export const OPEN_WITH_SUBMENU_ID = 'file.openWith';

/** The handlers of a file; a failure is an empty list. */
export async function fetchOpenWithHandlers(invoke: Invoke, path: string): Promise<OpenWithHandler[]> {
	try {
		const handlers = await invoke<OpenWithHandler[]>('get_open_with_handlers_cmd', { path });
		return Array.isArray(handlers) ? handlers : [];
	} catch {
		return [];
	}
}

/**
 * Opens the file with the handler and announces it; the core's message of a failure (an
 * application that cannot start) reaches the caller, who shows it.
 */
export async function openWithHandler(
	invoke: Invoke,
	emit: (id: string, payload: unknown) => void,
	filePath: string,
	appBundlePath: string
): Promise<boolean> {
	await invoke('open_path_with_handler_cmd', { filePath, appBundlePath });
	emit('core.file.opened', { path: filePath });
	return true;
}

/** Where application icons come from; without a source, when it answers nothing or fails, rows draw the glyph. */
export type AppIconSource = (appPath: string, size: number) => Promise<string> | null;
let appIconSource: AppIconSource | null = null;

export function provideAppIconSource(source: AppIconSource | null): void {
	appIconSource = source;
}

export const getAppIconPath = (appPath: string, size: number): Promise<string> | null =>
	appIconSource ? appIconSource(appPath, size) : null;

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
