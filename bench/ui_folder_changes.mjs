// Outside changes in a large folder shown in an Explorer tab: ten new files a second for six
// seconds in a folder of 100,000 files, in the real program (`quorex --serve`, binary from
// QUOREX_BIN) driven by headless Chromium. Prints the longest main-thread task and how far the
// shown row count fell behind the folder. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_folder_changes.mjs [entries] [changes per second] [seconds]
import { mkdtemp, open, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { benchTimeout, mainWindowBrowser } from './support/ui_bench.mjs';

const [COUNT = 100_000, RATE = 10, SECONDS = 6] = process.argv.slice(2).map(Number);
const TIMEOUT = benchTimeout(120_000);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function makeFolder(count) {
	const folder = await mkdtemp(path.join(tmpdir(), `quorex-changes-${count}-`));
	const names = Array.from({ length: count }, (_, i) => `file-${(i * 7919) % 1_000_003}.txt`);
	for (let i = 0; i < names.length; i += 256) {
		await Promise.all(names.slice(i, i + 256).map(async (name) => (await open(path.join(folder, name), 'w')).close()));
	}
	return folder;
}

// Long tasks and, once a frame, the grid's row count, on the wall clock the driver shares.
function installProbe() {
	const w = window;
	w.__changes = { tasks: [], counts: [], frames: [] };
	// When each event frame arrived and how large it was.
	const NativeSocket = w.WebSocket;
	w.WebSocket = class extends NativeSocket {
		constructor(...args) {
			super(...args);
			this.addEventListener('message', (m) => typeof m.data === 'string' && w.__changes.frames.push({ at: Date.now(), bytes: m.data.length }));
		}
	};
	new PerformanceObserver((list) => {
		for (const t of list.getEntries()) w.__changes.tasks.push({ at: performance.timeOrigin + t.startTime, duration: t.duration });
	}).observe({ type: 'longtask', buffered: true });
	const sample = () => {
		const count = Number(document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') ?? -1);
		const counts = w.__changes.counts;
		if (counts.length === 0 || counts.at(-1).count !== count) counts.push({ at: Date.now(), count });
		requestAnimationFrame(sample);
	};
	requestAnimationFrame(sample);
}

const folder = await makeFolder(COUNT);
const quorex = await startQuorex([]);
const browser = await mainWindowBrowser();
try {
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	const page = await context.newPage();
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await page.addInitScript(installProbe);
	await openInExplorerTab(page, folder);
	await page.waitForFunction((n) => document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') === String(n), COUNT, TIMEOUT);
	// Let the first sort and its rendering finish.
	await sleep(3000);

	const changes = [];
	const start = Date.now();
	for (let i = 0; i < RATE * SECONDS; i++) {
		const due = start + (i * 1000) / RATE;
		if (due > Date.now()) await sleep(due - Date.now());
		await (await open(path.join(folder, `new-${i}.txt`), 'w')).close();
		changes.push({ at: Date.now(), count: COUNT + i + 1 });
	}
	const end = Date.now();
	await page
		.waitForFunction((n) => document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') === String(n), COUNT + changes.length, TIMEOUT)
		.catch(() => {});
	await sleep(1000);
	const { tasks, counts, frames } = await page.evaluate(() => window.__changes);
	if (process.env.BENCH_VERBOSE) {
		for (const f of frames.filter((f) => f.at >= start)) console.log(`frame +${f.at - start} ms, ${(f.bytes / 1e6).toFixed(1)} MB`);
		for (const t of tasks.filter((t) => t.at >= start)) console.log(`task +${Math.round(t.at - start)} ms, ${Math.round(t.duration)} ms`);
		for (const c of counts.filter((c) => c.at >= start)) console.log(`count +${c.at - start} ms: ${c.count}`);
	}
	const big = frames.filter((f) => f.at >= start && f.bytes > 1e6);

	const during = tasks.filter((t) => t.at + t.duration >= start && t.at <= end + 1000);
	const longest = during.reduce((m, t) => Math.max(m, t.duration), 0);
	const over100 = during.filter((t) => t.duration >= 100).length;
	const busy = during.reduce((s, t) => s + t.duration, 0);
	// How long each change took to show: the first sampled count that covers it.
	const lags = changes.map((c) => {
		const shown = counts.find((s) => s.at >= c.at && s.count >= c.count);
		return shown ? shown.at - c.at : Infinity;
	});
	const sortedLags = [...lags].sort((a, b) => a - b);
	const ms = (n) => (Number.isFinite(n) ? `${Math.round(n)} ms` : 'never');
	console.log(
		`${COUNT.toLocaleString('en')} entries, ${changes.length} new files at ${RATE}/s over ${SECONDS} s: ` +
			`longest main-thread task ${ms(longest)} (${over100} of ${during.length} long tasks at 100 ms or more, ` +
			`${ms(busy)} of long tasks in ${ms(end - start + 1000)}); shown count behind the folder by ` +
			`${ms(sortedLags[Math.floor(sortedLags.length / 2)])} median, ${ms(sortedLags.at(-1))} at most; ` +
			`final count ${counts.at(-1)?.count ?? 'n/a'} of ${COUNT + changes.length}; ${big.length} listing frames received`
	);
	await context.close();
} finally {
	await browser.close();
	await quorex.stop();
	await rm(folder, { recursive: true, force: true });
}
