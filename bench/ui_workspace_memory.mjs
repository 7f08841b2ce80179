// The memory a Workspace Folder of 10,000 members × 20 properties (every cell filled, every column
// shown) costs the real program (`quorex --serve`, binary from QUOREX_BIN) and its page in headless
// Chromium, beside a plain folder of as many files. For each folder, in a fresh program: the core's
// VmRSS and VmHWM (/proc/PID/status) once it has started and before a page connects, after the
// folder's first screen of rows shows every value, and after the page has scrolled the whole list
// a screen at a time (each screen's cells filled), and once it has gone quiet after that (it hands
// freed memory back after two quiet seconds); then the page's JavaScript heap after garbage
// collection. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_workspace_memory.mjs [count]
// BENCH_KEEP=<folder> keeps the Workspace Folder and its homes there for the next runs; the
// program's environment is this one's (MALLOC_ARENA_MAX=1 and the like pass through).
// Goals: the core at most 150 MB resident with the Workspace Folder listed and scrolled, the page
// heap at most 50 MB after the scroll.
import { readFile, realpath, rm } from 'node:fs/promises';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { benchTimeout, load, mainWindowBrowser, makeFolder } from './support/ui_bench.mjs';
import { PROPERTIES, preparedWorkspace } from './support/workspace_bench.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const TIMEOUT = benchTimeout(120_000);
const GOALS = { coreMB: 150, heapMB: 50 };
const MB = 1_000_000;

async function coreMemory(pid) {
	const status = await readFile(`/proc/${pid}/status`, 'utf8');
	const bytes = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'))?.[1] ?? NaN) * 1024;
	return { rss: bytes('VmRSS'), hwm: bytes('VmHWM') };
}
// The memory once it has changed by less than 1% over `steady` ms (start-up work goes on after the
// address is printed; freed memory goes back a moment after work ends).
async function settledMemory(pid, steady = 500) {
	let last = await coreMemory(pid);
	for (let waited = 0; waited < 20_000; waited += steady) {
		await new Promise((resolve) => setTimeout(resolve, steady));
		const now = await coreMemory(pid);
		if (Math.abs(now.rss - last.rss) <= last.rss * 0.01) return now;
		last = now;
	}
	return last;
}
const shown = (m) => `VmRSS ${(m.rss / MB).toFixed(1)} MB, VmHWM ${(m.hwm / MB).toFixed(1)} MB`;

// Whether every row on screen is drawn and, in a Workspace Folder, shows all its property cells filled.
const screenReady = (workspace) => {
	const grid = document.querySelector('[role="grid"]');
	if (!grid) return false;
	const box = grid.getBoundingClientRect();
	const rows = [...grid.querySelectorAll('[role="row"][data-path]')].filter((r) => {
		const b = r.getBoundingClientRect();
		return b.bottom > box.top && b.top < box.bottom;
	});
	if (rows.length === 0) return false;
	if (!workspace) return true;
	const cells = rows.flatMap((r) => [...r.querySelectorAll('[role="gridcell"][data-column-id^="prop_"]')]);
	return cells.length > 0 && cells.every((c) => (c.textContent ?? '').trim() !== '' || c.querySelector('[role="checkbox"]') !== null);
};

async function measure(browser, folder, dirs) {
	const quorex = await startQuorex([], dirs ? { dirs } : {});
	const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
	try {
		const started = await settledMemory(quorex.pid);
		const page = await context.newPage();
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		await openInExplorerTab(page, folder);
		await page.waitForFunction((n) => document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') === String(n), COUNT, TIMEOUT);
		await page.waitForFunction(screenReady, dirs !== null, TIMEOUT);
		const listed = await coreMemory(quorex.pid);

		// A screen at a time to the end, each screen drawn with its values before the next.
		const grid = page.locator('[role="grid"]').first();
		let screens = 0;
		for (;;) {
			const atEnd = await grid.evaluate((el) => {
				if (el.scrollTop + el.clientHeight >= el.scrollHeight - 2) return true;
				el.scrollTop += el.clientHeight;
				return false;
			});
			if (atEnd) break;
			screens++;
			await page.waitForFunction(screenReady, dirs !== null, TIMEOUT);
		}
		const last = await page.evaluate(() => Math.max(...[...document.querySelectorAll('[role="grid"] [role="row"][aria-rowindex]')].map((r) => Number(r.getAttribute('aria-rowindex')))));
		if (last !== COUNT) throw new Error(`the scroll ended on row ${last} of ${COUNT}`);
		const scrolled = await coreMemory(quorex.pid);
		const quiet = await settledMemory(quorex.pid, 4000);
		const cdp = await context.newCDPSession(page);
		await cdp.send('HeapProfiler.collectGarbage');
		const { usedSize } = await cdp.send('Runtime.getHeapUsage');
		await cdp.detach();
		return { started, listed, scrolled, quiet, heap: usedSize, screens };
	} catch (error) {
		console.error(`the program's last words:\n${quorex.stderr()}`);
		throw error;
	} finally {
		await context.close();
		await (dirs ? quorex.halt() : quorex.stop());
	}
}

const browser = await mainWindowBrowser();
try {
	const made = await preparedWorkspace(browser, 'ws-memory', COUNT);
	const plain = await makeFolder(COUNT, 'ws-memory-plain');
	plain.folder = await realpath(plain.folder);
	try {
		if (made.setUpSeconds !== null) console.log(`set-up: ${COUNT.toLocaleString('en')} members × ${PROPERTIES} values in ${made.setUpSeconds.toFixed(1)} s`);
		const bare = await measure(browser, plain.folder, null);
		const ws = await measure(browser, made.folder, made.dirs);
		for (const [label, m] of [['plain folder', bare], ['Workspace Folder', ws]]) {
			console.log(
				`${label} of ${COUNT.toLocaleString('en')}: core before the page ${shown(m.started)}; listed with values ${shown(m.listed)}; ` +
					`after scrolling ${m.screens} screens ${shown(m.scrolled)}; quiet after it ${shown(m.quiet)}; page heap after GC ${(m.heap / MB).toFixed(1)} MB`
			);
		}
		const values = COUNT * PROPERTIES;
		console.log(
			`Workspace Folder against the plain folder: core ${(ws.scrolled.rss / MB).toFixed(1)} MB vs ${(bare.scrolled.rss / MB).toFixed(1)} MB ` +
				`(ratio ${(ws.scrolled.rss / bare.scrolled.rss).toFixed(2)}x, ${((ws.scrolled.rss - bare.scrolled.rss) / values).toFixed(0)} B a value; goal ${GOALS.coreMB} MB), ` +
				`high-water ${(ws.scrolled.hwm / MB).toFixed(1)} MB vs ${(bare.scrolled.hwm / MB).toFixed(1)} MB; ` +
				`quiet ${(ws.quiet.rss / MB).toFixed(1)} MB vs ${(bare.quiet.rss / MB).toFixed(1)} MB; ` +
				`page heap ${(ws.heap / MB).toFixed(1)} MB vs ${(bare.heap / MB).toFixed(1)} MB (ratio ${(ws.heap / bare.heap).toFixed(2)}x; goal ${GOALS.heapMB} MB) (${load()})`
		);
	} finally {
		await rm(plain.folder, { recursive: true, force: true });
		await made.remove();
	}
} finally {
	await browser.close();
}
