// A pane's Workspace writes: the folder's schema and identity, a new member, the page configuration
// and a file's note. Loaded with the first one.
import type { WorkspaceFile, WorkspaceSchema } from '../model/workspace-types';
import { leafName, samePath } from './cell-keys';
import { normalizeWorkspacePageConfig, type PagePropertyVisibility, type WorkspacePageConfig } from '$lib/page-presentation/page-config';
import { WORKSPACE_EVENTS } from './workspace-events';
import type { WorkspaceManager, WorkspaceManagerPane } from './workspace-manager.svelte';
import type { WorkspaceRepositoryRecord } from './workspace-repository.svelte';

/** What the writes reach of their manager beyond its public face. The folder a write goes to is the one
 * the pane showed when it was asked for. */
export interface WorkspaceEditHost {
	readonly manager: WorkspaceManager;
	readonly pane: WorkspaceManagerPane;
	record(): WorkspaceRepositoryRecord | null;
	register(path: string, schema: WorkspaceSchema | null | undefined): Promise<void>;
	applyPageConfig(page: unknown): void;
}

export async function saveSchema(host: WorkspaceEditHost, path: string, schema: WorkspaceSchema): Promise<boolean> {
	const m = host.manager;
	try {
		await m.env.channel.invoke('save_workspace_schema_cmd', { path, schema });
	} catch {
		return false;
	}
	if (m.currentWorkspace && samePath(m.currentWorkspace.path, path)) {
		m.currentWorkspace = { ...m.currentWorkspace, schema };
		host.record()?.updateSchema(schema);
	}
	m.env.tagIndex?.()?.invalidateAllWorkspacesTagIndex();
	return true;
}

/** Name, icon or colour of a Workspace Folder: a patch field set to null removes it. */
export async function updateWorkspaceIdentity(host: WorkspaceEditHost, path: string, patch: { name?: string | null; icon?: string | null; iconColor?: unknown }): Promise<boolean> {
	const m = host.manager;
	const current = await m.getSchema(path);
	if (!current) return false;
	const schema: WorkspaceSchema = { ...current };
	for (const key of ['name', 'icon', 'iconColor'] as const) {
		if (!(key in patch)) continue;
		const value = patch[key];
		if (value === null || value === undefined) delete schema[key];
		else schema[key] = value as never;
	}
	if (!(await m.saveSchema(path, schema))) return false;
	m.env.repository?.updateOpenSchema(path, schema);
	await host.register(path, schema);
	return true;
}

export async function initWorkspace(host: WorkspaceEditHost, path: string, name?: string, icon?: string): Promise<WorkspaceSchema | undefined> {
	const m = host.manager;
	try {
		let schema = await m.env.channel.invoke<WorkspaceSchema>('init_workspace_cmd', { path, name: name ?? leafName(path) });
		const trimmed = icon?.trim();
		if (trimmed) {
			schema = { ...schema, icon: trimmed };
			if (!(await m.saveSchema(path, schema))) return undefined;
		}
		await host.register(path, schema);
		if (samePath(host.pane.currentPath(), path)) {
			await m.loadWorkspace(path);
			host.pane.rebindSavedViews?.();
		}
		return schema;
	} catch {
		return undefined;
	}
}

export async function addMemberToWorkspace(host: WorkspaceEditHost, workspacePath: string | null, path: string, filename: string): Promise<string | undefined> {
	const m = host.manager;
	if (!workspacePath) return undefined;
	try {
		const id = await m.env.channel.invoke<string>('add_file_to_workspace_cmd', { workspacePath, filePath: path, filename });
		const files = await m.env.channel.invoke<WorkspaceFile[]>('get_workspace_files_cmd', { path: workspacePath });
		if (Array.isArray(files)) {
			host.record()?.updateFiles(files);
			if (m.currentWorkspace) m.currentWorkspace = { ...m.currentWorkspace, files: host.record()?.workspaceFiles ?? files };
		}
		return typeof id === 'string' ? id : ((id as { id?: string } | null)?.id ?? undefined);
	} catch {
		return undefined;
	}
}

/** Writes the whole configuration, normalized; false when the core refused it. */
export async function updatePageConfig(host: WorkspaceEditHost, path: string | null, config: WorkspacePageConfig): Promise<boolean> {
	const m = host.manager;
	if (!path) return false;
	const page = normalizeWorkspacePageConfig(config, m.properties);
	try {
		await m.env.channel.invoke('update_workspace_page_config_cmd', { path, page });
	} catch {
		return false;
	}
	host.applyPageConfig(page);
	m.env.events?.emit(WORKSPACE_EVENTS.pageConfig, { workspacePath: path, page });
	return true;
}

export function setPagePropertyVisibility(host: WorkspaceEditHost, path: string | null, propertyId: string, visibility: PagePropertyVisibility): Promise<boolean> {
	const config = host.manager.pageConfig;
	const propertyVisibility = { ...config.propertyVisibility };
	if (visibility === 'not-empty') delete propertyVisibility[propertyId];
	else propertyVisibility[propertyId] = visibility;
	return updatePageConfig(host, path, { ...config, propertyVisibility });
}

export function setPagePropertyOrder(host: WorkspaceEditHost, path: string | null, ids: string[]): Promise<boolean> {
	return updatePageConfig(host, path, { ...host.manager.pageConfig, propertyOrder: ids });
}

/** Compact properties or full width, set; a flag already so is not written. */
export async function setPageFlag(host: WorkspaceEditHost, path: string | null, key: 'compactProperties' | 'fullWidth', flag: boolean): Promise<boolean> {
	const config = host.manager.pageConfig;
	if (config[key] === flag) return true;
	return updatePageConfig(host, path, { ...config, [key]: flag });
}

export async function setFileNote(host: WorkspaceEditHost, workspacePath: string | null, path: string, content: string): Promise<boolean> {
	const m = host.manager;
	if (!workspacePath) return false;
	try {
		await m.env.channel.invoke('set_file_note_cmd', { workspacePath, filePath: path, content });
	} catch {
		return false;
	}
	m.env.events?.emit(WORKSPACE_EVENTS.noteSaved, { path, workspacePath, hasNote: content.trim() !== '' });
	return true;
}
