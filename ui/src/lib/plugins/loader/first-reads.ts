// The community loader's first reads, begun before its code has loaded: each answer is taken once,
// by the loader's first call of that command with the same arguments; later calls ask the core again.
type Invoke = <T>(name: string, args?: Record<string, unknown>, options?: { plugin?: string }) => Promise<T>;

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

/** A command with its arguments; a bare name is a command without any. */
export type FirstRead = string | { command: string; args: Record<string, unknown> };

/** The file the start of each enabled plug-in reads first: its manifest (its code waits for the window's first rows). */
export const enabledPluginReads = (ids: readonly string[]): FirstRead[] =>
	ids.map((pluginId) => ({ command: 'read_plugin_manifest_cmd', args: { pluginId } }));

/** Each enabled plug-in's code, read once the window's first rows are drawn; its check still comes before it runs. */
export const enabledPluginCodeReads = (ids: readonly string[]): FirstRead[] =>
	ids.map((pluginId) => ({ command: 'read_plugin_file_cmd', args: { pluginId, filename: 'main.js' } }));

/** The start's walk of the plug-ins folder, `dir` (for the theme folders it holds). */
export const pluginsFolderWalk = (dir: string): { command: string; args: Record<string, unknown> } => ({
	command: 'list_directories_recursive_cmd',
	args: { path: dir, stopPaths: [] }
});

/**
 * Adds to `reads` the code of each enabled plug-in and, once the plug-ins folder is known, the walk
 * of that folder: what the loader's start reads next.
 */
export function readEnabledCode(reads: FirstReads, ids: readonly string[]): void {
	reads.add(enabledPluginCodeReads(ids));
	void reads
		.peek<string>('get_plugins_dir_cmd')
		?.then((dir) => typeof dir === 'string' && dir && reads.add([pluginsFolderWalk(dir)]))
		.catch(() => {});
}

export interface FirstReads {
	/** Hands each read's answer to the first call of its command and arguments; every other call asks the core. */
	invoke: Invoke;
	/** Begins more reads now, handed on as the first ones are; none once ended. */
	add(reads: readonly FirstRead[]): void;
	/** The answer of a read without arguments not yet taken, leaving it for its first call. */
	peek<T>(name: string): Promise<T> | undefined;
	/** Drops the answers not taken, so no later call gets an old one. */
	end(): void;
}

const byName = ([a]: [string, unknown], [b]: [string, unknown]) => (a < b ? -1 : a > b ? 1 : 0);
const keyOf = (command: string, args?: Record<string, unknown>) =>
	args === undefined ? command : `${command}\0${JSON.stringify(Object.entries(args).sort(byName))}`;

/** Begins `reads` now; a command without arguments in `made` is not asked again, its read there is handed on. */
export function beginFirstReads(
	invoke: Invoke,
	reads: readonly FirstRead[] = LOADER_FIRST_READS,
	made: Readonly<Record<string, Promise<unknown>>> = {}
): FirstReads {
	const pending = new Map<string, Promise<unknown>>();
	let ended = false;
	const begin = (list: readonly FirstRead[]) => {
		for (const read of list) {
			const [command, args] = typeof read === 'string' ? [read, undefined] : [read.command, read.args];
			const key = keyOf(command, args);
			if (ended || pending.has(key)) continue;
			const answer = (args === undefined ? made[command] : undefined) ?? invoke(command, args);
			answer.catch(() => {});
			pending.set(key, answer);
		}
	};
	begin(reads);
	return {
		invoke: <T>(name: string, args?: Record<string, unknown>, options?: { plugin?: string }) => {
			const key = options === undefined ? keyOf(name, args) : undefined;
			const read = key === undefined ? undefined : pending.get(key);
			if (!read) return invoke<T>(name, args, options);
			pending.delete(key!);
			return read as Promise<T>;
		},
		add: begin,
		peek: <T>(name: string) => pending.get(keyOf(name)) as Promise<T> | undefined,
		end: () => {
			ended = true;
			pending.clear();
		}
	};
}
