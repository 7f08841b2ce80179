// Workspace Folder members as page tabs need them, read through the core's Workspace commands.
import { normalizeForCompare } from 'brenmoor-ui';
import type { Invoke } from './core.svelte';

export interface WorkspaceMember {
	id: string;
	path: string;
	isDir: boolean;
}

export interface MemberWorkspace {
	workspaceId: string;
	rootPath: string;
	files: readonly WorkspaceMember[];
}

/** The page-tab fields that tie a tab to a member. */
export interface MemberFields {
	workspaceId: string;
	workspaceRootPath: string;
	fileId: string;
	subjectPath: string;
	subjectIsDir: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

function toMembers(files: unknown): WorkspaceMember[] {
	if (!Array.isArray(files)) return [];
	return files.flatMap((f) =>
		isObject(f) && typeof f.id === 'string' && f.id !== '' && typeof f.path === 'string'
			? [{ id: f.id, path: f.path, isDir: f.isDir === true }]
			: []
	);
}

export function findMember(files: readonly WorkspaceMember[], path: string): WorkspaceMember | undefined {
	const key = normalizeForCompare(path);
	return files.find((f) => f.id !== '' && normalizeForCompare(f.path) === key);
}

export function memberFields(workspace: { workspaceId: string; rootPath: string }, member: WorkspaceMember): MemberFields {
	return {
		workspaceId: workspace.workspaceId,
		workspaceRootPath: workspace.rootPath,
		fileId: member.id,
		subjectPath: member.path,
		subjectIsDir: member.isDir
	};
}

/**
 * Reads Workspace Folders through the core. Any failure, "Command … not found" while the core
 * lacks a command and "Not a Quorex Workspace Folder" alike, reads as no Workspace Folder, so
 * that a file is then opened by its path.
 */
export class WorkspaceMembers {
	readonly #invoke: Invoke;

	constructor(invoke: Invoke) {
		this.#invoke = invoke;
	}

	/** The Workspace Folder rooted at a folder an Explorer pane shows, with its members; null when none. */
	async workspaceAt(folder: string): Promise<MemberWorkspace | null> {
		if (!folder) return null;
		try {
			const context = await this.#invoke<{ workspaceRoot?: unknown } | null>('resolve_workspace_nav_context_cmd', { path: folder });
			const rootPath = isObject(context) && typeof context.workspaceRoot === 'string' ? context.workspaceRoot : '';
			if (!rootPath) return null;
			const workspaceId = await this.#invoke<unknown>('get_workspace_id_cmd', { path: rootPath });
			if (typeof workspaceId !== 'string' || workspaceId === '') return null;
			const files = await this.members(rootPath);
			return files ? { workspaceId, rootPath, files } : null;
		} catch {
			return null;
		}
	}

	/** The members of the Workspace Folder at `rootPath`; null when it cannot be read. */
	async members(rootPath: string): Promise<WorkspaceMember[] | null> {
		try {
			return toMembers(await this.#invoke<unknown>('get_workspace_files_cmd', { path: rootPath }));
		} catch {
			return null;
		}
	}
}
