// The interface object a preview plug-in is handed: its plug-in object plus the preview's own members.
import type { FileEntry } from '$lib/explorer/file-entry';
import { hydrateFileEntryForMetadata } from '$lib/explorer/browser/browser-helpers';
import type { FileFacts, FileMetadata, PluginAPI, PreviewAPI } from '$lib/plugins/types';

export interface PreviewApiHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	extractMetadata(file: FileFacts): Promise<FileMetadata>;
	/** Opens or focuses the Page tab in File mode, the given pane as its origin. */
	openFileTab(path: string, options: { originatingPaneId?: string }): Promise<unknown> | void;
	activePaneId(): string | undefined;
	navigateTo(path: string): Promise<unknown> | void;
	/** Reads the active explorer pane's folder again. */
	refreshActivePane?(): Promise<unknown> | void;
	selectInActivePane?(path: string): void;
	/** The plug-in's own object; without it the preview object carries only its own members. */
	base?: Partial<PluginAPI>;
}

/** The members every preview object made here has. */
type PreviewMembers = Required<Pick<PreviewAPI, 'getMetadata' | 'openFullscreen' | 'navigateTo'>>;

export function createPreviewAPI(pluginId: string, host: PreviewApiHost): PreviewAPI & PreviewMembers {
	const stat = (path: string) => host.invoke<{ size: number; modified: number | null }>('stat_file_cmd', { path });
	return {
		...host.base,
		pluginId,
		async getMetadata(file: FileFacts): Promise<FileMetadata | null> {
			try {
				const entry = await hydrateFileEntryForMetadata(file as unknown as FileEntry, stat);
				return await host.extractMetadata(entry as unknown as FileFacts);
			} catch {
				return null;
			}
		},
		openFullscreen: async (file: FileFacts) => {
			await host.openFileTab(file.path, { originatingPaneId: host.activePaneId() });
		},
		navigateTo: async (path: string) => {
			await host.navigateTo(path);
		},
		refreshActivePane: async () => {
			await host.refreshActivePane?.();
		},
		selectInActivePane: (path: string) => host.selectInActivePane?.(path)
		// Without a base, the window fills the plug-in's own members in after first paint.
	} as PreviewAPI & PreviewMembers;
}

/**
 * The preview members a community plug-in's frames call. Each file or path it names goes through
 * `guard` first (the core's guard, which also needs filesystem.read), and only the guarded path goes
 * on: a metadata read is a read of the file.
 */
export function guardedPreviewMembers(preview: PreviewMembers, guard: (path: string) => Promise<string>) {
	const guardedFile = async (file: unknown): Promise<FileFacts> => {
		const given = file && typeof file === 'object' ? (file as FileFacts) : ({} as FileFacts);
		return { ...given, path: await guard(given.path) };
	};
	return {
		getMetadata: async (file: unknown) => preview.getMetadata(await guardedFile(file)),
		openFullscreen: async (file: unknown) => preview.openFullscreen(await guardedFile(file)),
		navigateTo: async (path: unknown) => preview.navigateTo(await guard(path as string))
	};
}
