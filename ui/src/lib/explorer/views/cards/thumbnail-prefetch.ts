// Tiles coming into sight ask for their pictures as their rows enter the window, before the
// mount pacer draws them: a screen of tiles asks in one turn.
import { getCore } from '$lib/app/core.svelte';
import { getProviderRegistries } from '$lib/plugins/registries';
import type { FileFacts } from '$lib/plugins/types';
import { isParentEntry, type FileEntry } from '../../file-entry';

/** The thumbnail size and quality preferences the tile pictures are made at. */
export function thumbnailPreferences(): { generatedSize: number; quality: number } {
	try {
		const config = getCore().config;
		return { generatedSize: config.thumbnailSize, quality: config.thumbnailQuality };
	} catch {
		return { generatedSize: 256, quality: 80 };
	}
}

/** Each file's preview provider asks for what its tile picture of `size` will show. */
export function prefetchTileThumbnails(files: readonly FileEntry[], size: number): void {
	if (size <= 0 || files.length === 0) return;
	const preferences = thumbnailPreferences();
	for (const file of files) {
		if (file.is_dir || isParentEntry(file)) continue;
		const facts = file as unknown as FileFacts;
		try {
			getProviderRegistries().previews.getProviderForFile(facts)?.prefetchThumbnail?.({ file: facts, size, ...preferences });
		} catch {
			return;
		}
	}
}
