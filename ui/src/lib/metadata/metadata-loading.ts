// Loading a file's metadata for the panels: the entry's identity is completed first, so the
// cache key matches the listing's; any failure is no metadata.
import { invoke } from '$lib/core/bridge';
import { hydrateFileEntryForMetadata } from '$lib/explorer/browser/browser-helpers';
import type { FileEntry } from '$lib/explorer/file-entry';
import { getProviderRegistries } from '$lib/plugins/registries';
import type { FileFacts, FileMetadata } from '$lib/plugins/types';
import { AUDIO_PREVIEW_PROVIDER_ID } from '$lib/plugins/builtin/preview/audio/audio-ids';
import { mediaStreamKinds } from '$lib/preview/media-streams.svelte';

const statFile = (path: string) => invoke<{ size: number; modified: number | null }>('stat_file_cmd', { path });

export async function loadFileMetadata(file: FileFacts): Promise<FileMetadata | null> {
	try {
		const entry = await hydrateFileEntryForMetadata(file as unknown as FileEntry, statFile);
		return await getProviderRegistries().metadata.extractMetadata(entry as unknown as FileFacts);
	} catch {
		return null;
	}
}

/** The audio preview shows the tags itself, so the panel stays away for its files (and while a
 * media file's streams are being read). */
export function metadataPanelSuppressed(file: FileFacts): boolean {
	try {
		const subject = mediaStreamKinds.resolve(file);
		return subject === undefined || getProviderRegistries().previews.getProviderForFile(subject)?.id === AUDIO_PREVIEW_PROVIDER_ID;
	} catch {
		return false;
	}
}
