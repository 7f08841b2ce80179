// The lifecycle actions of a registered Workspace Folder, with their confirmations. Command
// failures reach the caller unchanged; every success refreshes the window's workspace summaries.
export interface LifecycleHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	confirm(options: { title: string; message: string; confirmLabel: string; cancelLabel: string; danger: boolean }): Promise<boolean>;
	pickFolder(initialPath: string | undefined, title: string): Promise<string | null | undefined>;
	homePath(): string | undefined;
	refreshSummaries(): Promise<unknown>;
	/** A workspace's data is gone (moved to the Trash or forgotten). */
	dataRemoved?(workspaceId: string): void;
}

export interface LifecycleWorkspace {
	workspaceId?: string;
	name: string;
	rootPath?: string;
	path?: string;
	storageMode?: string;
	status?: string;
}

export interface WorkspaceCleanupPreview {
	candidateCount: number;
	trashBundleCount: number;
	registryOnlyCount: number;
}

export interface WorkspaceCleanupResult {
	removedCount: number;
	trashedBundleCount: number;
	registryOnlyCount: number;
	failures: { rootPath: string; error: string }[];
}

const rootOf = (w: LifecycleWorkspace) => w.rootPath ?? w.path ?? '';

export class WorkspaceLifecycle {
	readonly #host: LifecycleHost;

	constructor(host: LifecycleHost) {
		this.#host = host;
	}

	async #done<T>(run: Promise<T>): Promise<T> {
		const result = await run;
		await this.#host.refreshSummaries().catch(() => {});
		return result;
	}

	/** Portable data moves into Quorex Home; any other is made portable. */
	convertWorkspaceStorage(workspace: LifecycleWorkspace): Promise<unknown> {
		const path = rootOf(workspace);
		const command = workspace.storageMode === 'portable' ? 'store_workspace_in_home_cmd' : 'make_workspace_portable_cmd';
		return this.#done(this.#host.invoke(command, { path }));
	}

	/** False when the picker was closed. */
	async locateMissingWorkspace(workspace: LifecycleWorkspace): Promise<boolean> {
		const chosen = await this.#host.pickFolder(this.#host.homePath(), `Locate ${workspace.name}`);
		if (!chosen) return false;
		await this.#done(this.#host.invoke('locate_missing_workspace_cmd', { workspaceId: workspace.workspaceId, rootPath: chosen }));
		return true;
	}

	/** False when the person said no. A missing portable workspace can only be forgotten. */
	async removeWorkspace(workspace: LifecycleWorkspace): Promise<boolean> {
		if (workspace.storageMode === 'portable' && workspace.status === 'missing') {
			const yes = await this.#host.confirm({
				title: 'Forget missing folder?',
				message: `Quorex will forget ${workspace.name}. Its unavailable portable .quorex data cannot be deleted.`,
				confirmLabel: 'Forget',
				cancelLabel: 'Cancel',
				danger: true
			});
			if (!yes) return false;
			await this.#done(this.#host.invoke('forget_missing_portable_workspace_cmd', { workspaceId: workspace.workspaceId }));
			this.#removed(workspace);
			return true;
		}
		// Data put back from the trash where it was, in the folder or in the home, is found again.
		const yes = await this.#host.confirm({
			title: 'Remove Quorex data?',
			message: `Quorex will move ${workspace.name}'s Quorex data to the trash, including properties, values, notes, Page configuration, saved views, and identity. Ordinary folder contents will not be changed.`,
			confirmLabel: 'Move data to Trash',
			cancelLabel: 'Cancel',
			danger: true
		});
		if (!yes) return false;
		await this.#done(this.#host.invoke('remove_workspace_cmd', { workspaceId: workspace.workspaceId }));
		this.#removed(workspace);
		return true;
	}

	#removed(workspace: LifecycleWorkspace): void {
		if (workspace.workspaceId) this.#host.dataRemoved?.(workspace.workspaceId);
	}

	setWorkspaceDeveloperHidden(workspace: LifecycleWorkspace, hidden: boolean): Promise<unknown> {
		return this.#done(this.#host.invoke('set_workspace_developer_hidden_cmd', { workspaceId: workspace.workspaceId, hidden, developerMode: true }));
	}

	previewMissingWorkspaceCleanup(): Promise<WorkspaceCleanupPreview> {
		return this.#host.invoke<WorkspaceCleanupPreview>('preview_missing_workspace_cleanup_cmd');
	}

	cleanupMissingWorkspaces(): Promise<WorkspaceCleanupResult> {
		return this.#done(this.#host.invoke<WorkspaceCleanupResult>('cleanup_missing_workspaces_cmd'));
	}
}
