// Drop targets of a file drag: the element markers, the hit test and the validity rule. Pure.
import { normalizeForCompare } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';

export { normalizeForCompare };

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

const slashes = (path: string) => path.replace(/\\/g, '/');
/** `normalizeForCompare` with "\\" and "/" alike: a Windows path (drive or backslash) folds case either way. */
const comparable = (path: string) => {
	const p = normalizeForCompare(slashes(path));
	return path.includes('\\') || /^[A-Za-z]:/.test(path) ? p.toLowerCase() : p;
};

/** The folder a path sits in: the text before its last separator. */
export function parentOf(path: string): string {
	const i = path.includes('\\') ? slashes(path).lastIndexOf('/') : path.lastIndexOf('/');
	if (i < 0) return '';
	return i === 0 ? '/' : path.slice(0, i);
}

export function samePath(a: string, b: string): boolean {
	return comparable(a) === comparable(b);
}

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

/** A drag's entries in compared form, made once per drag so a hit test costs the target's depth, not the entry count. */
export interface CompiledSource {
	own: Set<string>;
	parents: Set<string>;
}

export function compileSource(files: readonly FileEntry[]): CompiledSource {
	const own = new Set<string>();
	const parents = new Set<string>();
	for (const entry of files) {
		own.add(comparable(entry.path));
		parents.add(comparable(parentOf(entry.path)));
	}
	return { own, parents };
}

export interface DropContext {
	source: DragSource | null;
	operation: DragOperation;
	/** The current folder of a tab's explorer pane. */
	tabPath(tabId: string): string | null | undefined;
	portableRoots: readonly string[];
	/** The source's compiled form, when the caller keeps one. */
	compiled?: CompiledSource;
}

export function targetPath(target: DropTarget, tabPath: DropContext['tabPath']): string {
	return target.type === 'tab' ? (tabPath(target.tabId) ?? '') : target.path;
}

/** Whether `target` may take the drag: not onto itself, not into its own sub-folders, not a move to where it is. */
export function canDropOn(target: DropTarget | null, ctx: DropContext): boolean {
	if (!ctx.source || !target) return false;
	const path = targetPath(target, ctx.tabPath);
	if (!path) return false;
	const dest = comparable(path);
	const { own, parents } = ctx.compiled ?? compileSource(sourceFiles(ctx.source));
	if (own.has(dest)) return false;
	if (ctx.operation === 'move' && parents.has(dest)) return false;
	// Inside a dragged entry: one of the target's ancestors is dragged. A file has no sub-paths, so
	// a drag built from bare paths (a document drag), which does not know its folders, is judged alike.
	if (own.has('/') && dest.startsWith('/')) return false;
	for (let i = dest.lastIndexOf('/'); i > 0; i = dest.lastIndexOf('/', i - 1)) if (own.has(dest.slice(0, i))) return false;
	return !isInProtectedFolder(path, ctx.portableRoots);
}

/** The target a marked element or its nearest marked ancestors stand for, in the hit test's order, with `accept` as the validity. */
export function targetOfElement(element: Element, accept: (target: DropTarget) => boolean, onTab?: (tabId: string) => void): DropTarget | null {
	const folder = element.closest(`[${DROP_MARKERS.folder}]`);
	if (folder) {
		const paneId = folder.closest(`[${DROP_MARKERS.paneId}]`)?.getAttribute(DROP_MARKERS.paneId) ?? '';
		const target: DropTarget = { type: 'folder', path: folder.getAttribute(DROP_MARKERS.folder) ?? '', paneId };
		if (accept(target)) return target;
	}
	const pane = element.closest(`[${DROP_MARKERS.pane}]`);
	if (pane) {
		const paneId = pane.closest(`[${DROP_MARKERS.paneId}]`)?.getAttribute(DROP_MARKERS.paneId) ?? '';
		const target: DropTarget = { type: 'pane-background', paneId, path: pane.getAttribute(DROP_MARKERS.pane) ?? '' };
		if (accept(target)) return target;
	}
	const nav = element.closest(`[${DROP_MARKERS.navigator}]`);
	if (nav) {
		const target: DropTarget = { type: 'navigator', path: nav.getAttribute(DROP_MARKERS.navigator) ?? '' };
		if (accept(target)) return target;
	}
	const tab = element.closest(`[${DROP_MARKERS.tab}]`);
	if (tab) {
		const tabId = tab.getAttribute(DROP_MARKERS.tab) ?? '';
		if (tabId) onTab?.(tabId);
		const target: DropTarget = { type: 'tab', tabId };
		if (tabId && accept(target)) return target;
	}
	const crumb = element.closest(`[${DROP_MARKERS.breadcrumb}]`);
	if (crumb) {
		const target: DropTarget = { type: 'breadcrumb', path: crumb.getAttribute(DROP_MARKERS.breadcrumb) ?? '' };
		if (accept(target)) return target;
	}
	return null;
}

/** The first valid target among the elements under a point, topmost first; `onTab` hears every tab passed over. */
export function hitTest(
	elements: readonly Element[],
	accept: (target: DropTarget) => boolean,
	onTab?: (tabId: string) => void
): { target: DropTarget | null; tabId: string | null } {
	let tabId: string | null = null;
	const seeTab = (id: string) => {
		if (tabId === null) {
			tabId = id;
			onTab?.(id);
		}
	};
	for (const element of elements) {
		const target = targetOfElement(element, accept, seeTab);
		if (target) return { target, tabId };
	}
	return { target: null, tabId };
}

/** Paths from a document drag's JSON: only a list in which every path is a non-empty string is used. */
export function documentDragPaths(data: string): string[] | null {
	let parsed: unknown;
	try {
		parsed = JSON.parse(data);
	} catch {
		return null;
	}
	if (!Array.isArray(parsed) || parsed.length === 0) return null;
	return parsed.every((p) => typeof p === 'string' && p !== '') ? (parsed as string[]) : null;
}

export function isCopyModifier(event: { altKey: boolean; ctrlKey: boolean }, platform: string): boolean {
	return platform === 'macos' ? event.altKey : event.ctrlKey;
}

export function nearWindowEdge(x: number, y: number, width: number, height: number): boolean {
	return x < WINDOW_EXIT_MARGIN || y < WINDOW_EXIT_MARGIN || x > width - WINDOW_EXIT_MARGIN || y > height - WINDOW_EXIT_MARGIN;
}
