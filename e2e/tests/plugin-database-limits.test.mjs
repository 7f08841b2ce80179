import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { channelCaller, startQuorex } from '../lib/quorex.mjs';

const endless = 'WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) AS n FROM r';

// What a plug-in's statements cannot do to the program through the command channel.
describe('plug-in statements are bounded over /ipc', () => {
	let first;
	let second;
	before(async () => {
		first = await startQuorex();
	});
	after(async () => {
		await second?.stop();
		await first?.stop();
	});

	async function channel(quorex) {
		const call = await channelCaller(quorex);
		assert.equal((await call('run_startup_updates_cmd', {})).ok, true);
		return call;
	}

	test('host tables, big values, endless statements and a damaged store', async () => {
		const call = await channel(first);
		// As the interface's own layer, which shows the host token; without it nothing runs.
		const hostToken = (await call('plugin_database_host_token_cmd', {})).value;
		const select = (sql) => call('plugin_database_select_cmd', { sql, params: [], hostToken });
		assert.deepEqual(await call('plugin_database_select_cmd', { sql: 'SELECT 1 AS n', params: [] }), {
			ok: false,
			value: 'invalid plugin store: a plug-in database statement must name the plug-in it runs for'
		});

		assert.deepEqual(await call('plugin_database_execute_cmd', { sql: 'DROP TABLE __quorex_plugin_objects', params: [], hostToken }), {
			ok: false,
			value: 'plugin database execute failed: not authorized: __quorex_plugin_objects is a host table'
		});
		assert.deepEqual(await select('SELECT zeroblob(20000000) AS b'), {
			ok: false,
			value: 'plugin database row decoding failed: string or blob too big: a plug-in value holds at most 8388608 bytes'
		});
		assert.deepEqual(await select("SELECT x'01ff' AS b"), { ok: true, value: [{ b: [1, 255] }] });

		// One endless statement and eight behind it leave the file commands answering. The eight
		// are sent once the first is running: requests on separate connections may arrive in any order.
		const started = Date.now();
		const statements = [select(endless)];
		await new Promise((resolve) => setTimeout(resolve, 300));
		for (let i = 0; i < 8; i += 1) statements.push(select(endless));
		for (const pending of statements.slice(1)) pending.catch(() => {});
		await new Promise((resolve) => setTimeout(resolve, 200));
		const asked = Date.now();
		const db = path.join(first.dirs.QUOREX_HOME, 'data', 'plugins.db');
		const stat = await call('stat_file_cmd', { path: db });
		assert.equal(stat.ok, true, JSON.stringify(stat.value));
		assert.ok(Date.now() - asked < 1_000, `stat_file_cmd took ${Date.now() - asked} ms`);
		assert.deepEqual(await statements[0], {
			ok: false,
			value: 'plugin database row decoding failed: interrupted: the statement ran past its 5 s time limit'
		});
		const limited = Date.now() - started;
		assert.ok(limited >= 4_500 && limited < 8_000, `the first statement ended after ${limited} ms`);

		// SIGTERM ends the program while the second statement runs.
		const terminating = Date.now();
		await first.halt();
		assert.ok(Date.now() - terminating < 1_000, `SIGTERM took ${Date.now() - terminating} ms`);

		// A store whose host table was dropped behind the program's back keeps only the plug-ins out.
		execFileSync('python3', ['-c', 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute("DROP TABLE __quorex_plugin_objects"); c.commit(); c.close()', db]);
		second = await startQuorex([], { dirs: first.dirs });
		const again = await channel(second);
		assert.deepEqual(await again('list_workspace_folder_summaries_cmd', {}), { ok: true, value: [] });
		const refused = await again('plugin_database_select_cmd', { sql: 'SELECT 1', params: [] });
		assert.equal(refused.ok, false);
		assert.equal(
			refused.value,
			`failed to activate Plugin Store at ${db}: invalid plugin store: host-owned plugin schema object __quorex_plugin_objects differs from the current snapshot`
		);
		assert.match(second.stderr(), /failed to activate Plugin Store at /);
	});
});
