// The entry a side panel follows: the active explorer pane's single selection.
import type { FileEntry } from '$lib/explorer/file-entry';
import type { PaneContext } from '$lib/layout';

interface SelectionView {
	readonly selectedFile: FileEntry | null;
	readonly displayOrderFiles: readonly FileEntry[];
}

/** The one selected entry, or null for none or several. */
export function singleSelectedEntry(pane: PaneContext | null | undefined): FileEntry | null {
	if (!pane) return null;
	const paths = pane.view.selectedPaths;
	if (paths.length !== 1) return null;
	const view = (pane.explorer as { viewManager?: SelectionView } | null)?.viewManager;
	if (!view) return null;
	const focused = view.selectedFile;
	if (focused?.path === paths[0]) return focused;
	return view.displayOrderFiles.find((f) => f.path === paths[0]) ?? null;
}
