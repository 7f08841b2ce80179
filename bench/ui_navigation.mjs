// Entering a folder of 10,000 subfolders in the real program (`quorex --serve`, binary from
// QUOREX_BIN) driven by headless Chromium: each step below starts a navigation and waits for its
// rows; the longest main-thread task during the step is printed against 50 ms. Further steps (a
// Navigator row, a Favorites group) go into STEPS. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_navigation.mjs [subfolders]
import { mkdir, mkdtemp, realpath, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';

const [COUNT = 10_000] = process.argv.slice(2).map(Number);
const BUDGET_MS = 50;
const TIMEOUT = { timeout: Number(process.env.BENCH_TIMEOUT_MS ?? 120_000) };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function makeTree(count) {
	const root = await realpath(await mkdtemp(path.join(tmpdir(), `quorex-navigation-${count}-`)));
	const big = path.join(root, 'big');
	const small = path.join(root, 'small');
	await mkdir(small);
	await mkdir(big);
	for (let i = 0; i < count; i += 256) {
		await Promise.all(Array.from({ length: Math.min(256, count - i) }, (_, j) => mkdir(path.join(big, `folder-${i + j}`))));
	}
	return { root, big, small };
}

function installProbe() {
	window.__navTasks = [];
	new PerformanceObserver((list) => {
		for (const t of list.getEntries()) window.__navTasks.push({ at: performance.timeOrigin + t.startTime, duration: t.duration });
	}).observe({ type: 'longtask', buffered: true });
}

const rowCount = (page) => page.evaluate(() => Number(document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') ?? -1));
const waitForRows = (page, n) =>
	page.waitForFunction((n) => document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') === String(n), n, TIMEOUT);
const bar = (page) => page.getByRole('toolbar', { name: 'Path bar' });

/** Each step: a name, what it does, and the row count it ends on. */
const STEPS = [
	{
		name: 'typed path',
		rows: COUNT,
		run: async (page, tree) => {
			await bar(page).getByRole('button', { name: 'Type a path' }).click();
			const field = bar(page).getByRole('textbox', { name: 'Path' });
			await field.fill(tree.big);
			await field.press('Enter');
		}
	},
	{ name: 'Back', rows: 0, run: (page) => bar(page).getByRole('button', { name: 'Go Back' }).click() },
	{ name: 'Forward', rows: COUNT, run: (page) => bar(page).getByRole('button', { name: 'Go Forward' }).click() }
];

const tree = await makeTree(COUNT);
const quorex = await startQuorex([]);
const browser = await launchBrowser();
try {
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	const page = await context.newPage();
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await page.addInitScript(installProbe);
	await openInExplorerTab(page, tree.small);
	await bar(page).waitFor(TIMEOUT);
	await sleep(1000);

	const lines = [];
	for (const step of STEPS) {
		const start = Date.now();
		await step.run(page, tree);
		await waitForRows(page, step.rows).catch(async () => {
			throw new Error(`${step.name}: expected ${step.rows} rows, saw ${await rowCount(page)}`);
		});
		const end = Date.now();
		// Let the rendering that follows the rows finish.
		await sleep(500);
		const tasks = (await page.evaluate(() => window.__navTasks)).filter((t) => t.at + t.duration >= start && t.at <= end + 500);
		const longest = tasks.reduce((m, t) => Math.max(m, t.duration), 0);
		lines.push(
			`${step.name}: rows after ${end - start} ms, longest main-thread task ${Math.round(longest)} ms ` +
				`(${(longest / BUDGET_MS).toFixed(2)}× the ${BUDGET_MS} ms budget, ${tasks.length} long tasks)`
		);
	}
	console.log(`${COUNT.toLocaleString('en')} subfolders:\n  ${lines.join('\n  ')}`);
	await context.close();
} finally {
	await browser.close();
	await quorex.stop();
	await rm(tree.root, { recursive: true, force: true });
}
