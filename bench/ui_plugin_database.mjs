// A community plug-in's database in the real program (`quorex --serve`, binary from QUOREX_BIN),
// driven from the plug-in's own frame in headless Chromium: 10,000 inserts in one transaction,
// selectAll, an indexed query and 1,000 single executes; then the same work by the sqlite3 shell on
// a copy of plugins.db holding the same rows. Prints each time and its ratio. From the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_plugin_database.mjs
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFile, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { mainWindowBrowser } from './support/ui_bench.mjs';

const ROWS = 10_000;
const EXECUTES = 1_000;
const ID = 'bench.db';
const TABLE = 'p_bench_db_items';
const sha = (text) => createHash('sha256').update(text, 'utf8').digest('hex');

const manifest = JSON.stringify({ id: ID, name: 'Bench DB', version: '1.0.0', minAppVersion: '0.0.1', pluginApiVersion: '1.0.0', author: 'Bench', description: 'Database load.' });
// The plug-in hands its run to the bench through a global of its own frame.
const main = `export default { id: '${ID}', name: 'Bench DB', version: '1.0.0',
	database: { version: 1, tables: [{ name: 'items', columns: [
		{ name: 'id', type: 'INTEGER', primaryKey: true, autoIncrement: true },
		{ name: 'name', type: 'TEXT' }, { name: 'n', type: 'INTEGER' }],
		indexes: [{ name: 'by_n', columns: ['n'] }] }] },
	onActivate: (api) => {
		globalThis.benchRun = async () => {
			const t = {};
			let start = performance.now();
			await api.database.transaction(async (tx) => {
				for (let i = 0; i < ${ROWS}; i++) await tx.execute('items', 'INSERT INTO items (name, n) VALUES (?, ?)', ['row ' + i, i]);
			});
			t.insert = performance.now() - start;
			start = performance.now();
			const all = await api.database.selectAll('items');
			t.selectAll = performance.now() - start;
			if (all.length !== ${ROWS}) throw new Error('selectAll gave ' + all.length + ' rows');
			start = performance.now();
			const hit = await api.database.query('SELECT id, name FROM items WHERE n = ?', [${ROWS / 2}]);
			t.query = performance.now() - start;
			if (hit.length !== 1) throw new Error('indexed query gave ' + hit.length + ' rows');
			start = performance.now();
			for (let i = 1; i <= ${EXECUTES}; i++) await api.database.execute('UPDATE items SET name = ? WHERE id = ?', ['changed', i]);
			t.execute = performance.now() - start;
			return t;
		};
	},
	providers: [] };`;
const files = [
	{ filename: 'manifest.json', content: manifest },
	{ filename: 'main.js', content: main }
];
const candidate = sha(
	files
		.map((f) => `${f.filename}\0${Buffer.byteLength(f.content)}\0${f.content}\0`)
		.sort()
		.join('')
);

async function seed(dirs) {
	const home = dirs.QUOREX_HOME;
	await writeFile(path.join(home, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
	await writeFile(path.join(home, 'config.toml'), 'schema_version = 4\n\n[plugins]\ncommunity_plugins_safe_mode = false\n');
	await mkdir(path.join(home, 'state'), { recursive: true });
	await mkdir(path.join(home, 'plugins', ID), { recursive: true });
	for (const f of files) await writeFile(path.join(home, 'plugins', ID, f.filename), f.content);
	await writeFile(path.join(home, 'state', 'plugins.json'), JSON.stringify({ enabled: [ID] }));
	await writeFile(
		path.join(home, 'state', 'plugin_trust_state.json'),
		JSON.stringify({ approvedPermissions: { [ID]: [] }, installMeta: { [ID]: { candidateChecksum: candidate, candidateInventory: files.map((f) => f.filename) } } })
	);
}

/** Wall time of one sqlite3 shell run of `sql` on `db`, without the shell's own start. */
function shellMs(db, sql) {
	const run = (script) => {
		const start = process.hrtime.bigint();
		execFileSync('sqlite3', [db], { input: script, stdio: ['pipe', 'ignore', 'inherit'], maxBuffer: 1 << 28 });
		return Number(process.hrtime.bigint() - start) / 1e6;
	};
	return Math.max(0, run(sql) - run('SELECT 1;'));
}

const browser = await mainWindowBrowser();
const quorex = await startQuorex([], { prepare: seed });
const copy = path.join(await mkdtemp(path.join(tmpdir(), 'quorex-db-bench-')), 'plugins.db');
let ours;
try {
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	const page = await context.newPage();
	await page.goto(quorex.url);
	await page.waitForFunction(() => performance.getEntriesByName('quorex-community-plugins-ready')[0], undefined, { timeout: 120_000 });
	const frame = page.frames().find((f) => f.url().includes('/__quorex/plugin-realm'));
	if (!frame) throw new Error('the plug-in is not running');
	await frame.waitForFunction(() => typeof globalThis.benchRun === 'function', undefined, { timeout: 60_000 });
	ours = await frame.evaluate(() => globalThis.benchRun());
	await context.close();
	// The program ends (its folders kept) before the shell reads a copy of its database.
	await quorex.halt();
	await copyFile(path.join(quorex.dirs.QUOREX_HOME, 'data', 'plugins.db'), copy);
} finally {
	await quorex.stop();
	await browser.close();
}

// The shell's copy starts from the same table, emptied, as the frame's work did.
execFileSync('sqlite3', [copy, `DELETE FROM ${TABLE}; DELETE FROM sqlite_sequence WHERE name = '${TABLE}';`]);
const inserts = ['BEGIN;', ...Array.from({ length: ROWS }, (_, i) => `INSERT INTO ${TABLE} (name, n) VALUES ('row ${i}', ${i});`), 'COMMIT;'].join('\n');
const shell = {
	insert: shellMs(copy, inserts),
	selectAll: shellMs(copy, `SELECT * FROM ${TABLE};`),
	query: shellMs(copy, `SELECT id, name FROM ${TABLE} WHERE n = ${ROWS / 2};`),
	execute: shellMs(copy, Array.from({ length: EXECUTES }, (_, i) => `UPDATE ${TABLE} SET name = 'changed' WHERE id = ${i + 1};`).join('\n'))
};

console.log(`plug-in database from a plug-in's frame, against the sqlite3 shell on a copy of plugins.db`);
for (const [name, label] of [
	['insert', `${ROWS} inserts in one transaction`],
	['selectAll', `selectAll of ${ROWS} rows`],
	['query', 'one indexed query'],
	['execute', `${EXECUTES} executes`]
]) {
	const ratio = shell[name] > 0.05 ? `${(ours[name] / shell[name]).toFixed(1)}×` : 'shell below timer resolution';
	console.log(`  ${label.padEnd(36)} ${ours[name].toFixed(1).padStart(9)} ms  sqlite3 ${shell[name].toFixed(1).padStart(8)} ms  ratio ${ratio}`);
}
await rm(path.dirname(copy), { recursive: true, force: true });
