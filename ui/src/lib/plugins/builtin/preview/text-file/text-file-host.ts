// The core's side of a text-like preview's document: revision-checked reads and writes.
import { invoke } from '$lib/core/bridge';
import { getEventManager } from '$lib/app/events';
import { readPluginTextFile, readTextThumbnailPrefix, writePluginTextFile } from '$lib/shared/file-content';
import type { TextFileHost } from './text-file-document.svelte';

export function textFileHost(): TextFileHost {
	return {
		read: async (path) => {
			const snapshot = await readPluginTextFile(path);
			return { text: snapshot.content, revision: snapshot.revision };
		},
		write: (path, content, options) => writePluginTextFile(path, content, options),
		stat: (path) => invoke<{ size: number }>('stat_file_cmd', { path }),
		readHead: (path) => readTextThumbnailPrefix(path),
		emitSaved: (path) => getEventManager().emit('core.file.saved', { path })
	};
}
