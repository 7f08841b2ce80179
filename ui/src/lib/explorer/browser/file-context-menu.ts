// File context menus of the explorer: the registry's command items with the pin and New submenus.
import { getLeafName, type MenuItem } from 'brenmoor-ui';
import { buildEditPropertySubmenu, type EditPropertyAnchor, type EditPropertyPane } from '$lib/workspace/interface/values/edit-property-flow.svelte';
import { errorMessage } from '$lib/app/error';
import { buildCommandMenuItems } from '$lib/app/menus/command-menu';
import { fileMenuEnvironment, type FileMenuEnvironment } from './file-menu-environment';
import { buildContextMenuCatalog, projectVisibleContextMenuItems } from '$lib/app/menus/context-menu-catalog';
import { commandBodies, loadCommandBodies } from '$lib/plugins/builtin/commands/bodies.svelte';
import { asPane, explorerOf, type BuiltinCommandHost, type CommandPane } from '$lib/plugins/builtin/commands/host';
import { isParentEntry, makeFileEntry, type FileEntry } from '../file-entry';
import { withTargetSpecificRenameLabel } from '../navigator/navigator-menus';
import {
	buildOpenWithCustomChildItems,
	buildOpenWithSubmenu,
	fetchOpenWithHandlers,
	OPEN_WITH_SUBMENU_ID,
	insertOpenWithSubmenu,
	openWithHandler,
	type OpenWithHandler
} from '../open-with/open-with';

/** The part of the context-menu service the explorer uses. */
export interface MenuOpener {
	open(items: MenuItem[] | (() => MenuItem[]), x: number, y: number, options?: { ariaLabel?: string }): void;
	close?(): void;
	/** The open menu, if any: a new one means the person has moved on. */
	readonly state?: { id?: string } | null;
	/** Reads the open menu's items again. */
	bumpTick?(): void;
}

/**
 * The handlers of the one file a menu is for, and how its rows close the menu; or, while they
 * are still being asked for, the submenu's rows as they stand (filled in place when they come).
 */
export interface OpenWithRows {
	handlers: readonly OpenWithHandler[];
	closeMenu: () => void;
	pendingRows?: () => MenuItem[];
}

/** Orders composed items by the catalogue of the registered commands and drops the hidden ones. */
export function orderContextMenuItems(env: FileMenuEnvironment, items: MenuItem[]): MenuItem[] {
	const source = env.commands;
	const catalog = buildContextMenuCatalog(source.rootRegistrations(), (id) => source.providerName(id));
	return projectVisibleContextMenuItems(items, catalog, env.hiddenKeys());
}

/** Opens a file with a handler; a failure to start shows the core's reason. */
function openWithReporting(env: FileMenuEnvironment) {
	const host = env.commandHost;
	return (filePath: string, handler: OpenWithHandler) =>
		void openWithHandler(host.invoke, host.emit, filePath, handler.appBundlePath).catch((err: unknown) =>
			host.toastError(errorMessage(err))
		);
}

const PENDING_OPEN_WITH: MenuItem[] = [{ type: 'label', label: 'Looking for applications…' }];
const NO_OPEN_WITH: MenuItem[] = [{ type: 'label', label: 'No applications found' }];

const indexOfId = (items: MenuItem[], ...ids: string[]) => items.findIndex((i) => 'id' in i && ids.includes(i.id));

/**
 * A menu asked for before the commands' code is in opens once it is (its rows are judged by that code):
 * true when it was put off so.
 */
function openedOnceCommandsLoad(event: MouseEvent, open: () => unknown): boolean {
	if (commandBodies()) return false;
	event.preventDefault();
	void loadCommandBodies().then(open, (err: unknown) => console.error('The file menu could not load its commands', err));
	return true;
}

/** Builds a file menu; the commands' code must be in (`loadCommandBodies`). */
export function buildFileContextMenu(
	env: FileMenuEnvironment,
	entry: FileEntry,
	targets: FileEntry[],
	originPane?: CommandPane,
	openWith?: OpenWithRows,
	anchor: EditPropertyAnchor = { x: 0, y: 0 }
): MenuItem[] {
	const pane = originPane ?? env.activePane();
	const bodies = commandBodies();
	if (!pane || !bodies) return [];
	let items = buildCommandMenuItems(env.commands, pane, entry, targets);
	const editPane = explorerOf(pane) as Partial<EditPropertyPane> | undefined;
	const editProperty = editPane?.workspaceManager && editPane.toastError ? buildEditPropertySubmenu(editPane as EditPropertyPane, targets, anchor) : null;
	if (editProperty) items.push(editProperty);
	const single = targets.length === 1 ? targets[0] : null;
	if (single && single.is_file && !isParentEntry(single) && openWith) {
		const submenu: MenuItem | null = openWith.pendingRows
			? { type: 'submenu', id: OPEN_WITH_SUBMENU_ID, label: 'Open in…', items: openWith.pendingRows }
			: buildOpenWithSubmenu(single.path, openWith.handlers, openWith.closeMenu, openWithReporting(env));
		items = insertOpenWithSubmenu(items, submenu);
	}
	if (single && !isParentEntry(single) && (single.is_file || single.is_dir)) {
		const pin = indexOfId(items, 'core.file.pinFavorites');
		if (pin >= 0) items[pin] = bodies.buildPinToFavoritesSubmenu(env.commandHost, single);
	}
	if (single && single.is_dir && !isParentEntry(single)) {
		const at = indexOfId(items, 'core.file.pinFavorites', 'core.file.unpinFavorites');
		items.splice(at + 1, 0, bodies.buildNewItemContextSubmenu(pane, single.path));
	}
	return withTargetSpecificRenameLabel(orderContextMenuItems(env, items), !!single?.is_dir);
}

/** The entries a menu on `entry` acts on: the whole selection when the entry is part of a larger one. */
export function menuTargets(pane: CommandPane | undefined, entry: FileEntry): FileEntry[] {
	const view = explorerOf(pane)?.viewManager;
	const selected = view?.selectedPaths ?? [];
	if (!view || selected.length <= 1 || !selected.includes(entry.path)) return [entry];
	const byPath = new Map(view.sortedFiles.map((f) => [f.path, f]));
	return selected.map((p) => byPath.get(p)).filter((f): f is FileEntry => !!f);
}

/** The folder entry the empty space of a listing stands for. */
export function folderEntryFor(path: string): FileEntry {
	return makeFileEntry(getLeafName(path), path, { is_dir: true });
}

export function openContextMenu(
	event: MouseEvent,
	entry: FileEntry,
	menus: MenuOpener,
	originPane?: unknown,
	env: FileMenuEnvironment | null = fileMenuEnvironment()
): boolean {
	event.preventDefault();
	if (!env) return false;
	if (openedOnceCommandsLoad(event, () => openContextMenu(event, entry, menus, originPane, env))) return true;
	const pane = asPane(originPane) ?? env.activePane();
	const targets = menuTargets(pane, entry);
	const { clientX: x, clientY: y } = event;
	const show = (openWith?: OpenWithRows) => {
		const items = buildFileContextMenu(env, entry, targets, pane, openWith, { x, y });
		if (items.length === 0) return false;
		menus.open(items, x, y, { ariaLabel: 'File options' });
		return true;
	};
	const single = targets.length === 1 ? targets[0] : null;
	if (!single?.is_file || isParentEntry(single)) return show();
	const closeMenu = () => menus.close?.();
	const handlers = fetchOpenWithHandlers(env.commandHost.invoke, single.path);
	// The menu opens at once with "Open in…" in its place; its rows are filled when the file's
	// handlers arrive, unless the person has closed the menu or opened another by then. Rows are
	// built here, not when the menu reads them: building refreshes the command manager's state,
	// which the menu's derived read may not change.
	let rows = PENDING_OPEN_WITH;
	const current = buildFileContextMenu(env, entry, targets, pane, { handlers: [], closeMenu, pendingRows: () => rows }, { x, y });
	if (!menus.bumpTick || current.length === 0) {
		void handlers.then((found) => show({ handlers: found, closeMenu }));
		return true;
	}
	menus.open(() => current, x, y, { ariaLabel: 'File options' });
	const opened = menus.state?.id;
	void handlers.then((list) => {
		if (!menus.state || menus.state.id !== opened) return;
		// No handler: the row stays and says so, since taking it out would move the rows below it
		// under a pointer that is already on its way to one of them.
		rows =
			list.length > 0
				? buildOpenWithCustomChildItems(single.path, list, closeMenu, openWithReporting(env))
				: NO_OPEN_WITH;
		menus.bumpTick?.();
	});
	return true;
}

export function openEmptySpaceContextMenu(
	event: MouseEvent,
	folderPath: string,
	menus: MenuOpener,
	originPane?: unknown,
	env: FileMenuEnvironment | null = fileMenuEnvironment()
): boolean {
	if (event.defaultPrevented || !env || !folderPath) return false;
	return openEmptySpaceMenu(event, folderPath, menus, originPane, env);
}

function openEmptySpaceMenu(event: MouseEvent, folderPath: string, menus: MenuOpener, originPane: unknown, env: FileMenuEnvironment): boolean {
	event.preventDefault();
	if (openedOnceCommandsLoad(event, () => openEmptySpaceMenu(event, folderPath, menus, originPane, env))) return true;
	const folder = folderEntryFor(folderPath);
	const items = buildFileContextMenu(env, folder, [folder], asPane(originPane) ?? env.activePane());
	if (items.length === 0) return false;
	menus.open(items, event.clientX, event.clientY, { ariaLabel: 'Folder options' });
	return true;
}

export interface PathContextMenuOptions {
	/** The caller's own rows; those that duplicate a file item are dropped. */
	hostItems?: MenuItem[];
	originPane?: unknown;
	/** Composes the caller's rows with the file items instead of the default merge. */
	compose?: (fileItems: MenuItem[]) => MenuItem[];
}

const itemId = (item: MenuItem) => ('id' in item ? item.id : null);

/** Merges a caller's rows with the file items of one entry: host rows, a separator, the file rows. */
export function mergeHostItems(hostItems: readonly MenuItem[], fileItems: MenuItem[]): MenuItem[] {
	const fileIds = new Set(fileItems.map(itemId).filter((id) => id !== null));
	const host = hostItems.filter((item) => {
		const id = itemId(item);
		return id === null || !fileIds.has(id);
	});
	if (host.length === 0) return fileItems;
	if (fileItems.length === 0) return host;
	return [...host, { type: 'separator' }, ...fileItems];
}

/** A menu for an entry shown outside a listing (sidebar rows): always the entry alone. */
export function openPathContextMenu(
	event: MouseEvent,
	entry: FileEntry,
	menus: MenuOpener,
	options: PathContextMenuOptions = {},
	env: FileMenuEnvironment | null = fileMenuEnvironment()
): boolean {
	event.preventDefault();
	if (env && openedOnceCommandsLoad(event, () => openPathContextMenu(event, entry, menus, options, env))) return true;
	const pane = asPane(options.originPane) ?? env?.activePane() ?? env?.inspectorPane?.();
	const fileItems = env && pane ? buildFileContextMenu(env, entry, [entry], pane) : [];
	const items = options.compose ? options.compose(fileItems) : mergeHostItems(options.hostItems ?? [], fileItems);
	if (items.length === 0) return false;
	menus.open(items, event.clientX, event.clientY, { ariaLabel: 'File options' });
	return true;
}
