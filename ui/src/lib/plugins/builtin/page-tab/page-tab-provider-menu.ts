// The tab menu of a Page tab, built from its state and the binding of the mounted tab.
import { getCore } from '$lib/app/core.svelte';
import { paneSelectedFiles } from '$lib/app/commands/command-context.helpers';
import { getLeafName } from 'brenmoor-ui';
import type { FileEntry } from '$lib/explorer/file-entry';
import { commandBodies, loadCommandBodies } from '$lib/plugins/builtin/commands/bodies.svelte';
import { parentPath } from '$lib/workspace/interface/cell-keys';
import type { WorkspaceManager } from '$lib/workspace/interface/workspace-manager.svelte';
import type { DirectoryHeaderPreferences } from '$lib/page-presentation/directory-header-preferences.svelte';
import { buildFileTabBarMenuItems, buildPageTabBarMenuItems, type PageTabMenuHost } from './page-tab-menus';
import { pageTabBinding, pageTabBindingForPath } from './page-tab-registry';
import { isPageTabState, pageTabShellFile, type PageTabState } from './page-tab-state';

function menuHost(): PageTabMenuHost | null {
	try {
		const core = getCore();
		return {
			favorites: core.features.favorites as unknown as PageTabMenuHost['favorites'],
			pinSubmenu: (file) => {
				const host = core.commandHost;
				if (!host?.favorites) return null;
				const bodies = commandBodies();
				// The window's tab bars wait for the commands' code; a menu asked for sooner has no pin rows.
				if (!bodies) {
					void loadCommandBodies().catch(() => {});
					return null;
				}
				return bodies.buildPinToFavoritesSubmenu(host, { name: getLeafName(file.path), path: file.path, is_file: !file.is_dir, is_dir: file.is_dir } as FileEntry);
			},
			headers: core.features.directoryHeaderPreferences as DirectoryHeaderPreferences | undefined,
			openFolderTab: (path) => void (core.center as { openFolderTab?(p: string): Promise<unknown> } | null)?.openFolderTab?.(path)
		};
	} catch {
		return null;
	}
}

export function buildPageTabMenu(instance: { id?: string; state?: unknown }): unknown[] {
	const host = menuHost();
	const state = instance.state;
	if (!host || !isPageTabState(state)) return [];
	const binding = (instance.id ? pageTabBinding(instance.id) : undefined) ?? pageTabBindingForPath(state.subjectPath);
	const file = binding?.entry ?? pageTabShellFile(state);
	if (state.contentMode === 'page') return buildPageTabBarMenuItems(host, binding?.workspace ?? null, file);
	return buildFileTabBarMenuItems(host, state, file, (compact) => {
		const center = getCore().center as { updatePageTabState?(id: string, patch: Partial<PageTabState>): void } | null;
		if (instance.id) center?.updatePageTabState?.(instance.id, { metadataCompactProperties: compact });
	});
}

/** The Page panel's tab menu: the Page menu for the inspector's selection and directory. */
export function buildPagePanelMenu(): unknown[] {
	const host = menuHost();
	if (!host) return [];
	const pane = getCore().inspectorExplorerPane ?? getCore().activePane ?? undefined;
	const workspace = (pane?.explorer as { workspaceManager?: WorkspaceManager } | null | undefined)?.workspaceManager ?? null;
	const selected = pane ? paneSelectedFiles(pane) : [];
	const file = selected.length === 1 && selected[0].name !== '..' ? selected[0] : null;
	const directory = file ? parentPath(file.path) : (pane?.currentPath ?? null);
	return buildPageTabBarMenuItems(host, workspace, file, directory);
}
