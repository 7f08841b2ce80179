// The explorer orders names alike in headless Chromium and in the desktop window's engine
// (WebKitGTK, driven through its MiniBrowser under xvfb-run): in the page, in the sort worker and
// in the first rows drawn while the worker runs. The page bundles the interface's own sort.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const esbuild = path.join(repo, 'ui/node_modules/.bin/esbuild');
const MINI_BROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Capitals and accents are told apart only after the letters themselves.
const EXPECTED = ['apple', 'Apple', 'archives', 'ärger', 'b', 'B', 'Beta', 'émile', 'notes.txt', 'repo', 'Ünïcødé 日本語 папка', 'Zeta'];

/** Serves the bundled page and its worker on 127.0.0.1 and answers the first report the page posts. */
async function servePage(t) {
	const dir = await mkdtemp(path.join(tmpdir(), 'quorex-name-order-'));
	// Whatever the test started stops first; then the server lets go of its connections and the
	// folder goes.
	const stoppers = [];
	let server;
	t.after(async () => {
		await Promise.all(stoppers.map((stop) => stop()));
		server.closeAllConnections();
		await new Promise((resolve) => server.close(resolve));
		await rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
	});
	const bundle = (entry, out) => execFileSync(esbuild, [entry, '--bundle', '--format=iife', `--outfile=${path.join(dir, out)}`, '--log-level=error']);
	bundle(path.join(repo, 'e2e/fixtures/name-order/page.ts'), 'page.js');
	bundle(path.join(repo, 'ui/src/lib/explorer/view-model/sort-worker.ts'), 'worker.js');
	let answer;
	const report = new Promise((resolve) => (answer = resolve));
	server = http.createServer(async (req, res) => {
		if (req.method === 'POST' && req.url === '/result') {
			let body = '';
			req.setEncoding('utf8');
			req.on('data', (chunk) => (body += chunk));
			req.on('end', () => {
				res.end();
				answer(JSON.parse(body));
			});
			return;
		}
		if (req.url === '/page.js' || req.url === '/worker.js') {
			res.setHeader('Content-Type', 'text/javascript');
			res.end(await readFile(path.join(dir, req.url.slice(1))));
			return;
		}
		res.setHeader('Content-Type', 'text/html; charset=utf-8');
		res.end('<!doctype html><meta charset="utf-8"><title>name order</title><script src="/page.js"></script>');
	});
	await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
	return { url: `http://127.0.0.1:${server.address().port}/`, report, dir, stoppers };
}

function assertOrder(report, engine) {
	const seen = JSON.stringify(report);
	assert.equal(report.locale.includes('posix'), false, `${engine} orders in a POSIX locale: ${seen}`);
	assert.deepEqual(report.page, EXPECTED, `${engine}, in the page: ${seen}`);
	assert.deepEqual(report.worker, EXPECTED, `${engine}, in the sort worker: ${seen}`);
	assert.deepEqual(report.provisional, EXPECTED.slice(0, report.provisional.length), `${engine}, first rows: ${seen}`);
}

test('names order alike in Chromium: in the page, the sort worker and the first rows', async (t) => {
	const { url, report } = await servePage(t);
	const context = await browser().newContext();
	t.after(() => context.close());
	await (await context.newPage()).goto(url);
	assertOrder(await report, 'Chromium');
});

test('names order alike in WebKitGTK under a C locale, as in the desktop window', async (t) => {
	if (!existsSync(MINI_BROWSER) || !existsSync('/usr/bin/xvfb-run')) return t.skip('WebKitGTK or xvfb-run is not installed');
	const { url, report, dir, stoppers } = await servePage(t);
	const home = path.join(dir, 'home');
	const env = {
		...process.env,
		LANG: 'C.UTF-8',
		LC_ALL: 'C.UTF-8',
		HOME: home,
		XDG_CONFIG_HOME: path.join(home, 'config'),
		XDG_DATA_HOME: path.join(home, 'data'),
		XDG_CACHE_HOME: path.join(home, 'cache'),
		XDG_RUNTIME_DIR: dir
	};
	delete env.DISPLAY;
	delete env.WAYLAND_DISPLAY;
	const child = spawn('xvfb-run', ['-a', MINI_BROWSER, url], { env, detached: true, stdio: 'ignore' });
	const exited = new Promise((resolve) => child.once('exit', (code) => resolve({ exited: code })));
	stoppers.push(async () => {
		try {
			process.kill(-child.pid, 'SIGTERM');
		} catch {
			return;
		}
		await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
	});
	const timeout = new Promise((resolve) => setTimeout(() => resolve({ timedOut: true }), 90_000).unref());
	const result = await Promise.race([report, exited, timeout]);
	assert.ok(result.page, `WebKitGTK posted no order: ${JSON.stringify(result)}`);
	assertOrder(result, 'WebKitGTK');
});
