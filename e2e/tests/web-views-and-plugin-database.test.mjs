import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';
import { channelCaller, startQuorex } from '../lib/quorex.mjs';

// The core's answers over the command channel of a browser-served run.
describe('web views, link previews, plug-in tables and the debug report over /ipc', () => {
	let quorex;
	let call;
	let pages;
	let pagesOrigin;
	const seen = [];
	before(async () => {
		quorex = await startQuorex();
		call = await channelCaller(quorex);
		pages = http.createServer((req, res) => {
			seen.push(req.headers);
			if (req.url === '/moved') {
				res.writeHead(301, { Location: '/page' });
				res.end();
				return;
			}
			res.writeHead(200, { 'Content-Type': 'text/html' });
			res.end('<title>Loopback &amp; page</title><meta name="description" content="About it"><link rel="icon" href="/i.png">');
		});
		await new Promise((resolve) => pages.listen(0, '127.0.0.1', resolve));
		pagesOrigin = `http://127.0.0.1:${pages.address().port}`;
		await call('run_startup_updates_cmd', {});
	});
	after(async () => {
		await quorex?.stop();
		await new Promise((resolve) => pages?.close(resolve));
	});


	test('a pasted link is previewed without the program cookie', async () => {
		const { ok, value } = await call('fetch_link_preview_cmd', { url: ` ${pagesOrigin}/moved ` });
		assert.ok(ok, value);
		assert.deepEqual(value, {
			title: 'Loopback & page',
			description: 'About it',
			image: null,
			favicon: `${pagesOrigin}/i.png`
		});
		assert.ok(seen.length >= 2);
		for (const headers of seen) {
			assert.equal(headers.cookie, undefined);
			assert.ok(!Object.keys(headers).some((k) => k.startsWith('x-quorex')));
		}
		assert.deepEqual(await call('fetch_link_preview_cmd', { url: 'ftp://127.0.0.1/' }), {
			ok: false,
			value: 'Only http(s) URLs are supported'
		});
	});

	test('plug-in tables live in owner-token transactions', async () => {
		// The interface's own layer shows the core's host token with a statement for no plug-in.
		const hostToken = (await call('plugin_database_host_token_cmd', {})).value;
		const layer = (command, args) => call(command, { ...args, hostToken });
		assert.deepEqual((await layer('plugin_database_execute_cmd', { sql: 'CREATE TABLE e2e_t (v)', params: [] })).value, {
			rowsAffected: 0,
			lastInsertId: 0
		});
		const owner = (await call('plugin_database_begin_cmd', {})).value;
		assert.match(owner, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
		await layer('plugin_database_execute_cmd', { sql: 'INSERT INTO e2e_t VALUES (?1)', params: [[1, 2]], transactionOwner: owner });
		assert.deepEqual(await layer('plugin_database_select_cmd', { sql: 'SELECT v FROM e2e_t', params: [] }), {
			ok: false,
			value: 'invalid plugin store: plugin database is owned by another transaction'
		});
		assert.deepEqual((await call('plugin_database_finish_cmd', { transactionOwner: owner, commit: true })).value, null);
		assert.deepEqual((await layer('plugin_database_select_cmd', { sql: 'SELECT v FROM e2e_t', params: [] })).value, [
			{ v: [1, 2] }
		]);
		const refused = await layer('plugin_database_execute_cmd', { sql: 'PRAGMA writable_schema = 1', params: [] });
		assert.equal(refused.ok, false);
		assert.match(refused.value, /^plugin database execute failed: /);
	});

	test('the debug report shows the fresh home', async () => {
		const { ok, value } = await call('get_debug_info_cmd', {});
		assert.ok(ok, value);
		assert.deepEqual(Object.keys(value), ['runtime', 'startup', 'migrationDiagnostics', 'appDbs', 'caches', 'workspaces']);
		assert.equal(value.runtime.os, 'linux');
		assert.equal(value.runtime.quorexHome, quorex.dirs.QUOREX_HOME);
		const plugins = value.appDbs.find((db) => db.name.startsWith('plugins.db'));
		assert.ok(plugins.exists);
		assert.ok(plugins.tables.some((t) => t.name === 'e2e_t' && t.rowCount === 1));
	});

	test('web-browser views need the desktop window', async () => {
		const label = { label: 'wb-1' };
		const bounds = { x: 0, y: 0, width: 10, height: 10 };
		const refusal = { ok: false, value: 'Web Browser views need the desktop window' };
		assert.deepEqual(await call('create_web_browser_webview_cmd', { ...label, url: pagesOrigin, ...bounds }), refusal);
		assert.deepEqual(await call('navigate_web_browser_webview_cmd', { ...label, url: pagesOrigin }), refusal);
		for (const name of ['web_browser_go_back_cmd', 'web_browser_go_forward_cmd', 'web_browser_reload_cmd'])
			assert.deepEqual(await call(name, label), refusal, name);
		assert.deepEqual(await call('set_web_browser_webview_bounds_cmd', { ...label, ...bounds, visible: true }), {
			ok: true,
			value: null
		});
		assert.deepEqual(await call('destroy_web_browser_webview_cmd', label), { ok: true, value: null });
	});
});
