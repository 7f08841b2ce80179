// Loading a file's metadata for the panels: the entry's identity is completed first, so the
// cache key matches the listing's; any failure is no metadata.
import { invoke } from '$lib/core/bridge';
import { hydrateFileEntryForMetadata } from '$lib/explorer/browser/browser-helpers';
import type { FileEntry } from '$lib/explorer/file-entry';
import { getProviderRegistries } from '$lib/plugins/registries';
import type { FileFacts, FileMetadata } from '$lib/plugins/types';
import { AUDIO_PREVIEW_PROVIDER_ID } from '$lib/plugins/builtin/preview/audio/audio-ids';
import { mediaStreamKinds } from '$lib/preview/media-streams.svelte';

// The entry a listing would give now: size, modified and created times.
const readEntry = (path: string) => invoke<FileEntry>('get_path_entry_cmd', { path });

/**
 * An entry without size or time (a Page tab's) is completed from the file; with `reread` (after
 * a save) the file's size and times are read anew whatever the entry holds.
 */
export async function loadFileMetadata(file: FileFacts, reread = false): Promise<FileMetadata | null> {
	try {
		const given = file as unknown as FileEntry;
		const bare = reread && given.is_file && given.path ? { ...given, size: 0, modified: null } : given;
		const entry = await hydrateFileEntryForMetadata(bare, readEntry);
		return await getProviderRegistries().metadata.extractMetadata(entry as unknown as FileFacts);
	} catch {
		return null;
	}
}

/** The audio preview shows the tags itself, so the panel stays away for its files (and while a
 * media file's streams are being read or the built-in previews are still loading). */
export function metadataPanelSuppressed(file: FileFacts): boolean {
	try {
		const subject = mediaStreamKinds.resolve(file);
		const previews = getProviderRegistries().previews;
		return subject === undefined || !previews.complete || previews.getProviderForFile(subject)?.id === AUDIO_PREVIEW_PROVIDER_ID;
	} catch {
		return false;
	}
}
