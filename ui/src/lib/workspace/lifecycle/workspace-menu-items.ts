// The rows a known Workspace Folder adds to the path menu of its folder (Navigator and Workspaces panel).
import type { MenuItem } from 'brenmoor-ui';
import type { LifecycleWorkspace, WorkspaceLifecycle } from './workspace-lifecycle';

export interface WorkspaceMenuHost {
	open(): void;
	fileManagerLabel: string;
	openInFileManager(): void;
	copyPath(): void;
	/** The "Edit Workspace Folder" identity submenu; none without a workspace manager. */
	identity?: MenuItem | null;
	lifecycle: Pick<WorkspaceLifecycle, 'convertWorkspaceStorage' | 'removeWorkspace'>;
	fail(error: unknown): void;
}

/**
 * "Open", the identity submenu, the file manager, "Copy path", then for a registered workspace the
 * storage move by its mode and "Remove Quorex data…". Ids are those the path menu groups by.
 */
export function workspaceHostMenuItems(host: WorkspaceMenuHost, workspace: LifecycleWorkspace | null | undefined): MenuItem[] {
	const items: MenuItem[] = [{ type: 'action', id: 'open', label: 'Open', action: () => host.open() }];
	if (host.identity) items.push({ ...host.identity, id: 'edit-workspace' } as MenuItem);
	items.push(
		{ type: 'action', id: 'open-explorer', label: host.fileManagerLabel, action: () => host.openInFileManager() },
		{ type: 'action', id: 'copy-path', label: 'Copy path', action: () => host.copyPath() }
	);
	if (!workspace) return items;
	items.push(
		{ type: 'separator' },
		{
			type: 'action',
			id: 'convert-storage',
			label: workspace.storageMode === 'portable' ? 'Store in Quorex Home' : 'Make portable',
			action: () => void host.lifecycle.convertWorkspaceStorage(workspace).catch((e) => host.fail(e))
		},
		{ type: 'action', id: 'remove', label: 'Remove Quorex data…', danger: true, action: () => void host.lifecycle.removeWorkspace(workspace).catch((e) => host.fail(e)) }
	);
	return items;
}
