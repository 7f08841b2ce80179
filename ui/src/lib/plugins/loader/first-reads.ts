// The community loader's first reads, begun before its code has loaded: each answer is taken once,
// by the loader's first call of that command; later calls ask the core again.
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

export interface FirstReads {
	/** Hands each read's answer to the first call of its command; every other call asks the core. */
	invoke: Invoke;
	/** Drops the answers not taken, so no later call gets an old one. */
	end(): void;
}

/** Begins `commands` now; one in `made` is not asked again, its read there is handed on. */
export function beginFirstReads(
	invoke: Invoke,
	commands: readonly string[] = LOADER_FIRST_READS,
	made: Readonly<Record<string, Promise<unknown>>> = {}
): FirstReads {
	const pending = new Map<string, Promise<unknown>>();
	for (const command of commands) {
		const read = made[command] ?? invoke(command);
		read.catch(() => {});
		pending.set(command, read);
	}
	return {
		invoke: <T>(name: string, args?: Record<string, unknown>, options?: { plugin?: string }) => {
			const read = args === undefined && options === undefined ? pending.get(name) : undefined;
			if (!read) return invoke<T>(name, args, options);
			pending.delete(name);
			return read as Promise<T>;
		},
		end: () => pending.clear()
	};
}
