// The live Workspaces tree: roots built from the known workspaces, branches loaded when expanded,
// refreshed on file changes, and the expanded rows remembered.
import { comparisonPath } from '$lib/workspace/interface/cell-keys';
import type { PluginStorageAPI } from '$lib/plugins/settings/plugin-storage';
import {
	directoryChildren,
	pruneExpandedIds,
	rootNodeId,
	rootWorkspaces,
	walkTree,
	withChildren,
	type KnownWorkspaceRoot,
	type ListedEntry,
	type WorkspaceTreeNode
} from './workspace-tree';

export const WORKSPACE_LIST_ID = 'quorex.module.workspace-list';
export const EXPANDED_KEY = 'tree.expanded';

export interface WorkspaceTreeHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	known(): readonly KnownWorkspaceRoot[];
	visible(entry: ListedEntry): boolean;
	storage(): Promise<Pick<PluginStorageAPI, 'get' | 'set'>>;
}

interface SchemaIdentity {
	name?: string;
	icon?: string;
	iconColor?: unknown;
}

export class WorkspaceTree {
	roots = $state.raw<WorkspaceTreeNode[]>([]);
	expanded = $state.raw<string[]>([]);
	loaded = $state(false);
	readonly #host: WorkspaceTreeHost;
	readonly #fileIds = new Map<string, Promise<Map<string, string>>>();
	#refreshing: Promise<void> | null = null;
	#again = false;

	constructor(host: WorkspaceTreeHost) {
		this.#host = host;
	}

	async load(): Promise<void> {
		try {
			const stored = await (await this.#host.storage()).get(EXPANDED_KEY);
			if (Array.isArray(stored)) this.expanded = stored.filter((id): id is string => typeof id === 'string');
		} catch {
			// Nothing stored yet.
		}
		await this.rebuild();
		const kept = pruneExpandedIds(this.expanded, this.roots);
		if (kept.length !== this.expanded.length) {
			this.expanded = kept;
			await this.#save();
		}
	}

	/** Builds every root again, then reloads the expanded branches. */
	async rebuild(): Promise<void> {
		const roots = await Promise.all(rootWorkspaces(this.#host.known()).map((w) => this.#root(w)));
		this.roots = roots;
		await this.#reloadExpanded();
		this.loaded = true;
	}

	/** A file or folder changed: one refresh at a time, one more if asked meanwhile. */
	refresh(): Promise<void> {
		if (this.#refreshing) {
			this.#again = true;
			return this.#refreshing;
		}
		this.#refreshing = (async () => {
			do {
				this.#again = false;
				await this.rebuild();
			} while (this.#again);
		})().finally(() => (this.#refreshing = null));
		return this.#refreshing;
	}

	async setExpanded(ids: readonly string[]): Promise<void> {
		const before = new Set(this.expanded);
		this.expanded = [...ids];
		void this.#save();
		const opened = ids.filter((id) => !before.has(id));
		await Promise.all(opened.map((id) => this.#loadIfPlaceholder(id)));
	}

	toggle(id: string): Promise<void> {
		return this.setExpanded(this.expanded.includes(id) ? this.expanded.filter((e) => e !== id) : [...this.expanded, id]);
	}

	find(id: string): WorkspaceTreeNode | undefined {
		let found: WorkspaceTreeNode | undefined;
		walkTree(this.roots, (n) => {
			if (!found && n.id === id) found = n;
		});
		return found;
	}

	async #save(): Promise<void> {
		try {
			await (await this.#host.storage()).set(EXPANDED_KEY, this.expanded);
		} catch {
			// The tree still works; the expansion is not remembered.
		}
	}

	async #root(known: KnownWorkspaceRoot): Promise<WorkspaceTreeNode> {
		const id = rootNodeId(known.path);
		const fallback: WorkspaceTreeNode = {
			id,
			label: known.name,
			icon: known.icon,
			data: { kind: 'workspaceRoot', workspaceRootPath: known.path, dirPath: known.path, iconColor: known.iconColor },
			children: []
		};
		try {
			const [schema, children] = await Promise.all([
				this.#host.invoke<SchemaIdentity>('get_workspace_schema_cmd', { path: known.path }),
				this.#children(id, known.path, known.path)
			]);
			return {
				...fallback,
				label: schema?.name?.trim() || known.name,
				icon: schema?.icon || known.icon,
				data: { ...fallback.data, iconColor: schema?.iconColor ?? known.iconColor },
				children
			};
		} catch {
			return fallback;
		}
	}

	#fileIdsOf(root: string): Promise<Map<string, string>> {
		const key = comparisonPath(root);
		let ids = this.#fileIds.get(key);
		if (!ids) {
			ids = this.#host
				.invoke<{ id: string; path: string }[]>('get_workspace_files_cmd', { path: root })
				.then((files) => new Map((Array.isArray(files) ? files : []).map((f) => [comparisonPath(f.path), f.id])));
			ids.catch(() => this.#fileIds.delete(key));
			this.#fileIds.set(key, ids);
		}
		return ids;
	}

	/** Forgets the member ids read so far (files were added or renamed). */
	forgetFileIds(): void {
		this.#fileIds.clear();
	}

	async #children(parentId: string, dir: string, workspaceRoot: string): Promise<WorkspaceTreeNode[]> {
		const [entries, ids] = await Promise.all([
			this.#host.invoke<ListedEntry[]>('read_directory', { path: dir, activeWorkspaceRoot: workspaceRoot }),
			this.#fileIdsOf(workspaceRoot).catch(() => new Map<string, string>())
		]);
		const rows = directoryChildren(parentId, workspaceRoot, Array.isArray(entries) ? entries : [], ids, (e) => this.#host.visible(e));
		return Promise.all(
			rows.map(async (row) => {
				if (row.data.kind !== 'childWorkspace') return row;
				const schema = await this.#host.invoke<SchemaIdentity>('get_workspace_schema_cmd', { path: row.data.dirPath }).catch(() => null);
				return schema?.icon ? { ...row, icon: schema.icon } : row;
			})
		);
	}

	async #loadIfPlaceholder(id: string): Promise<void> {
		const node = this.find(id);
		const only = node?.children?.length === 1 ? node.children[0] : undefined;
		if (!node || only?.data.kind !== 'stub') return;
		await this.#loadBranch(node);
	}

	async #loadBranch(node: WorkspaceTreeNode): Promise<void> {
		const dir = node.data.dirPath;
		if (!dir) return;
		const root = node.data.kind === 'childWorkspace' ? (node.data.childWorkspaceRootPath ?? dir) : node.data.workspaceRootPath;
		let children: WorkspaceTreeNode[] = [];
		try {
			children = await this.#children(node.id, dir, root);
		} catch {
			// A failed read leaves the branch empty.
		}
		this.roots = withChildren(this.roots, node.id, children);
	}

	async #reloadExpanded(): Promise<void> {
		// Outer branches first: their reload makes the inner rows exist.
		for (const id of this.expanded) {
			const node = this.find(id);
			if (node?.data.kind === 'childWorkspace') await this.#loadBranch(node);
		}
	}
}
