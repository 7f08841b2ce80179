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

let desktopClipboard = false;

/**
 * Set where another program's file list can be on the clipboard (the desktop window): what it
 * holds is known only by reading it, and a notice of a new list may come after the keys that paste it.
 */
export function setDesktopClipboardReadable(readable: boolean): void {
	desktopClipboard = readable;
}

export function desktopClipboardReadable(): boolean {
	return desktopClipboard;
}
