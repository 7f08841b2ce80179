// Context menus of favourites and favourite groups in the Navigator.
import { createRawSnippet, mount, unmount } from 'svelte';
import type { MenuItem } from 'brenmoor-ui';
import { buildMoveToGroupSubmenu, buildNavigatorPathContextMenu, syntheticPathFileEntry } from '../navigator/navigator-menus';
import type { NavigatorServices } from '../navigator/navigator-services';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { kindOf, type FavoriteItem, type FavoritesManager } from './favorites-manager.svelte';

// The editor and its icon and colour pickers load when the submenu first opens.
const FavoriteIdentityEditor = lazyComponent(() => import('./FavoriteIdentityEditor.svelte'));

/** "Edit Favorite" or "Edit Favorite Group": a submenu holding the identity editor. */
export function buildFavoriteIdentityMenuItem(nav: NavigatorServices, item: FavoriteItem, closeMenu: () => void): MenuItem {
	const group = kindOf(item) === 'group';
	const subject = group ? 'Favorite Group' : 'Favorite';
	const render = createRawSnippet(() => ({
		render: () => '<div class="favorite-identity-row"></div>',
		setup: (element: Element) => {
			const editor = mount(FavoriteIdentityEditor, {
				target: element,
				props: {
					manager: nav.favorites,
					itemId: item.id,
					browse: group ? undefined : (path: string | undefined) => nav.pickFolder(path, 'Select Folder'),
					closeMenu,
					toastError: (message: string, description: string) => nav.toastError(message, { description, duration: 6000 })
				}
			});
			return () => void unmount(editor);
		}
	}));
	return {
		type: 'submenu',
		id: group ? 'edit-favorite-group' : 'edit-favorite',
		label: `Edit ${subject}`,
		items: [{ type: 'custom', id: group ? 'edit-favorite-group-editor' : 'edit-favorite-editor', ariaLabel: `${subject} identity`, render }]
	};
}

export function deleteGroupMessage(label: string, children: number): string {
	return children > 0
		? `Delete "${label}" and remove ${children} favorite(s) inside it? This cannot be undone.`
		: `Delete "${label}"?`;
}

export function buildFavoriteGroupMenu(nav: NavigatorServices, group: FavoriteItem, closeMenu: () => void): MenuItem[] {
	const manager = nav.favorites;
	return [
		buildFavoriteIdentityMenuItem(nav, group, closeMenu),
		{
			type: 'action',
			id: 'toggle-group',
			label: group.collapsed ? 'Expand' : 'Collapse',
			action: () => void manager.updateGroup(group.id, { collapsed: !group.collapsed }).catch(() => {})
		},
		{ type: 'separator' },
		{
			type: 'action',
			id: 'delete-group',
			label: 'Delete Group',
			danger: true,
			action: async () => {
				const ok = await nav.dialogs.confirm({
					title: 'Delete Group',
					message: deleteGroupMessage(group.label, manager.getChildren(group.id).length),
					confirmLabel: 'Delete',
					danger: true
				});
				if (ok) await manager.removeGroup(group.id).catch(() => {});
			}
		}
	];
}

/** The host rows of a favourite, before they are combined with the file browser's rows. */
export function favoriteHostItems(nav: NavigatorServices, item: FavoriteItem, path: string | null, closeMenu: () => void): MenuItem[] {
	const manager: FavoritesManager = nav.favorites;
	const isFile = kindOf(item) === 'file';
	const items: MenuItem[] = [];
	if (!isFile && path) items.push({ type: 'action', id: 'open', label: 'Open', action: () => nav.open(path) });
	items.push(buildFavoriteIdentityMenuItem(nav, item, closeMenu));
	if (path) {
		items.push(
			{ type: 'action', id: 'open-explorer', label: nav.fileManagerLabel(), action: () => nav.openInFileManager(path, isFile) },
			{ type: 'action', id: 'copy-path', label: 'Copy path', action: () => nav.copyPath(path) }
		);
	}
	const move = buildMoveToGroupSubmenu(item, manager.groups, (parentId) => {
		void manager.moveItem(item.id, parentId, Number.MAX_SAFE_INTEGER).catch(() => {});
	});
	if (move) items.push(move);
	items.push({ type: 'separator' }, { type: 'action', id: 'remove', label: 'Remove from Favorites', danger: true, action: () => void manager.removeItem(item.id).catch(() => {}) });
	return items;
}

export function openFavoriteContextMenu(nav: NavigatorServices, event: MouseEvent, item: FavoriteItem, closeMenu: () => void): void {
	const path = nav.favorites.getItemPath(item);
	const isFile = kindOf(item) === 'file';
	const unavailable = nav.favorites.isUnavailable(item);
	const host = favoriteHostItems(nav, item, path, closeMenu);
	const compose = (fileItems: MenuItem[]) =>
		buildNavigatorPathContextMenu(isFile ? 'favorite-file' : 'favorite-folder', host, unavailable ? [] : fileItems, {
			unavailable,
			hiddenKeys: nav.session.hiddenContextMenuEntryKeys
		});
	if (!path) {
		event.preventDefault();
		nav.openMenu(compose([]), event.clientX, event.clientY, 'Favorite options');
		return;
	}
	const isWorkspace = nav.session.knownCollections.some((w) => w.path === path);
	const entry = syntheticPathFileEntry(path, isFile ? 'file' : 'dir', isFile ? undefined : item.label, isWorkspace);
	nav.openPathMenu(event, entry, compose);
}
