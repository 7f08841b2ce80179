// The Known Workspaces inspector and the workspace clean-up: entries, tree rows, actions, texts.
import type { CustomColor } from 'brenmoor-ui';
import { sortKnownWorkspacesByDisplayName, type WorkspaceFolderSummary } from '$lib/session/known-workspaces';
import type { WorkspaceCleanupPreview, WorkspaceCleanupResult } from '$lib/workspace/lifecycle/workspace-lifecycle';

export interface WorkspaceFile {
	path: string;
	filename?: string;
	status?: string;
	isDir?: boolean;
}

export type TreeRow =
	| { kind: 'folder'; depth: number; name: string; path: string }
	| { kind: 'file'; depth: number; name: string; path: string; status?: string; isDir?: boolean };

export interface KnownWorkspaceEntry {
	summary: WorkspaceFolderSummary;
	path: string;
	name: string;
	icon?: string;
	iconColor?: CustomColor;
	rows: TreeRow[];
	fileCount: number;
	missingCount: number;
	error: string | null;
}

const natural = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

export const INDENT_PX = 18;

/** In the order of the known Workspaces' display names. */
const sortSummaries = (summaries: readonly WorkspaceFolderSummary[]): WorkspaceFolderSummary[] =>
	sortKnownWorkspacesByDisplayName(summaries.map((summary) => ({ name: summary.name ?? '', path: summary.rootPath, summary }))).map((e) => e.summary);

/** Folder and file rows of the member files, sorted by path in natural order. */
export function buildTreeRows(files: readonly WorkspaceFile[]): TreeRow[] {
	const sorted = [...files].sort((a, b) => natural.compare(a.path, b.path));
	const rows: TreeRow[] = [];
	const seen = new Set<string>();
	// Neighbours in sorted order mostly share their folders: those are known without a look-up.
	let previous: string[] = [];
	let previousPaths: string[] = [];
	for (const file of sorted) {
		const parts = file.path.split('/').filter((p) => p !== '');
		const name = parts.pop() ?? file.filename ?? '';
		const paths: string[] = [];
		let shared = true;
		for (let i = 0; i < parts.length; i++) {
			shared &&= previous[i] === parts[i];
			const folder = shared ? previousPaths[i] : i === 0 ? parts[0] : `${paths[i - 1]}/${parts[i]}`;
			paths.push(folder);
			if (shared || seen.has(folder)) continue;
			seen.add(folder);
			rows.push({ kind: 'folder', depth: i, name: parts[i], path: folder });
		}
		previous = parts;
		previousPaths = paths;
		rows.push({ kind: 'file', depth: parts.length, name, path: file.path, status: file.status, ...(file.isDir ? { isDir: true } : {}) });
	}
	return rows;
}

/** The core lists members by absolute path: the tree shows them below the workspace's root. */
export function relativeToRoot(root: string, file: WorkspaceFile): WorkspaceFile {
	const base = root.endsWith('/') ? root : root + '/';
	return file.path.startsWith(base) ? { ...file, path: file.path.slice(base.length) } : file;
}

interface SchemaView {
	name?: string;
	icon?: string;
	iconColor?: CustomColor;
}

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

const messageOf = (err: unknown) => (typeof err === 'string' ? err : err instanceof Error ? err.message : String(err));

/** One entry: the schema and files read together; a failure keeps the summary's name and icon with the error. */
export async function loadEntry(invoke: Invoke, summary: WorkspaceFolderSummary): Promise<KnownWorkspaceEntry> {
	const base = {
		summary,
		path: summary.rootPath,
		name: summary.name,
		icon: summary.icon,
		iconColor: summary.iconColor,
		rows: [] as TreeRow[],
		fileCount: 0,
		missingCount: 0
	};
	if (summary.status === 'missing') return { ...base, error: 'Folder unavailable' };
	try {
		const [schema, files] = await Promise.all([
			invoke<SchemaView>('get_workspace_schema_cmd', { path: summary.rootPath }),
			invoke<WorkspaceFile[]>('get_workspace_files_cmd', { path: summary.rootPath })
		]);
		const list = (Array.isArray(files) ? files : []).map((f) => relativeToRoot(summary.rootPath, f));
		return {
			...base,
			name: schema?.name?.trim() || summary.name,
			icon: schema?.icon ?? summary.icon,
			iconColor: schema?.iconColor ?? summary.iconColor,
			rows: buildTreeRows(list),
			fileCount: list.length,
			missingCount: list.filter((f) => f.status === 'missing').length,
			error: null
		};
	} catch (err) {
		return { ...base, error: messageOf(err) };
	}
}

export const loadEntries = (invoke: Invoke, summaries: readonly WorkspaceFolderSummary[]): Promise<KnownWorkspaceEntry[]> =>
	Promise.all(sortSummaries(summaries).map((s) => loadEntry(invoke, s)));

export type EntryAction = 'open' | 'locate' | 'store-home' | 'make-portable' | 'toggle-hidden' | 'remove' | 'new-tab';

export interface EntryButton {
	action: EntryAction;
	label: string;
}

/** The entry's buttons, in their order, only where they apply. */
export function entryButtons(summary: WorkspaceFolderSummary): EntryButton[] {
	const active = summary.status === 'active';
	const missing = summary.status === 'missing';
	const portable = summary.storageMode === 'portable';
	const local = summary.storageMode === 'local';
	const buttons: EntryButton[] = [];
	if (active) buttons.push({ action: 'open', label: 'Open' });
	if (missing && local) buttons.push({ action: 'locate', label: 'Locate Folder…' });
	if (active && portable) buttons.push({ action: 'store-home', label: 'Store Home' });
	if (active && local) buttons.push({ action: 'make-portable', label: 'Make Portable' });
	buttons.push({ action: 'toggle-hidden', label: summary.developerHidden ? 'Show in Workspaces' : 'Hide from Workspaces' });
	buttons.push({ action: 'remove', label: missing && portable ? 'Forget' : 'Remove…' });
	if (active) buttons.push({ action: 'new-tab', label: 'New Tab' });
	return buttons;
}

export const fileCountText = (count: number) => `${count} ${count === 1 ? 'file' : 'files'}`;

/** The number, a space and the noun, with "s" unless the number is 1. */
export const countNoun = (count: number, noun: string) => `${count} ${noun}${count === 1 ? '' : 's'}`;

export function cleanupConfirmMessage(p: WorkspaceCleanupPreview): string {
	return [
		`Quorex found ${countNoun(p.candidateCount, 'workspace')} to clean up.`,
		`${countNoun(p.trashBundleCount, 'bundle')} will be moved to Trash. ${countNoun(p.registryOnlyCount, 'stale registry record')} will be removed because no canonical bundle can be safely deleted.`,
		'This includes missing roots and bundles with a missing schema, missing database, or database error.'
	].join('\n\n');
}

export function cleanupResultAlert(r: WorkspaceCleanupResult): { title: string; message: string } {
	const failures = Array.isArray(r.failures) ? r.failures : [];
	const summary = `${countNoun(r.removedCount, 'workspace')} removed: ${countNoun(r.trashedBundleCount, 'bundle')} moved to Trash and ${countNoun(r.registryOnlyCount, 'registry record')} removed.`;
	if (failures.length === 0) return { title: 'Workspaces cleanup complete', message: summary };
	const lines = failures.map((f) => `${f.rootPath}: ${f.error}`);
	return {
		title: 'Workspaces cleanup completed with errors',
		message: `${summary}\n\n${countNoun(failures.length, 'failure')} retained in the registry:\n${lines.join('\n')}`
	};
}

export const NO_CLEANUP_ALERT = {
	title: 'No workspaces need cleanup',
	message: 'All registered Workspace Folders have available roots and healthy bundles.'
};
