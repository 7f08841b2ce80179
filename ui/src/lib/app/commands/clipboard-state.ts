// What the command context needs of the explorer clipboard. Until the clipboard exists it holds nothing.

export type ExplorerClipboardOperation = 'cut' | 'copy' | 'copy-symlink';

export interface ExplorerClipboardState {
	paths: readonly string[];
	operation: ExplorerClipboardOperation;
}

export type ExplorerClipboardSource = () => ExplorerClipboardState | null;

let source: ExplorerClipboardSource = () => null;

/** The clipboard feature installs its reader here; null restores "no clipboard". */
export function setExplorerClipboardSource(next: ExplorerClipboardSource | null): void {
	source = next ?? (() => null);
}

export function readExplorerClipboard(): ExplorerClipboardState | null {
	try {
		const state = source();
		return state && state.paths.length > 0 ? state : null;
	} catch {
		return null;
	}
}
