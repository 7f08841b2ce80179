// The community loader's first reads, begun before its code has loaded: each answer is taken once,
// by the loader's first call of that command with the same arguments; later calls ask the core again.
type Invoke = <T>(name: string, args?: Record<string, unknown>, options?: { plugin?: string }) => Promise<T>;
type Read = readonly [name: string, args?: Record<string, unknown>];

/** The argument-less commands the loader's start asks first. */
export const LOADER_FIRST_READS = [
	'list_installed_plugins_cmd',
	'get_plugins_state_cmd',
	'get_plugin_trust_state_cmd',
	'get_plugins_dir_cmd',
	'get_app_version_cmd',
	'get_supported_plugin_api_version_cmd',
	'get_config_cmd'
] as const;

/** A path under the plug-ins' folder, in that folder's own separator. */
export function pluginPath(dir: string, ...parts: string[]): string {
	return [dir, ...parts].join(dir.includes('\\') ? '\\' : '/');
}

interface TrustWire {
	installMeta?: Record<string, { candidateChecksum?: string; candidateInventory?: string[] } | undefined>;
}

/**
 * What the loader's start reads of each installed plug-in once the first answers name them: every
 * manifest and, of an enabled plug-in, its checked files and its themes folder.
 */
function pluginFileReads(answers: Record<string, unknown>): Read[] {
	const ids = Array.isArray(answers.list_installed_plugins_cmd) ? (answers.list_installed_plugins_cmd as string[]) : [];
	const enabled = new Set((answers.get_plugins_state_cmd as { enabled?: string[] } | null)?.enabled ?? []);
	const meta = (answers.get_plugin_trust_state_cmd as TrustWire | null)?.installMeta ?? {};
	const dir = answers.get_plugins_dir_cmd;
	const reads: Read[] = ids.map((id) => ['read_plugin_manifest_cmd', { pluginId: id }] as const);
	for (const id of ids) {
		if (!enabled.has(id)) continue;
		const checked = meta[id]?.candidateChecksum ? (meta[id]?.candidateInventory ?? []) : [];
		for (const filename of checked) if (filename !== 'manifest.json') reads.push(['read_plugin_file_cmd', { pluginId: id, filename }]);
		if (typeof dir === 'string' && dir) reads.push(['read_directory', { path: pluginPath(dir, id, 'themes'), activeWorkspaceRoot: null }]);
	}
	return reads;
}

/** Reads that follow the first ones: begun once the commands in `needs` have answered. */
export interface FollowingReads {
	needs: readonly string[];
	reads(answers: Record<string, unknown>): Read[];
}

export const pluginReads: FollowingReads = {
	needs: ['list_installed_plugins_cmd', 'get_plugins_state_cmd', 'get_plugin_trust_state_cmd', 'get_plugins_dir_cmd'],
	reads: pluginFileReads
};

export interface FirstReads {
	/** Hands each read's answer to the first call of its command and arguments; every other call asks the core. */
	invoke: Invoke;
	/** Drops the answers not taken, so no later call gets an old one. */
	end(): void;
}

// Arguments in name order, so a call that lists them in another order still finds its read.
const keyOf = (name: string, args?: Record<string, unknown>) =>
	args === undefined ? name : `${name}\0${JSON.stringify(Object.keys(args).sort().map((key) => [key, args[key]]))}`;

/** Begins `commands` now, and the reads `next` names once those it needs have answered. */
export function beginFirstReads(
	invoke: Invoke,
	commands: readonly string[] = LOADER_FIRST_READS,
	next: FollowingReads = pluginReads
): FirstReads {
	const pending = new Map<string, Promise<unknown>>();
	// What the loader has asked itself is not read again.
	const asked = new Set<string>();
	let ended = false;
	const begin = (name: string, args?: Record<string, unknown>) => {
		const key = keyOf(name, args);
		if (asked.has(key) || pending.has(key)) return pending.get(key);
		const read = invoke(name, args);
		read.catch(() => {});
		pending.set(key, read);
		return read;
	};
	for (const command of commands) begin(command);
	const needed = next.needs.filter((name) => commands.includes(name));
	void Promise.all(needed.map((name) => pending.get(name))).then(
		(answers) => {
			if (ended) return;
			for (const [name, args] of next.reads(Object.fromEntries(needed.map((c, i) => [c, answers[i]])))) begin(name, args);
		},
		() => {}
	);
	return {
		invoke: <T>(name: string, args?: Record<string, unknown>, options?: { plugin?: string }) => {
			if (options !== undefined) return invoke<T>(name, args, options);
			const key = keyOf(name, args);
			asked.add(key);
			const read = pending.get(key);
			if (!read) return invoke<T>(name, args, options);
			pending.delete(key);
			return read as Promise<T>;
		},
		end: () => {
			ended = true;
			pending.clear();
		}
	};
}
