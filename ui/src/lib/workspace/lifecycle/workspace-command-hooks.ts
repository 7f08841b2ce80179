// The workspace hooks of the built-in commands: "Open Page" of an entry and "Refresh Workspaces".
import { getModalManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import type { WorkspaceDiscovery, WorkspacePages } from '$lib/plugins/builtin/commands/host';
import { preloadPageCode } from '$lib/plugins/builtin/page-tab/page-code';

// What the two commands run loads with their first use.
const actions = () => import('./workspace-command-actions');

export function workspacePagesFor(core: Core): WorkspacePages {
	return {
		isPageActionTarget: (entry) => {
			const target = entry.name !== '..' && (entry.is_file || entry.is_dir);
			// Asked as a file's menu opens: the Page's code loads while the person reads it.
			if (target) preloadPageCode();
			return target;
		},
		openPageForFile: async (pane, entry) => (await actions()).openPaneEntryPage(core, pane, entry)
	};
}

export function workspaceDiscoveryFor(core: Core): WorkspaceDiscovery {
	return {
		openProgress: (scanId) => {
			let close: (() => void) | null = null;
			let closed = false;
			// The dialog's code loads when it first opens; closed before then, it never opens.
			void import('./DiscoverWorkspacesProgressModal.svelte').then(({ default: DiscoverWorkspacesProgressModal }) => {
				if (closed) return;
				void getModalManager().open(DiscoverWorkspacesProgressModal, {
					scanId,
					register: (c: () => void) => (closed ? c() : (close = c))
				});
			});
			return {
				close: () => {
					closed = true;
					close?.();
				}
			};
		},
		mergeDiscoveredWorkspacePaths: async (_pane, paths) => (await actions()).mergeDiscoveredWorkspaces(core, paths)
	};
}
