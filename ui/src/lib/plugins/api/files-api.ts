// Typed file operations of a plug-in, gated by its file permissions.
import type { CoreInvoke } from './gated-invoke';

export class PluginFileError extends Error {
	readonly code: string;
	readonly path?: string;
	constructor(code: string, message: string, path?: string) {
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
			: m.includes('permission') || m.includes('denied')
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

export interface FilesAccess {
	read: boolean;
	write: boolean;
}

const sep = (path: string) => (path.includes('\\') && !path.includes('/') ? '\\' : '/');

export function getBasename(path: string): string {
	const trimmed = String(path).replace(/[\\/]+$/, '');
	return trimmed.slice(Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\')) + 1);
}

export function getDirname(path: string): string {
	const text = String(path).replace(/[\\/]+$/, '');
	const cut = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
	if (cut < 0) return '';
	return cut === 0 ? text.slice(0, 1) : text.slice(0, cut);
}

export function getExtension(path: string): string {
	const name = getBasename(path);
	const dot = name.lastIndexOf('.');
	return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function joinPath(...parts: string[]): string {
	const s = sep(parts.find((p) => p) ?? '/');
	return parts
		.filter((p) => p !== '')
		.map((p, i) => (i === 0 ? p.replace(/[\\/]+$/, '') || p : p.replace(/^[\\/]+|[\\/]+$/g, '')))
		.join(s);
}

export function createFilesAPI(access: FilesAccess, invoke: CoreInvoke, protectedRoot?: () => string | undefined) {
	const needRead = () => {
		if (!access.read) throw new PluginFileError('permission-denied', 'filesystem.read is required');
	};
	const needWrite = () => {
		if (!access.write) throw new PluginFileError('permission-denied', 'filesystem.write is required');
	};
	const checkPath = (path: unknown): string => {
		if (typeof path !== 'string' || !path.startsWith('/')) throw new PluginFileError('invalid-path', `Paths must be absolute: ${String(path)}`);
		const parts = path.split('/');
		if (parts.includes('..')) throw new PluginFileError('invalid-path', `Paths must not climb with "..": ${path}`);
		const home = protectedRoot?.();
		if (home && (path === home || path.startsWith(home.endsWith('/') ? home : `${home}/`)))
			throw new PluginFileError('permission-denied', `Plugins cannot reach inside Quorex Home: ${path}`, path);
		return path;
	};
	const wrap = async <T>(path: string, run: () => Promise<T>): Promise<T> => {
		try {
			return await run();
		} catch (err) {
			if (err instanceof PluginFileError) throw err;
			throw new PluginFileError('io-error', err instanceof Error ? err.message : String(err), path);
		}
	};
	return {
		getBasename,
		getDirname,
		getExtension,
		joinPath,
		async readDirectory(path: string) {
			needRead();
			const p = checkPath(path);
			return wrap(p, () => invoke<unknown[]>('read_directory', { path: p, activeWorkspaceRoot: null }));
		},
		async readText(path: string) {
			needRead();
			const p = checkPath(path);
			return wrap(p, () => invoke<unknown>('read_plugin_text_file_cmd', { path: p }));
		},
		async createDirectory(path: string) {
			needWrite();
			const p = checkPath(path);
			return wrap(p, () => invoke<void>('create_directory_cmd', { path: p }));
		},
		async writeText(path: string, content: string, options: { expectedRevision?: string | null; overwrite?: boolean } = {}) {
			needWrite();
			const p = checkPath(path);
			return wrap(p, () =>
				invoke('write_plugin_text_file_cmd', { path: p, content: String(content), expectedRevision: options.expectedRevision ?? null, overwrite: options.overwrite === true })
			);
		}
	};
}
