// Entering a folder of 10,000 subfolders in the real program (`quorex --serve`, binary from
// QUOREX_BIN) driven by headless Chromium: each step below starts a navigation and waits for its
// rows; the longest main-thread task during the step is printed against 50 ms. The big folder is
// pinned to the Favorites beside a collapsed group holding the small one, so the last step enters
// it by its Navigator row and opens that group meanwhile. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_navigation.mjs [subfolders]
import { mkdir, mkdtemp, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { benchTimeout, mainWindowBrowser } from './support/ui_bench.mjs';

const [COUNT = 10_000] = process.argv.slice(2).map(Number);
const BUDGET_MS = 50;
const TIMEOUT = benchTimeout(120_000);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function makeTree(count) {
	const root = await realpath(await mkdtemp(path.join(tmpdir(), `quorex-navigation-${count}-`)));
	const big = path.join(root, 'big');
	const small = path.join(root, 'small');
	await mkdir(small);
	await writeFile(path.join(small, 'start.txt'), '');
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
const navigator = (page) => page.getByTestId('navigator');
const favoriteRow = (page, label) => navigator(page).locator('.favorites [data-navigator-row^="favorite:"]', { hasText: label });
const groupRow = (page) => navigator(page).locator('.favorites [data-navigator-row^="favorite-group:"]', { hasText: 'Projects' });

async function typePath(page, folder) {
	await bar(page).getByRole('button', { name: 'Type a path' }).click();
	const field = bar(page).getByRole('textbox', { name: 'Path' });
	await field.fill(folder);
	await field.press('Enter');
}

/** Pins `folder` (a row of the shown folder) at the top level, or into the group named `group`. */
async function pin(page, folder, group) {
	await page.locator(`[role="row"][data-path="${folder}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Pin to Favorites' }).click();
	await page.getByRole('menuitem', { name: group ?? 'Top level', exact: true }).click();
	await favoriteRow(page, path.basename(folder)).first().waitFor({ state: 'attached', ...TIMEOUT });
}

/** Each step: a name, what it does, and the row count it ends on. */
const STEPS = [
	{
		name: 'typed path',
		rows: COUNT,
		run: (page, tree) => typePath(page, tree.big)
	},
	{ name: 'Back', rows: 1, run: (page) => bar(page).getByRole('button', { name: 'Go Back' }).click() },
	{ name: 'Forward', rows: COUNT, run: (page) => bar(page).getByRole('button', { name: 'Go Forward' }).click() },
	{ name: 'Back again', rows: 1, run: (page) => bar(page).getByRole('button', { name: 'Go Back' }).click() },
	{
		name: 'Navigator row, a Favorites group opened meanwhile',
		rows: COUNT,
		run: async (page) => {
			await favoriteRow(page, 'big').first().click();
			await groupRow(page).click();
		}
	}
];

const tree = await makeTree(COUNT);
const quorex = await startQuorex([]);
const browser = await mainWindowBrowser();
try {
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	const page = await context.newPage();
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await page.addInitScript(installProbe);
	await openInExplorerTab(page, tree.root);
	await bar(page).waitFor(TIMEOUT);
	await waitForRows(page, 2);
	await navigator(page).waitFor(TIMEOUT);
	// A group "Projects" holding the small folder, collapsed; the big folder at the top level.
	await navigator(page).getByRole('button', { name: 'New favorite group' }).click();
	const name = page.getByRole('textbox').last();
	await name.fill('Projects');
	await name.press('Enter');
	await groupRow(page).waitFor(TIMEOUT);
	await pin(page, tree.small, 'Projects');
	await pin(page, tree.big);
	if ((await groupRow(page).getAttribute('aria-expanded')) !== 'false') await groupRow(page).click();
	await typePath(page, tree.small);
	await waitForRows(page, 1);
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
