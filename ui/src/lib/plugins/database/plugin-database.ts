// A plug-in's own tables in the shared plug-in database: schema checks, DDL, the window's queue of
// exclusive transactions, forward migrations, and the plug-in's scoped statements.
import { hostToken } from './host-token';
import { checkWhereFragment, rewriteScopedSql } from './sql-scope';

export type PluginColumnType = 'TEXT' | 'INTEGER' | 'REAL' | 'BLOB';
export type PluginDatabaseValue = null | string | boolean | number | Uint8Array;
export type PluginDatabaseRow = Record<string, unknown>;

export interface PluginColumnDefinition {
	name: string;
	type: PluginColumnType;
	primaryKey?: boolean;
	autoIncrement?: boolean;
	notNull?: boolean;
	unique?: boolean;
	default?: unknown;
}

export interface PluginIndexDefinition {
	name: string;
	columns: string[];
	unique?: boolean;
}

export interface PluginTableDefinition {
	name: string;
	columns: PluginColumnDefinition[];
	indexes?: PluginIndexDefinition[];
}

export interface PluginDatabaseMigration {
	from: number;
	to: number;
	up: (tx: PluginDatabaseTransaction) => unknown;
}

export interface PluginDatabaseSchema {
	version: number;
	migrations?: PluginDatabaseMigration[];
	tables: PluginTableDefinition[];
}

export interface DatabaseExecuteResult {
	rowsAffected: number;
	lastInsertId?: number;
}

export interface PluginDatabaseSchemaOperations {
	createTable(table: PluginTableDefinition): Promise<void>;
	addColumn(table: string, column: PluginColumnDefinition): Promise<void>;
	renameColumn(table: string, from: string, to: string): Promise<void>;
	dropColumn(table: string, column: string): Promise<void>;
	createIndex(table: string, index: PluginIndexDefinition): Promise<void>;
	dropIndex(table: string, index: string): Promise<void>;
}

export interface PluginDatabaseTransaction {
	schema: PluginDatabaseSchemaOperations;
	query(table: string, sql: string, params?: unknown[]): Promise<PluginDatabaseRow[]>;
	execute(table: string, sql: string, params?: unknown[]): Promise<DatabaseExecuteResult>;
}

export interface PluginDatabaseAPI {
	query(sql: string, params?: unknown[]): Promise<PluginDatabaseRow[]>;
	execute(sql: string, params?: unknown[]): Promise<DatabaseExecuteResult>;
	insert(table: string, record: Record<string, unknown>): Promise<number>;
	update(table: string, record: Record<string, unknown>, where: string, params?: unknown[]): Promise<number>;
	deleteFrom(table: string, where: string, params?: unknown[]): Promise<number>;
	selectAll(table: string, where?: string, params?: unknown[]): Promise<PluginDatabaseRow[]>;
	transaction<T>(callback: (tx: PluginDatabaseTransaction) => T | Promise<T>): Promise<T>;
}

export interface PluginMigrationReport {
	pluginId: string;
	phase: 'pending' | 'migrating' | 'ready' | 'failed';
	foundVersion?: number;
	currentVersion: number;
	migrationFrom?: number;
	migrationTo?: number;
	message?: string;
}

export type DatabaseInvoke = <T = unknown>(command: string, args?: Record<string, unknown>) => Promise<T>;

const IDENTIFIER = /^[a-z][a-z0-9_]*$/;
const TYPES = new Set(['TEXT', 'INTEGER', 'REAL', 'BLOB']);

const validIdentifier = (name: unknown): name is string => typeof name === 'string' && IDENTIFIER.test(name) && !name.startsWith('__quorex_');

/**
 * The plug-in id as a name part, one to one: "." becomes "_" and "-" becomes "__". An id has one
 * dot and its vendor part no "_", so the vendor part ends at the first "_" and the name part at
 * the first single "_" (a table name starts with a letter); an id without "-" keeps the name
 * the plain rule always gave it.
 */
export const safePluginId = (pluginId: string) =>
	pluginId.replaceAll('.', '_').replaceAll('-', '__').replace(/[^A-Za-z0-9_]/g, '');
/** The name part the first rule gave, which dropped "-": stored tables of such ids keep it. */
const plainSafePluginId = (pluginId: string) => pluginId.replaceAll('.', '_').replace(/[^A-Za-z0-9_]/g, '');
export const physicalTableName = (pluginId: string, table: string) => `p_${safePluginId(pluginId)}_${table}`;
export const physicalIndexName = (pluginId: string, table: string, index: string) => `idx_p_${safePluginId(pluginId)}_${table}_${index}`;

// Schema checks

function checkDefault(table: string, c: PluginColumnDefinition): void {
	if (!Object.hasOwn(c, 'default') || c.default === undefined) return;
	if (c.default === null) {
		if (c.notNull) throw new Error(`Column "${c.name}" cannot default to NULL`);
		return;
	}
	const v = c.default;
	const ok =
		(c.type === 'TEXT' && typeof v === 'string') ||
		(c.type === 'INTEGER' && (Number.isSafeInteger(v) || typeof v === 'boolean')) ||
		(c.type === 'REAL' && typeof v === 'number' && Number.isFinite(v));
	if (!ok) throw new Error(`Default for column "${c.name}" is incompatible with ${c.type}`);
	void table;
}

export function validatePluginDatabaseSchema(schema: PluginDatabaseSchema): void {
	if (!schema || typeof schema !== 'object' || !Number.isSafeInteger(schema.version) || schema.version < 1)
		throw new Error('Plugin database version must be a positive integer');
	if (!Array.isArray(schema.tables) || schema.tables.length === 0) throw new Error('Plugin database schema must declare at least one table');
	const tables = new Set<string>();
	for (const t of schema.tables) {
		if (!validIdentifier(t?.name)) throw new Error(`Invalid plugin database table "${t?.name}"; use lowercase snake_case`);
		if (tables.has(t.name)) throw new Error(`Duplicate plugin database table "${t.name}"`);
		tables.add(t.name);
		if (!Array.isArray(t.columns) || t.columns.length === 0) throw new Error(`Table "${t.name}" must declare at least one column`);
		const columns = new Set<string>();
		let primaryKeys = 0;
		for (const c of t.columns) {
			if (!validIdentifier(c?.name)) throw new Error(`Invalid plugin database column "${c?.name}"; use lowercase snake_case`);
			if (columns.has(c.name)) throw new Error(`Duplicate column "${c.name}" in table "${t.name}"`);
			columns.add(c.name);
			if (!TYPES.has(c.type)) throw new Error(`Unsupported type for column "${t.name}.${c.name}"`);
			if (c.autoIncrement && !(c.type === 'INTEGER' && c.primaryKey))
				throw new Error(`Auto-increment column "${t.name}.${c.name}" must be an INTEGER primary key`);
			checkDefault(t.name, c);
			if (c.primaryKey) primaryKeys++;
		}
		if (primaryKeys > 1) throw new Error(`Table "${t.name}" cannot declare multiple primary keys`);
		const indexes = new Set<string>();
		for (const i of t.indexes ?? []) {
			if (!validIdentifier(i?.name)) throw new Error(`Invalid plugin database index "${i?.name}"; use lowercase snake_case`);
			if (indexes.has(i.name)) throw new Error(`Duplicate index "${i.name}" in table "${t.name}"`);
			indexes.add(i.name);
			if (!Array.isArray(i.columns) || i.columns.length === 0 || new Set(i.columns).size !== i.columns.length)
				throw new Error(`Index "${t.name}.${i.name}" requires unique columns`);
			for (const c of i.columns) if (!columns.has(c)) throw new Error(`Index "${t.name}.${i.name}" references undeclared column "${c}"`);
		}
	}
	const froms = new Set<number>();
	for (const m of schema.migrations ?? []) {
		if (!Number.isSafeInteger(m?.from) || m.from < 1 || m.to !== m.from + 1 || m.to > schema.version)
			throw new Error(`Plugin database migration ${m?.from} → ${m?.to} must be a forward contiguous step within schema version ${schema.version}`);
		if (froms.has(m.from)) throw new Error(`Duplicate plugin database migration from version ${m.from}`);
		froms.add(m.from);
	}
}

// DDL text

function literal(v: unknown): string {
	if (v === null) return 'NULL';
	if (typeof v === 'string') return `'${v.replaceAll("'", "''")}'`;
	if (typeof v === 'boolean') return v ? '1' : '0';
	return String(v);
}

export function columnDdl(c: PluginColumnDefinition): string {
	const parts: string[] = [c.name, c.type];
	if (c.primaryKey) parts.push('PRIMARY KEY');
	if (c.autoIncrement) parts.push('AUTOINCREMENT');
	if (c.notNull) parts.push('NOT NULL');
	if (c.unique && !c.primaryKey) parts.push('UNIQUE');
	if (Object.hasOwn(c, 'default') && c.default !== undefined) parts.push('DEFAULT', literal(c.default));
	return parts.join(' ');
}

export const tableDdl = (physical: string, t: PluginTableDefinition) => `CREATE TABLE IF NOT EXISTS ${physical} (${t.columns.map(columnDdl).join(', ')})`;

export const indexDdl = (physical: string, physicalTable: string, i: PluginIndexDefinition) =>
	`CREATE ${i.unique ? 'UNIQUE ' : ''}INDEX IF NOT EXISTS ${physical} ON ${physicalTable} (${i.columns.join(', ')})`;

// Values

/** Parameters cross as JSON: byte arrays become lists of numbers. */
export function toWireParams(params: unknown): unknown[] {
	if (params === undefined) return [];
	if (!Array.isArray(params)) throw new Error('Plugin database parameters must be finite scalar or binary values');
	return params.map((p) => {
		if (p === null || typeof p === 'string' || typeof p === 'boolean') return p;
		if (typeof p === 'number' && Number.isFinite(p)) return p;
		if (p instanceof Uint8Array) return Array.from(p);
		if (p instanceof ArrayBuffer) return Array.from(new Uint8Array(p));
		throw new Error('Plugin database parameters must be finite scalar or binary values');
	});
}

// The core connection

interface Connection {
	select(sql: string, params: unknown[]): Promise<PluginDatabaseRow[]>;
	execute(sql: string, params: unknown[]): Promise<DatabaseExecuteResult>;
}

/**
 * Statements of one plug-in when `pluginId` is given, else of the interface's own layer, which
 * shows the core's host token; `host` also shows it for a plug-in's statement that the layer
 * sends on its behalf (the drops of an uninstall).
 */
function connection(invoke: DatabaseInvoke, owner?: string, pluginId?: string, host = pluginId === undefined): Connection {
	const args = async (sql: string, params: unknown[]) => ({
		sql,
		params,
		...(owner !== undefined ? { transactionOwner: owner } : {}),
		...(pluginId !== undefined ? { pluginId } : {}),
		...(host ? { hostToken: await hostToken(invoke) } : {})
	});
	return {
		select: async (sql, params) => {
			const rows = await invoke<unknown>('plugin_database_select_cmd', await args(sql, params));
			return (typeof rows === 'string' ? JSON.parse(rows) : rows) as PluginDatabaseRow[];
		},
		execute: async (sql, params) => invoke<DatabaseExecuteResult>('plugin_database_execute_cmd', await args(sql, params))
	};
}

// The window's one queue of exclusive transactions.
let queue: Promise<unknown> = Promise.resolve();

/** Runs `work` in one exclusive core transaction, after the window's previous one has finished. */
export function exclusiveTransaction<T>(invoke: DatabaseInvoke, work: (owner: string) => Promise<T>): Promise<T> {
	const run = queue
		.catch(() => {})
		.then(async () => {
			const owner = await invoke<string>('plugin_database_begin_cmd');
			let result: T;
			try {
				result = await work(owner);
			} catch (err) {
				try {
					await invoke('plugin_database_finish_cmd', { transactionOwner: owner, commit: false });
				} catch (rollback) {
					throw new AggregateError([err, rollback], 'Plugin database operation and rollback both failed');
				}
				throw err;
			}
			await invoke('plugin_database_finish_cmd', { transactionOwner: owner, commit: true });
			return result;
		});
	queue = run;
	return run;
}

const RECORD_OBJECT =
	'INSERT OR REPLACE INTO __quorex_plugin_objects (plugin_id, object_type, logical_table, logical_name, physical_name) VALUES (?, ?, ?, ?, ?)';

/** The physical names of a plug-in's objects: what its records give, else the one-to-one names. */
interface PhysicalNames {
	table(table: string): string;
	index(table: string, index: string): string;
}

/** A recorded physical name, which goes into statement text: letters, digits and "_" only. */
function trackedName(value: unknown): string {
	const physical = String(value);
	if (!/^[A-Za-z0-9_]+$/.test(physical)) throw new Error('Invalid tracked plugin database object');
	return physical;
}

const recordKey = (type: string, table: string, name: string) => `${type}\u0000${table}\u0000${name}`;

async function physicalNames(pluginId: string, host: Connection): Promise<PhysicalNames> {
	const recorded = new Map<string, string>();
	// Only an id with "-" may have records under other names than today's.
	if (plainSafePluginId(pluginId) !== safePluginId(pluginId)) {
		const rows = await host.select('SELECT object_type, logical_table, logical_name, physical_name FROM __quorex_plugin_objects WHERE plugin_id = ?', [pluginId]);
		for (const r of rows) recorded.set(recordKey(String(r.object_type), String(r.logical_table), String(r.logical_name)), trackedName(r.physical_name));
	}
	return {
		table: (table) => recorded.get(recordKey('table', table, table)) ?? physicalTableName(pluginId, table),
		index: (table, index) => recorded.get(recordKey('index', table, index)) ?? physicalIndexName(pluginId, table, index)
	};
}

function createObjects(pluginId: string, host: Connection, names: PhysicalNames) {
	// A name another plug-in records is never taken over (the core refuses the record as well).
	const claim = async (physical: string) => {
		const others = await host.select('SELECT plugin_id FROM __quorex_plugin_objects WHERE physical_name = ? COLLATE NOCASE AND plugin_id <> ? LIMIT 1', [
			physical,
			pluginId
		]);
		if (others.length) throw new Error(`Plugin database object "${physical}" belongs to plugin ${String(others[0].plugin_id)}`);
	};
	return {
		async table(t: PluginTableDefinition) {
			const physical = names.table(t.name);
			await claim(physical);
			await host.execute(tableDdl(physical, t), []);
			await host.execute(RECORD_OBJECT, [pluginId, 'table', t.name, t.name, physical]);
		},
		async index(table: string, i: PluginIndexDefinition) {
			const physical = names.index(table, i.name);
			await claim(physical);
			await host.execute(indexDdl(physical, names.table(table), i), []);
			await host.execute(RECORD_OBJECT, [pluginId, 'index', table, i.name, physical]);
		}
	};
}

const sameDefinition = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

function tableMap(names: PhysicalNames, schema: PluginDatabaseSchema): Map<string, string> {
	return new Map(schema.tables.map((t) => [t.name, names.table(t.name)]));
}

function declaredTable(schema: PluginDatabaseSchema, name: unknown): PluginTableDefinition {
	const table = schema.tables.find((t) => t.name === name);
	if (!table) throw new Error(`Undeclared plugin table "${String(name)}"`);
	return table;
}

function createTransaction(pluginId: string, schema: PluginDatabaseSchema, invoke: DatabaseInvoke, owner: string): PluginDatabaseTransaction {
	const host = connection(invoke, owner);
	const scoped = connection(invoke, owner, pluginId);
	let resolved: Promise<PhysicalNames> | undefined;
	const names = () => (resolved ??= physicalNames(pluginId, host));
	const objects = async () => createObjects(pluginId, host, await names());
	const physical = async (table: string) => (await names()).table(table);
	const name = (value: unknown, kind: string) => {
		if (!validIdentifier(value)) throw new Error(`Invalid plugin database ${kind} "${String(value)}"; use lowercase snake_case`);
		return value;
	};
	return {
		schema: {
			async createTable(table) {
				const declared = declaredTable(schema, table?.name);
				if (!sameDefinition(table, declared)) throw new Error(`Migration table "${table.name}" does not match the declared schema`);
				await (await objects()).table(declared);
			},
			async addColumn(table, column) {
				const t = declaredTable(schema, table);
				const declared = t.columns.find((c) => c.name === column?.name);
				if (!declared || !sameDefinition(column, declared)) throw new Error(`Migration column "${table}.${column?.name}" does not match the declared schema`);
				await scoped.execute(`ALTER TABLE ${await physical(t.name)} ADD COLUMN ${columnDdl(declared)}`, []);
			},
			async renameColumn(table, from, to) {
				const t = declaredTable(schema, table);
				name(from, 'column');
				if (!t.columns.some((c) => c.name === to)) throw new Error(`Undeclared plugin column "${table}.${String(to)}"`);
				await scoped.execute(`ALTER TABLE ${await physical(t.name)} RENAME COLUMN ${from} TO ${to}`, []);
			},
			async dropColumn(table, column) {
				const t = declaredTable(schema, table);
				name(column, 'column');
				await scoped.execute(`ALTER TABLE ${await physical(t.name)} DROP COLUMN ${column}`, []);
			},
			async createIndex(table, index) {
				const t = declaredTable(schema, table);
				const declared = t.indexes?.find((i) => i.name === index?.name);
				if (!declared || !sameDefinition(index, declared)) throw new Error(`Migration index "${table}.${index?.name}" does not match the declared schema`);
				await (await objects()).index(t.name, declared);
			},
			async dropIndex(table, index) {
				const t = declaredTable(schema, table);
				name(index, 'index');
				await scoped.execute(`DROP INDEX IF EXISTS ${(await names()).index(t.name, index)}`, []);
				await host.execute(
					"DELETE FROM __quorex_plugin_objects WHERE plugin_id = ? AND object_type = 'index' AND logical_table = ? AND logical_name = ?",
					[pluginId, t.name, index]
				);
			}
		},
		async query(table, sql, params) {
			declaredTable(schema, table);
			const wire = toWireParams(params);
			return scoped.select(rewriteScopedSql(sql, tableMap(await names(), schema), table), wire);
		},
		async execute(table, sql, params) {
			declaredTable(schema, table);
			const wire = toWireParams(params);
			return scoped.execute(rewriteScopedSql(sql, tableMap(await names(), schema), table), wire);
		}
	};
}

export function createNoOpDatabaseAPI(): PluginDatabaseAPI {
	const refuse = async (): Promise<never> => {
		throw new Error('Plugin has no database schema defined');
	};
	return { query: refuse, execute: refuse, insert: refuse, update: refuse, deleteFrom: refuse, selectAll: refuse, transaction: refuse };
}

export function createDatabaseAPI(pluginId: string, schema: PluginDatabaseSchema | undefined, invoke: DatabaseInvoke): PluginDatabaseAPI {
	if (!schema) return createNoOpDatabaseAPI();
	validatePluginDatabaseSchema(schema);
	const plain = connection(invoke, undefined, pluginId);
	let resolved: Promise<Map<string, string>> | undefined;
	const tables = () => {
		resolved ??= physicalNames(pluginId, connection(invoke)).then((names) => tableMap(names, schema));
		// A failed look-up is made again by the next statement.
		resolved.catch(() => (resolved = undefined));
		return resolved;
	};
	const columnsOf = (table: PluginTableDefinition) => new Set(table.columns.map((c) => c.name));
	const recordParts = (table: PluginTableDefinition, record: Record<string, unknown>, empty: string) => {
		if (!record || typeof record !== 'object' || Object.keys(record).length === 0) throw new Error(empty);
		const columns = columnsOf(table);
		const names = Object.keys(record);
		for (const c of names) if (!columns.has(c)) throw new Error(`Undeclared plugin column "${table.name}.${c}"`);
		return { names, values: toWireParams(names.map((c) => record[c])) };
	};
	return {
		async query(sql, params) {
			const wire = toWireParams(params);
			return plain.select(rewriteScopedSql(sql, await tables()), wire);
		},
		async execute(sql, params) {
			const wire = toWireParams(params);
			return plain.execute(rewriteScopedSql(sql, await tables()), wire);
		},
		async insert(table, record) {
			const t = declaredTable(schema, table);
			const { names, values } = recordParts(t, record, 'Insert data cannot be empty');
			const result = await plain.execute(
				`INSERT INTO ${(await tables()).get(t.name)} (${names.join(', ')}) VALUES (${names.map(() => '?').join(', ')})`,
				values
			);
			return result.lastInsertId ?? 0;
		},
		async update(table, record, where, params) {
			const t = declaredTable(schema, table);
			const { names, values } = recordParts(t, record, 'Update data cannot be empty');
			checkWhereFragment(where, t.name, columnsOf(t));
			const wire = toWireParams(params);
			const result = await plain.execute(`UPDATE ${(await tables()).get(t.name)} SET ${names.map((c) => `${c} = ?`).join(', ')} WHERE ${where}`, [...values, ...wire]);
			return result.rowsAffected;
		},
		async deleteFrom(table, where, params) {
			const t = declaredTable(schema, table);
			checkWhereFragment(where, t.name, columnsOf(t));
			const wire = toWireParams(params);
			return (await plain.execute(`DELETE FROM ${(await tables()).get(t.name)} WHERE ${where}`, wire)).rowsAffected;
		},
		async selectAll(table, where, params) {
			const t = declaredTable(schema, table);
			if (where !== undefined) checkWhereFragment(where, t.name, columnsOf(t));
			const wire = toWireParams(params);
			return plain.select(`SELECT * FROM ${(await tables()).get(t.name)}${where !== undefined ? ` WHERE ${where}` : ''}`, wire);
		},
		transaction(callback) {
			return exclusiveTransaction(invoke, (owner) => Promise.resolve(callback(createTransaction(pluginId, schema, invoke, owner))));
		}
	};
}

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

/** Creates the plug-in's tables on first activation, or migrates them forward one committed step at a time. */
export async function initializePluginDatabase(pluginId: string, schema: PluginDatabaseSchema, invoke: DatabaseInvoke): Promise<void> {
	validatePluginDatabaseSchema(schema);
	const report = (r: Omit<PluginMigrationReport, 'pluginId' | 'currentVersion'>) =>
		invoke('report_plugin_database_migration_cmd', { report: { pluginId, currentVersion: schema.version, ...r } });
	const rows = await connection(invoke).select('SELECT version FROM __quorex_plugin_schema_versions WHERE plugin_id = ?', [pluginId]);
	const stored = rows.length ? Number(rows[0].version) : undefined;
	await report({ phase: 'pending', foundVersion: stored });
	let failing: { foundVersion?: number; migrationFrom?: number; migrationTo?: number } = { foundVersion: stored };
	try {
		if (stored === undefined) {
			await exclusiveTransaction(invoke, async (owner) => {
				const host = connection(invoke, owner);
				const objects = createObjects(pluginId, host, await physicalNames(pluginId, host));
				for (const t of schema.tables) {
					await objects.table(t);
					for (const i of t.indexes ?? []) await objects.index(t.name, i);
				}
				await host.execute('INSERT INTO __quorex_plugin_schema_versions (plugin_id, version) VALUES (?, ?)', [pluginId, schema.version]);
			});
			await report({ phase: 'ready', foundVersion: schema.version });
			return;
		}
		if (stored > schema.version) throw new Error(`Plugin database is version ${stored}, newer than supported version ${schema.version}`);
		for (let v = stored; v < schema.version; v++) {
			const step = schema.migrations?.find((m) => m.from === v && m.to === v + 1);
			failing = { foundVersion: v, migrationFrom: v, migrationTo: v + 1 };
			if (!step) throw new Error(`Missing plugin database migration ${v} → ${v + 1}`);
			await report({ phase: 'migrating', ...failing });
			await exclusiveTransaction(invoke, async (owner) => {
				await step.up(createTransaction(pluginId, schema, invoke, owner));
				await connection(invoke, owner).execute('UPDATE __quorex_plugin_schema_versions SET version = ? WHERE plugin_id = ? AND version = ?', [
					step.to,
					pluginId,
					step.from
				]);
			});
		}
		await report({ phase: 'ready', foundVersion: schema.version });
	} catch (err) {
		await report({ phase: 'failed', ...failing, message: messageOf(err) }).catch(() => {});
		throw err;
	}
}

/**
 * Drops every table and index the plug-in owns, with its records and version row. An object
 * another plug-in records too (two ids once came to one name) stays for that plug-in; the
 * drops go scoped to the plug-in, so the core refuses any other.
 */
export function dropPluginTables(pluginId: string, invoke: DatabaseInvoke): Promise<void> {
	return exclusiveTransaction(invoke, async (owner) => {
		const host = connection(invoke, owner);
		const scoped = connection(invoke, owner, pluginId, true);
		const objects = await host.select(
			'SELECT o.object_type, o.physical_name, EXISTS (SELECT 1 FROM __quorex_plugin_objects x WHERE x.physical_name = o.physical_name COLLATE NOCASE AND x.plugin_id <> o.plugin_id) AS shared' +
				" FROM __quorex_plugin_objects o WHERE o.plugin_id = ? ORDER BY CASE o.object_type WHEN 'index' THEN 0 ELSE 1 END",
			[pluginId]
		);
		for (const o of objects) {
			const physical = trackedName(o.physical_name);
			if (o.shared) continue;
			await scoped.execute(`${o.object_type === 'index' ? 'DROP INDEX' : 'DROP TABLE'} IF EXISTS ${physical}`, []);
		}
		await host.execute('DELETE FROM __quorex_plugin_objects WHERE plugin_id = ?', [pluginId]);
		await host.execute('DELETE FROM __quorex_plugin_schema_versions WHERE plugin_id = ?', [pluginId]);
	});
}
