// The workspace records the interface reads from and sends to the core.
import type { PropertyDef, PropertyValue } from './workspace-fields';

export interface WorkspaceCellKey {
	fileId: string;
	propertyId: string;
}

export type WorkspaceCellDemand = 'overscan' | 'presentation' | 'semantic';
export const DEMAND_STRENGTH: Record<WorkspaceCellDemand, number> = { overscan: 0, presentation: 1, semantic: 2 };

export type WorkspaceValueCellState =
	| { status: 'unknown' }
	| { status: 'loading' }
	| { status: 'ready'; value: PropertyValue | null }
	| { status: 'error'; error: string };

export interface WorkspaceCellDelta {
	workspaceId?: string;
	workspacePath?: string;
	fileId: string;
	filePath?: string;
	propertyId: string;
	operation: 'set' | 'clear' | 'pending' | string;
	value: PropertyValue | null;
	mutationVersion: number;
}

export interface WorkspaceMutationResult {
	cell: WorkspaceCellDelta;
	dependentDeltas: WorkspaceCellDelta[];
}

export interface WorkspaceBatchMutationResult {
	cells: WorkspaceCellDelta[];
	dependentDeltas: WorkspaceCellDelta[];
}

export interface SavedViewRecord {
	id: string;
	name?: string;
	[key: string]: unknown;
}

export interface WorkspaceSchema {
	version: number;
	workspaceId?: string;
	name?: string;
	icon?: string;
	iconColor?: unknown;
	properties: unknown[];
	defaultView: { sortBy: string; sortDirection: string; [key: string]: unknown };
	savedViews: SavedViewRecord[];
	page?: unknown;
	[key: string]: unknown;
}

export const defaultWorkspaceSchema = (): WorkspaceSchema => ({
	version: 7,
	properties: [],
	defaultView: { sortBy: 'filename', sortDirection: 'asc' },
	savedViews: []
});

export interface WorkspaceFile {
	id: string;
	path: string;
	filename: string;
	createdAt: number;
	status: string;
	isDir: boolean;
	isChildWorkspace: boolean;
}

export interface WorkspaceOpenSnapshot {
	descriptor: { workspaceId: string; rootPath: string };
	schema: WorkspaceSchema;
	properties: PropertyDef[];
	files: { id: string; path: string; filename: string; status?: string; isDir?: boolean; isChildWorkspace?: boolean }[];
	notedFileIds?: string[];
	storageMode?: 'local' | 'portable' | string;
	/** Every member's values of the properties asked for with the snapshot (`valuesOf`): one column per property, a value per entry of `files` in its order. */
	values?: { propertyId: string; cells: (PropertyValue | null)[] }[];
}

export interface WorkspaceValueDemandResult {
	requestedCells: number;
	fetchedCells: number;
	cacheHits: number;
}

export interface WorkspaceRepositoryCellChange {
	workspaceId: string;
	fileId: string;
	filePath: string;
	propertyId: string;
}

/** How the workspace feature reaches the core: commands and events. */
export interface WorkspaceChannel {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	listen?<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
}

export const messageOf = (e: unknown, fallback = 'Unknown error'): string =>
	typeof e === 'string' && e.trim() ? e.trim() : e instanceof Error && e.message.trim() ? e.message.trim() : fallback;

/** The open snapshot of the Workspace Folder at `path`, with every member's values of `valuesOf`. */
export function readOpenSnapshot(channel: WorkspaceChannel, path: string, valuesOf: readonly string[] = []): Promise<WorkspaceOpenSnapshot> {
	const wanted = [...new Set(valuesOf)];
	return channel.invoke<WorkspaceOpenSnapshot>('get_workspace_open_snapshot_cmd', wanted.length > 0 ? { selector: { path }, valuesOf: wanted } : { selector: { path } });
}
