// 10,000 selected small files dragged with the mouse onto a folder row of the other Explorer pane in
// the real program (`quorex --serve`, binary from QUOREX_BIN) driven by headless Chromium, timed from
// the release until both panes have settled (the source pane empty, the progress gone, every file in
// the folder); beside `mv` of the same tree in the same run, and the longest main-thread task while
// the pointer drags (goal: under 50 ms). Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_drag_drop.mjs [files]
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { openTwoPanes } from '../e2e/lib/explorer.mjs';
import { installLongTaskProbe, makeTree, rowCount, seconds } from './support/file_ops_ui.mjs';
import { benchTimeout, load, mainWindowBrowser } from './support/ui_bench.mjs';

const [COUNT = 10_000] = process.argv.slice(2).map(Number);
const TIMEOUT = benchTimeout(300_000);
const GOAL_MS = 50;

const root = await mkdtemp(path.join(tmpdir(), 'quorex-drag-bench-'));
const quorex = await startQuorex([]);
const browser = await mainWindowBrowser();
try {
	const dirs = Object.fromEntries(['src', 'dest', 'peer-src', 'peer-dest'].map((d) => [d, path.join(root, d)]));
	const target = path.join(dirs.dest, 'target');
	await makeTree(dirs.src, COUNT);
	await makeTree(dirs['peer-src'], COUNT);
	await mkdir(target, { recursive: true });
	await mkdir(dirs['peer-dest']);

	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	const page = await context.newPage();
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await page.addInitScript(installLongTaskProbe);
	await openTwoPanes(page, dirs.src, dirs.dest);
	await page.waitForFunction(`${rowCount(0)} === ${COUNT} && ${rowCount(1)} === 1`, null, TIMEOUT);

	const first = page.locator('[role="region"][aria-label="Files"]').first().locator('[role="row"][data-path]').first();
	await first.click();
	await page.keyboard.press('Control+A');
	await page.waitForFunction(
		() => document.querySelector('[role="region"][aria-label="Files"] [role="row"][aria-selected="true"]') !== null,
		null,
		TIMEOUT
	);

	// The selection of every row is drawn before the drag starts: nothing runs long for half a second.
	await page.waitForFunction(
		() => {
			const last = window.__tasks.reduce((m, t) => Math.max(m, t.at + t.duration), 0);
			return performance.timeOrigin + performance.now() - last > 500;
		},
		null,
		{ ...TIMEOUT, polling: 100 }
	);
	const from = await first.boundingBox();
	const to = await page.locator(`[role="row"][data-path="${target}"]`).boundingBox();
	const dragStart = Date.now();
	await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
	await page.mouse.down();
	await page.mouse.move(from.x + from.width / 2 + 12, from.y + from.height / 2 + 3, { steps: 3 });
	await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 40 });
	await page.waitForSelector('[role="row"][data-path] [data-drop-indicator="folder"]', TIMEOUT);
	const dragEnd = Date.now();
	await page.mouse.up();
	const release = Date.now();
	await page.waitForFunction(`${rowCount(0)} <= 0 && ${rowCount(1)} === 1 && !document.querySelector('[role="status"][aria-busy="true"]')`, null, TIMEOUT);
	const settled = Date.now();
	const moved = (await readdir(target)).length;
	if (moved !== COUNT) throw new Error(`the folder holds ${moved} files, not ${COUNT}`);
	const ours = (settled - release) / 1000;
	const tasks = await page.evaluate(() => window.__tasks);

	const mv = seconds(() => execFileSync('sh', ['-c', 'find "$1" -mindepth 1 -maxdepth 1 -exec mv -t "$2" {} +', 'mv', dirs['peer-src'], dirs['peer-dest']]));
	const longestDrag = Math.round(tasks.filter((t) => t.at + t.duration >= dragStart && t.at <= dragEnd).reduce((m, t) => Math.max(m, t.duration), 0));
	const f = (s) => `${s.toFixed(2)} s`;
	console.log(
		`${COUNT.toLocaleString('en')} small files, ${load()}: ` +
			`drag onto a folder row, release until both panes settled ${f(ours)} vs mv ${f(mv)} (${(ours / mv).toFixed(1)}x); ` +
			// The long-task probe reports only tasks of 50 ms and more.
			`longest main-thread task while dragging ${longestDrag === 0 ? `under ${GOAL_MS} ms (none reported)` : `${longestDrag} ms`} (goal ${GOAL_MS} ms)`
	);
	await context.close();
} finally {
	await browser.close();
	await quorex.stop();
	await rm(root, { recursive: true, force: true });
}
