// The raw data the program holds about one listed entry, as the Debug File view shows it.
import type { FileEntry } from '$lib/explorer/file-entry';
import { hydrateFileEntryForMetadata } from '$lib/explorer/browser/browser-helpers';
import { errorText } from './perf';

export const METADATA_SKIPPED = 'Metadata extraction applies to files only';
export const WORKSPACE_SKIPPED = 'Current directory is not a workspace';
export const DEBUG_LOAD_FAILED = 'Failed to load debug data';

export type DebugSection<T> = T | { error: string };

export interface DebugFilePayload {
	listingEntry: FileEntry;
	contextKeys: string[];
	stat: DebugSection<{ size: number; modified: number | null }>;
	metadata: DebugSection<unknown> | { skipped: string };
	workspaceProperties: DebugSection<Record<string, unknown>> | { skipped: string };
}

export interface DebugFileSources {
	stat(path: string): Promise<{ size: number; modified: number | null }>;
	/** The metadata registry's extraction result for an entry. */
	extractMetadata(entry: FileEntry): Promise<unknown>;
	/** The Workspace Folder the pane shows, or null. */
	workspacePath: string | null;
	/** The entry's property values, by property id. */
	propertyValues(workspacePath: string, filePath: string): Promise<Record<string, unknown>>;
}

const section = <T>(work: () => Promise<T>): Promise<DebugSection<T>> =>
	work().then(
		(value) => value,
		(err) => ({ error: errorText(err) })
	);

export async function buildDebugFilePayload(
	entry: FileEntry,
	contextKeys: Iterable<string>,
	sources: DebugFileSources
): Promise<DebugFilePayload> {
	// One stat answers both the section and the entry's completion for metadata extraction.
	const statOnce = sources.stat(entry.path);
	statOnce.catch(() => {});
	const [stat, metadata] = await Promise.all([
		section(async () => {
			const { size, modified } = await statOnce;
			return { size, modified };
		}),
		entry.is_dir
			? Promise.resolve({ skipped: METADATA_SKIPPED })
			: section(async () => sources.extractMetadata(await hydrateFileEntryForMetadata(entry, () => statOnce)))
	]);
	const root = sources.workspacePath;
	const workspaceProperties = root
		? await section(() => sources.propertyValues(root, entry.path))
		: { skipped: WORKSPACE_SKIPPED };
	return { listingEntry: entry, contextKeys: [...contextKeys].sort(), stat, metadata, workspaceProperties };
}

/** The payload's JSON text with two-space indentation. */
export const debugFileJson = (payload: DebugFilePayload) => JSON.stringify(payload, null, 2);
