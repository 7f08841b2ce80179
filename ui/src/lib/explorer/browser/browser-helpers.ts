// Small rules of the file browser pane: arrow keys, link tooltips and entry hydration.
import { SystemIcons } from 'brenmoor-ui';
import { isParentEntry, type FileEntry } from '../file-entry';

export type ArrowKey = 'ArrowUp' | 'ArrowDown' | 'ArrowLeft' | 'ArrowRight';

/** The next tile of a grid, or -1 for an empty list. */
export function resolveGridArrowNavigationIndex(current: number, count: number, columns: number, key: ArrowKey): number {
	const n = Number.isFinite(count) && count > 0 ? Math.floor(count) : 0;
	if (n === 0) return -1;
	const cols = Number.isFinite(columns) ? Math.max(1, Math.floor(columns)) : 1;
	if (current < 0 || current >= n || !Number.isInteger(current)) return key === 'ArrowUp' || key === 'ArrowLeft' ? n - 1 : 0;
	const step = key === 'ArrowUp' ? -cols : key === 'ArrowDown' ? cols : key === 'ArrowLeft' ? -1 : 1;
	return Math.min(n - 1, Math.max(0, current + step));
}

/** Down and Up through a list; with nothing selected Down takes the first and Up the last. */
export function resolveListArrowIndex(current: number, count: number, key: 'ArrowUp' | 'ArrowDown'): number {
	if (count <= 0) return -1;
	if (current < 0) return key === 'ArrowDown' ? 0 : count - 1;
	return Math.min(count - 1, Math.max(0, current + (key === 'ArrowDown' ? 1 : -1)));
}

/** Gallery steps skip the parent entry; with nothing selected the first entry is taken. */
export function galleryStep(files: readonly FileEntry[], selectedPath: string | null, key: ArrowKey): FileEntry | undefined {
	const list = files.filter((f) => !isParentEntry(f));
	if (list.length === 0) return undefined;
	const at = selectedPath ? list.findIndex((f) => f.path === selectedPath) : -1;
	if (at < 0) return list[0];
	const step = key === 'ArrowRight' || key === 'ArrowDown' ? 1 : -1;
	return list[Math.min(list.length - 1, Math.max(0, at + step))];
}

export interface LinkChrome {
	is_symlink: boolean;
	symlink_target: string | null;
	symlink_broken: boolean;
}

export function symlinkTooltipText(link: LinkChrome): string {
	if (!link.is_symlink) return '';
	const target = (link.symlink_target ?? '').trim();
	if (link.symlink_broken) return target ? `Broken link: ${target}` : 'Broken link';
	return target ? `Link to: ${target}` : 'Link';
}

export const linkBadgeSize = (iconSize: number) => Math.max(9, Math.round(iconSize * 0.42));

/** The label and icon of every command that shows an item in the system's file manager. */
export function getOpenInFileManagerPresentation(platform: string): { label: string; icon: string } {
	if (platform === 'macos') return { label: 'Open in Finder', icon: SystemIcons.finder };
	if (platform === 'windows') return { label: 'Open in File Explorer', icon: SystemIcons.windowsExplorer };
	return { label: 'Open in File Manager', icon: SystemIcons.folderOpen };
}

/** Fills size and modified time of an entry built outside a listing, so its metadata key matches. */
export async function hydrateFileEntryForMetadata(
	entry: FileEntry,
	stat: (path: string) => Promise<{ size: number; modified: number | null; created?: number | null }>
): Promise<FileEntry> {
	if (!entry.is_file || !entry.path || entry.size > 0 || entry.modified != null) return entry;
	try {
		const s = await stat(entry.path);
		return { ...entry, size: s.size, modified: s.modified, ...(s.created !== undefined ? { created: s.created } : {}) };
	} catch {
		return entry;
	}
}
