// The archive dialogs, shown through the page's modal manager; their code loads when one first opens.
import { getModalManager } from 'brenmoor-ui';

export type CompressFormat = 'zip' | 'tar.gz' | '7z';

export interface CompressChoice {
	outputName: string;
	format: CompressFormat;
	password: string | null;
}

export const COMPRESS_FORMATS: readonly { id: CompressFormat; label: string; description: string; passwords: boolean }[] = [
	{ id: 'zip', label: 'ZIP', description: 'Most compatible, supports passwords', passwords: true },
	{ id: 'tar.gz', label: 'TAR.GZ', description: 'Unix standard, no password support', passwords: false },
	{ id: '7z', label: '7Z', description: 'Best compression, limited password support', passwords: true }
];

export interface ArchiveDialogs {
	askPassword(archiveName: string): Promise<string | null>;
	askCompress(paths: string[]): Promise<CompressChoice | null>;
	/**
	 * Stays open until closed; the archive commands give no progress, so the bar is indeterminate.
	 * With `onCancel` it offers "Cancel", which calls it and leaves the closing to the caller.
	 */
	showProgress(title: string, archiveName: string, onCancel?: () => void): { close(): void };
}

function lastSegment(path: string): string {
	const trimmed = path.replace(/[\\/]+$/, '');
	const at = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
	return trimmed.slice(at + 1);
}

function parentPath(path: string): string {
	const trimmed = path.replace(/[\\/]+$/, '');
	const at = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
	return at <= 0 ? '' : trimmed.slice(0, at);
}

/** One path: its last segment; several: the name of the first one's folder; else "Archive". */
export function defaultArchiveName(paths: readonly string[]): string {
	if (paths.length === 1) return lastSegment(paths[0]) || 'Archive';
	const parent = paths.length > 0 ? parentPath(paths[0]) : '';
	return (parent && lastSegment(parent)) || 'Archive';
}

/** How many numbered names ("name (2)" …) the compress dialog looks at for a free one. */
export const ARCHIVE_NAME_CANDIDATES = 100;

/** The name itself, then "name (2)", "name (3)", … as extraction numbers its folders. */
export function archiveNameCandidates(base: string, count = ARCHIVE_NAME_CANDIDATES): string[] {
	return Array.from({ length: count }, (_, i) => (i === 0 ? base : `${base} (${i + 1})`));
}

/** The first candidate whose archive file name is not taken; the name itself when all are. */
export function freeArchiveName(base: string, format: CompressFormat, taken: ReadonlySet<string>): string {
	return archiveNameCandidates(base).find((name) => !taken.has(`${name}.${format}`)) ?? base;
}

function folderOf(path: string): string {
	const trimmed = path.replace(/[\\/]+$/, '');
	const at = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
	return at < 0 ? '' : at === 0 ? trimmed.slice(0, 1) : trimmed.slice(0, at);
}

/** The archive file names beside the first path that the dialog's candidates would take. */
export async function takenArchiveNames(invoke: Invoke, paths: readonly string[]): Promise<Set<string>> {
	const destDir = paths.length > 0 ? folderOf(paths[0]) : '';
	if (!destDir) return new Set();
	const sources = archiveNameCandidates(defaultArchiveName(paths)).flatMap((name) => COMPRESS_FORMATS.map((f) => `${name}.${f.id}`));
	try {
		return new Set(await invoke<string[]>('check_conflicts_cmd', { sources, destDir }));
	} catch {
		return new Set(); // the core still refuses an existing archive
	}
}

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export function modalArchiveDialogs(invoke?: Invoke): ArchiveDialogs {
	const modal = { closeOnBackdrop: false, closeOnEscape: true };
	return {
		askPassword: async (archiveName) => {
			const { default: ArchivePasswordDialog } = await import('./ArchivePasswordDialog.svelte');
			return (await getModalManager().open<string | null>(ArchivePasswordDialog, { archiveName }, modal)) ?? null;
		},
		askCompress: async (paths) => {
			const [taken, { default: CompressDialog }] = await Promise.all([
				invoke ? takenArchiveNames(invoke, paths) : new Set<string>(),
				import('./CompressDialog.svelte')
			]);
			return (await getModalManager().open<CompressChoice | null>(CompressDialog, { paths, taken }, modal)) ?? null;
		},
		showProgress: (title, archiveName, onCancel) => {
			const handle: { close?: () => void } = {};
			// Closed before its code is in: it never opens.
			let closed = false;
			void import('./ArchiveProgressDialog.svelte').then(({ default: ArchiveProgressDialog }) => {
				if (closed) return;
				void getModalManager().open(ArchiveProgressDialog, { title, archiveName, progress: -1, handle, onCancel }, {
					closeOnBackdrop: false,
					closeOnEscape: false
				});
			});
			return {
				close: () => {
					closed = true;
					handle.close?.();
				}
			};
		}
	};
}
