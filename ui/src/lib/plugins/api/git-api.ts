// Repository facts of a folder for a plug-in, gated by its file permissions.
import type { CoreInvoke } from './gated-invoke';
import { PluginFileError, toPluginFileError, checkAbsolutePath } from './files-api';

export interface GitInfo {
	rootPath: string;
	branch: string | null;
	detached: boolean;
	dirty: boolean;
	ahead: number;
	behind: number;
	remoteUrl: string | null;
}

export interface RepositoryLanguage {
	language: string;
	bytes: number;
	share: number;
}

/** The `git` member: repository facts of a folder. */
export interface GitAPI {
	/** The repository facts, or null when the folder is not in a repository. */
	getInfo(path: string): Promise<GitInfo | null>;
	/** The repository's languages by bytes. */
	getLanguages(path: string): Promise<RepositoryLanguage[]>;
}

/** The remote address without a user name or password. */
export function stripRemoteCredentials(remote: string): string {
	try {
		const url = new URL(remote);
		url.username = '';
		url.password = '';
		return url.href;
	} catch {
		return remote.replace(/^[^@/:\s]+@([^:/\s]+:)/, '$1');
	}
}

export function createGitAPI(mayRead: boolean, invoke: CoreInvoke): GitAPI {
	const needRead = () => {
		if (!mayRead) throw new PluginFileError('permission-denied', 'filesystem.read is required');
	};
	return {
		async getInfo(path: string): Promise<GitInfo | null> {
			needRead();
			const p = checkAbsolutePath(path);
			let answer: { is_git_repo?: boolean; branch?: string | null; remote_url?: string | null; status?: Record<string, number> };
			try {
				answer = await invoke('get_git_info_cmd', { path: p });
			} catch (err) {
				throw toPluginFileError(err, p);
			}
			if (!answer?.is_git_repo) return null;
			const branch = typeof answer.branch === 'string' ? answer.branch : null;
			const detached = branch?.startsWith('detached@') ?? false;
			const status = answer.status ?? {};
			return Object.freeze({
				rootPath: p,
				branch: detached ? null : branch,
				detached,
				dirty: [status.modified, status.untracked, status.staged].some((n) => Number(n ?? 0) !== 0),
				ahead: 0,
				behind: 0,
				remoteUrl: typeof answer.remote_url === 'string' && answer.remote_url ? stripRemoteCredentials(answer.remote_url) : null
			});
		},
		async getLanguages(path: string): Promise<RepositoryLanguage[]> {
			needRead();
			const p = checkAbsolutePath(path);
			let answer: { languages?: { name: string; bytes: number; percentage: number }[] };
			try {
				answer = await invoke('get_repo_languages_cmd', { path: p });
			} catch (err) {
				throw toPluginFileError(err, p);
			}
			return Object.freeze(
				(Array.isArray(answer?.languages) ? answer.languages : []).map((l) => Object.freeze({ language: l.name, bytes: l.bytes, share: l.percentage / 100 }))
			) as RepositoryLanguage[];
		}
	};
}
