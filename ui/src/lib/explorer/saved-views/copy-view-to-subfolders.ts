// Copying a saved view into the subfolders of its folder: which folders receive it, the copy run
// with its cancel, and the summary.
import { randomId } from '$lib/layout/deps';
import type { SavedView } from '$lib/layout/views/saved-view-state.svelte';
import { normaliseSavedView, scopeViewsFromText } from '$lib/layout/views/pane-saved-views.svelte';
import { workspaceViewToRecord } from '$lib/layout/views/saved-view-writes';
import type { FileEntry } from '../file-entry';

export type CopyDepth = 'immediate' | 'nested';

export interface CopyDownBridge {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
}

/** Folders the global visibility rule shows; links to folders are never entered. */
export type FolderVisible = (entry: Pick<FileEntry, 'name' | 'path'>) => boolean;

const isFolder = (entry: FileEntry) => entry.is_dir && !entry.is_symlink;

/** The folders to receive the view: immediate subfolders, or every nested one, breadth first. */
export async function collectCopyTargets(
	scope: string,
	depth: CopyDepth,
	visible: FolderVisible,
	bridge: CopyDownBridge,
	cancelled: () => boolean = () => false
): Promise<string[]> {
	const targets: string[] = [];
	const queue = [scope];
	while (queue.length > 0) {
		if (cancelled()) break;
		const folder = queue.shift()!;
		const entries = await bridge.invoke<FileEntry[]>('read_directory', { path: folder });
		for (const entry of entries ?? []) {
			if (!isFolder(entry) || !visible(entry)) continue;
			targets.push(entry.path);
			if (depth === 'nested') queue.push(entry.path);
		}
		if (depth === 'immediate') break;
	}
	return targets;
}

export function copyCountText(count: number | null, counting: boolean, locale?: string): string {
	if (counting || count === null) return 'Counting folders…';
	if (count === 0) return 'No subdirectories to update.';
	if (count === 1) return '1 folder will receive this view.';
	return `${count.toLocaleString(locale)} folders will receive this view.`;
}

export function copyWarningText(count: number | null, locale?: string): string | null {
	return count !== null && count >= 100 ? `This will update ${count.toLocaleString(locale)} folders. This may take a while.` : null;
}

export interface CopySummary {
	added: number;
	skipped: number;
	failed: { path: string; error: string }[];
	notProcessed: number;
}

export interface CopyProgress {
	current: number;
	total: number;
	path: string;
}

const errorText = (e: unknown) => {
	const text = typeof e === 'string' ? e : e instanceof Error ? e.message : '';
	return text || 'Unknown error';
};

/**
 * Copies the view into each target in order. A target that is a Workspace root keeps its views in
 * the Workspace's schema, so it is read and written through the Workspace's commands there.
 */
export async function copyViewToTargets(
	view: SavedView,
	targets: readonly string[],
	bridge: CopyDownBridge,
	options: { cancelled?: () => boolean; onProgress?: (p: CopyProgress) => void } = {}
): Promise<CopySummary> {
	const summary: CopySummary = { added: 0, skipped: 0, failed: [], notProcessed: 0 };
	const name = view.name.trim();
	for (let i = 0; i < targets.length; i++) {
		const path = targets[i];
		if (options.cancelled?.()) {
			summary.notProcessed = targets.length - i;
			break;
		}
		options.onProgress?.({ current: i + 1, total: targets.length, path });
		try {
			const workspace = (await bridge.invoke<boolean>('is_workspace_cmd', { path }).catch(() => false)) === true;
			const existing = workspace
				? ((await bridge.invoke<SavedView[] | null>('get_saved_views_cmd', { path })) ?? []).map(normaliseSavedView)
				: scopeViewsFromText(await bridge.invoke<string | null>('get_scope_saved_views_cmd', { scopePath: path }));
			if (existing.some((v) => typeof v.name === 'string' && v.name.trim() === name)) {
				summary.skipped++;
				continue;
			}
			const copy: SavedView = { ...structuredClone(view), id: randomId() };
			if (workspace) await bridge.invoke('save_workspace_view_cmd', { path, view: workspaceViewToRecord(copy) });
			else await bridge.invoke('upsert_scope_saved_view_cmd', { scopePath: path, viewJson: JSON.stringify(copy) });
			summary.added++;
		} catch (e) {
			summary.failed.push({ path, error: errorText(e) });
		}
	}
	return summary;
}

export function summaryLines(summary: CopySummary): string[] {
	const lines = [`Added: ${summary.added}`, `Skipped (name exists): ${summary.skipped}`, `Failed: ${summary.failed.length}`];
	if (summary.notProcessed > 0) lines.push(`Not processed: ${summary.notProcessed}`);
	return lines;
}
