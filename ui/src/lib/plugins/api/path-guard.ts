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

/** `relayed`: calls that name the plug-in, so the core checks them against its grants and Quorex Home. */
export function createPathGuard(relayed: CoreInvoke): PathGuard {
	return async (path: string) => {
		let next = path;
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
