export type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** Where the interface's store files and databases live; failures pass through. */
export function createQuorexPaths(invoke: Invoke) {
	return {
		stateFile: (name: string) => invoke<string>('get_state_file_path_cmd', { name }),
		configPath: () => invoke<string>('get_config_path_cmd'),
		pluginsDbPath: () => invoke<string>('get_plugins_db_path_cmd')
	};
}
