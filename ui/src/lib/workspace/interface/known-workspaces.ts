// The shell's list of known Workspace Folders: registering one updates its entry in place.
import type { KnownWorkspaceFolderEntry } from '$lib/session/session-record';
import type { WorkspaceChannel } from '../model/workspace-types';
import { leafName, samePath } from './cell-keys';

export interface KnownWorkspaceStore {
	list(): readonly KnownWorkspaceFolderEntry[];
	set(entries: KnownWorkspaceFolderEntry[]): Promise<void>;
	refreshSummaries(): Promise<unknown>;
}

export interface KnownWorkspaceRegistration {
	path: string;
	name: string;
	icon?: string | null;
	iconColor?: unknown;
	now: number;
	refresh?: boolean;
}

/** The entries after registering one: the first match (by id or path) is updated in place, other matches go. */
export function withKnownWorkspace(entries: readonly KnownWorkspaceFolderEntry[], next: KnownWorkspaceFolderEntry): KnownWorkspaceFolderEntry[] {
	const matches = (e: KnownWorkspaceFolderEntry) => (!!next.workspaceId && e.workspaceId === next.workspaceId) || samePath(e.path, next.path);
	const out: KnownWorkspaceFolderEntry[] = [];
	let placed = false;
	for (const e of entries) {
		if (!matches(e)) out.push(e);
		else if (!placed) {
			placed = true;
			const updated: KnownWorkspaceFolderEntry = { ...e, ...next, workspaceId: next.workspaceId ?? e.workspaceId };
			if (next.icon === undefined) delete updated.icon;
			if (next.iconColor === undefined) delete updated.iconColor;
			if (updated.workspaceId === undefined) delete updated.workspaceId;
			out.push(updated);
		}
	}
	if (!placed) out.push(next);
	return out;
}

export async function registerKnownWorkspace(store: KnownWorkspaceStore, channel: WorkspaceChannel, r: KnownWorkspaceRegistration): Promise<void> {
	let workspaceId: string | undefined;
	try {
		const id = await channel.invoke<string>('get_workspace_id_cmd', { path: r.path });
		if (typeof id === 'string' && id) workspaceId = id;
	} catch {
		// Unknown ids stay unset.
	}
	const entry: KnownWorkspaceFolderEntry = { path: r.path, name: r.name, lastOpened: r.now };
	if (workspaceId) entry.workspaceId = workspaceId;
	const icon = typeof r.icon === 'string' ? r.icon.trim() : '';
	if (icon) entry.icon = icon;
	if (r.iconColor !== undefined && r.iconColor !== null) entry.iconColor = r.iconColor as KnownWorkspaceFolderEntry['iconColor'];
	await store.set(withKnownWorkspace(store.list(), entry));
	if (r.refresh !== false) await store.refreshSummaries().catch(() => {});
}

/** Registers each distinct discovered path under its leaf name and refreshes the summaries once. */
export async function mergeDiscoveredWorkspacePaths(store: KnownWorkspaceStore, channel: WorkspaceChannel, paths: readonly string[], now: number): Promise<void> {
	const seen: string[] = [];
	for (const path of paths) {
		if (!path || seen.some((p) => samePath(p, path))) continue;
		seen.push(path);
		await registerKnownWorkspace(store, channel, { path, name: leafName(path), now, refresh: false }).catch(() => {});
	}
	await store.refreshSummaries().catch(() => {});
}
