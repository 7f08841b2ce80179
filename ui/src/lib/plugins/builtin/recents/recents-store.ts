// Visited folders and opened files, kept in the Recents plug-in's own database table.
import type { DatabaseInvoke, PluginDatabaseAPI, PluginDatabaseSchema } from '$lib/plugins/database/plugin-database';

export const RECENTS_PLUGIN_ID = 'quorex.recents';
export const MAX_RECENTS = 100;

export type RecentType = 'file' | 'directory';

export interface RecentItem {
	id: number;
	path: string;
	type: RecentType;
	accessed_at: number;
}

export const RECENTS_DATABASE_SCHEMA: PluginDatabaseSchema = {
	version: 1,
	tables: [
		{
			name: 'recents',
			columns: [
				{ name: 'id', type: 'INTEGER', primaryKey: true, autoIncrement: true },
				{ name: 'path', type: 'TEXT', notNull: true, unique: true },
				{ name: 'type', type: 'TEXT', notNull: true },
				{ name: 'accessed_at', type: 'INTEGER', notNull: true }
			],
			indexes: [{ name: 'accessed_at', columns: ['accessed_at'] }]
		}
	]
};

export interface RecentsStore {
	list(): Promise<RecentItem[]>;
	add(path: string, type: RecentType): Promise<void>;
	remove(path: string): Promise<void>;
	rename(oldPath: string, newPath: string): Promise<void>;
	/** Called after every successful write; answers the unsubscribe. */
	onChange(listener: () => void): () => void;
}

export function createRecentsStore(invoke: DatabaseInvoke, now: () => number = Date.now): RecentsStore {
	const listeners = new Set<() => void>();
	let ready: Promise<PluginDatabaseAPI> | null = null;
	// Writes run one after another, so an add's prune never races the next add.
	let writes: Promise<unknown> = Promise.resolve();

	// The table is made on first use; the database layer loads with it, after the first paint.
	const ensure = () => {
		ready ??= import('$lib/plugins/database/plugin-database').then(async ({ createDatabaseAPI, initializePluginDatabase }) => {
			await initializePluginDatabase(RECENTS_PLUGIN_ID, RECENTS_DATABASE_SCHEMA, invoke);
			return createDatabaseAPI(RECENTS_PLUGIN_ID, RECENTS_DATABASE_SCHEMA, invoke);
		});
		// A failed creation is tried again on the next use.
		ready.catch(() => (ready = null));
		return ready;
	};
	const write = (work: (db: PluginDatabaseAPI) => Promise<unknown>) => {
		const run = writes.catch(() => {}).then(async () => {
			await work(await ensure());
			for (const listener of listeners) listener();
		});
		writes = run;
		return run;
	};

	return {
		async list() {
			const rows = await (await ensure()).query(`SELECT * FROM recents ORDER BY accessed_at DESC LIMIT ${MAX_RECENTS}`);
			return rows as unknown as RecentItem[];
		},
		add: (path, type) =>
			write(async (db) => {
				await db.execute('DELETE FROM recents WHERE path = ?', [path]);
				await db.execute('INSERT INTO recents (path, type, accessed_at) VALUES (?, ?, ?)', [path, type, now()]);
				await db.execute(`DELETE FROM recents WHERE id NOT IN (SELECT id FROM recents ORDER BY accessed_at DESC, id DESC LIMIT ${MAX_RECENTS})`);
			}),
		remove: (path) => write((db) => db.execute('DELETE FROM recents WHERE path = ?', [path])),
		rename: (oldPath, newPath) => write((db) => db.execute('UPDATE recents SET path = ? WHERE path = ?', [newPath, oldPath])),
		onChange(listener) {
			listeners.add(listener);
			return () => listeners.delete(listener);
		}
	};
}
