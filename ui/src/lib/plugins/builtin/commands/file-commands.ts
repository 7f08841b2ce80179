// File commands: open, reveal, rename, trash, pin and unpin.
import { SystemIcons, parentDir, type MenuItem } from 'brenmoor-ui';
import { isParentEntry, type FileEntry } from '$lib/explorer/file-entry';
import {
	errorText,
	explorerOf,
	favoritesFollower,
	awaitFavorites,
	isTargetable,
	nonParent,
	paneOf,
	refreshPane,
	type BuiltinCommandHost,
	type RatingsAndTags
} from './host';
import type { BuiltinCommand, BuiltinCommandContext, BuiltinCommandProvider } from './types';
import { fetchOpenWithHandlers, openWithHandler } from '$lib/explorer/open-with/open-with';
import { moveRatingAndTags, renameEntry } from '$lib/explorer/rename/rename-service';
import { editableNameRange } from '$lib/explorer/new-items';
import { getOpenInFileManagerPresentation } from '$lib/explorer/browser/browser-helpers';

export const FILE_PROVIDER_ID = 'quorex.commands.file';
const DELETE_SHORTCUT = { mac: 'Cmd+Backspace', default: 'Delete' };

export { moveRatingAndTags };

async function readOr<T>(read: () => Promise<T> | T, fallback: T): Promise<T> {
	try {
		return (await read()) ?? fallback;
	} catch {
		return fallback;
	}
}

async function clearRatingAndTags(workspace: RatingsAndTags | undefined, path: string): Promise<void> {
	if (!workspace) return;
	await readOr(() => workspace.setRating(path, 0), undefined);
	await readOr(() => workspace.setTagNames(path, []), undefined);
}

async function renameFlow(ctx: BuiltinCommandContext, host: BuiltinCommandHost): Promise<void> {
	const target = ctx.targetFile;
	if (!isTargetable(target) || !target.name) return;
	const answer = await host.dialogs.prompt({
		title: target.is_dir ? 'Rename Folder' : 'Rename File',
		message: 'Enter a new name:',
		defaultValue: target.name,
		selection: editableNameRange(target.name, target.is_dir)
	});
	if (answer === null) return;
	const pane = paneOf(ctx, host);
	const outcome = await renameEntry(
		{
			invoke: host.invoke,
			favorites: favoritesFollower(host),
			workspace: host.workspace,
			emit: (id, payload) => host.emit(id, payload),
			refresh: () => refreshPane(host, pane),
			selection: () => explorerOf(host.activePane() ?? pane)?.viewManager
		},
		target,
		answer
	);
	if (outcome.kind === 'failed' || outcome.kind === 'invalid') host.toastError(outcome.message);
}

async function deleteOneFlow(ctx: BuiltinCommandContext, host: BuiltinCommandHost): Promise<void> {
	const target = ctx.targetFile;
	if (!isTargetable(target)) return;
	const ok = await host.dialogs.confirm({
		title: 'Move to Trash',
		message: target.is_dir
			? `Move folder "${target.name}" and all its contents to the trash?`
			: `Move "${target.name}" to the trash?`,
		confirmLabel: 'Move to Trash',
		danger: true
	});
	if (!ok) return;
	try {
		await host.invoke('delete_file_cmd', { path: target.path });
	} catch (err) {
		host.toastError(errorText(err));
		return;
	}
	if (target.is_dir) await host.refreshWorkspaceFolderSummaries?.();
	const favorites = await awaitFavorites(host);
	favorites?.markUnavailableByPath(target.path);
	if (target.is_dir) await favorites?.removeByPath(target.path);
	else await clearRatingAndTags(host.workspace, target.path);
	const pane = paneOf(ctx, host);
	await refreshPane(host, pane);
	const view = explorerOf(host.activePane() ?? pane)?.viewManager;
	if (view) {
		if (view.selectedFile?.path === target.path) view.selectedFile = null;
		view.removeSelectedPath(target.path);
	}
	if (target.is_dir) host.emit('core.directory.deleted', { path: target.path });
	else host.emit('core.file.deleted', { paths: [target.path] });
}

// Of `entries`, those their folder no longer lists; none of a folder that cannot be read.
async function notListed(host: BuiltinCommandHost, entries: readonly FileEntry[]): Promise<FileEntry[]> {
	const gone: FileEntry[] = [];
	for (const folder of new Set(entries.map((e) => parentDir(e.path)))) {
		const listed = await host.invoke<FileEntry[]>('read_directory', { path: folder }).catch(() => null);
		if (!Array.isArray(listed)) continue;
		const present = new Set(listed.map((e) => e.path));
		gone.push(...entries.filter((e) => parentDir(e.path) === folder && !present.has(e.path)));
	}
	return gone;
}

async function deleteManyFlow(ctx: BuiltinCommandContext, host: BuiltinCommandHost): Promise<void> {
	const entries = nonParent(ctx.selectedFiles).filter((f) => f.path !== '');
	const paths = entries.map((f) => f.path);
	if (paths.length === 0) return;
	const ok = await host.dialogs.confirm({
		title: 'Move to Trash',
		message: `Move ${paths.length} items to the trash?`,
		confirmLabel: 'Move to Trash',
		danger: true
	});
	if (!ok) return;
	let trashed = entries;
	try {
		await host.invoke('delete_files_cmd', { paths });
	} catch (err) {
		host.toastError(errorText(err));
		// The items that could go are in the trash (a Workspace Folder among them is forgotten):
		// those no longer listed get the clean-up below, the others keep what they hold.
		trashed = await notListed(host, entries);
	}
	await host.refreshWorkspaceFolderSummaries?.();
	if (trashed.length === 0) return;
	const pane = paneOf(ctx, host);
	await refreshPane(host, pane);
	const view = explorerOf(host.activePane() ?? pane)?.viewManager;
	if (trashed === entries) view?.clearSelection();
	else for (const entry of trashed) view?.removeSelectedPath(entry.path);
	// Each item gets the clean-up one trashed alone gets, so no rating, tag or favourite outlives it.
	const favorites = await awaitFavorites(host);
	for (const entry of trashed) {
		favorites?.markUnavailableByPath(entry.path);
		if (entry.is_dir) await favorites?.removeByPath(entry.path).catch(() => false);
		else await clearRatingAndTags(host.workspace, entry.path);
		host.emit('core.file.deleted', { paths: [entry.path] });
	}
}

async function openFlow(ctx: BuiltinCommandContext, host: BuiltinCommandHost): Promise<void> {
	const target = ctx.targetFile;
	if (!target?.is_file || !target.path) return;
	try {
		await host.openPath(target.path);
	} catch (err) {
		host.toastError(errorText(err));
		return;
	}
	host.emit('core.file.opened', { path: target.path });
}

/** None: an alert; one: open with it; several: the picker decides. Failures are silent. */
async function openWithFlow(ctx: BuiltinCommandContext, host: BuiltinCommandHost): Promise<void> {
	const target = ctx.targetFile;
	if (!target?.is_file || !target.path) return;
	const handlers = await fetchOpenWithHandlers(host.invoke, target.path);
	if (handlers.length === 0) {
		await host.dialogs.alert({ title: 'Open in…', message: 'No other applications are available for this file.' });
		return;
	}
	let chosen: string | null = handlers[0].appBundlePath;
	if (handlers.length > 1) {
		if (!host.chooseApplication) return;
		chosen = await host.chooseApplication(target.name, handlers).catch(() => null);
	}
	if (chosen) await openWithHandler(host.invoke, host.emit, target.path, chosen).catch(() => false);
}

async function revealFlow(ctx: BuiltinCommandContext, host: BuiltinCommandHost): Promise<void> {
	const target = ctx.targetFile;
	if (!isTargetable(target)) return;
	try {
		await host.revealItemInDir(target.path);
	} catch {
		await host.dialogs.alert({
			title: getOpenInFileManagerPresentation(host.platform()).label,
			message: 'Could not reveal this item in the file manager.'
		});
	}
}

const bulkRenameTargets = (files: readonly FileEntry[]) => nonParent(files).filter((f) => f.path !== '');

const pinnable = (entry: FileEntry | null): entry is FileEntry =>
	isTargetable(entry) && (entry.is_file || entry.is_dir);

async function addFavorite(host: BuiltinCommandHost, entry: FileEntry, parentId: string | null = null): Promise<void> {
	if (!pinnable(entry)) return;
	try {
		const favorites = await awaitFavorites(host);
		if (entry.is_file) await favorites?.addFile(entry.path, undefined, parentId);
		else await favorites?.addItem(entry.path, undefined, parentId);
	} catch (err) {
		host.toastError(errorText(err));
	}
}

/** The "Pin to Favorites" submenu that menus show in place of the pin command. */
export function buildPinToFavoritesSubmenu(host: BuiltinCommandHost, entry: FileEntry): MenuItem {
	const groups = host.favorites?.groups ?? [];
	return {
		type: 'submenu',
		id: 'core.file.pinFavorites',
		label: 'Pin to Favorites',
		icon: SystemIcons.pinFavorites,
		items: [
			{ type: 'action', id: 'pin-to-top', label: 'Top level', action: () => addFavorite(host, entry) },
			...groups.map(
				(group): MenuItem => ({
					type: 'action',
					id: `pin-to-${group.id}`,
					label: group.label,
					icon: SystemIcons.folder,
					action: () => addFavorite(host, entry, group.id)
				})
			),
			{ type: 'separator' },
			{
				type: 'action',
				id: 'pin-to-create-new',
				label: 'New Group',
				action: async () => {
					const name = await host.dialogs.prompt({
						title: 'New Group',
						message: 'Enter a name for the favorite group:',
						placeholder: 'New Group'
					});
					if (!name?.trim()) return;
					try {
						const favorites = await awaitFavorites(host);
						if (!favorites) return;
						const group = await favorites.createGroup(name.trim());
						await addFavorite(host, entry, group.id);
					} catch (err) {
						host.toastError(errorText(err));
					}
				}
			}
		]
	};
}

export function fileCommands(host: BuiltinCommandHost): BuiltinCommand[] {
	const reveal = getOpenInFileManagerPresentation(host.platform());
	const isFavorite = (ctx: BuiltinCommandContext) => !!ctx.targetFile && !!host.favorites?.hasPath(ctx.targetFile.path);
	const favoritesReady = () => host.favorites !== undefined;
	return [
		{
			id: 'core.file.reveal',
			label: reveal.label,
			icon: reveal.icon,
			category: 'File',
			contextKeys: ['hasSingleSelection'],
			when: (ctx) => isTargetable(ctx.targetFile),
			shortcut: { defaults: ['CmdOrCtrl+Shift+O'], shownFolderOnly: true },
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 100 }],
			action: (ctx) => revealFlow(ctx, host)
		},
		{
			id: 'core.file.open',
			label: 'Open',
			icon: SystemIcons.openExternal,
			category: 'File',
			contextKeys: ['hasSingleSelection', 'selectionIsFile'],
			shortcut: { defaults: ['Enter'], shownFolderOnly: true },
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 1 }],
			action: (ctx) => openFlow(ctx, host)
		},
		{
			id: 'core.file.openWith',
			label: 'Open in…',
			description: 'Open the selected file in another application',
			category: 'File',
			contextKeys: ['hasSingleSelection', 'selectionIsFile'],
			searchAliases: ['open with', 'open in', 'app', 'application', 'other app'],
			when: (ctx) => ctx.targetFile?.is_file === true && !isParentEntry(ctx.targetFile),
			action: (ctx) => openWithFlow(ctx, host)
		},
		{
			id: 'core.file.rename',
			label: 'Rename',
			icon: SystemIcons.rename,
			category: 'File',
			contextKeys: ['hasSingleSelection'],
			when: (ctx) => isTargetable(ctx.targetFile),
			shortcut: { defaults: ['F2'], shownFolderOnly: true },
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 50 }],
			action: (ctx) => renameFlow(ctx, host)
		},
		{
			id: 'core.file.bulkRename',
			label: 'Bulk Rename…',
			description: 'Preview and rename selected items with a regular expression and variables',
			icon: SystemIcons.rename,
			category: 'File',
			contextKeys: ['hasMultiSelection'],
			searchAliases: ['batch rename', 'regex rename', 'rename files'],
			when: (ctx) => host.openBulkRename !== undefined && bulkRenameTargets(ctx.selectedFiles).length > 1,
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'multi', order: 50 }],
			action: async (ctx) => {
				const entries = bulkRenameTargets(ctx.selectedFiles);
				if (entries.length > 1) await host.openBulkRename?.(paneOf(ctx, host), entries);
			}
		},
		{
			id: 'core.file.delete',
			label: 'Move to Trash',
			icon: SystemIcons.delete,
			category: 'File',
			contextKeys: ['hasSingleSelection'],
			when: (ctx) => isTargetable(ctx.targetFile),
			shortcut: { defaults: [DELETE_SHORTCUT], shownFolderOnly: true },
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', danger: true, order: 200 }],
			action: (ctx) => deleteOneFlow(ctx, host)
		},
		{
			id: 'core.file.deleteMulti',
			label: 'Move to Trash',
			icon: SystemIcons.delete,
			category: 'File',
			contextKeys: ['hasMultiSelection'],
			when: (ctx) => ctx.selectedFiles.some((f) => !isParentEntry(f)),
			shortcut: { defaults: [DELETE_SHORTCUT], shownFolderOnly: true },
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'multi', danger: true, order: 200 }],
			action: (ctx) => deleteManyFlow(ctx, host)
		},
		{
			id: 'core.file.pinFavorites',
			label: 'Pin to Favorites',
			description: 'Pin file or folder to Favorites at top level or inside a folder',
			icon: SystemIcons.pinFavorites,
			category: 'File',
			contextKeys: ['hasSingleSelection'],
			when: (ctx) => favoritesReady() && pinnable(ctx.targetFile) && !isFavorite(ctx),
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 60 }],
			action: (ctx) => (ctx.targetFile ? addFavorite(host, ctx.targetFile) : undefined)
		},
		{
			id: 'core.file.unpinFavorites',
			label: 'Unpin from Favorites',
			icon: SystemIcons.unpinFavorites,
			category: 'File',
			contextKeys: ['hasSingleSelection'],
			when: (ctx) => favoritesReady() && pinnable(ctx.targetFile) && isFavorite(ctx),
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 60 }],
			action: async (ctx) => {
				if (!ctx.targetFile) return;
				// A failure reaches the command manager, which shows it.
				await (await awaitFavorites(host))?.removeByPath(ctx.targetFile.path);
			}
		}
	];
}

export function fileCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return { type: 'command', id: FILE_PROVIDER_ID, name: 'File', commands: fileCommands(host) };
}
