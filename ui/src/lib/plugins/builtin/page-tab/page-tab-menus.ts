// The menus of a Page tab: "File options" in File mode and "Page options" in Page mode.
import type { MenuItem } from 'brenmoor-ui';
import { parentPath } from '$lib/workspace/interface/cell-keys';
import type { WorkspaceManager } from '$lib/workspace/interface/workspace-manager.svelte';
import { buildDirectoryHeaderMenuItem, type DirectoryHeaderPreferences } from '$lib/page-presentation/directory-header-preferences.svelte';
import type { PageTabState } from './page-tab-state';

export interface PageTabMenuHost {
	favorites?: { hasPath(path: string): boolean; removeByPath(path: string): Promise<boolean> } | null;
	/** The favourites' "Pin to Favorites" submenu (top level, each group, a new group) for an entry. */
	pinSubmenu?(file: { path: string; is_dir: boolean }): MenuItem | null;
	headers?: DirectoryHeaderPreferences | null;
	openFolderTab(path: string): void;
}

/** Pinning and the parent folder, offered for a file or folder subject. */
export function buildPageTabSubjectMenuItems(host: PageTabMenuHost, file: { path: string; is_dir: boolean } | null): MenuItem[] {
	if (!file) return [];
	const parent = parentPath(file.path);
	const favorites = host.favorites;
	const items: MenuItem[] = [];
	if (favorites?.hasPath(file.path)) {
		items.push({ type: 'action', id: 'unpin-favorite', label: 'Unpin from Favorites', action: () => void favorites.removeByPath(file.path) });
	} else {
		const pin = host.pinSubmenu?.(file);
		if (pin) items.push(pin);
	}
	items.push({ type: 'action', id: 'open-parent-folder', label: 'Open parent folder', disabled: !parent, action: () => void (parent && host.openFolderTab(parent)) });
	return items;
}

export function buildFileTabBarMenuItems(
	host: PageTabMenuHost,
	state: PageTabState,
	file: { path: string; is_dir: boolean } | null,
	setCompact: (compact: boolean) => void
): MenuItem[] {
	return [
		...buildPageTabSubjectMenuItems(host, file),
		{ type: 'separator' },
		buildDirectoryHeaderMenuItem(host.headers, 'file', file ? parentPath(file.path) : null),
		{
			type: 'boolean',
			id: 'file-compact-properties',
			label: 'Compact properties',
			value: state.metadataCompactProperties !== false,
			onchange: (value) => setCompact(value)
		}
	];
}

/** "Page options": the subject items, then the header and layout switches of the directory and workspace. */
export function buildPageTabBarMenuItems(
	host: PageTabMenuHost,
	workspace: WorkspaceManager | null,
	file: { path: string; is_dir: boolean } | null,
	directory: string | null = file ? parentPath(file.path) : null
): MenuItem[] {
	const config = workspace?.isInWorkspace ? workspace.pageConfig : null;
	const subject = buildPageTabSubjectMenuItems(host, file);
	return [
		...subject,
		...(subject.length > 0 ? [{ type: 'separator' } as MenuItem] : []),
		buildDirectoryHeaderMenuItem(host.headers, 'page', directory || null),
		{
			type: 'boolean',
			id: 'page-compact-properties',
			label: 'Compact properties',
			value: config?.compactProperties === true,
			disabled: !config,
			preventClose: true,
			onchange: (value) => void workspace?.setPageCompactProperties(value)
		},
		{
			type: 'boolean',
			id: 'page-full-width',
			label: 'Full width',
			value: config?.fullWidth === true,
			disabled: !config,
			preventClose: true,
			onchange: (value) => void workspace?.setPageFullWidth(value)
		}
	];
}
