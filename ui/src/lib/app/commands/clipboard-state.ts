// What the command context reads of the explorer clipboard, synchronously; the clipboard service installs the reader.

export type ExplorerClipboardOperation = 'cut' | 'copy' | 'copy-symlink';

export interface ExplorerClipboardState {
	paths: readonly string[];
	operation: ExplorerClipboardOperation;
}

export type ExplorerClipboardSource = () => ExplorerClipboardState | null;

let source: ExplorerClipboardSource = () => null;

/** The clipboard service installs its reader here; null (a window without one) reads as "no clipboard". */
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
