// Folder commands: flatten one or several folders into their parents.
import { SystemIcons } from 'brenmoor-ui';
import type { FileOperation } from '$lib/explorer/clipboard/clipboard-service.svelte';
import { followMovedItems } from '$lib/explorer/clipboard/follow-moves';
import type { FileEntry } from '$lib/explorer/file-entry';
import { moveRatingAndTags } from './file-commands';
import { errorText, favoritesFollower, isTargetable, nonParent, paneOf, refreshPane, type BuiltinCommandHost } from './host';
import type { BuiltinCommandContext, BuiltinCommandProvider } from './types';

export const FOLDER_PROVIDER_ID = 'quorex.commands.folder';
const UTILITIES = { id: 'utilities', label: 'Folder Utilities', icon: SystemIcons.folderUtilities };
const PRESERVED = 'File ratings and tags will be preserved.';

interface FlattenMove {
	from: string;
	to: string;
	is_file: boolean;
	is_dir: boolean;
}

const folderTargets = (files: readonly FileEntry[]) => nonParent(files).filter((f) => f.is_dir && f.path !== '');

/** Flattens the folders in order; the first failure stops the rest and the refresh. */
async function flatten(ctx: BuiltinCommandContext, host: BuiltinCommandHost, folders: FileEntry[]): Promise<void> {
	for (const folder of folders) {
		let moves: FlattenMove[];
		try {
			moves = (await host.invoke<FlattenMove[]>('flatten_directory_cmd', { path: folder.path })) ?? [];
		} catch (err) {
			host.toastError(errorText(err));
			return;
		}
		for (const move of moves) {
			if (move.is_file) await moveRatingAndTags(host.workspace, move.from, move.to);
		}
		// What moved out of the folder is followed as a paste's moves are: favourites, and every holder of its path.
		const rows = moves.map((m): FileOperation => ({ source: m.from, destination: m.to, success: true, error: null, was_renamed: null }));
		await followMovedItems({ favorites: () => favoritesFollower(host), announce: (event, payload) => host.emit(event, payload) }, rows, new Set(moves.filter((m) => m.is_dir).map((m) => m.from)));
	}
	await refreshPane(host, paneOf(ctx, host));
}

export function folderCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	const confirm = (title: string, message: string) =>
		host.dialogs.confirm({ title, message, confirmLabel: 'Flatten', cancelLabel: 'Cancel', danger: true });
	return {
		type: 'command',
		id: FOLDER_PROVIDER_ID,
		name: 'Folder',
		commands: [
			{
				id: 'core.folder.flatten',
				label: 'Flatten Directory',
				description: 'Move all contents to parent directory and delete the folder',
				icon: SystemIcons.flattenDirectory,
				category: 'File',
				contextKeys: ['hasSingleSelection', 'selectionIsDirectory'],
				when: (ctx) => isTargetable(ctx.targetFile) && ctx.targetFile.is_dir,
				defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 10, submenu: UTILITIES }],
				action: async (ctx) => {
					const target = ctx.targetFile;
					if (!isTargetable(target) || !target.is_dir) return;
					const name = `"${target.name}"`;
					const ok = await confirm(
						'Flatten Directory',
						`Are you sure you want to flatten ${name}?\n\nThis will move all files and folders currently inside ${name} into its parent directory, and then delete the empty folder.\n\n${PRESERVED}`
					);
					if (ok) await flatten(ctx, host, [target]);
				}
			},
			{
				id: 'core.folder.flattenMulti',
				label: 'Flatten Directories',
				description: 'For each selected folder: move contents to parent and remove the folder',
				icon: SystemIcons.flattenDirectory,
				category: 'File',
				contextKeys: ['hasMultiSelection', 'selectionIsDirectory'],
				when: (ctx) => folderTargets(ctx.selectedFiles).length >= 2,
				defaultPlacements: [{ area: 'contextMenu', selectionMode: 'multi', order: 10, submenu: UTILITIES }],
				action: async (ctx) => {
					const folders = folderTargets(ctx.selectedFiles);
					if (folders.length < 2) return;
					const ok = await confirm(
						'Flatten Directories',
						`Flatten ${folders.length} folders?\n\nFor each folder, everything inside it will be moved into its parent directory, then the empty folder will be removed.\n\n${PRESERVED}`
					);
					if (ok) await flatten(ctx, host, folders);
				}
			}
		]
	};
}
