import type { CustomColor } from 'brenmoor-ui';
import type { KnownWorkspaceFolderEntry } from './session-record';

/** One Workspace Folder as `list_workspace_folder_summaries_cmd` reports it. */
export interface WorkspaceFolderSummary {
	workspaceId: string;
	rootPath: string;
	name: string;
	icon?: string;
	iconColor?: CustomColor;
	storageMode?: 'portable' | 'local';
	status: string;
	developerHidden?: boolean;
	[key: string]: unknown;
}

function entryFrom(summary: WorkspaceFolderSummary, lastOpened: number): KnownWorkspaceFolderEntry {
	const entry: KnownWorkspaceFolderEntry = {
		workspaceId: summary.workspaceId,
		path: summary.rootPath,
		name: summary.name,
		lastOpened,
		status: summary.status,
		developerHidden: summary.developerHidden === true
	};
	if (summary.icon !== undefined) entry.icon = summary.icon;
	if (summary.iconColor !== undefined) entry.iconColor = summary.iconColor;
	if (summary.storageMode !== undefined) entry.storageMode = summary.storageMode;
	return entry;
}

/** The summaries decide identity and presentation; the stored list only the order. */
export function mergeWorkspaceFolderPresentation(
	stored: readonly KnownWorkspaceFolderEntry[],
	summaries: readonly WorkspaceFolderSummary[],
	now: number
): KnownWorkspaceFolderEntry[] {
	const visible = summaries.filter((s) => s.status === 'active' && s.developerHidden !== true);
	const taken = new Set<WorkspaceFolderSummary>();
	const merged: KnownWorkspaceFolderEntry[] = [];
	for (const entry of stored) {
		const match =
			(entry.workspaceId ? visible.find((s) => s.workspaceId === entry.workspaceId) : undefined) ??
			visible.find((s) => s.rootPath === entry.path);
		if (!match || taken.has(match)) continue;
		taken.add(match);
		merged.push(entryFrom(match, entry.lastOpened));
	}
	for (const summary of visible) if (!taken.has(summary)) merged.push(entryFrom(summary, now));
	return merged;
}

/** A sorted copy: by name in the user's locale without regard to case or accents, then by path. */
export function sortKnownWorkspacesByDisplayName<T extends Pick<KnownWorkspaceFolderEntry, 'name' | 'path'>>(entries: readonly T[]): T[] {
	const byName = new Intl.Collator(undefined, { sensitivity: 'base' });
	const byPath = new Intl.Collator();
	return [...entries].sort((a, b) => byName.compare(a.name, b.name) || byPath.compare(a.path, b.path));
}
