// The folder preview's cache table in the plug-in database, reached through the plug-in
// database commands. The table is created once per window under the host's physical names and
// recorded as the plug-in's own, so every later statement runs scoped to the folder plug-in.
import { errorMessage } from '$lib/app/error';
import { hostToken } from '$lib/plugins/database/host-token';

export const FOLDER_PLUGIN_ID = 'quorex.folder';
export const FOLDER_CACHE_SCHEMA_VERSION = 1;
const TABLE = 'p_quorex_folder_folder_cache';
const INDEX = 'idx_p_quorex_folder_folder_cache_updated_at';

/** The plug-in's declared schema, as the plug-in database interface reads it. */
export const FOLDER_DATABASE_SCHEMA = {
	version: FOLDER_CACHE_SCHEMA_VERSION,
	tables: [
		{
			name: 'folder_cache',
			columns: [
				{ name: 'path', type: 'TEXT', primaryKey: true, notNull: true },
				{ name: 'counts_json', type: 'TEXT' },
				{ name: 'stats_json', type: 'TEXT' },
				{ name: 'updated_at', type: 'INTEGER', notNull: true }
			],
			indexes: [{ name: 'updated_at', columns: ['updated_at'] }]
		}
	]
};

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export interface FolderCacheRow {
	path: string;
	counts_json: string | null;
	stats_json: string | null;
	updated_at: number;
}

export interface FolderCacheStore {
	read(path: string): Promise<FolderCacheRow | null>;
	write(path: string, countsJson: string | null, statsJson: string | null, now: number): Promise<void>;
}

export function createFolderCacheStore(invoke: Invoke): FolderCacheStore {
	let ready: Promise<void> | null = null;
	const scoped = { pluginId: FOLDER_PLUGIN_ID };

	async function create(): Promise<void> {
		// The creation is the interface's own layer: it records the table in the host tables.
		const host = { hostToken: await hostToken(invoke) };
		const found = await invoke<{ version: number }[]>('plugin_database_select_cmd', {
			sql: 'SELECT version FROM __quorex_plugin_schema_versions WHERE plugin_id = ?1',
			params: [FOLDER_PLUGIN_ID],
			...host
		});
		const stored = found[0]?.version;
		if (stored === FOLDER_CACHE_SCHEMA_VERSION) return;
		if (stored !== undefined) {
			throw new Error(`Plugin database is version ${stored}, newer than supported version ${FOLDER_CACHE_SCHEMA_VERSION}`);
		}
		const owner = await invoke<string>('plugin_database_begin_cmd', {});
		const run = (sql: string, params: unknown[] = []) =>
			invoke('plugin_database_execute_cmd', { sql, params, transactionOwner: owner, ...host });
		try {
			await run(
				`CREATE TABLE IF NOT EXISTS ${TABLE} (path TEXT PRIMARY KEY NOT NULL, counts_json TEXT, stats_json TEXT, updated_at INTEGER NOT NULL)`
			);
			await run(
				'INSERT OR REPLACE INTO __quorex_plugin_objects (plugin_id, object_type, logical_table, logical_name, physical_name) VALUES (?1, ?2, ?3, ?4, ?5)',
				[FOLDER_PLUGIN_ID, 'table', 'folder_cache', 'folder_cache', TABLE]
			);
			await run(`CREATE INDEX IF NOT EXISTS ${INDEX} ON ${TABLE} (updated_at)`);
			await run(
				'INSERT OR REPLACE INTO __quorex_plugin_objects (plugin_id, object_type, logical_table, logical_name, physical_name) VALUES (?1, ?2, ?3, ?4, ?5)',
				[FOLDER_PLUGIN_ID, 'index', 'folder_cache', 'updated_at', INDEX]
			);
			await run('INSERT INTO __quorex_plugin_schema_versions (plugin_id, version) VALUES (?1, ?2)', [
				FOLDER_PLUGIN_ID,
				FOLDER_CACHE_SCHEMA_VERSION
			]);
			await invoke('plugin_database_finish_cmd', { transactionOwner: owner, commit: true });
		} catch (error) {
			await invoke('plugin_database_finish_cmd', { transactionOwner: owner, commit: false }).catch(() => {});
			throw new Error(errorMessage(error));
		}
	}

	const ensure = () => {
		ready ??= create();
		// A failed creation is tried again on the next use.
		ready.catch(() => (ready = null));
		return ready;
	};

	return {
		async read(path) {
			await ensure();
			const rows = await invoke<FolderCacheRow[]>('plugin_database_select_cmd', {
				sql: `SELECT * FROM ${TABLE} WHERE path = ?1`,
				params: [path],
				...scoped
			});
			return rows[0] ?? null;
		},
		async write(path, countsJson, statsJson, now) {
			await ensure();
			await invoke('plugin_database_execute_cmd', {
				sql: `INSERT INTO ${TABLE} (path, counts_json, stats_json, updated_at) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(path) DO UPDATE SET counts_json = excluded.counts_json, stats_json = excluded.stats_json, updated_at = excluded.updated_at`,
				params: [path, countsJson, statsJson, now],
				...scoped
			});
		}
	};
}
