// The path bar's host in a window: its commands, the stored layout, the typed-path command and dialogs.
import { getModalManager } from 'brenmoor-ui';
import { createPathBarHost, type PathBarHost } from '$lib/explorer/pathbar/path-bar-host';
import { paneLocationSources } from '$lib/explorer/pane/pane-locations';
import { openSettingsWindow } from '$lib/settings/open-settings';
import type { Core } from './core.svelte';

export function pathBarHostForCore(core: Core): PathBarHost {
	return createPathBarHost({
		commands: core.commands,
		config: core.config,
		invoke: core.bridge.invoke,
		alert: (title, message) => getModalManager().alert({ title, message }).then(() => {}, () => {}),
		openInNewTab: (path) => void core.center?.openExternalLocation(path, { disposition: 'new-tab' }).catch(() => {}),
		folderSources: (pane) => ({
			favorites: core.state.favoritesItems,
			knownWorkspaces: core.state.knownCollections,
			systemPaths: core.systemPaths,
			...paneLocationSources((pane as { explorer?: unknown } | null)?.explorer)
		}),
		events: core.events,
		views: () => core.registries.views.getAllViews(),
		editPathBar: () => void openSettingsWindow('toolbar', 'pathbar').catch(() => {})
	});
}
