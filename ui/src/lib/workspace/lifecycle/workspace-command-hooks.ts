// The workspace hooks of the built-in commands: "Open Page" of an entry and "Refresh Workspaces".
import { getModalManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { CommandPane, WorkspaceDiscovery, WorkspacePages } from '$lib/plugins/builtin/commands/host';
import { leafName } from '$lib/workspace/interface/cell-keys';
import { registerKnownWorkspace } from '$lib/workspace/interface/known-workspaces';
import { openPageForFile, type WorkspaceActionPane } from '$lib/workspace/interface/workspace-feature';
import type { WorkspaceManager } from '$lib/workspace/interface/workspace-manager.svelte';
import { preloadPageCode } from '$lib/plugins/builtin/page-tab/page-code';

const managerOf = (pane: CommandPane | undefined) =>
	(pane?.explorer as { workspaceManager?: WorkspaceManager } | null | undefined)?.workspaceManager;

function actionPane(core: Core, pane: CommandPane, workspace: WorkspaceManager): WorkspaceActionPane {
	return {
		workspace,
		id: pane.id,
		documentFlow: (pane as { documentFlow?: boolean }).documentFlow,
		currentPath: () => pane.currentPath,
		refreshNavigation: async () => {
			await (pane.navigation as { refresh?(): Promise<void> }).refresh?.();
		},
		openPageTab: async (options) => {
			await core.center?.openPageTab?.(options as { subjectPath: string });
			return true;
		}
	};
}

export function workspacePagesFor(core: Core): WorkspacePages {
	return {
		isPageActionTarget: (entry) => {
			const target = entry.name !== '..' && (entry.is_file || entry.is_dir);
			// Asked as a file's menu opens: the Page's code loads while the person reads it.
			if (target) preloadPageCode();
			return target;
		},
		openPageForFile: async (pane, entry: FileEntry) => {
			const workspace = managerOf(pane);
			if (!workspace) return false;
			return openPageForFile(actionPane(core, pane, workspace), entry);
		}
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
		mergeDiscoveredWorkspacePaths: async (_pane, paths) => {
			const invoke = core.bridge.invoke;
			for (const path of paths) {
				const schema = await invoke<{ name?: string; icon?: string; iconColor?: unknown }>('get_workspace_schema_cmd', { path }).catch(() => null);
				await registerKnownWorkspace(
					{
						list: () => core.state.knownCollections,
						set: (entries) => core.state.setKnownWorkspaces(entries),
						refreshSummaries: () => core.state.refreshWorkspaceFolderSummaries()
					},
					{ invoke },
					{ path, name: schema?.name?.trim() || leafName(path), icon: schema?.icon, iconColor: schema?.iconColor, now: Date.now() }
				).catch(() => {});
			}
			await core.state.refreshWorkspaceFolderSummaries().catch(() => {});
		}
	};
}
