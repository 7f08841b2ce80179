import type { FileOperation } from './clipboard-service.svelte';

export type MoveAnnouncement = 'core.file.renamed' | 'core.directory.renamed';

/** What follows items this window moved (a cut and paste, a drop). */
export interface MoveFollowers {
	favorites?(): { updateMovedPaths(changes: readonly { from: string; to: string }[]): Promise<unknown> } | undefined;
	/**
	 * The window's bus. Each moved item is announced as a rename is, so whatever holds its path open
	 * (a note or text being edited, a Page tab, a preview, recents, a folder's header, the panes'
	 * selections, a Workspace's members) follows it, as after F2.
	 */
	announce?(event: MoveAnnouncement, payload: { oldPath: string; newPath: string }): void;
}

/** Has favourites and every holder of a path follow what really moved; failures leave them as they were. */
export async function followMovedItems(followers: MoveFollowers, rows: readonly FileOperation[], folders: ReadonlySet<string>): Promise<void> {
	const moved = rows.filter((r) => r.success && r.destination && r.destination !== r.source);
	if (moved.length === 0) return;
	await Promise.resolve(followers.favorites?.()?.updateMovedPaths(moved.map((r) => ({ from: r.source, to: r.destination })))).catch(() => {});
	for (const r of moved) {
		try {
			followers.announce?.(folders.has(r.source) ? 'core.directory.renamed' : 'core.file.renamed', { oldPath: r.source, newPath: r.destination });
		} catch (error) {
			console.error('Could not announce a moved item:', error);
		}
	}
}
