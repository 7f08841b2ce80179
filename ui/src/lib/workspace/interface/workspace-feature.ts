// Makes a plain folder a Workspace Folder before an action that needs one, once per folder however
// many callers ask at the same time.
import { isMarkdownMember } from '$lib/plugins/builtin/preview/markdown/markdown-preview.logic';
import { readFileNoteAhead } from '$lib/plugins/builtin/preview/markdown/note-documents';
import { comparisonPath, leafName, parentPath } from './cell-keys';
import type { WorkspaceManager } from './workspace-manager.svelte';

export interface WorkspaceActionTarget {
	path: string;
	kind: 'file' | 'directory';
}

export interface WorkspaceActionPane {
	readonly workspace: WorkspaceManager;
	readonly documentFlow?: boolean;
	readonly id: string;
	currentPath(): string;
	refreshNavigation(): Promise<void>;
	promotePageTabs?(workspacePath: string): void;
	openPageTab?(options: Record<string, unknown>): Promise<boolean>;
}

const preparations = new Map<string, Promise<void>>();

export async function ensureWorkspaceForAction<T>(
	pane: WorkspaceActionPane,
	target: WorkspaceActionTarget | null | undefined,
	actionLabel: string,
	continuation: () => Promise<T> | T
): Promise<T> {
	const folder = target?.path ? (target.kind === 'directory' ? target.path : parentPath(target.path)) : '';
	if (!folder) throw new Error(`Could not resolve a folder for ${actionLabel}`);
	const manager = pane.workspace;
	const key = comparisonPath(folder);
	let preparation = preparations.get(key);
	if (!preparation) {
		preparation = (async () => {
			if (manager.contains(folder) || (await manager.isWorkspace(folder))) return;
			if (!(await manager.initWorkspace(folder, leafName(folder)))) throw new Error(`Could not create a Workspace Folder for ${actionLabel}`);
		})();
		preparations.set(key, preparation);
		void preparation.finally(() => preparations.delete(key)).catch(() => {});
	}
	await preparation;
	// A file the bound Workspace Folder already lists is a member: its catalog and snapshot stand.
	if (target!.kind === 'file' && manager.contains(folder) && (manager.fileIdForPath(target!.path) ?? manager.getFileId(target!.path))) {
		if (manager.workspacePath) pane.promotePageTabs?.(manager.workspacePath);
		return continuation();
	}
	if (target!.kind === 'file') {
		const root = manager.contains(folder) ? manager.workspacePath! : folder;
		await manager.env.channel.invoke('reconcile_workspace_cmd', { path: root, allowHashRecovery: false }).catch(() => {});
	}
	const current = pane.currentPath();
	if (!current || comparisonPath(current) === key) await manager.loadWorkspace(folder, { reconcile: 'skip', showLoading: false });
	else await pane.refreshNavigation();
	if (manager.workspacePath) pane.promotePageTabs?.(manager.workspacePath);
	return continuation();
}

/** Opens a file's Page tab, making its folder a Workspace Folder first. */
export async function openPageForFile(pane: WorkspaceActionPane, file: { path: string; name: string; is_dir: boolean; is_file: boolean }): Promise<boolean> {
	if (file.name === '..' || (!file.is_dir && !file.is_file)) return false;
	return ensureWorkspaceForAction(pane, { path: file.path, kind: file.is_dir ? 'directory' : 'file' }, 'Open Page', async () => {
		const manager = pane.workspace;
		const fileId = await manager.resolveFileId(file.path);
		if (!fileId || !manager.workspaceId || !pane.openPageTab) return false;
		// The note is read while the Page's code and its Workspace Folder load.
		if (manager.workspacePath && !isMarkdownMember(file.path)) readFileNoteAhead(file.path, manager.workspacePath);
		return pane.openPageTab({
			workspaceId: manager.workspaceId,
			workspaceRootPath: manager.workspacePath,
			fileId,
			subjectPath: file.path,
			subjectIsDir: file.is_dir,
			originatingPaneId: pane.id,
			...(pane.documentFlow ? { skipReplacement: true } : {})
		});
	});
}
