// Explorer tabs as destinations of the explorer's own file drags.
import type { ExplorerFileDragService } from './runtime';

interface TabLike {
	isFileExplorer: boolean;
	pane?: { currentPath: string } | null;
}

/** The tab a file drag may drop into: an Explorer tab with a folder, while the explorer drags files. */
export function fileDropTab(
	service: ExplorerFileDragService | undefined,
	tab: TabLike | undefined,
	tabId: string
): { tabId: string; path: string } | null {
	if (!service?.isDragging || !tab?.isFileExplorer) return null;
	const path = tab.pane?.currentPath ?? '';
	return path ? { tabId, path } : null;
}
