// What one Page tab binds: a workspace context of its own (no explorer side effects), the member
// found by its id, and the state rewritten when the member or its Workspace Folder moved.
import { samePath } from '$lib/workspace/interface/cell-keys';
import { getLeafName } from 'brenmoor-ui';
import { untrack } from 'svelte';
import { WorkspaceManager, type WorkspaceEnvironment } from '$lib/workspace/interface/workspace-manager.svelte';
import type { FileEntry } from '$lib/explorer/file-entry';
import { fileEntryFromIndexedWorkspaceFile, isStablePageTabState, pageTabShellFile, type PageTabState } from './page-tab-state';

export type PageBindStatus = 'binding' | 'ready' | 'unavailable' | 'not-member';

export interface KnownWorkspaceLookup {
	(): readonly { workspaceId?: string; path: string }[];
}

export class PageTabBinding {
	readonly workspace: WorkspaceManager;
	entry = $state.raw<FileEntry | null>(null);
	status = $state<PageBindStatus>('binding');
	#generation = 0;
	readonly #known: KnownWorkspaceLookup;
	// The bound member and how the tab's state is told its new path.
	#member = $state<string | null>(null);
	#update: ((patch: Partial<PageTabState>) => void) | null = null;
	readonly #stopFollowing: () => void;

	constructor(instanceId: string, env: WorkspaceEnvironment, known: KnownWorkspaceLookup) {
		this.#known = known;
		let root = '';
		this.workspace = new WorkspaceManager({ id: `page-${instanceId}`, currentPath: () => root, viewMode: () => 'page' }, env);
		this.#setRoot = (r) => (root = r);
		this.workspace.init();
		// A move by another program reaches the Workspace Folder's members, not the tab's state.
		this.#stopFollowing = $effect.root(() => {
			$effect(() => {
				const path = this.memberPath;
				const entry = untrack(() => this.entry);
				if (!path || !entry || samePath(entry.path, path)) return;
				untrack(() => {
					this.renamed(path);
					this.#update?.({ subjectPath: path });
				});
			});
		});
	}

	/** Where the bound member is now, as its Workspace Folder knows it. */
	get memberPath(): string | undefined {
		const id = this.#member;
		return id === null ? undefined : this.workspace.files.find((f) => f.id === id)?.path;
	}

	readonly #setRoot: (root: string) => void;

	/** Binds the state; `update` receives the fields that changed (the followed paths). */
	async bind(state: PageTabState, update: (patch: Partial<PageTabState>) => void): Promise<void> {
		const generation = ++this.#generation;
		this.#member = null;
		this.#update = update;
		if (!this.entry || !samePath(this.entry.path, state.subjectPath)) this.entry = pageTabShellFile(state);
		if (!isStablePageTabState(state)) {
			this.status = 'not-member';
			return;
		}
		this.status = 'binding';
		const known = this.#known().find((w) => w.workspaceId === state.workspaceId);
		const root = known?.path || state.workspaceRootPath;
		this.#setRoot(root);
		try {
			await this.workspace.bindPageWorkspace(root);
		} catch {
			if (generation === this.#generation) this.status = 'unavailable';
			return;
		}
		if (generation !== this.#generation) return;
		const member = this.workspace.files.find((f) => f.id === state.fileId);
		if (!member) {
			this.status = 'unavailable';
			return;
		}
		this.entry = fileEntryFromIndexedWorkspaceFile(member);
		this.status = 'ready';
		this.#member = member.id;
		const patch: Partial<PageTabState> = {};
		if (state.workspaceRootPath !== root) patch.workspaceRootPath = root;
		if (state.subjectPath !== member.path) patch.subjectPath = member.path;
		if ((state.subjectIsDir === true) !== member.isDir) patch.subjectIsDir = member.isDir;
		if (Object.keys(patch).length > 0) update(patch);
		void this.workspace.requestSemanticCells(
			[member.id],
			this.workspace.properties.map((p) => p.id),
			'page'
		);
	}

	/** The subject was renamed here or elsewhere: the entry follows at once. */
	renamed(newPath: string): void {
		const entry = this.entry;
		if (!entry) return;
		this.entry = { ...entry, name: getLeafName(newPath), path: newPath };
	}

	destroy(): void {
		this.#generation++;
		this.#stopFollowing();
		this.workspace.destroy();
	}
}
