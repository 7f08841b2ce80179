// Archive commands: expand an archive beside itself, compress a selection.
import { SystemIcons } from 'brenmoor-ui';
import { isParentEntry, type FileEntry } from '$lib/explorer/file-entry';
import { modalArchiveDialogs, type ArchiveDialogs } from '$lib/explorer/dialogs/archive-dialogs';
import { errorText, isTargetable, nonParent, paneOf, refreshPane, type BuiltinCommandHost, type CommandPane } from './host';
import type { BuiltinCommand, BuiltinCommandProvider } from './types';

export const ARCHIVE_PROVIDER_ID = 'quorex.commands.archive';
export const ARCHIVE_EXTENSIONS = ['zip', 'tar', 'gz', 'tgz', '7z'] as const;

interface ExtractResult {
	output_dir: string;
	files_extracted: number;
}

export function isArchiveEntry(entry: FileEntry | null | undefined): boolean {
	if (!entry || entry.is_dir || isParentEntry(entry)) return false;
	const name = entry.name.toLowerCase();
	if (name.endsWith('.tar.gz') || name.endsWith('.tgz')) return true;
	const dot = name.lastIndexOf('.');
	return dot >= 0 && (ARCHIVE_EXTENSIONS as readonly string[]).includes(name.slice(dot + 1));
}

const passwordProblem = (message: string) => {
	const lower = message.toLowerCase();
	return lower.includes('password') || lower.includes('invalid');
};

let current: { host: BuiltinCommandHost; dialogs: ArchiveDialogs } | null = null;

let scanCounter = 0;
function newScanId(): string {
	return globalThis.crypto?.randomUUID?.() ?? `extract-${Date.now()}-${++scanCounter}`;
}

/** Expands one archive beside itself, asking for a password when it needs one. */
export async function expandArchiveEntry(
	entry: FileEntry,
	options: { host?: BuiltinCommandHost; dialogs?: ArchiveDialogs; pane?: CommandPane } = {}
): Promise<void> {
	const host = options.host ?? current?.host;
	const dialogs = options.dialogs ?? current?.dialogs ?? modalArchiveDialogs();
	if (!host) throw new Error('The archive commands are not set up');
	const archivePath = entry.path;
	while (true) {
		let password: string | null = null;
		let progress: { close(): void };
		// The core's folder-scan registry stops the extraction under this id.
		const scanId = newScanId();
		let cancelled = false;
		const cancel = () => {
			cancelled = true;
			void host.invoke('cancel_folder_scan_cmd', { scanId }).catch(() => {});
		};
		try {
			const needed = await host.invoke<boolean>('archive_needs_password_cmd', { archivePath });
			if (needed) {
				password = await dialogs.askPassword(entry.name);
				if (password === null) return;
			}
			progress = dialogs.showProgress('Extracting', entry.name, cancel);
		} catch (err) {
			await host.dialogs.alert({ title: 'Error', message: errorText(err) });
			return;
		}
		try {
			const result = await host.invoke<ExtractResult>('extract_archive_cmd', { archivePath, destPath: null, password, scanId });
			progress.close();
			await host.dialogs.alert({
				title: 'Extraction Complete',
				message: `Extracted ${result.files_extracted} files to:\n${result.output_dir}`
			});
			await refreshPane(host, options.pane);
			return;
		} catch (err) {
			progress.close();
			// A cancelled extraction leaves nothing behind, and the person asked for it.
			if (cancelled) return;
			const message = errorText(err);
			// Only a password the user typed can be wrong; asking again for none would never end.
			if (password !== null && passwordProblem(message)) {
				await host.dialogs.alert({ title: 'Invalid Password', message: 'The password is incorrect. Please try again.' });
				continue;
			}
			await host.dialogs.alert({ title: 'Extraction Failed', message });
			return;
		}
	}
}

function separatorOf(path: string): string {
	return path.includes('\\') && !path.includes('/') ? '\\' : '/';
}

function parentOf(path: string, separator: string): string {
	const at = path.lastIndexOf(separator);
	if (at < 0) return '';
	return at === 0 ? separator : path.slice(0, at);
}

/** Where the compress dialog's choice goes: beside the first path. */
export function compressOutputPath(firstPath: string, name: string, format: string): string {
	const separator = separatorOf(firstPath);
	const parent = parentOf(firstPath, separator);
	const joined = parent.endsWith(separator) ? parent : parent + separator;
	return `${joined}${name}.${format}`;
}

export async function handleCompressPaths(
	paths: string[],
	host: BuiltinCommandHost,
	dialogs: ArchiveDialogs,
	pane?: CommandPane
): Promise<void> {
	if (paths.length === 0) return;
	let progress: { close(): void };
	let outputPath: string;
	let choice;
	try {
		choice = await dialogs.askCompress(paths);
		if (!choice) return;
		outputPath = compressOutputPath(paths[0], choice.outputName, choice.format);
		progress = dialogs.showProgress('Compressing', `${choice.outputName}.${choice.format}`);
	} catch (err) {
		await host.dialogs.alert({ title: 'Error', message: errorText(err) });
		return;
	}
	try {
		const created = await host.invoke<string>('compress_cmd', {
			paths,
			outputPath,
			format: choice.format,
			password: choice.password
		});
		progress.close();
		await host.dialogs.alert({ title: 'Compression Complete', message: `Created archive:\n${created}` });
		await refreshPane(host, pane);
	} catch (err) {
		progress.close();
		await host.dialogs.alert({ title: 'Compression Failed', message: errorText(err) });
	}
}

export function archiveCommands(host: BuiltinCommandHost, dialogs: ArchiveDialogs): BuiltinCommand[] {
	return [
		{
			id: 'core.archive.expand',
			label: 'Expand Archive',
			icon: SystemIcons.archiveExpand,
			category: 'File',
			contextKeys: ['hasSingleSelection', 'selectionIsFile'],
			when: (ctx) => isArchiveEntry(ctx.targetFile),
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 30 }],
			action: async (ctx) => {
				if (ctx.targetFile) await expandArchiveEntry(ctx.targetFile, { host, dialogs, pane: paneOf(ctx, host) });
			}
		},
		{
			id: 'core.archive.compress',
			label: 'Compress',
			icon: SystemIcons.compress,
			category: 'File',
			contextKeys: ['hasSingleSelection'],
			when: (ctx) => isTargetable(ctx.targetFile),
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 31 }],
			action: async (ctx) => {
				if (isTargetable(ctx.targetFile)) await handleCompressPaths([ctx.targetFile.path], host, dialogs, paneOf(ctx, host));
			}
		},
		{
			id: 'core.archive.compressMulti',
			label: 'Compress',
			icon: SystemIcons.compress,
			category: 'File',
			contextKeys: ['hasMultiSelection'],
			when: (ctx) => nonParent(ctx.selectedFiles).length > 0,
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'multi', order: 31 }],
			action: async (ctx) => {
				const paths = nonParent(ctx.selectedFiles).map((f) => f.path);
				await handleCompressPaths(paths, host, dialogs, paneOf(ctx, host));
			}
		}
	];
}

export function archiveCommandProvider(
	host: BuiltinCommandHost,
	dialogs: ArchiveDialogs = modalArchiveDialogs((name, args) => host.invoke(name, args))
): BuiltinCommandProvider {
	current = { host, dialogs };
	return { type: 'command', id: ARCHIVE_PROVIDER_ID, name: 'Archive', commands: archiveCommands(host, dialogs) };
}
