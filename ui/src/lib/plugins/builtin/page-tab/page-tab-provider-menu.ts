// The tab menu of a Page tab, built from its state and the binding of the mounted tab.
import { getCore } from '$lib/app/core.svelte';
import type { DirectoryHeaderPreferences } from '$lib/page-presentation/directory-header-preferences.svelte';
import { buildFileTabBarMenuItems, buildPageTabBarMenuItems, type PageTabMenuHost } from './page-tab-menus';
import { pageTabBinding, pageTabBindingForPath } from './page-tab-registry';
import { isPageTabState, pageTabShellFile, type PageTabState } from './page-tab-state';

function menuHost(): PageTabMenuHost | null {
	try {
		const core = getCore();
		return {
			favorites: core.features.favorites as unknown as PageTabMenuHost['favorites'],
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
