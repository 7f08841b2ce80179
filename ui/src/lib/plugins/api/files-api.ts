// Typed file operations of a plug-in, gated by its file permissions.
import type { CoreInvoke } from './gated-invoke';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { PluginBinaryFileSnapshot } from '$lib/shared/binary-ipc';
import { addPluginWatch, dropPluginWatch } from './plugin-watches';
import { getBasename, getDirname, getExtension, joinPath } from './path-names';
import type { PathCheck, PathGuard } from './path-guard';

export { endPluginFileWatches, pluginWatchCount } from './plugin-watches';

/** Why a file, git or Workspace Folder operation failed. */
export type PluginFileErrorCode =
	| 'aborted'
	| 'already-exists'
	| 'conflict'
	| 'invalid-path'
	| 'is-directory'
	| 'not-directory'
	| 'not-found'
	| 'permission-denied'
	| 'unsupported'
	| 'io-error';

/** The error every file, git and Workspace Folder operation throws, with a code to branch on. */
export class PluginFileError extends Error {
	readonly code: PluginFileErrorCode;
	readonly path?: string;
	constructor(code: PluginFileErrorCode, message: string, path?: string) {
		super(message);
		this.name = 'PluginFileError';
		this.code = code;
		this.path = path;
	}
}

/** Maps a core failure to a plug-in file error by its message. */
export function toPluginFileError(err: unknown, path?: string): PluginFileError {
	if (err instanceof PluginFileError) return err;
	const message = err instanceof Error ? err.message : String(err);
	const m = message.toLowerCase();
	const code =
		m.includes('not found') || m.includes('no such file')
			? 'not-found'
			: m.includes('permission') || m.includes('denied') || m.includes('cannot reach inside quorex home')
				? 'permission-denied'
				: m.includes('already exists')
					? 'already-exists'
					: m.includes('not a directory')
						? 'not-directory'
						: m.includes('is a directory')
							? 'is-directory'
							: m.includes('unsupported')
								? 'unsupported'
								: 'io-error';
	return new PluginFileError(code, message, path);
}

/** A lexically normalised absolute POSIX path, or an "invalid-path" error. */
export function checkAbsolutePath(path: unknown): string {
	if (typeof path !== 'string' || !path.startsWith('/')) throw new PluginFileError('invalid-path', 'Expected a normalized absolute path');
	const out: string[] = [];
	for (const part of path.split('/')) {
		if (part === '' || part === '.') continue;
		if (part === '..') out.pop();
		else out.push(part);
	}
	return `/${out.join('/')}`;
}

export { getBasename, getDirname, getExtension, joinPath };

export interface FilesAccess {
	read: boolean;
	write: boolean;
}

/** One item an operation could not handle, reported inside its result rather than thrown. */
export interface PluginFileFailure {
	code: PluginFileErrorCode;
	message: string;
	path?: string;
}

/** A folder's listing: the entries read, and the items that could not be read. */
export interface PluginDirectoryReadResult {
	entries: readonly FileEntry[];
	failures: readonly PluginFileFailure[];
}

/** A text file's content and its revision, to pass back as `expectedRevision` when writing. */
export interface PluginTextFileSnapshot {
	content: string;
	revision: string;
}

/** The answer of a text write: saved with the new revision, or a conflict with the file's current revision (null when it does not exist). */
export type PluginTextWriteResult = { status: 'saved'; revision: string } | { status: 'conflict'; actual_revision: string | null };

/** The answer of a byte write, as for text. */
export type PluginBinaryWriteResult = PluginTextWriteResult;

/** What happened to one path of a multi-path operation such as `trash`. */
export type PluginPathOutcome = { path: string; status: 'succeeded' } | { path: string; status: 'failed'; failure: PluginFileFailure };

/** A live folder watch; `unsubscribe` ends it (it also ends when the plug-in stops). */
export interface PluginDirectoryWatch {
	unsubscribe(): void;
}

/** The counts of a folder's whole tree: files, folders and the files' bytes. */
export interface FolderSummary {
	path: string;
	files: number;
	folders: number;
	totalBytes: number;
}

/** Options of a text or byte write: the revision read before, or `overwrite` to write without comparing. */
export interface PluginWriteOptions {
	expectedRevision?: string | null;
	overwrite?: boolean;
}

/** The `files` member: path helpers, revision-checked reads and writes, watches and folder summaries. */
export interface FileUtilsAPI {
	/** The lower-cased text after the last "." of the name; empty without one. */
	getExtension(path: string): string;
	getBasename(path: string): string;
	getDirname(path: string): string;
	joinPath(...parts: string[]): string;
	/** The folder picker; the chosen folder, or null when cancelled. */
	pickDirectory(options?: { title?: string; initialPath?: string }): Promise<string | null>;
	readDirectory(path: string): Promise<PluginDirectoryReadResult>;
	readText(path: string): Promise<PluginTextFileSnapshot>;
	writeText(path: string, content: string, options?: PluginWriteOptions): Promise<PluginTextWriteResult>;
	readBinary(path: string): Promise<PluginBinaryFileSnapshot>;
	writeBinary(path: string, bytes: Uint8Array | ArrayBuffer, options?: PluginWriteOptions): Promise<PluginBinaryWriteResult>;
	createDirectory(path: string): Promise<void>;
	/** Renames within one folder. */
	renamePath(source: string, destination: string): Promise<void>;
	/** Moves each path to the Trash, in order, and reports each outcome. */
	trash(paths: string[]): Promise<readonly PluginPathOutcome[]>;
	/** Shows the path in the system file manager. */
	revealPath(path: string): Promise<void>;
	/** The address under which the page may load the file. */
	toAssetUrl(path: string): Promise<string>;
	/** Calls the handler whenever the folder's contents change. */
	watchDirectory(path: string, handler: (event: { path: string }) => void): Promise<PluginDirectoryWatch>;
	getFolderSummary(path: string, options?: { signal?: AbortSignal }): Promise<FolderSummary>;
}

/** What the window offers the file operations beyond the command channel. */
export interface FilesHost {
	invoke: CoreInvoke;
	/** Whose watches these are: they end when that plug-in deactivates. */
	pluginId?: string;
	/** Quorex Home, which no path a community plug-in gives may reach. */
	protectedRoot?: () => Promise<string | undefined> | string | undefined;
	/** The core's guard of a community plug-in: asset addresses name the item a path leads to. */
	guard?: PathGuard;
	/** The core's check of a community plug-in's path, for the calls that act on it without reading it. */
	check?: PathCheck;
	/** Asks the person before another program (the system file manager) starts for a plug-in's call. */
	confirmReveal?: (path: string) => Promise<boolean>;
	/** The community plug-in these binary calls are relayed for (the text calls' `invoke` names it itself). */
	relayFor?: string;
	/** The raw answer of `read_plugin_binary_file_cmd`: the revision's 64 bytes, then the content. */
	readBinary?: (path: string, plugin?: string) => Promise<Uint8Array>;
	writeBinary?: (
		path: string,
		bytes: Uint8Array,
		options: { expectedRevision: string | null; overwrite: boolean },
		plugin?: string
	) => Promise<PluginBinaryWriteResult>;
	listen?: <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;
	reveal?: (path: string) => Promise<unknown>;
	/** A community plug-in's address (`plugin` set) is checked by the core's guard on every load. */
	assetUrl?: (path: string, plugin?: string) => string | Promise<string>;
	pickDirectory?: (options: { title: string; initialPath?: string }) => Promise<string | null | undefined>;
	/** The active explorer pane's folder, else the folder new tabs open in. */
	defaultPickerFolder?: () => string | undefined;
	folderIcon?: () => string;
	fileIcon?: (name: string) => string;
}

export const PLUGIN_BINARY_REVISION_BYTES = 64;

/** Whether `path` is `root` or below it (both normalised). */
export const isInside = (path: string, root: string) => path === root || path.startsWith(root === '/' ? '/' : `${root}/`);

type Entry = { path: string; name: string; is_dir: boolean; [key: string]: unknown };

export function createFilesAPI(access: FilesAccess, host: FilesHost): FileUtilsAPI {
	const { invoke } = host;
	const needRead = () => {
		if (!access.read) throw new PluginFileError('permission-denied', 'filesystem.read is required');
	};
	const needWrite = () => {
		if (!access.write) throw new PluginFileError('permission-denied', 'filesystem.write is required');
	};
	/** The normalised path, refused inside Quorex Home (checked before anything is sent). */
	const insideHome = async (p: string): Promise<boolean> => {
		if (!host.protectedRoot) return false;
		const home = await host.protectedRoot();
		if (!home) throw new PluginFileError('permission-denied', 'Quorex Home is not known; file operations are unavailable', p);
		return isInside(p, checkAbsolutePath(home));
	};
	const checkPath = async (path: unknown): Promise<string> => {
		const p = checkAbsolutePath(path);
		if (await insideHome(p)) throw new PluginFileError('permission-denied', `Plugins cannot reach inside Quorex Home: ${p}`, p);
		return p;
	};
	const wrap = async <T>(path: string, run: () => Promise<T>): Promise<T> => {
		try {
			return await run();
		} catch (err) {
			throw toPluginFileError(err, path);
		}
	};
	const writeOptions = (options: PluginWriteOptions | undefined) => ({
		expectedRevision: typeof options?.expectedRevision === 'string' ? options.expectedRevision : null,
		overwrite: options?.overwrite === true
	});
	const decorate = (entry: Entry) => {
		const path = checkAbsolutePath(entry.path);
		const icon = entry.is_dir ? (host.folderIcon?.() ?? 'folder') : (host.fileIcon?.(entry.name) ?? 'file');
		return Object.freeze({ ...entry, path, icon });
	};
	const readFolder = (path: string) => wrap(path, () => invoke<Entry[]>('read_directory', { path }));

	return {
		getBasename,
		getDirname,
		getExtension,
		joinPath,
		async pickDirectory(options: { title?: string; initialPath?: string } = {}): Promise<string | null> {
			if (!host.pickDirectory) throw new PluginFileError('unsupported', 'The folder picker is not available in this window');
			const initialPath = typeof options.initialPath === 'string' && options.initialPath ? options.initialPath : host.defaultPickerFolder?.();
			const chosen = await host.pickDirectory({ title: typeof options.title === 'string' && options.title ? options.title : 'Select Folder', initialPath });
			return chosen ? checkAbsolutePath(chosen) : null;
		},
		async readDirectory(path: string): Promise<PluginDirectoryReadResult> {
			needRead();
			const p = await checkPath(path);
			const read = await wrap(p, () => invoke<{ entries?: Entry[]; failures?: { code?: unknown; message?: unknown; path?: unknown }[] }>('read_plugin_directory_cmd', { path: p }));
			const entries: FileEntry[] = [];
			// The core's own per-entry failures come first, then those of entries that cannot be decorated.
			const failures: PluginFileFailure[] = (Array.isArray(read?.failures) ? read.failures : []).map((f) =>
				Object.freeze({
					code: typeof f?.code === 'string' ? (f.code as PluginFileErrorCode) : 'io-error',
					message: String(f?.message ?? ''),
					...(typeof f?.path === 'string' ? { path: f.path } : {})
				})
			);
			for (const entry of Array.isArray(read?.entries) ? read.entries : []) {
				try {
					entries.push(decorate(entry) as unknown as FileEntry);
				} catch (err) {
					const failure = toPluginFileError(err);
					failures.push(Object.freeze({ code: failure.code, message: failure.message, path: typeof entry?.path === 'string' ? entry.path : failure.path }));
				}
			}
			return Object.freeze({ entries: Object.freeze(entries), failures: Object.freeze(failures) });
		},
		async readText(path: string) {
			needRead();
			const p = await checkPath(path);
			return wrap(p, () => invoke<{ content: string; revision: string }>('read_plugin_text_file_cmd', { path: p }));
		},
		async writeText(path: string, content: string, options?: PluginWriteOptions) {
			needWrite();
			const p = await checkPath(path);
			return wrap(p, () => invoke<PluginTextWriteResult>('write_plugin_text_file_cmd', { path: p, content: String(content), ...writeOptions(options) }));
		},
		async readBinary(path: string) {
			needRead();
			const p = await checkPath(path);
			if (!host.readBinary) throw new PluginFileError('unsupported', 'Binary reads are not available in this window', p);
			const bytes = await wrap(p, () => host.readBinary!(p, host.relayFor));
			if (bytes.length < PLUGIN_BINARY_REVISION_BYTES) throw new PluginFileError('io-error', 'Plugin binary response is missing its revision', p);
			return Object.freeze({
				content: bytes.slice(PLUGIN_BINARY_REVISION_BYTES),
				revision: new TextDecoder().decode(bytes.subarray(0, PLUGIN_BINARY_REVISION_BYTES))
			});
		},
		async writeBinary(path: string, bytes: Uint8Array | ArrayBuffer, options?: PluginWriteOptions) {
			needWrite();
			const p = await checkPath(path);
			if (!(bytes instanceof Uint8Array) && !(bytes instanceof ArrayBuffer)) throw new PluginFileError('invalid-path', 'Expected bytes to write', p);
			if (!host.writeBinary) throw new PluginFileError('unsupported', 'Binary writes are not available in this window', p);
			return wrap(p, () => host.writeBinary!(p, bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes), writeOptions(options), host.relayFor));
		},
		async createDirectory(path: string) {
			needWrite();
			const p = await checkPath(path);
			await wrap(p, () => invoke<void>('create_directory_cmd', { path: p }));
		},
		async renamePath(source: string, destination: string) {
			needWrite();
			const from = await checkPath(source);
			const to = await checkPath(destination);
			if (getDirname(from) !== getDirname(to)) throw new PluginFileError('unsupported', 'renamePath only supports one directory', from);
			await wrap(from, () => invoke<void>('rename_path_cmd', { path: from, newName: getBasename(to) }));
		},
		async trash(paths: string[]) {
			needWrite();
			const outcomes: PluginPathOutcome[] = [];
			for (const path of Array.isArray(paths) ? paths : [paths]) {
				const p = await checkPath(path);
				try {
					await invoke<void>('delete_file_cmd', { path: p });
					outcomes.push(Object.freeze({ path: p, status: 'succeeded' }));
				} catch (err) {
					const failure = toPluginFileError(err, p);
					outcomes.push(Object.freeze({ path: p, status: 'failed', failure: Object.freeze({ code: failure.code, message: failure.message, path: p }) }));
				}
			}
			return Object.freeze(outcomes);
		},
		async revealPath(path: string) {
			const p = await checkPath(path);
			if (!host.reveal) throw new PluginFileError('unsupported', 'Showing files is not available in this window', p);
			// A community plug-in's path is shown, and asked about, as the core's check resolved it.
			const shown = host.check ? (await wrap(p, () => host.check!(p))).path : p;
			if (host.relayFor) {
				// The file manager is another program: it starts for a plug-in only when the person agrees.
				if (!host.confirmReveal || !(await host.confirmReveal(shown)))
					throw new PluginFileError('permission-denied', `Showing ${p} in the file manager was not allowed`, p);
			}
			await wrap(p, () => host.reveal!(shown));
		},
		async toAssetUrl(path: string) {
			needRead();
			const p = await checkPath(path);
			const entry = await wrap(p, () => (host.guard ? host.guard(p) : invoke<{ is_dir?: boolean; path?: string }>('get_path_entry_cmd', { path: p })));
			if (entry?.is_dir) throw new PluginFileError('is-directory', 'Asset URLs require a file', p);
			if (!host.assetUrl) throw new PluginFileError('unsupported', 'Asset URLs are not available in this window', p);
			// The address names the file the guard resolved, never a link the route would follow again.
			return host.assetUrl(host.guard && typeof entry?.path === 'string' ? entry.path : p, host.relayFor);
		},
		async watchDirectory(path: string, handler: (event: { path: string }) => void) {
			needRead();
			const p = await checkPath(path);
			if (typeof handler !== 'function') throw new PluginFileError('invalid-path', 'A directory watch needs a handler', p);
			if (!host.listen) throw new PluginFileError('unsupported', 'Directory watches are not available in this window', p);
			let active = true;
			const off = await host.listen<{ path?: unknown }>('fs-change', (payload) => {
				if (!active || typeof payload?.path !== 'string') return;
				let changed: string;
				try {
					changed = checkAbsolutePath(payload.path);
				} catch {
					return;
				}
				if (changed === p) handler({ path: p });
			});
			try {
				await invoke<void>('watch_directory_cmd', { path: p });
			} catch (err) {
				active = false;
				off();
				throw toPluginFileError(err, p);
			}
			const owner = host.pluginId;
			const watch: PluginDirectoryWatch = {
				unsubscribe() {
					if (!active) return;
					active = false;
					off();
					if (owner) dropPluginWatch(owner, watch);
					void invoke('unwatch_directory_cmd', { path: p }).catch(() => {});
				}
			};
			if (owner) addPluginWatch(owner, watch);
			return watch;
		},
		async getFolderSummary(path: string, options: { signal?: AbortSignal } = {}) {
			needRead();
			const root = await checkPath(path);
			const aborted = () => {
				if (options.signal?.aborted) throw new PluginFileError('aborted', 'Operation aborted', root);
			};
			let files = 0;
			let folders = 0;
			let totalBytes = 0;
			const stack = [root];
			while (stack.length > 0) {
				const folder = stack.pop()!;
				aborted();
				// Quorex Home counts as a folder, its contents stay unlisted.
				if (folder !== root && (await insideHome(folder))) continue;
				const entries = await readFolder(folder);
				for (const entry of Array.isArray(entries) ? entries : []) {
					aborted();
					if (entry.is_dir) {
						folders += 1;
						stack.push(checkAbsolutePath(entry.path));
					} else {
						files += 1;
						totalBytes += typeof entry.size === 'number' ? entry.size : 0;
					}
				}
			}
			return Object.freeze({ path: root, files, folders, totalBytes });
		}
	};
}
