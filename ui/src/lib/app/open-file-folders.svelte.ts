/**
 * The folder of every file open in a page tab is watched while the tab is open, so a rename there by
 * another program is heard, and followed, when no pane shows the folder.
 */
import { parentDir } from 'brenmoor-ui';
import { untrack } from 'svelte';

export interface FolderWatchChannel {
	invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
}

/** Watches the folders of `paths()` as they change; answers the stop, which releases every watch. */
export function watchOpenFileFolders(paths: () => readonly string[], channel: FolderWatchChannel): () => void {
	const held = new Set<string>();
	const send = (command: 'watch_directory_cmd' | 'unwatch_directory_cmd', path: string) =>
		void channel.invoke(command, { path }).catch(() => {});
	const stop = $effect.root(() => {
		$effect(() => {
			const wanted = new Set(paths().map((p) => parentDir(p)).filter((f) => f !== ''));
			untrack(() => {
				for (const folder of wanted) if (!held.has(folder)) send('watch_directory_cmd', folder);
				for (const folder of held) if (!wanted.has(folder)) send('unwatch_directory_cmd', folder);
				held.clear();
				for (const folder of wanted) held.add(folder);
			});
		});
	});
	return () => {
		stop();
		for (const folder of held) send('unwatch_directory_cmd', folder);
		held.clear();
	};
}
