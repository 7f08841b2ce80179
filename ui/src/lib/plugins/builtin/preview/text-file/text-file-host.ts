// The core's side of a text-like preview's document: revision-checked reads and writes.
import type { PreviewAPI } from '$lib/plugins/types';
import { readPluginTextFile, writePluginTextFile } from '$lib/shared/file-content';
import type { TextFileHost } from './text-file-document.svelte';

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export function textFileHost(api?: PreviewAPI): TextFileHost {
	const bridge = api?.bridge as { invoke: Invoke } | undefined;
	const events = api?.events as { emit(id: string, payload: unknown): void } | undefined;
	return {
		read: async (path) => {
			const snapshot = await readPluginTextFile(path);
			return { text: snapshot.content, revision: snapshot.revision };
		},
		write: (path, content, options) => writePluginTextFile(path, content, options),
		stat: (path) =>
			bridge ? bridge.invoke<{ size: number }>('stat_file_cmd', { path }) : Promise.reject(new Error('No core to ask for the file size')),
		emitSaved: (path) => events?.emit('core.file.saved', { path })
	};
}
