// The debug report as the Debug page shows it: its record, sizes, counts and summary lines.

export interface TableStat {
	name: string;
	rowCount?: number | null;
	error?: string | null;
}

export interface DbInfo {
	name: string;
	path: string;
	exists: boolean;
	sizeBytes?: number | null;
	tables: TableStat[];
	error?: string | null;
}

export interface DirStat {
	path: string;
	exists: boolean;
	sizeBytes: number;
	fileCount: number;
	error?: string | null;
}

export interface WorkspaceDebugInfo {
	rootPath: string;
	workspaceId: string;
	storageMode: string;
	storageRoot: string;
	registryStatus: string;
	developerHidden: boolean;
	bundleHealth: string;
	exists: boolean;
	bundleExists: boolean;
	schemaVersion?: number | null;
	schemaFile: { path: string; exists: boolean; sizeBytes?: number | null };
	metadataDb: DbInfo;
	error?: string | null;
}

export interface DebugInfo {
	runtime: {
		appVersion: string;
		shellVersion: string;
		os: string;
		arch: string;
		family: string;
		quorexHome?: string | null;
		configPath?: string | null;
		stateDir?: string | null;
		dataDir?: string | null;
		pluginsDir?: string | null;
		appDbPath?: string | null;
		themesDir?: string | null;
		appCacheDir?: string | null;
		legacyAppDataDir?: string | null;
	};
	startup: { state: string };
	appDbs: DbInfo[];
	caches: { thumbnailCache: DirStat; appCacheDir: DirStat };
	workspaces: WorkspaceDebugInfo[];
}

export const NONE = '–';

const UNITS = ['KB', 'MB', 'GB', 'TB'];

/** "–" for none; whole bytes below 1024; else KB to TB, one decimal from 10 up, two below. */
export function formatBytes(bytes: number | null | undefined): string {
	if (bytes === null || bytes === undefined || !Number.isFinite(bytes)) return NONE;
	if (bytes < 1024) return `${Math.round(bytes)} B`;
	let value = bytes / 1024;
	let unit = 0;
	while (value >= 1024 && unit < UNITS.length - 1) {
		value /= 1024;
		unit++;
	}
	return `${value.toFixed(value >= 10 ? 1 : 2)} ${UNITS[unit]}`;
}

/** "–" for none; else the locale's grouping. */
export const formatCount = (count: number | null | undefined): string =>
	count === null || count === undefined || !Number.isFinite(count) ? NONE : count.toLocaleString();

/** A missing or empty value shows "–". */
export const valueText = (value: string | null | undefined): string => (value === null || value === undefined || value === '' ? NONE : value);

/** The sum of the tables' row counts, unknown counts left out. */
export const rowTotal = (db: DbInfo): number => db.tables.reduce((sum, t) => sum + (typeof t.rowCount === 'number' ? t.rowCount : 0), 0);

export const knownWorkspacesLine = (count: number): string =>
	count === 1 ? '1 known Workspace Folder' : `${formatCount(count)} known Workspaces`;

export const platformText = (r: DebugInfo['runtime']): string => `${r.os} / ${r.arch} (${r.family})`;

export const dirStatText = (d: DirStat): string => `${formatBytes(d.sizeBytes)} · ${formatCount(d.fileCount)} files`;

export function workspaceTotals(workspaces: readonly WorkspaceDebugInfo[]): string {
	let size = 0;
	let rows = 0;
	for (const w of workspaces) {
		size += w.metadataDb.sizeBytes ?? 0;
		rows += rowTotal(w.metadataDb);
	}
	return `${formatCount(workspaces.length)} workspaces · ${formatBytes(size)} · ${formatCount(rows)} rows`;
}

/** "(missing)" when the folder is gone, else "(bundle missing)" when its bundle is, else nothing. */
export const workspaceMark = (w: WorkspaceDebugInfo): string => (!w.exists ? '(missing)' : !w.bundleExists ? '(bundle missing)' : '');

export const storageText = (w: WorkspaceDebugInfo): string =>
	`${w.storageMode} · ${w.registryStatus}${w.developerHidden ? ' · hidden' : ''}`;

export function schemaFileText(w: WorkspaceDebugInfo): string {
	if (!w.schemaFile.exists) return 'missing';
	const version = typeof w.schemaVersion === 'number' ? ` · v${w.schemaVersion}` : '';
	return formatBytes(w.schemaFile.sizeBytes) + version;
}

export interface ThumbnailStats {
	memoCount: number;
	inflightCount: number;
	running: number;
	maxConcurrency: number;
	highQueue: number;
	lowQueue: number;
}

export const thumbnailWorkersText = (s: ThumbnailStats): string =>
	`${s.running}/${s.maxConcurrency} running · ${s.highQueue}+${s.lowQueue} queued`;

/** Expanded rows stay expanded across refreshes: a set of keys toggled one at a time. */
export function toggled(keys: ReadonlySet<string>, key: string): Set<string> {
	const next = new Set(keys);
	if (!next.delete(key)) next.add(key);
	return next;
}

/** The reset goes on only when the prompt answered exactly "RESET". */
export const resetConfirmed = (answer: string | null): boolean => answer === 'RESET';
