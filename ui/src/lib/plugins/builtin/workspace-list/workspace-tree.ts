// The Workspaces panel's tree: roots from the known workspaces, children from directory listings,
// and the ids that keep one path apart in several branches.
import { comparisonPath, pathWithin, samePath } from '$lib/workspace/interface/cell-keys';

export type WorkspaceTreeKind = 'workspaceRoot' | 'childWorkspace' | 'folder' | 'file' | 'stub';

export interface WorkspaceTreeData {
	kind: WorkspaceTreeKind;
	workspaceRootPath: string;
	dirPath?: string;
	childWorkspaceRootPath?: string;
	filePath?: string;
	fileId?: string;
	iconColor?: unknown;
	isSymlink?: boolean;
	symlinkBroken?: boolean;
}

export interface WorkspaceTreeNode {
	id: string;
	label: string;
	icon?: string;
	children?: WorkspaceTreeNode[];
	data: WorkspaceTreeData;
}

export interface KnownWorkspaceRoot {
	path: string;
	name: string;
	icon?: string;
	iconColor?: unknown;
	workspaceId?: string;
	storageMode?: string;
}

export interface ListedEntry {
	name: string;
	path: string;
	is_dir: boolean;
	is_file: boolean;
	is_workspace?: boolean;
	is_symlink?: boolean;
	symlink_broken?: boolean;
}

export const rootNodeId = (path: string) => `v:${path}`;
export const childNodeId = (parentId: string, path: string) => `n:${parentId}::${path}`;
export const placeholderNodeId = (childId: string, path: string) => `pend:${childId}::${encodeURIComponent(path)}`;

/** Known workspaces that do not lie strictly inside another, in the known order. */
export function rootWorkspaces<W extends { path: string }>(known: readonly W[]): W[] {
	return known.filter((w) => !known.some((other) => !samePath(other.path, w.path) && pathWithin(w.path, other.path)));
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
const rank = (e: ListedEntry) => (e.is_dir && e.is_workspace ? 0 : e.is_dir ? 1 : 2);

/**
 * The rows of one directory: child Workspace Folders, then folders, then files, each by name
 * ignoring case; ".." and anything neither file nor folder is dropped. A child workspace gets one
 * placeholder so that it can be expanded.
 */
export function directoryChildren(
	parentId: string,
	workspaceRootPath: string,
	entries: readonly ListedEntry[],
	fileIds: ReadonlyMap<string, string>,
	visible: (entry: ListedEntry) => boolean
): WorkspaceTreeNode[] {
	const kept = entries.filter((e) => e.name !== '..' && (e.is_dir || e.is_file) && visible(e));
	kept.sort((a, b) => rank(a) - rank(b) || collator.compare(a.name, b.name) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
	return kept.map((e) => {
		const id = childNodeId(parentId, e.path);
		const fileId = fileIds.get(comparisonPath(e.path));
		const link = { ...(e.is_symlink ? { isSymlink: true } : {}), ...(e.symlink_broken ? { symlinkBroken: true } : {}) };
		if (e.is_dir && e.is_workspace) {
			return {
				id,
				label: e.name,
				data: { kind: 'childWorkspace', workspaceRootPath, dirPath: e.path, childWorkspaceRootPath: e.path, filePath: e.path, ...(fileId ? { fileId } : {}), ...link },
				children: [{ id: placeholderNodeId(id, e.path), label: '…', data: { kind: 'stub', workspaceRootPath: e.path, dirPath: e.path } }]
			};
		}
		return {
			id,
			label: e.name,
			data: { kind: e.is_dir ? 'folder' : 'file', workspaceRootPath, filePath: e.path, ...(e.is_dir ? { dirPath: e.path } : {}), ...(fileId ? { fileId } : {}), ...link }
		};
	});
}

export function walkTree(nodes: readonly WorkspaceTreeNode[], visit: (node: WorkspaceTreeNode) => void): void {
	for (const node of nodes) {
		visit(node);
		if (node.children) walkTree(node.children, visit);
	}
}

/** The stored expanded ids that still name a row of the tree. */
export function pruneExpandedIds(expanded: readonly string[], roots: readonly WorkspaceTreeNode[]): string[] {
	const ids = new Set<string>();
	walkTree(roots, (n) => ids.add(n.id));
	return expanded.filter((id) => ids.has(id));
}

/** Replaces the children of the node with that id, wherever it is. */
export function withChildren(roots: readonly WorkspaceTreeNode[], id: string, children: WorkspaceTreeNode[]): WorkspaceTreeNode[] {
	return roots.map((n) => {
		if (n.id === id) return { ...n, children };
		if (!n.children) return n;
		const next = withChildren(n.children, id, children);
		return next === n.children ? n : { ...n, children: next };
	});
}

const rowPath = (n: WorkspaceTreeNode) => n.data.filePath ?? n.data.dirPath;

/**
 * The active row: the row of the active file by exact path; else the deepest row that is the
 * pane's folder or (child workspaces and folders) contains it.
 */
export function activeRowId(roots: readonly WorkspaceTreeNode[], activeFile: string | null, currentFolder: string | null): string | null {
	if (activeFile) {
		let found: string | null = null;
		walkTree(roots, (n) => {
			if (!found && n.data.kind !== 'stub' && rowPath(n) && samePath(rowPath(n), activeFile)) found = n.id;
		});
		if (found) return found;
	}
	if (!currentFolder) return null;
	let best: { id: string; depth: number } | null = null;
	const visit = (nodes: readonly WorkspaceTreeNode[], depth: number) => {
		for (const n of nodes) {
			const path = rowPath(n);
			if (!path || n.data.kind === 'stub') continue;
			const exact = samePath(path, currentFolder);
			const contains = (n.data.kind === 'childWorkspace' || n.data.kind === 'folder') && pathWithin(currentFolder, path);
			if ((exact || contains) && (!best || depth > best.depth)) best = { id: n.id, depth };
			if (n.children) visit(n.children, depth + 1);
		}
	};
	visit(roots, 0);
	return (best as { id: string } | null)?.id ?? null;
}
