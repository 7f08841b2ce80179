// Start-up cost of community plug-ins in the real program (`quorex --serve`, binary from QUOREX_BIN)
// driven by headless Chromium: 20 enabled, approved plug-ins, each with a command, a panel and
// 200 KiB of main.js, against the same home without them, the window opened on a folder of 10 files;
// the median of 10 starts each. Each start is timed from the page request to the folder's first row
// and to the loader's ready mark. Prints against a 400 ms goal what the plug-ins add to the start: the
// ready mark with them against the first row without them (the window's start is done at its first
// row), and, per start, their ready mark after their own first row; also the ready marks set against
// each other (without plug-ins the mark falls before the first row), and the first row with plug-ins
// against it without (it waits for no plug-in). Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_plugin_start.mjs [plugins] [starts]
// BENCH_PROFILE=FILE writes a Chromium CPU profile of the last start with plug-ins, to the ready mark;
// BENCH_TRACE=1 prints that start's requests (calls of the channel grouped by name), its first row and long tasks.
import { createHash } from 'node:crypto';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { load, mainWindowBrowser, makeFolder } from './support/ui_bench.mjs';

const [PLUGINS = 20, STARTS = 10] = process.argv.slice(2).map(Number);
const GOAL_MS = 400;
const sha = (text) => createHash('sha256').update(text, 'utf8').digest('hex');
const candidate = (files) =>
	sha(
		files
			.map((f) => `${f.filename}\0${Buffer.byteLength(f.content)}\0${f.content}\0`)
			.sort()
			.join('')
	);

function pluginFiles(i) {
	const id = `bench.plugin-${i}`;
	const manifest = JSON.stringify({ id, name: `Bench ${i}`, version: '1.0.0', minAppVersion: '0.0.1', pluginApiVersion: '1.0.0', author: 'Bench', description: 'A start-up load.' });
	const padding = `// ${'x'.repeat(200 * 1024)}\n`;
	const main = `${padding}export function mount(c, t, p) { return c(t, p); }
export function unmount() {}
export default { id: '${id}', name: 'Bench ${i}', version: '1.0.0', providers: [
	{ type: 'command', id: '${id}.commands', name: 'Bench ${i}', commands: [{ id: '${id}.hello', label: 'Bench ${i}: hello', action: () => {} }] },
	{ type: 'module', id: '${id}.panel', name: 'Bench ${i} Panel', allowedPositions: ['center'], defaultPosition: 'center', component: (t) => t }
] };`;
	return { id, files: [{ filename: 'manifest.json', content: manifest }, { filename: 'main.js', content: main }] };
}

async function seed(dirs, withPlugins) {
	await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
	await writeFile(path.join(dirs.QUOREX_HOME, 'config.toml'), 'schema_version = 4\n\n[plugins]\ncommunity_plugins_safe_mode = false\n');
	if (!withPlugins) return;
	const plugins = Array.from({ length: PLUGINS }, (_, i) => pluginFiles(i));
	await mkdir(path.join(dirs.QUOREX_HOME, 'state'), { recursive: true });
	for (const p of plugins) {
		await mkdir(path.join(dirs.QUOREX_HOME, 'plugins', p.id), { recursive: true });
		for (const f of p.files) await writeFile(path.join(dirs.QUOREX_HOME, 'plugins', p.id, f.filename), f.content);
	}
	await writeFile(path.join(dirs.QUOREX_HOME, 'state', 'plugins.json'), JSON.stringify({ enabled: plugins.map((p) => p.id) }, null, 2));
	const trust = { approvedPermissions: {}, installMeta: {} };
	for (const p of plugins) {
		trust.approvedPermissions[p.id] = [];
		trust.installMeta[p.id] = { candidateChecksum: candidate(p.files), candidateInventory: p.files.map((f) => f.filename) };
	}
	await writeFile(path.join(dirs.QUOREX_HOME, 'state', 'plugin_trust_state.json'), JSON.stringify(trust, null, 2));
}

// Runs in the page before its own scripts: notes when the first row of `folder` is in the document.
function installProbe(folder) {
	const prefix = folder + '/';
	const probe = (window.__start = { firstRowAt: null, longTasks: [] });
	new PerformanceObserver((list) => {
		for (const t of list.getEntries()) probe.longTasks.push(`${Math.round(t.startTime)}+${Math.round(t.duration)}`);
	}).observe({ type: 'longtask', buffered: true });
	const observer = new MutationObserver(() => {
		const row = document.querySelector('[role="grid"] [role="row"][data-path][aria-rowindex="1"]');
		if (probe.firstRowAt !== null || !row || !(row.getAttribute('data-path') ?? '').startsWith(prefix)) return;
		probe.firstRowAt = performance.now();
		observer.disconnect();
	});
	observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-path'] });
}

async function startTimes(browser, withPlugins, folder) {
	const times = [];
	for (let run = 0; run < STARTS; run++) {
		const quorex = await startQuorex([folder], { prepare: (dirs) => seed(dirs, withPlugins) });
		const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
		try {
			const page = await context.newPage();
			await page.addInitScript(installProbe, folder);
			const last = withPlugins && run === STARTS - 1;
			const cdp = last && process.env.BENCH_PROFILE ? await context.newCDPSession(page) : null;
			if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.setSamplingInterval', { interval: 200 })).then(() => cdp.send('Profiler.start'));
			await page.goto(quorex.url);
			const mark = await page.waitForFunction(() => performance.getEntriesByName('quorex-community-plugins-ready')[0]?.startTime, undefined, { timeout: 120_000 });
			if (cdp) await writeFile(process.env.BENCH_PROFILE, JSON.stringify((await cdp.send('Profiler.stop')).profile));
			if (last && process.env.BENCH_TRACE === '1') {
				const trace = await page.evaluate(() => {
					const groups = new Map();
					for (const e of performance.getEntriesByType('resource')) {
						const name = e.name.includes('/ipc/') ? e.name.slice(e.name.indexOf('/ipc/')) : e.name.split('/').pop();
						const g = groups.get(name) ?? { n: 0, first: e.startTime, last: e.responseEnd };
						g.n++;
						g.first = Math.min(g.first, e.startTime);
						g.last = Math.max(g.last, e.responseEnd);
						groups.set(name, g);
					}
					return [...groups].sort((a, b) => a[1].first - b[1].first).map(([name, g]) => `${Math.round(g.first)}–${Math.round(g.last)} ms ×${g.n} ${name}`);
				});
				console.log(`  the last start's requests:\n    ${trace.join('\n    ')}`);
				const probe = await page.evaluate(() => window.__start);
				console.log(`  first row at ${Math.round(probe.firstRowAt)} ms; long tasks (start+duration ms): ${probe.longTasks.join(' ')}`);
			}
			if (withPlugins) {
				const frames = await page.evaluate(() => document.querySelectorAll('iframe.plugin-realm-frame').length);
				if (frames !== PLUGINS) throw new Error(`${frames} of ${PLUGINS} plug-ins are running`);
			}
			const ready = await mark.jsonValue();
			const firstRow = await page.waitForFunction(() => window.__start.firstRowAt, undefined, { timeout: 120_000 });
			times.push({ ready, firstRow: await firstRow.jsonValue() });
		} finally {
			await context.close();
			await quorex.stop();
		}
	}
	return times;
}

const median = (values) => {
	const sorted = [...values].sort((a, b) => a - b);
	const mid = sorted.length >> 1;
	return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const ms = (n) => `${n.toFixed(0)} ms`;
const goal = (n) => `${ms(n)} (goal ${GOAL_MS} ms: ${n <= GOAL_MS ? 'met' : 'missed'})`;

const browser = await mainWindowBrowser();
const { folder } = await makeFolder(10, 'plugin-start');
try {
	const bare = await startTimes(browser, false, folder);
	const loaded = await startTimes(browser, true, folder);
	const at = (runs, key) => median(runs.map((r) => r[key]));
	const afterRow = median(loaded.map((r) => r.ready - r.firstRow));
	console.log(`community plug-in start: ${PLUGINS} plug-ins, median of ${STARTS} starts (${load()})`);
	console.log(`  without plug-ins: first row ${ms(at(bare, 'firstRow'))}, loader's ready mark ${ms(at(bare, 'ready'))} from the page request`);
	console.log(`  with plug-ins:    first row ${ms(at(loaded, 'firstRow'))}, loader's ready mark ${ms(at(loaded, 'ready'))}`);
	console.log(`  added to the start (ready mark with plug-ins against the first row without): ${goal(at(loaded, 'ready') - at(bare, 'firstRow'))}`);
	console.log(`  plug-ins ready after their start's own first row: ${goal(afterRow)}`);
	console.log(`  ready mark against ready mark (without plug-ins it falls before the first row): ${ms(at(loaded, 'ready') - at(bare, 'ready'))}`);
	console.log(`  first row with plug-ins against without: ${ms(at(loaded, 'firstRow') - at(bare, 'firstRow'))}`);
} finally {
	await browser.close();
	await rm(folder, { recursive: true, force: true });
}
