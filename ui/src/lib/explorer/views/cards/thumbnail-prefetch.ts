// Tiles coming into sight ask for their pictures before they are drawn: each tile view says which
// files are in sight, and a screen of tiles asks in one turn.
import { untrack } from 'svelte';
import { getCore } from '$lib/app/core.svelte';
import { invoke } from '$lib/core/bridge';
import { getProviderRegistries, type PreviewRegistry } from '$lib/plugins/registries';
import type { FileFacts } from '$lib/plugins/types';
import { isParentEntry, type FileEntry } from '../../file-entry';
import type { CardPreview } from './card-geometry';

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
	let previews: PreviewRegistry;
	try {
		previews = getProviderRegistries().previews;
	} catch {
		return;
	}
	// The built-in previews may still be loading: the files ask once they are in.
	if (!previews.complete) {
		void previews.ready().then(() => prefetchTileThumbnails(files, size));
		return;
	}
	const preferences = thumbnailPreferences();
	for (const file of files) {
		if (file.is_dir || isParentEntry(file)) continue;
		const facts = file as unknown as FileFacts;
		try {
			previews.getProviderForFile(facts)?.prefetchThumbnail?.({ file: facts, size, ...preferences });
		} catch {
			return;
		}
	}
}

/** One tile view's asking ahead: each listed file coming into sight asks once. */
export class SightPrefetch {
	#asked = new WeakSet<FileEntry>();

	/**
	 * A view showing pictures (`preview`) starts loading the preview providers and their tile pictures' code as it
	 * mounts, before its tiles are measured, and has the core start the programs that make the pictures.
	 */
	prepare(preview: CardPreview = 'thumbnail'): void {
		if (preview === 'none' || preview === 'note') return;
		try {
			void getProviderRegistries().previews.preloadThumbnails();
		} catch {
			// No registries (a view drawn alone): nothing to load.
		}
		invoke('prepare_image_thumbnails_cmd').catch(() => {});
	}

	/** `files` are in sight with tiles of `size`; a view showing no pictures (`preview`) asks nothing. */
	see(files: Iterable<FileEntry>, size: number, preview: CardPreview = 'thumbnail'): void {
		if (size <= 0 || preview === 'none' || preview === 'note') return;
		const fresh: FileEntry[] = [];
		for (const file of files) {
			if (this.#asked.has(file)) continue;
			this.#asked.add(file);
			fresh.push(file);
		}
		untrack(() => prefetchTileThumbnails(fresh, size));
	}
}
