// Opens the Debug File view of one listed entry.
import { copyToClipboard, getModalManager } from 'brenmoor-ui';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { MetadataRegistry } from '$lib/plugins/metadata-registry';
import type { FileFacts } from '$lib/plugins/types';
import { buildDebugFilePayload } from './debug-file';

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** The pane's Workspace Folder root when it shows one. */
export function paneWorkspacePath(pane: unknown): string | null {
	const manager = (pane as { explorer?: { workspaceManager?: { isInWorkspace?: boolean; workspacePath?: string | null } } } | undefined)?.explorer
		?.workspaceManager;
	return manager?.isInWorkspace ? (manager.workspacePath ?? null) : null;
}

export async function openDebugFile(
	env: { invoke: Invoke; metadata: Pick<MetadataRegistry, 'extractMetadata'> },
	entry: FileEntry,
	pane: unknown,
	contextKeys: readonly string[]
): Promise<unknown> {
	const listed = $state.snapshot(entry) as FileEntry;
	const load = () =>
		buildDebugFilePayload(listed, contextKeys, {
			// `stat_file_cmd` answers files only; a folder's size and time come from its own entry.
			stat: (path) =>
				listed.is_dir
					? env.invoke<FileEntry>('get_path_entry_cmd', { path }).then(({ size, modified }) => ({ size, modified }))
					: env.invoke('stat_file_cmd', { path }),
			extractMetadata: (file) => env.metadata.extractMetadata(file as unknown as FileFacts),
			workspacePath: paneWorkspacePath(pane),
			propertyValues: (workspacePath, filePath) => env.invoke('get_all_file_property_values_cmd', { workspacePath, filePath })
		});
	// The view's code loads on first use, outside the first paint.
	const { default: DebugFileModal } = await import('./DebugFileModal.svelte');
	return getModalManager().open(DebugFileModal, { entry: listed, load, copy: (text: string) => copyToClipboard(text) }, { closeOnEscape: true });
}
