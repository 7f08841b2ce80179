// Copy and move of 10,000 small files between two Explorer panes by the keyboard (Ctrl+A, Ctrl+C or
// Ctrl+X, Ctrl+V) in the real program (`quorex --serve`, binary from QUOREX_BIN) driven by headless
// Chromium, timed until the target pane lists every file; beside `cp -r` and `mv` on the same tree
// in the same run, and the longest main-thread task. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_paste.mjs [files]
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

async function clickPane(page, index) {
	const box = await page.getByRole('region', { name: 'Files' }).nth(index).boundingBox();
	await page.mouse.click(box.x + box.width / 2, box.y + box.height - 12);
}

/** Selects every row of the left pane, puts them on the clipboard and pastes in the right one; seconds until it lists them all. */
async function pasteAcross(page, key, countsOk) {
	await page.locator('[role="region"][aria-label="Files"]').first().locator('[role="row"][data-path]').first().click();
	await page.keyboard.press('Control+A');
	await page.waitForFunction(() => document.querySelectorAll('[role="row"][aria-selected="true"]').length > 0, null, TIMEOUT);
	await page.keyboard.press(key);
	await clickPane(page, 1);
	const start = Date.now();
	await page.keyboard.press('Control+V');
	await page.waitForFunction(countsOk, null, TIMEOUT).catch(async (err) => {
		const counts = await page.evaluate(`[${rowCount(0)}, ${rowCount(1)}]`);
		const toasts = await page.getByRole('alert').allTextContents();
		throw new Error(`the panes list ${counts.join(' and ')} rows; toasts ${JSON.stringify(toasts)}: ${err.message}`);
	});
	return { seconds: (Date.now() - start) / 1000, start, end: Date.now() };
}

const root = await mkdtemp(path.join(tmpdir(), 'quorex-paste-bench-'));
const quorex = await startQuorex([]);
const browser = await mainWindowBrowser();
try {
	const dirs = Object.fromEntries(['src', 'copied', 'moved', 'peer-src', 'peer-copy', 'peer-moved'].map((d) => [d, path.join(root, d)]));
	await makeTree(dirs.src, COUNT);
	await makeTree(dirs['peer-src'], COUNT);
	for (const d of ['copied', 'moved', 'peer-moved']) await mkdir(dirs[d]);

	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	const page = await context.newPage();
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await page.addInitScript(installLongTaskProbe);

	await openTwoPanes(page, dirs.src, dirs.copied);
	await page.waitForFunction(`${rowCount(0)} === ${COUNT}`, null, TIMEOUT);
	const copy = await pasteAcross(page, 'Control+C', `${rowCount(1)} === ${COUNT}`);
	const copyTasks = await page.evaluate(() => window.__tasks);

	await openTwoPanes(page, dirs.copied, dirs.moved);
	await page.waitForFunction(`${rowCount(0)} === ${COUNT}`, null, TIMEOUT);
	const move = await pasteAcross(page, 'Control+X', `${rowCount(1)} === ${COUNT} && ${rowCount(0)} <= 0`);
	const moveTasks = await page.evaluate(() => window.__tasks);
	const ours = (await readdir(dirs.moved)).length;
	if (ours !== COUNT) throw new Error(`the moved folder holds ${ours} files, not ${COUNT}`);

	const cp = seconds(() => execFileSync('cp', ['-r', dirs['peer-src'], dirs['peer-copy']]));
	const mv = seconds(() => execFileSync('sh', ['-c', 'find "$1" -mindepth 1 -maxdepth 1 -exec mv -t "$2" {} +', 'mv', dirs['peer-copy'], dirs['peer-moved']]));

	// Each phase has its own page load, so its own list of long tasks.
	const longest = (tasks, { start, end }) =>
		Math.round(tasks.filter((t) => t.at + t.duration >= start && t.at <= end).reduce((m, t) => Math.max(m, t.duration), 0));
	const f = (s) => `${s.toFixed(2)} s`;
	console.log(
		`${COUNT.toLocaleString('en')} small files, ${load()}: ` +
			`copy by Ctrl+C, Ctrl+V until listed ${f(copy.seconds)} vs cp -r ${f(cp)} (${(copy.seconds / cp).toFixed(1)}x); ` +
			`move by Ctrl+X, Ctrl+V until listed ${f(move.seconds)} vs mv ${f(mv)} (${(move.seconds / mv).toFixed(1)}x); ` +
			`longest main-thread task ${longest(copyTasks, copy)} ms during the copy, ${longest(moveTasks, move)} ms during the move`
	);
	await context.close();
} finally {
	await browser.close();
	await quorex.stop();
	await rm(root, { recursive: true, force: true });
}
