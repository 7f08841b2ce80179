// How a git remote is shown: host/owner/repository, linked to its web page when that is safe.
export interface RemoteDisplay {
	text: string;
	href: string | null;
	host: string | null;
	owner: string | null;
}

const SCP_REMOTE = /^git@([^:/\s]+):([^/\s]+)\/([^/\s]+?)(?:\.git)?\/?$/;
const WEB_REMOTE = /^(https?):\/\/([^/\s]+)\/([^/\s]+)\/([^/\s]+?)(?:\.git)?\/?$/i;
const SCHEME_AUTHORITY = /^([a-z][a-z0-9+.-]*:\/\/)([^/@\s]*@)([^/\s]*)(.*)$/i;

export function remoteDisplay(remote: string): RemoteDisplay {
	const trimmed = remote.trim();
	const scp = SCP_REMOTE.exec(trimmed);
	if (scp) {
		const [, host, owner, repo] = scp;
		return { text: `${host}/${owner}/${repo}`, href: `https://${host}/${owner}/${repo}`, host, owner };
	}
	const web = WEB_REMOTE.exec(trimmed);
	if (web) {
		const [, , authority, owner, repo] = web;
		const at = authority.lastIndexOf('@');
		const host = authority.slice(at + 1);
		const text = `${host}/${owner}/${repo}`;
		// A remote that carries a user name or token is shown without it, and never linked.
		if (at >= 0) return { text, href: null, host, owner };
		return { text, href: trimmed.replace(/\/$/, '').replace(/\.git$/, ''), host, owner };
	}
	const withUser = SCHEME_AUTHORITY.exec(trimmed);
	if (withUser) return { text: withUser[1] + withUser[3] + withUser[4], href: null, host: null, owner: null };
	return { text: trimmed, href: null, host: null, owner: null };
}

const AVATAR_HOSTS: Record<string, (owner: string) => string> = {
	'github.com': (owner) => `https://github.com/${encodeURIComponent(owner)}.png?size=128`,
	'codeberg.org': (owner) => `https://codeberg.org/${encodeURIComponent(owner)}.png?size=128`
};

/** The owner's public avatar on the two well-known hosts; null elsewhere. */
export function ownerAvatarUrl(display: RemoteDisplay): string | null {
	if (!display.host || !display.owner) return null;
	const make = AVATAR_HOSTS[display.host.toLowerCase()];
	return make ? make(display.owner) : null;
}

/** "512 B", "1.5 KB", "3.2 MB". */
export function languageSize(bytes: number): string {
	if (bytes < 1024) return `${bytes} B`;
	if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
	return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export const SCRIPT_CHIPS = 8;
export function scriptChips(scripts: readonly string[]): { shown: string[]; more: string | null } {
	const rest = scripts.length - SCRIPT_CHIPS;
	return { shown: scripts.slice(0, SCRIPT_CHIPS), more: rest > 0 ? `+${rest} more` : null };
}

/** A path without trailing separators (a root stays as it is). */
export function normalizeRepoPath(path: string): string {
	const trimmed = path.replace(/[\\/]+$/, '');
	return trimmed === '' || /^[A-Za-z]:$/.test(trimmed) ? path : trimmed;
}
