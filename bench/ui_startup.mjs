// Start-up of the main window as a new user meets it: `quorex --serve FOLDER` in a fresh home, the
// page opened in headless Chromium, timed from the page request (the navigation's start) to
// DOMContentLoaded and to the first row of FOLDER, for a folder of 10 files and one of 100,000
// (beside the bare `read_directory` call of the same run, from the page and from a plain HTTP
// client), with when the folder's listing was asked for and answered, the script bytes fetched and
// the long tasks run before that row. Then the window mode: `quorex FOLDER` under xvfb-run, from
// process start to the first row drawn in WebKitGTK, found by polling Xvfb's screen file for the
// first row's box (taken from the Chromium run) holding what it holds once the window has settled.
// Each figure is the median of BENCH_RUNS (5) fresh starts; the large folder's first row is also set
// against the bare listing and against the small folder's first row of the same run (the goal for the
// first row of 10 files: 300 ms at load 8 or less). Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_startup.mjs
// BENCH_TRACE=1 also prints, per size, the requests of the last run up to its first row.
// BENCH_PROFILE=DIR writes a Chromium CPU profile of each run, page request to first row, as
// DIR/startup-COUNT-RUN.cpuprofile (open it in the browser's DevTools). BENCH_SIZES=100000 runs
// only the given sizes (comma-separated) and BENCH_WINDOW=0 skips the window mode. BENCH_WELCOME=1 starts
// each run in a fresh home that has not seen the welcome tour (by default the tour is recorded as done).
import { spawn } from 'node:child_process';
import { mkdtemp, open, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeHomes, quorexBin, startQuorex } from '../e2e/lib/quorex.mjs';
import { bareListing, benchTimeout, load, mainWindowBrowser, makeFolder, median, plainListing } from './support/ui_bench.mjs';

const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 5));
const TRACE = process.env.BENCH_TRACE === '1';
const PROFILE_DIR = process.env.BENCH_PROFILE || null;
const SIZES = (process.env.BENCH_SIZES ?? '10,100000').split(',').map(Number);
const WINDOW = process.env.BENCH_WINDOW !== '0';
const WELCOME = process.env.BENCH_WELCOME === '1';
const TIMEOUT = benchTimeout(120_000);
// The main window's size in config/app.json: with no window manager it fills a screen this size.
const SCREEN = { width: 1600, height: 1200 };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs in the page before its own scripts: notes when the first row of `folder` is in the
// document, and every long task.
function installProbe(folder) {
	const prefix = folder + '/';
	const probe = (window.__startup = { firstRowAt: null, rowBox: null, longTasks: [] });
	const firstRow = () => document.querySelector('[role="grid"] [role="row"][data-path][aria-rowindex="1"]');
	const check = () => {
		const row = firstRow();
		if (probe.firstRowAt !== null || !row || !(row.getAttribute('data-path') ?? '').startsWith(prefix)) return;
		probe.firstRowAt = performance.now();
		const name = row.querySelector('.details__name-text') ?? row;
		const r = name.getBoundingClientRect();
		probe.rowBox = { x: r.x, y: r.y, width: r.width, height: r.height };
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-path'] });
	new PerformanceObserver((list) => {
		for (const t of list.getEntries()) probe.longTasks.push({ start: t.startTime, duration: t.duration });
	}).observe({ type: 'longtask', buffered: true });
}

async function headlessRun(browser, folder, profileFile) {
	const quorex = await startQuorex([folder], { welcome: WELCOME });
	const context = await browser.newContext({ viewport: SCREEN });
	try {
		const page = await context.newPage();
		await page.addInitScript(installProbe, folder);
		const cdp = profileFile ? await context.newCDPSession(page) : null;
		if (cdp) {
			await cdp.send('Profiler.enable');
			await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
			await cdp.send('Profiler.start');
		}
		await page.goto(quorex.url);
		await page.waitForFunction(() => window.__startup.firstRowAt !== null, undefined, TIMEOUT);
		if (cdp) {
			const { profile } = await cdp.send('Profiler.stop');
			await writeFile(profileFile, JSON.stringify(profile));
		}
		const r = await page.evaluate(() => {
			const p = window.__startup;
			const nav = performance.getEntriesByType('navigation')[0];
			const before = performance.getEntriesByType('resource').filter((e) => e.responseEnd <= p.firstRowAt);
			const bytes = (kind) => before.filter(kind).reduce((n, e) => n + e.decodedBodySize, 0);
			const tasks = p.longTasks.filter((t) => t.start < p.firstRowAt);
			return {
				dcl: nav.domContentLoadedEventEnd,
				firstRow: p.firstRowAt,
				rowBox: p.rowBox,
				scriptBytes: bytes((e) => /\.js(\?|$)/.test(e.name)),
				dataBytes: bytes((e) => /-glyphs\.[^/]*\.txt$/.test(e.name)),
				longTasks: tasks.length,
				longTaskMs: tasks.reduce((n, t) => n + t.duration, 0),
				longTaskSpans: tasks.map((t) => `${Math.round(t.start)}+${Math.round(t.duration)}`).join(' '),
				trace: before.map((e) => ({
					name: decodeURIComponent(new URL(e.name).pathname),
					start: e.startTime,
					sent: e.requestStart,
					firstByte: e.responseStart,
					end: e.responseEnd,
					bytes: e.decodedBodySize
				}))
			};
		});
		r.bare = await bareListing(page, folder);
		r.plain = await plainListing(page, quorex.origin, folder);
		// The listing the first row came from: the last open of the folder answered before it.
		r.listing = r.trace.filter((e) => e.name === '/ipc/open_directory_cmd').at(-1) ?? null;
		return r;
	} finally {
		await context.close();
		await quorex.stop();
	}
}

const ms = (n) => (n === null ? 'n/a' : `${Math.round(n)} ms`);
const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;

// Each request: its start (the page's fetch), when it went out on a connection and when its
// answer's first byte came back. The gap before it went out is the browser's: a fetch leaves
// only once the page's task that made it has ended (and a connection of the six is free); the
// gap after it is the core's.
function printTrace(trace) {
	for (const e of trace.sort((a, b) => a.start - b.start)) {
		const split = e.sent > 0 ? `  sent +${ms(e.sent - e.start)}, first byte +${ms(e.firstByte - e.sent)}` : '';
		console.log(`    ${ms(e.start).padStart(8)} – ${ms(e.end).padStart(8)}  ${(e.bytes / 1e3).toFixed(0).padStart(6)} kB  ${e.name}${split}`);
	}
}

// The channel calls before the first row, over every run: how long each waited in the browser
// before it went out, and how long the core took from its arrival to the answer's first byte.
function channelSplit(runs) {
	const calls = runs.flatMap((r) => r.trace.filter((e) => e.name.startsWith('/ipc/') && e.sent > 0));
	if (calls.length === 0) return 'no channel calls timed';
	const waits = calls.map((e) => e.sent - e.start).sort((a, b) => a - b);
	const core = calls.map((e) => e.firstByte - e.sent).sort((a, b) => a - b);
	const p90 = (sorted) => sorted[Math.floor(sorted.length * 0.9)];
	return (
		`${Math.round(calls.length / runs.length)} channel calls a run before the row: from the fetch to sent p50 ${ms(median(waits))}, ` +
		`p90 ${ms(p90(waits))}; sent to first byte p50 ${ms(median(core))}, p90 ${ms(p90(core))}`
	);
}

// Xvfb's screen file (XWD): a big-endian header, a colour map, then the pixels.
async function readScreenBox(file, box) {
	const fd = await open(file, 'r');
	try {
		const head = Buffer.alloc(100);
		await fd.read(head, 0, 100, 0);
		const headerSize = head.readUInt32BE(0);
		const bitsPerPixel = head.readUInt32BE(44);
		const bytesPerLine = head.readUInt32BE(48);
		const colours = head.readUInt32BE(76);
		const start = headerSize + colours * 12;
		const px = bitsPerPixel / 8;
		const rows = [];
		for (let y = box.y; y < box.y + box.height; y++) {
			const line = Buffer.alloc(box.width * px);
			await fd.read(line, 0, line.length, start + y * bytesPerLine + box.x * px);
			rows.push(line);
		}
		return Buffer.concat(rows);
	} finally {
		await fd.close();
	}
}

const uniform = (pixels) => pixels.every((b, i) => b === pixels[i % 4]);
const sameImage = (a, b) => {
	let differ = 0;
	for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differ++;
	return differ <= (a.length / 4) * 0.02;
};

async function windowRun(folder, rowBox) {
	const root = await mkdtemp(path.join(tmpdir(), 'quorex-startup-window-'));
	const screenDir = await mkdtemp(path.join(root, 'screen-'));
	const dirs = await makeHomes(root, { welcome: WELCOME });
	const box = {
		x: Math.max(0, Math.floor(rowBox.x)),
		y: Math.max(0, Math.floor(rowBox.y)),
		width: Math.max(4, Math.min(200, Math.floor(rowBox.width))),
		height: Math.max(4, Math.floor(rowBox.height))
	};
	const started = performance.now();
	const child = spawn(
		'xvfb-run',
		['-a', '-s', `-screen 0 ${SCREEN.width}x${SCREEN.height}x24 -fbdir ${screenDir}`, quorexBin, folder],
		{ env: { ...process.env, ...dirs, DISPLAY: '', WAYLAND_DISPLAY: '' }, detached: true, stdio: ['ignore', 'ignore', 'pipe'] }
	);
	let stderr = '';
	child.stderr.on('data', (c) => (stderr = (stderr + c).slice(-4000)));
	const exited = new Promise((resolve) => child.once('exit', resolve));
	const frames = [];
	try {
		const file = path.join(screenDir, 'Xvfb_screen0');
		let drawnSince = null;
		while (performance.now() - started < 60_000) {
			if (child.exitCode !== null) throw new Error(`quorex ended early: ${stderr}`);
			await sleep(15);
			let pixels;
			try {
				pixels = await readScreenBox(file, box);
			} catch {
				continue;
			}
			const at = performance.now() - started;
			frames.push({ at, pixels });
			if (uniform(pixels)) drawnSince = null;
			else drawnSince ??= at;
			// Settled: the box has held something for three seconds.
			if (drawnSince !== null && at - drawnSince > 3000) break;
		}
		const last = frames.at(-1)?.pixels;
		if (!last || uniform(last)) return null;
		let first = frames.length - 1;
		while (first > 0 && sameImage(frames[first - 1].pixels, last)) first--;
		return frames[first].at;
	} finally {
		try {
			process.kill(-child.pid, 'SIGTERM');
		} catch {
			// already gone
		}
		await Promise.race([exited, sleep(5000)]);
		await rm(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
	}
}

const browser = await mainWindowBrowser();
let rowBox = null;
let smallFolder = null;
let smallFirstRow = null;
try {
	for (const count of SIZES) {
		const made = await makeFolder(count, 'startup');
		const runs = [];
		try {
			for (let run = 0; run < RUNS; run++) {
				const profileFile = PROFILE_DIR && path.join(PROFILE_DIR, `startup-${count}-${run + 1}.cpuprofile`);
				const r = await headlessRun(browser, made.folder, profileFile);
				runs.push(r);
				console.log(
					`${count.toLocaleString('en')} files, run ${run + 1}: DOMContentLoaded ${ms(r.dcl)}, first row ${ms(r.firstRow)}` +
						`${r.listing ? ` (listing asked for at ${ms(r.listing.start)}, answered at ${ms(r.listing.end)})` : ''}; ` +
						`bare read_directory ${ms(r.bare.call)} (ratio ${(r.firstRow / r.bare.call).toFixed(2)}x), ` +
						`from a plain client ${ms(r.plain.call)} (ratio ${(r.firstRow / r.plain.call).toFixed(2)}x); before the row: ` +
						`script ${mb(r.scriptBytes)}, glyph data ${mb(r.dataBytes)}, ${r.longTasks} long tasks of ${ms(r.longTaskMs)}${r.longTasks ? ` (at ${r.longTaskSpans} ms)` : ''} (${load()})`
				);
			}
			const m = (key) => median(runs.map((r) => (typeof key === 'function' ? key(r) : r[key])));
			console.log(
				`${count.toLocaleString('en')} files, median of ${runs.length}: DOMContentLoaded ${ms(m('dcl'))}, first row ${ms(m('firstRow'))}, ` +
					`bare read_directory ${ms(m((r) => r.bare.call))}, ratio ${m((r) => r.firstRow / r.bare.call).toFixed(2)}x, ` +
					`plain client's ${ms(m((r) => r.plain.call))}, ratio ${m((r) => r.firstRow / r.plain.call).toFixed(2)}x, ` +
					`script before the row ${mb(m('scriptBytes'))}, long tasks ${m('longTasks')} of ${ms(m('longTaskMs'))} (${load()})` +
					(count === 10 ? `; goal <= 300 ms at load <= 8: ${m('firstRow') <= 300 ? 'met' : 'not met'}` : '')
			);
			console.log(`${count.toLocaleString('en')} files, ${channelSplit(runs)}`);
			if (count === 10) smallFirstRow = m('firstRow');
			else if (smallFirstRow !== null) {
				const bare = m((r) => r.bare.call);
				console.log(
					`${count.toLocaleString('en')} files, first row against the bare listing ${(m('firstRow') / bare).toFixed(2)}x (goal <= 1.5x), ` +
						`against the 10-file folder's first row of this run ${(m('firstRow') / smallFirstRow).toFixed(2)}x (${load()})`
				);
			}
			if (TRACE) printTrace(runs.at(-1).trace);
			if (count === 10) {
				rowBox = runs.at(-1).rowBox;
				smallFolder = made;
			}
		} finally {
			if (made !== smallFolder) await rm(made.folder, { recursive: true, force: true });
		}
	}
} finally {
	await browser.close();
}

if (smallFolder) {
	try {
		const times = [];
		for (let run = 0; WINDOW && run < RUNS; run++) {
			const at = await windowRun(smallFolder.folder, rowBox);
			times.push(at);
			console.log(`window mode, 10 files, run ${run + 1}: first row drawn ${ms(at)} after process start (${load()})`);
		}
		if (WINDOW) {
			console.log(`window mode, 10 files, median of ${times.length}: first row drawn ${ms(median(times))} after process start, screen poll (${load()})`);
		}
	} finally {
		await rm(smallFolder.folder, { recursive: true, force: true });
	}
}
