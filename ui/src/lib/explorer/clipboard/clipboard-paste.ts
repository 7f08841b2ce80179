// A paste's transfer into a folder: loaded with the first paste.
import { normalizeForCompare, parentDir } from 'brenmoor-ui';
import { transferFollowingPanes } from '../drag-drop/drop-execution';
import { progressMessage } from '../operation-progress.svelte';
import { PASTE_PROGRESS_DELAY_MS, type ClipboardOperation, type ClipboardServiceHost, type ConflictResolution, type FileOperation, type PasteContent, type PasteToastOutcome } from './clipboard-service.svelte';
import { followMovedItems } from './follow-moves';

const COMMAND: Record<ClipboardOperation, string> = {
	copy: 'copy_files_cmd',
	copySymlink: 'symlink_files_cmd',
	cut: 'move_files_cmd'
};

const folderKey = (path: string) => normalizeForCompare(path).replace(/\/+$/, '');

const leafName = (path: string) => path.slice(path.replace(/\/+$/, '').lastIndexOf('/') + 1);

/**
 * Pastes `content` into `targetDir`; `moved` is called once a cut has moved. Answers the rows and the
 * toast's outcome, or null rows with no outcome when the user called the paste off.
 */
export async function runPaste(
	host: ClipboardServiceHost,
	content: PasteContent,
	targetDir: string,
	resolution: ConflictResolution,
	moved: () => void
): Promise<{ rows: FileOperation[] | null; outcome: PasteToastOutcome | null }> {
	const sources = [...content.paths];
	const { operation } = content;
	const progress = host.progress;
	let visible = false;
	const timer =
		progress && operation !== 'copySymlink'
			? setTimeout(() => {
					visible = true;
					progress(progressMessage(operation === 'cut' ? 'move' : 'copy', sources.length));
				}, PASTE_PROGRESS_DELAY_MS)
			: undefined;
	try {
		const transfer = operation === 'copySymlink' ? undefined : host.calendarTransfer?.();
		const prepared = transfer ? await transfer.prepare(sources, targetDir, operation === 'cut' ? 'move' : 'copy') : undefined;
		if (transfer && prepared === null) return { rows: null, outcome: null };
		// A cut pasted where it already is stays there; the core would rename it to a free name.
		const target = folderKey(targetDir);
		// Thousands of sources mostly share a folder: each folder is worked out and compared once,
		// keyed by the text before the last slash where that text alone names it.
		const isTarget = new Map<string, boolean>();
		const inTarget = (source: string) => {
			const cut = source.lastIndexOf('/');
			const key = cut > 0 && cut < source.length - 1 && !source.includes('\\') ? source.slice(0, cut) : `\0${source}`;
			let known = isTarget.get(key);
			if (known === undefined) isTarget.set(key, (known = folderKey(parentDir(source)) === target));
			return known;
		};
		const staying = operation === 'cut' ? sources.filter(inTarget) : [];
		const stays = new Set(staying);
		const moving = stays.size === 0 ? sources : sources.filter((s) => !stays.has(s));
		const panes = host.panes?.() ?? [];
		const followed = { sources: moving, destDir: targetDir, operation: operation === 'cut' ? ('move' as const) : ('copy' as const) };
		const done = await transferFollowingPanes(panes, followed, () =>
			moving.length === 0 ? [] : host.invoke<FileOperation[]>(COMMAND[operation], { sources: moving, destDir: targetDir, conflictResolution: resolution })
		);
		const rows = [
			...staying.map((s): FileOperation => ({ source: s, destination: s, success: true, error: 'Skipped (file exists)', was_renamed: null })),
			...done
		];
		if (operation === 'cut') {
			await followMovedItems(host, rows, content.directoryPaths);
			moved();
		}
		if (transfer) await transfer.apply(prepared, rows);
		const succeeded = rows.filter((r) => r.success).length;
		const reason = rows.find((r) => !r.success && r.error)?.error ?? undefined;
		// The names a conflict gave the pasted items, so that the toast can say where they went.
		const renamed = rows.filter((r) => r.success && r.was_renamed).map((r) => leafName(r.destination));
		const outcome: PasteToastOutcome = {
			kind: 'result',
			succeeded,
			failed: rows.length - succeeded,
			...(reason ? { reason } : {}),
			...(renamed.length > 0 ? { renamed } : {})
		};
		await host.refreshWorkspacePane();
		return { rows, outcome };
	} catch (err) {
		const reason = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
		return { rows: null, outcome: reason ? { kind: 'error', reason } : { kind: 'error' } };
	} finally {
		clearTimeout(timer);
		if (visible) progress?.(null);
	}
}
