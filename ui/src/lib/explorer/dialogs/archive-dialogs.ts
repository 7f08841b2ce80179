// The archive dialogs, shown through the page's modal manager.
import { getModalManager } from 'brenmoor-ui';
import ArchivePasswordDialog from './ArchivePasswordDialog.svelte';
import ArchiveProgressDialog from './ArchiveProgressDialog.svelte';
import CompressDialog from './CompressDialog.svelte';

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
	/** Stays open until closed; the archive commands give no progress, so the bar is indeterminate. */
	showProgress(title: string, archiveName: string): { close(): void };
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

export function modalArchiveDialogs(): ArchiveDialogs {
	const modal = { closeOnBackdrop: false, closeOnEscape: true };
	return {
		askPassword: async (archiveName) =>
			(await getModalManager().open<string | null>(ArchivePasswordDialog, { archiveName }, modal)) ?? null,
		askCompress: async (paths) => (await getModalManager().open<CompressChoice | null>(CompressDialog, { paths }, modal)) ?? null,
		showProgress: (title, archiveName) => {
			const handle: { close?: () => void } = {};
			void getModalManager().open(ArchiveProgressDialog, { title, archiveName, progress: -1, handle }, {
				closeOnBackdrop: false,
				closeOnEscape: false
			});
			return { close: () => handle.close?.() };
		}
	};
}
