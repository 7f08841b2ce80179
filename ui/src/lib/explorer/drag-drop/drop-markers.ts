// What the first screen knows of a file drag: its sources and targets, the element markers, and the
// rules a press and a move apply before the hit tests (whose code loads with the drag) come in. Pure.
import { normalizeForCompare } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';

export type DragOperation = 'move' | 'copy';

export type DragSource =
	| { type: 'internal'; paneId: string; files: FileEntry[] }
	| { type: 'preview'; file: FileEntry }
	| { type: 'external'; files: FileEntry[] };

export type DropTarget =
	| { type: 'folder'; path: string; paneId: string }
	| { type: 'pane-background'; paneId: string; path: string }
	| { type: 'tab'; tabId: string }
	| { type: 'navigator'; path: string }
	| { type: 'breadcrumb'; path: string };

export const QUOREX_DRAG_TYPE = 'application/x-quorex-files';
export const DRAG_HOVER_OPEN_DELAY = 500;
export const DRAG_THRESHOLD = 5;
export const WINDOW_EXIT_MARGIN = 10;

/** Element attributes through which views mark their items and folders. */
export const DROP_MARKERS = {
	draggable: 'data-file-draggable',
	folder: 'data-drop-folder',
	paneId: 'data-pane-id',
	pane: 'data-pane-drop-target',
	navigator: 'data-nav-drop-target',
	tab: 'data-tab-drop-target',
	breadcrumb: 'data-breadcrumb-drop'
} as const;

export function sameTarget(a: DropTarget | null, b: DropTarget | null): boolean {
	if (a === b) return true;
	if (!a || !b || a.type !== b.type) return false;
	const x = a as Record<string, string>;
	const y = b as Record<string, string>;
	return Object.keys(x).every((k) => x[k] === y[k]) && Object.keys(y).every((k) => k in x);
}

/** The entries a source drags: an internal or external drag's files, a preview's one file. */
export function sourceFiles(source: DragSource | null): FileEntry[] {
	if (!source) return [];
	return source.type === 'preview' ? [source.file] : source.files;
}

export const slashes = (path: string) => path.replace(/\\/g, '/');
/** `normalizeForCompare` with "\\" and "/" alike: a Windows path (drive or backslash) folds case either way. */
export const comparable = (path: string) => {
	const p = normalizeForCompare(slashes(path));
	return path.includes('\\') || /^[A-Za-z]:/.test(path) ? p.toLowerCase() : p;
};

/**
 * Whether a path lies in the portable `.quorex` bundle folder of one of `portableRoots`: its last
 * "/.quorex" (case folded) ends the path or is followed by "/", and what comes before it is the root.
 */
export function isInProtectedFolder(path: string, portableRoots: readonly string[]): boolean {
	if (portableRoots.length === 0) return false;
	const p = slashes(path);
	const folded = p.toLowerCase();
	const at = folded.lastIndexOf('/.quorex');
	if (at < 0) return false;
	const after = folded.slice(at + '/.quorex'.length);
	if (after !== '' && !after.startsWith('/')) return false;
	const root = comparable(p.slice(0, at) || '/');
	return portableRoots.some((r) => comparable(r) === root);
}

export function targetPath(target: DropTarget, tabPath: (tabId: string) => string | null | undefined): string {
	return target.type === 'tab' ? (tabPath(target.tabId) ?? '') : target.path;
}

export function isCopyModifier(event: { altKey: boolean; ctrlKey: boolean }, platform: string): boolean {
	return platform === 'macos' ? event.altKey : event.ctrlKey;
}

export function nearWindowEdge(x: number, y: number, width: number, height: number): boolean {
	return x < WINDOW_EXIT_MARGIN || y < WINDOW_EXIT_MARGIN || x > width - WINDOW_EXIT_MARGIN || y > height - WINDOW_EXIT_MARGIN;
}
