// The progress of one home-folder search for Workspace Folders, as its dialog shows it.
export const DISCOVERY_PROGRESS_EVENT = 'quorex-colored:workspace-discovery-progress';

export interface WorkspaceDiscoveryProgressPayload {
	scanId: string;
	scannedDirs: number;
	foundWorkspaces: number;
	currentPath?: string | null;
}

export interface DiscoveryProgress {
	scannedDirs: number;
	foundWorkspaces: number;
	currentPath: string | null;
}

/** The next progress: only payloads of this scan count. */
export function nextDiscoveryProgress(current: DiscoveryProgress, scanId: string, payload: unknown): DiscoveryProgress {
	const p = payload as Partial<WorkspaceDiscoveryProgressPayload> | null;
	if (!p || p.scanId !== scanId) return current;
	return {
		scannedDirs: typeof p.scannedDirs === 'number' ? p.scannedDirs : current.scannedDirs,
		foundWorkspaces: typeof p.foundWorkspaces === 'number' ? p.foundWorkspaces : current.foundWorkspaces,
		currentPath: typeof p.currentPath === 'string' && p.currentPath ? p.currentPath : current.currentPath
	};
}
