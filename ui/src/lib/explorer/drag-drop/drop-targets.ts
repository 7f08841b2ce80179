// The hit tests and the validity rule of a file drag, which load with the drag. Pure.
import { normalizeForCompare } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';
import { DROP_MARKERS, comparable, isInProtectedFolder, slashes, sourceFiles, targetPath, type DragOperation, type DragSource, type DropTarget } from './drop-markers';

export * from './drop-markers';
export { normalizeForCompare };

/** The folder a path sits in: the text before its last separator. */
export function parentOf(path: string): string {
	const i = path.includes('\\') ? slashes(path).lastIndexOf('/') : path.lastIndexOf('/');
	if (i < 0) return '';
	return i === 0 ? '/' : path.slice(0, i);
}

export function samePath(a: string, b: string): boolean {
	return comparable(a) === comparable(b);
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
