// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { checkWhereFragment, rewriteScopedSql } from './sql-scope';
import { APPROVED_COMMANDS } from '../api/approved-commands';
import {
	createDatabaseAPI,
	createNoOpDatabaseAPI,
	dropPluginTables,
	initializePluginDatabase,
	physicalIndexName,
	physicalTableName,
	validatePluginDatabaseSchema,
	type PluginDatabaseSchema
} from './plugin-database';

const tables = new Map([
	['notes', 'p_acme_notes_notes'],
	['tags', 'p_acme_notes_tags']
]);

describe('scoped SQL', () => {
	it('rewrites table positions only, and refuses what could reach beyond the declared tables', () => {
		expect(rewriteScopedSql('SELECT n.title, t.name FROM notes n JOIN tags t ON t.note = n.id WHERE n.title <= ?', tables)).toBe(
			'SELECT n.title, t.name FROM p_acme_notes_notes n JOIN p_acme_notes_tags t ON t.note = n.id WHERE n.title <= ?'
		);
		expect(rewriteScopedSql("select notes from notes, tags where notes = 'from other'", tables)).toBe(
			"select notes from p_acme_notes_notes, p_acme_notes_tags where notes = 'from other'"
		);
		expect(rewriteScopedSql('INSERT INTO notes (title) VALUES (?)', tables, 'notes')).toBe('INSERT INTO p_acme_notes_notes (title) VALUES (?)');
		const refused: [string, string, string?][] = [
			['SELECT * FROM notes; DROP TABLE notes', 'Schema changes must use structured migration operations'],
			["SELECT * FROM notes WHERE title = 'Create'", 'Schema changes must use structured migration operations'],
			['PRAGMA table_info(notes)', 'Schema changes must use structured migration operations'],
			['SELECT * FROM notes; DELETE FROM notes', 'Plugin database operations accept one statement'],
			['SELECT * FROM other', 'SQL references undeclared plugin table "other"'],
			['SELECT * FROM Notes', 'SQL references undeclared plugin table "Notes"'],
			['SELECT * FROM (SELECT * FROM notes)', 'SQL references undeclared plugin table "SELECT"'],
			['SELECT * FROM notes -- x', 'SQL comments are not supported by the plugin database API'],
			['SELECT * FROM notes /* x', 'SQL comments are not supported by the plugin database API'],
			['SELECT * FROM "notes"', 'Quoted SQL identifiers are not supported'],
			['SELECT * FROM [notes]', 'Quoted SQL identifiers are not supported'],
			["SELECT * FROM notes WHERE title = 'it''s", 'Unterminated SQL string'],
			['WITH x AS (SELECT 1) SELECT * FROM notes', 'Common table expressions are not supported'],
			['SELECT 1', 'SQL must reference at least one declared plugin table'],
			['SELECT * FROM tags', 'SQL must reference scoped table "notes"', 'notes']
		];
		for (const [sql, message, required] of refused) expect(() => rewriteScopedSql(sql, tables, required), sql).toThrow(message);
	});

	it('lets a where fragment name its columns, keywords and functions only', () => {
		const columns = new Set(['title', 'body']);
		expect(checkWhereFragment('title = ? AND lower(body) LIKE ? COLLATE nocase', 'notes', columns)).toBeTruthy();
		expect(() => checkWhereFragment('secret = 1', 'notes', columns)).toThrow('WHERE clause references undeclared column "notes.secret"');
		expect(() => checkWhereFragment('title IN (SELECT x FROM other)', 'notes', columns)).toThrow('"notes.SELECT"');
	});
});

const notes = {
	name: 'notes',
	columns: [
		{ name: 'id', type: 'INTEGER', primaryKey: true, autoIncrement: true },
		{ name: 'title', type: 'TEXT', notNull: true, default: "it's" },
		{ name: 'body', type: 'TEXT' },
		{ name: 'pinned', type: 'INTEGER', default: false },
		{ name: 'data', type: 'BLOB' }
	],
	indexes: [{ name: 'by_title', columns: ['title'], unique: true }]
} as const;

const schema = (extra: Partial<PluginDatabaseSchema> = {}): PluginDatabaseSchema =>
	({ version: 1, tables: [structuredClone(notes)], ...extra }) as PluginDatabaseSchema;

describe('database schema', () => {
	it('refuses a malformed schema with its first fault', () => {
		const col = (c: object) => schema({ tables: [{ name: 'notes', columns: [c] }] as never });
		const cases: [unknown, string][] = [
			[schema({ version: 0 }), 'Plugin database version must be a positive integer'],
			[schema({ tables: [] }), 'Plugin database schema must declare at least one table'],
			[schema({ tables: [{ name: 'Notes', columns: [] }] as never }), 'Invalid plugin database table "Notes"; use lowercase snake_case'],
			[schema({ tables: [{ name: '__quorex_x', columns: [] }] as never }), 'Invalid plugin database table "__quorex_x"'],
			[schema({ tables: [notes, notes] as never }), 'Duplicate plugin database table "notes"'],
			[schema({ tables: [{ name: 'notes', columns: [] }] as never }), 'Table "notes" must declare at least one column'],
			[col({ name: 'x', type: 'JSON' }), 'Unsupported type for column "notes.x"'],
			[col({ name: 'x', type: 'TEXT', autoIncrement: true }), 'Auto-increment column "notes.x" must be an INTEGER primary key'],
			[col({ name: 'x', type: 'TEXT', notNull: true, default: null }), 'Column "x" cannot default to NULL'],
			[col({ name: 'x', type: 'INTEGER', default: 1.5 }), 'Default for column "x" is incompatible with INTEGER'],
			[col({ name: 'x', type: 'BLOB', default: 'a' }), 'Default for column "x" is incompatible with BLOB'],
			[
				schema({ tables: [{ name: 'notes', columns: [{ name: 'a', type: 'TEXT', primaryKey: true }, { name: 'b', type: 'TEXT', primaryKey: true }] }] as never }),
				'Table "notes" cannot declare multiple primary keys'
			],
			[
				schema({ tables: [{ ...notes, indexes: [{ name: 'i', columns: ['title', 'title'] }] }] as never }),
				'Index "notes.i" requires unique columns'
			],
			[schema({ tables: [{ ...notes, indexes: [{ name: 'i', columns: ['nope'] }] }] as never }), 'Index "notes.i" references undeclared column "nope"'],
			[
				schema({ version: 3, migrations: [{ from: 1, to: 3, up: () => {} }] }),
				'Plugin database migration 1 → 3 must be a forward contiguous step within schema version 3'
			],
			[
				schema({ version: 3, migrations: [{ from: 1, to: 2, up: () => {} }, { from: 1, to: 2, up: () => {} }] }),
				'Duplicate plugin database migration from version 1'
			]
		];
		for (const [s, message] of cases) expect(() => validatePluginDatabaseSchema(s as PluginDatabaseSchema), message).toThrow(message);
	});
});

interface FakeRecords {
	/** Physical names other plug-ins record, with their plug-in. */
	others?: Record<string, string>;
	/** The plug-in's own records: type, logical table, logical name, physical name, and whether another plug-in records it too. */
	own?: [string, string, string, string, boolean?][];
}

/** The core's four commands over an in-memory version table; statements sent under an owner apply at commit. */
function fakeCore(stored?: number, pluginId = 'acme.notes', records: FakeRecords = {}) {
	const versions = new Map<string, number>(stored ? [[pluginId, stored]] : []);
	const own = records.own ?? [
		['index', 'notes', 'by_title', 'idx_p_acme_notes_notes_by_title'],
		['table', 'notes', 'notes', 'p_acme_notes_notes']
	];
	const sent: { command: string; sql?: string; params?: unknown[]; owner?: string; pluginId?: string; hostToken?: string }[] = [];
	const reports: Record<string, unknown>[] = [];
	let pending: (() => void)[] = [];
	let tokens = 0;
	let failOn: RegExp | null = null;
	const apply = (sql: string, params: unknown[]) => {
		if (/^INSERT INTO __quorex_plugin_schema_versions/.test(sql)) versions.set(params[0] as string, params[1] as number);
		if (/^UPDATE __quorex_plugin_schema_versions/.test(sql) && versions.get(params[1] as string) === params[2]) versions.set(params[1] as string, params[0] as number);
		if (/^DELETE FROM __quorex_plugin_schema_versions/.test(sql)) versions.delete(params[0] as string);
	};
	const invoke = async <T>(command: string, args: Record<string, any> = {}): Promise<T> => {
		sent.push({ command, sql: args.sql, params: args.params, owner: args.transactionOwner, pluginId: args.pluginId, hostToken: args.hostToken });
		switch (command) {
			case 'plugin_database_host_token_cmd':
				return 'host-token' as T;
			case 'plugin_database_begin_cmd':
				pending = [];
				return `owner-${++tokens}` as T;
			case 'plugin_database_finish_cmd':
				if (args.commit) pending.forEach((f) => f());
				pending = [];
				return undefined as T;
			case 'report_plugin_database_migration_cmd':
				reports.push(args.report);
				return undefined as T;
			case 'plugin_database_select_cmd':
				if (/FROM __quorex_plugin_schema_versions/.test(args.sql))
					return (versions.has(args.params[0]) ? [{ version: versions.get(args.params[0]) }] : []) as T;
				if (/WHERE physical_name = \? COLLATE NOCASE AND plugin_id <> \?/.test(args.sql)) {
					const other = records.others?.[args.params[0]];
					return (other ? [{ plugin_id: other }] : []) as T;
				}
				if (/FROM __quorex_plugin_objects/.test(args.sql))
					return own.map(([object_type, logical_table, logical_name, physical_name, shared]) => ({
						object_type,
						logical_table,
						logical_name,
						physical_name,
						shared: shared ? 1 : 0
					})) as T;
				return [{ id: 1 }] as T;
			case 'plugin_database_execute_cmd': {
				if (failOn?.test(args.sql)) throw new Error('core refused');
				const run = () => apply(args.sql, args.params);
				if (args.transactionOwner) pending.push(run);
				else run();
				return { rowsAffected: 1, lastInsertId: 7 } as T;
			}
		}
		throw new Error(`unexpected ${command}`);
	};
	return { invoke, versions, sent, reports, failWhen: (re: RegExp) => (failOn = re) };
}

describe('database initialisation', () => {
	it('creates a fresh schema at its version directly, in one transaction, with its physical names', async () => {
		const core = fakeCore();
		let migrated = false;
		await initializePluginDatabase('acme.notes', schema({ version: 3, migrations: [{ from: 2, to: 3, up: () => void (migrated = true) }] }), core.invoke);
		expect(migrated).toBe(false);
		expect(core.versions.get('acme.notes')).toBe(3);
		const ddl = core.sent.filter((s) => s.sql?.startsWith('CREATE')).map((s) => s.sql);
		expect(ddl).toEqual([
			"CREATE TABLE IF NOT EXISTS p_acme_notes_notes (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL DEFAULT 'it''s', body TEXT, pinned INTEGER DEFAULT 0, data BLOB)",
			'CREATE UNIQUE INDEX IF NOT EXISTS idx_p_acme_notes_notes_by_title ON p_acme_notes_notes (title)'
		]);
		expect(core.sent.filter((s) => s.sql?.startsWith('CREATE')).every((s) => s.owner === 'owner-1' && s.pluginId === undefined && s.hostToken === 'host-token')).toBe(
			true
		);
		expect(core.reports.map((r) => r.phase)).toEqual(['pending', 'ready']);
		expect(core.reports[1]).toMatchObject({ foundVersion: 3, currentVersion: 3 });
	});

	it('commits each migration step with its version mark, and a missing step leaves the last one done', async () => {
		const core = fakeCore(1);
		const steps: number[] = [];
		const s = schema({
			version: 3,
			tables: [{ ...structuredClone(notes), columns: [...structuredClone(notes).columns, { name: 'color', type: 'TEXT' }] }] as never,
			migrations: [
				{
					from: 1,
					to: 2,
					up: async (tx) => {
						steps.push(1);
						await tx.schema.addColumn('notes', { name: 'color', type: 'TEXT' });
						await expect(tx.schema.addColumn('notes', { name: 'color', type: 'INTEGER' })).rejects.toThrow(
							'Migration column "notes.color" does not match the declared schema'
						);
						await tx.execute('notes', 'UPDATE notes SET color = ?', ['red']);
					}
				}
			]
		});
		await expect(initializePluginDatabase('acme.notes', s, core.invoke)).rejects.toThrow('Missing plugin database migration 2 → 3');
		expect(steps).toEqual([1]);
		expect(core.versions.get('acme.notes')).toBe(2);
		expect(core.sent.find((x) => x.sql?.startsWith('UPDATE p_acme'))).toMatchObject({ sql: 'UPDATE p_acme_notes_notes SET color = ?', pluginId: 'acme.notes', owner: 'owner-1' });
		expect(core.reports.map((r) => [r.phase, r.migrationFrom])).toEqual([
			['pending', undefined],
			['migrating', 1],
			['failed', 2]
		]);
		expect(core.reports[2]).toMatchObject({ message: 'Missing plugin database migration 2 → 3', foundVersion: 2, migrationTo: 3 });
	});

	it('rolls a failed step back and refuses a stored version newer than the schema', async () => {
		const core = fakeCore(1);
		core.failWhen(/^UPDATE p_acme/);
		const s = schema({ version: 2, migrations: [{ from: 1, to: 2, up: (tx) => tx.execute('notes', 'UPDATE notes SET body = 1') }] });
		await expect(initializePluginDatabase('acme.notes', s, core.invoke)).rejects.toThrow('core refused');
		expect(core.versions.get('acme.notes')).toBe(1);
		expect(core.sent.at(-2)).toMatchObject({ command: 'plugin_database_finish_cmd' });
		const newer = fakeCore(5);
		await expect(initializePluginDatabase('acme.notes', schema(), newer.invoke)).rejects.toThrow('Plugin database is version 5, newer than supported version 1');
	});
});

describe('database interface', () => {
	it('sends record helpers to the physical table for the plug-in, byte arrays as numbers', async () => {
		const core = fakeCore();
		const db = createDatabaseAPI('acme.notes', schema(), core.invoke);
		expect(await db.insert('notes', { title: 'a', data: new Uint8Array([0, 255]) })).toBe(7);
		expect(core.sent.at(-1)).toEqual({
			command: 'plugin_database_execute_cmd',
			sql: 'INSERT INTO p_acme_notes_notes (title, data) VALUES (?, ?)',
			params: ['a', [0, 255]],
			owner: undefined,
			pluginId: 'acme.notes'
		});
		await db.update('notes', { body: 'b' }, 'id = ?', [1]);
		expect(core.sent.at(-1)).toMatchObject({ sql: 'UPDATE p_acme_notes_notes SET body = ? WHERE id = ?', params: ['b', 1] });
		await db.selectAll('notes');
		expect(core.sent.at(-1)).toMatchObject({ sql: 'SELECT * FROM p_acme_notes_notes', params: [] });
		const before = core.sent.length;
		const refused: [() => Promise<unknown>, string][] = [
			[() => db.insert('notes', {}), 'Insert data cannot be empty'],
			[() => db.insert('notes', { secret: 1 }), 'Undeclared plugin column "notes.secret"'],
			[() => db.insert('other', { a: 1 }), 'Undeclared plugin table "other"'],
			[() => db.update('notes', {}, 'id = 1'), 'Update data cannot be empty'],
			[() => db.deleteFrom('notes', 'owner = 1'), 'WHERE clause references undeclared column "notes.owner"'],
			[() => db.query('SELECT * FROM notes WHERE id = ?', [{}]), 'Plugin database parameters must be finite scalar or binary values'],
			[() => db.execute('SELECT * FROM notes WHERE id = ?', [Infinity]), 'Plugin database parameters must be finite scalar or binary values'],
			[() => createNoOpDatabaseAPI().query('SELECT 1'), 'Plugin has no database schema defined']
		];
		for (const [run, message] of refused) await expect(run(), message).rejects.toThrow(message);
		expect(core.sent.length).toBe(before);
	});

	it('runs a transaction under one owner, rolled back when its callback fails', async () => {
		const core = fakeCore();
		const db = createDatabaseAPI('acme.notes', schema(), core.invoke);
		await expect(
			db.transaction(async (tx) => {
				await tx.execute('notes', 'DELETE FROM notes');
				throw new Error('stop');
			})
		).rejects.toThrow('stop');
		expect(core.sent.map((s) => s.command)).toEqual(['plugin_database_begin_cmd', 'plugin_database_execute_cmd', 'plugin_database_finish_cmd']);
		expect(core.sent[1]).toMatchObject({ sql: 'DELETE FROM p_acme_notes_notes', owner: 'owner-1', pluginId: 'acme.notes' });
		expect(core.sent[2]).toMatchObject({ command: 'plugin_database_finish_cmd' });
		expect(await db.transaction(async (tx) => (await tx.query('notes', 'SELECT id FROM notes')).length)).toBe(1);
	});

	it('drops the plug-in’s recorded objects, indexes first, and its version row', async () => {
		const core = fakeCore(2);
		await dropPluginTables('acme.notes', core.invoke);
		expect(core.sent.filter((s) => s.sql?.startsWith('DROP')).map((s) => s.sql)).toEqual([
			'DROP INDEX IF EXISTS idx_p_acme_notes_notes_by_title',
			'DROP TABLE IF EXISTS p_acme_notes_notes'
		]);
		expect(core.sent.filter((s) => s.sql?.startsWith('DROP')).every((s) => s.pluginId === 'acme.notes' && s.hostToken === 'host-token')).toBe(true);
		expect(core.versions.has('acme.notes')).toBe(false);
	});
});

describe('host token', () => {
	it('is sent with the layer’s own statements only, and no plug-in may relay its command', async () => {
		const core = fakeCore();
		await createDatabaseAPI('acme.notes', schema(), core.invoke).selectAll('notes');
		await dropPluginTables('acme.notes', core.invoke);
		const tokens = core.sent.filter((s) => s.command === 'plugin_database_host_token_cmd');
		expect(tokens).toHaveLength(1);
		const statements = core.sent.filter((s) => s.sql !== undefined);
		expect(statements.filter((s) => s.pluginId === undefined).every((s) => s.hostToken === 'host-token')).toBe(true);
		expect(statements[0]).toMatchObject({ sql: 'SELECT * FROM p_acme_notes_notes', pluginId: 'acme.notes', hostToken: undefined });
		expect(APPROVED_COMMANDS.has('plugin_database_host_token_cmd')).toBe(false);
	});
});

describe('physical names', () => {
	it('are one to one, and an id without "-" keeps the name it always had', () => {
		const cases: [string, string, string][] = [
			['acme.notes', 'p_acme_notes_notes', 'idx_p_acme_notes_notes_by_title'],
			['revw.notes', 'p_revw_notes_notes', 'idx_p_revw_notes_notes_by_title'],
			['revw.no-tes', 'p_revw_no__tes_notes', 'idx_p_revw_no__tes_notes_by_title'],
			['revw.n-o-tes', 'p_revw_n__o__tes_notes', 'idx_p_revw_n__o__tes_notes_by_title']
		];
		for (const [id, table, index] of cases) {
			expect(physicalTableName(id, 'notes'), id).toBe(table);
			expect(physicalIndexName(id, 'notes', 'by_title'), id).toBe(index);
		}
		// Ids and table names that the plain rule would bring together.
		const pairs: [string, string][] = [
			['revw.notes', 'notes'],
			['revw.no-tes', 'notes'],
			['revw.no', 'tes_notes'],
			['revw.no-tes', 'notes_x'],
			['revw.no-tes-notes', 'x'],
			['revw.no--tes', 'notes']
		];
		expect(new Set(pairs.map(([id, table]) => physicalTableName(id, table))).size).toBe(pairs.length);
	});

	it('keep a hyphenated plug-in’s recorded tables, and refuse a name another plug-in records', async () => {
		const legacy = fakeCore(1, 'revw.no-tes', { own: [['table', 'notes', 'notes', 'p_revw_notes_notes']] });
		await createDatabaseAPI('revw.no-tes', schema(), legacy.invoke).selectAll('notes');
		expect(legacy.sent.at(-1)).toMatchObject({ sql: 'SELECT * FROM p_revw_notes_notes', pluginId: 'revw.no-tes' });
		expect(legacy.sent.at(-1)?.hostToken).toBeUndefined();

		const fresh = fakeCore(undefined, 'revw.no-tes', { own: [] });
		await initializePluginDatabase('revw.no-tes', schema(), fresh.invoke);
		expect(fresh.sent.filter((s) => s.sql?.startsWith('CREATE')).map((s) => s.sql?.split(' (')[0])).toEqual([
			'CREATE TABLE IF NOT EXISTS p_revw_no__tes_notes',
			'CREATE UNIQUE INDEX IF NOT EXISTS idx_p_revw_no__tes_notes_by_title ON p_revw_no__tes_notes'
		]);

		const taken = fakeCore(undefined, 'acme.notes', { own: [], others: { p_acme_notes_notes: 'acme.other' } });
		await expect(initializePluginDatabase('acme.notes', schema(), taken.invoke)).rejects.toThrow(
			'Plugin database object "p_acme_notes_notes" belongs to plugin acme.other'
		);
		expect(taken.sent.some((s) => s.sql?.startsWith('CREATE'))).toBe(false);
		expect(taken.versions.has('acme.notes')).toBe(false);
	});

	it('leave an object another plug-in records too when the plug-in is dropped', async () => {
		const core = fakeCore(1, 'revw.no-tes', {
			own: [
				['index', 'notes', 'by_title', 'idx_p_revw_notes_notes_by_title', true],
				['table', 'notes', 'notes', 'p_revw_notes_notes', true],
				['table', 'tags', 'tags', 'p_revw_no__tes_tags']
			]
		});
		await dropPluginTables('revw.no-tes', core.invoke);
		expect(core.sent.filter((s) => s.sql?.startsWith('DROP')).map((s) => s.sql)).toEqual(['DROP TABLE IF EXISTS p_revw_no__tes_tags']);
	});
});
