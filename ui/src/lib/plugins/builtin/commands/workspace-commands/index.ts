// Workspace commands: open an entry's Page, and scan the home folder for Workspace Folders.
import { SystemIcons } from 'brenmoor-ui';
import { isParentEntry } from '$lib/explorer/file-entry';
import { errorText, paneOf, type BuiltinCommandHost, type CommandPane, type WorkspaceDiscovery } from '../host';
import type { BuiltinCommandContext, BuiltinCommandProvider } from '../types';

export const WORKSPACE_PROVIDER_ID = 'quorex.commands.workspace';

const randomScanId = () =>
	typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
		? crypto.randomUUID()
		: `scan-${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

/** Runs the scan with its dialog; a stop by the user ends it without an alert. */
export async function refreshWorkspaces(host: BuiltinCommandHost, discovery: WorkspaceDiscovery, pane: CommandPane): Promise<void> {
	const scanId = randomScanId();
	const dialog = discovery.openProgress(scanId);
	let message: string | null = null;
	try {
		const paths = await host.invoke<string[]>('discover_workspaces_under_home_cmd', { scanId });
		await discovery.mergeDiscoveredWorkspacePaths(pane, Array.isArray(paths) ? paths : []);
	} catch (err) {
		message = errorText(err);
		if (message === 'cancelled') message = null;
	} finally {
		dialog.close();
	}
	if (message) await host.dialogs.alert({ title: 'Refresh Workspaces Failed', message });
}

export function workspaceCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	const pageTarget = (ctx: BuiltinCommandContext) => {
		const entry = ctx.targetFile;
		const pages = host.workspacePages;
		if (!pages || !entry?.path || isParentEntry(entry) || !(entry.is_file || entry.is_dir)) return null;
		return pages.isPageActionTarget(entry) ? entry : null;
	};
	return {
		type: 'command',
		id: WORKSPACE_PROVIDER_ID,
		name: 'Workspaces',
		commands: [
			{
				id: 'core.workspace.openPage',
				label: 'Open Page',
				icon: SystemIcons.page,
				category: 'Workspaces',
				contextKeys: ['hasSingleSelection', 'selectionIsFile'],
				when: (ctx) => pageTarget(ctx) !== null,
				defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 2 }],
				action: async (ctx) => {
					const entry = pageTarget(ctx);
					const pane = paneOf(ctx, host);
					// Hook: offered only once the workspace interface supplies Pages.
					if (entry && pane) await host.workspacePages?.openPageForFile(pane, entry);
				}
			},
			{
				id: 'core.collection.refreshWorkspaces',
				label: 'Refresh Workspaces',
				icon: SystemIcons.refreshWorkspaces,
				category: 'Workspaces',
				contextKeys: ['always'],
				// Offered once the hook is filled, so no entry sits there doing nothing.
				when: () => host.workspaceDiscovery !== undefined,
				action: async (ctx) => {
					const pane = paneOf(ctx, host);
					// Hook: the scan's dialog and merge come with the workspace interface.
					const discovery = host.workspaceDiscovery;
					if (pane && discovery) await refreshWorkspaces(host, discovery, pane);
				}
			}
		]
	};
}
