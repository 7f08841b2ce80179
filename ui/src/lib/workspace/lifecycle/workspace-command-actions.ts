// What "Open Page" of an entry and "Refresh Workspaces" run, loaded with their first use.
import type { Core } from '$lib/app/core.svelte';
import type { CommandPane } from '$lib/plugins/builtin/commands/host';
import { leafName } from '$lib/workspace/interface/cell-keys';
import { registerKnownWorkspace } from '$lib/workspace/interface/known-workspaces';
import { openPageForFile, type WorkspaceActionPane } from '$lib/workspace/interface/workspace-feature';
import type { WorkspaceManager } from '$lib/workspace/interface/workspace-manager.svelte';

/** What opening a Page needs of the window: its centre's Page tabs. */
interface PageOpener {
	center: { openPageTab?(options: { subjectPath: string }): Promise<unknown> } | null;
}

const managerOf = (pane: CommandPane | undefined) =>
	(pane?.explorer as { workspaceManager?: WorkspaceManager } | null | undefined)?.workspaceManager;

function actionPane(core: PageOpener, pane: CommandPane, workspace: WorkspaceManager): WorkspaceActionPane {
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

/** Opens the Page of `entry` from the pane's Workspace Folder; false without one. */
export async function openPaneEntryPage(core: PageOpener, pane: CommandPane, entry: Parameters<typeof openPageForFile>[1]): Promise<boolean> {
	const workspace = managerOf(pane);
	if (!workspace) return false;
	return openPageForFile(actionPane(core, pane, workspace), entry);
}

/** Registers each discovered folder as a known Workspace Folder, named as its schema names it, then refreshes the summaries. */
export async function mergeDiscoveredWorkspaces(core: Core, paths: readonly string[]): Promise<void> {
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
