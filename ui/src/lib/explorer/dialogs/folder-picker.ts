// Which folder the folder picker starts in, falls back to, and answers.

export interface PickerEntry {
	path: string;
	is_dir: boolean;
}

/** The first non-empty of the initial path, the new-tab folder, the home folder, then "/". */
export function resolveFolderPickerStartPath(initialPath?: string | null, newTabPath?: string | null, homePath?: string | null): string {
	for (const candidate of [initialPath, newTabPath, homePath]) if (candidate && candidate.trim() !== '') return candidate;
	return '/';
}

/** The selected entry when it is a folder, otherwise the folder shown. */
export function resolveFolderPickerPath(selected: PickerEntry | null | undefined, currentPath: string): string {
	return selected?.is_dir ? selected.path : currentPath;
}

/** A start folder that could not be listed falls back to a known, different home folder. */
export function shouldFallbackFolderPickerToHome(listingFailed: boolean, homePath: string | null | undefined, startPath: string): boolean {
	return listingFailed && !!homePath && homePath !== startPath;
}
