// The core's guard for every path a community plug-in hands the window: the core resolves the
// path (links, "..", /proc/self/root) and refuses what reaches Quorex Home; a link at the end is
// followed here, one hop at a time, each hop asked of the core again.
import type { CoreInvoke } from './gated-invoke';
import { getDirname, joinPath } from './path-names';

/** The entry the core answered for a guarded path; its `path` is canonical. */
export interface GuardedEntry {
	path: string;
	name: string;
	is_dir: boolean;
	is_file: boolean;
	is_symlink?: boolean;
	symlink_target?: string | null;
	symlink_broken?: boolean;
	[key: string]: unknown;
}

/** Resolves a path a plug-in named to the item it leads to, or throws the core's refusal. */
export type PathGuard = (path: string) => Promise<GuardedEntry>;

const MAX_LINKS = 16;
const CHECK = 'check_plugin_path_cmd';

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

/** The canonical path of a path a plug-in named, and whether it is a folder; throws the core's refusal. */
export type PathCheck = (path: string) => Promise<{ path: string; isDir: boolean }>;

/**
 * The core's check alone, which needs no file permission: it resolves links, ".." and
 * /proc/self/root and refuses what reaches Quorex Home. For the window's calls that act on a path
 * without reading the file for the plug-in (showing it, asking whether it is a Workspace Folder).
 */
export function createPathCheck(relayed: CoreInvoke): PathCheck {
	return async (path: string) => {
		const answer = await relayed<{ path?: unknown; isDir?: unknown }>(CHECK, { path });
		if (typeof answer?.path !== 'string') throw new Error(`The core's path check gave no path for ${path}`);
		return { path: answer.path, isDir: answer.isDir === true };
	};
}

/** The canonical path the core's own check answers; null from a core that has no such check. */
async function checked(relayed: CoreInvoke, path: string): Promise<string | null> {
	try {
		return (await createPathCheck(relayed)(path)).path;
	} catch (err) {
		const message = messageOf(err);
		if (message === `Command ${CHECK} not found` || message.startsWith(`Permission denied: command "${CHECK}"`)) return null;
		throw err;
	}
}

/** `relayed`: calls that name the plug-in, so the core checks them against its grants and Quorex Home. */
export function createPathGuard(relayed: CoreInvoke): PathGuard {
	return async (path: string) => {
		// The check resolves every link; the entry is then read at the canonical path, and a link
		// found there (one swapped in meanwhile) is followed through the core again.
		let next = (await checked(relayed, path)) ?? path;
		for (let hop = 0; hop <= MAX_LINKS; hop++) {
			const entry = await relayed<GuardedEntry>('get_path_entry_cmd', { path: next });
			if (!entry?.is_symlink) return entry;
			const target = entry.symlink_target;
			if (typeof target !== 'string' || target === '' || entry.symlink_broken) throw new Error(`No such file or directory: ${path}`);
			next = target.startsWith('/') ? target : joinPath(getDirname(entry.path), target);
		}
		throw new Error(`Too many levels of symbolic links: ${path}`);
	};
}
