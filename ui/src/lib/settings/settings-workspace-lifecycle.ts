// The Workspace Folder lifecycle as the settings window's pages run it.
import { getModalManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { openFolderPicker } from '$lib/explorer/dialogs/open-dialogs';
import { WorkspaceLifecycle } from '$lib/workspace/lifecycle/workspace-lifecycle';

export function settingsWorkspaceLifecycle(core: Core): WorkspaceLifecycle {
	return new WorkspaceLifecycle({
		invoke: core.bridge.invoke,
		confirm: (options) => getModalManager().confirm(options),
		pickFolder: (initial, title) => openFolderPicker(initial, title),
		homePath: () => core.systemPaths?.home,
		refreshSummaries: () => core.state.refreshWorkspaceFolderSummaries()
	});
}
