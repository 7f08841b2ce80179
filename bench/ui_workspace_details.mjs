// A Workspace Folder of 10,000 members × 20 properties, every cell filled and every column shown,
// opened in an Explorer tab of the real program (`quorex --serve`, binary from QUOREX_BIN) driven
// by headless Chromium. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_workspace_details.mjs [count]
// Each figure is the median of BENCH_RUNS (3) fresh programs on the same folders and home.
// BENCH_TRACE=1 prints each run's channel calls against the first rows; BENCH_SHOT=file.png keeps
// a screenshot when the first rows never come.
// Goals: first rows within 1.2× of the same folder without Workspace data; the visible cells
// ready within 250 ms of the first rows; "Sort Descending" on a number column sorted within 400 ms.
import { mkdtemp, realpath, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, makeHomes, startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { benchFileName, load, makeFolder, median } from './support/ui_bench.mjs';
import { PROPERTIES, makeWorkspace, propertyId, valueOf } from './support/workspace_bench.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3));
const TIMEOUT = { timeout: Number(process.env.BENCH_TIMEOUT_MS ?? 120_000) };
const GOALS = { ratio: 1.2, cells: 250, sort: 400 };

// From the page's own clock: when the first row of the folder is in the document, when every
// visible row shows all its property cells filled, and when the first row shows a wanted name.
function installProbe(folder) {
	const prefix = folder + '/';
	const w = window;
	w.__wsProbe = { firstRowsAt: null, cellsAt: null, want: null, sawWantAt: null, clickAt: null };
	const check = () => {
		const probe = w.__wsProbe;
		const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')];
		const first = rows.find((r) => r.getAttribute('aria-rowindex') === '1') ?? rows[0];
		if (!first) return;
		const p = first.getAttribute('data-path') ?? '';
		if (probe.firstRowsAt === null && p.startsWith(prefix)) probe.firstRowsAt = performance.now();
		if (probe.firstRowsAt !== null && probe.cellsAt === null) {
			const height = window.innerHeight;
			const visible = rows.filter((r) => {
				const box = r.getBoundingClientRect();
				return box.bottom > 0 && box.top < height;
			});
			const cells = visible.flatMap((r) => [...r.querySelectorAll('[role="gridcell"][data-column-id^="prop_"]')]);
			if (cells.length > 0 && cells.every((c) => (c.textContent ?? '').trim() !== '')) probe.cellsAt = performance.now();
		}
		if (probe.want !== null && probe.sawWantAt === null && p === prefix + probe.want) probe.sawWantAt = performance.now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['data-path'] });
	w.addEventListener('click', () => (w.__wsProbe.clickAt ??= performance.now()), true);
}

const listingRequestStart = (page, before) =>
	page.evaluate((before) => {
		const last = performance
			.getEntriesByType('resource')
			.filter((e) => e.name.includes('/ipc/open_directory_cmd') && e.responseEnd <= before)
			.sort((a, b) => a.responseEnd - b.responseEnd)
			.at(-1);
		return last ? last.startTime : null;
	}, before);

async function measure(browser, dirs, folder, { sortBy, want } = {}) {
	// The plain folder runs in fresh homes, so no session of the other folder comes back.
	const quorex = await startQuorex([], dirs ? { dirs } : {});
	const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
	try {
		const page = await context.newPage();
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		await page.addInitScript(installProbe, folder);
		await openInExplorerTab(page, folder);
		await page.waitForFunction(() => window.__wsProbe?.firstRowsAt != null, undefined, TIMEOUT).catch(async (e) => {
			if (process.env.BENCH_SHOT) {
				await page.screenshot({ path: process.env.BENCH_SHOT });
				console.log(await page.evaluate(() => JSON.stringify({ probe: window.__wsProbe, rows: [...document.querySelectorAll('[role="row"][data-path]')].slice(0, 2).map((r) => [r.getAttribute('data-path'), r.getAttribute('aria-rowindex'), r.closest('[role="grid"]') !== null]) })));
			}
			throw e;
		});
		const firstRowsAt = await page.evaluate(() => window.__wsProbe.firstRowsAt);
		const start = await listingRequestStart(page, firstRowsAt);
		const result = { firstRows: start === null ? null : firstRowsAt - start, cells: null, sort: null };
		if (!sortBy) return result;
		await page.waitForFunction(() => window.__wsProbe.cellsAt != null, undefined, TIMEOUT);
		result.cells = await page.evaluate(() => window.__wsProbe.cellsAt - window.__wsProbe.firstRowsAt);
		if (process.env.BENCH_TRACE)
			console.log(
				await page.evaluate(() =>
					performance
						.getEntriesByType('resource')
						.filter((e) => e.name.includes('/ipc/'))
						.map((e) => `${e.name.split('/ipc/')[1]} ${Math.round(e.startTime - window.__wsProbe.firstRowsAt)}..${Math.round(e.responseEnd - window.__wsProbe.firstRowsAt)}`)
						.join('\n')
				)
			);
		await page.evaluate((want) => (window.__wsProbe.want = want), want);
		await page.locator(`[role="columnheader"][data-column-id="prop_${sortBy}"]`).click({ button: 'right' });
		await page.getByRole('menuitem', { name: 'Sort Descending' }).click();
		await page.waitForFunction(() => window.__wsProbe.sawWantAt != null, undefined, TIMEOUT);
		result.sort = await page.evaluate(() => window.__wsProbe.sawWantAt - window.__wsProbe.clickAt);
		return result;
	} finally {
		await context.close();
		await (dirs ? quorex.halt() : quorex.stop());
	}
}

const ms = (n) => (n === null ? 'n/a' : `${Math.round(n)} ms`);

const root = await mkdtemp(path.join(tmpdir(), 'quorex-ws-details-'));
const browser = await launchBrowser();
try {
	const dirs = await makeHomes(root);
	const plain = await makeFolder(COUNT, 'ws-plain');
	const made = await makeFolder(COUNT, 'ws-details');
	plain.folder = await realpath(plain.folder);
	made.folder = await realpath(made.folder);
	try {
		const t0 = Date.now();
		await makeWorkspace(browser, dirs, made.folder, made.names);
		console.log(`set-up: ${COUNT.toLocaleString('en')} members × ${PROPERTIES} values in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
		// The highest first number property sorts first when descending.
		const values = made.names.map((_, i) => valueOf('number', i, 0).valueNumber);
		const want = benchFileName(values.indexOf(Math.max(...values)));
		const ratios = [];
		const cells = [];
		const sorts = [];
		for (let run = 0; run < RUNS; run++) {
			const bare = await measure(browser, null, plain.folder);
			const ws = await measure(browser, dirs, made.folder, { sortBy: propertyId(0), want });
			const ratio = bare.firstRows && ws.firstRows ? ws.firstRows / bare.firstRows : null;
			ratios.push(ratio);
			cells.push(ws.cells);
			sorts.push(ws.sort);
			console.log(
				`run ${run + 1}: first rows ${ms(ws.firstRows)} after the listing request (plain folder ${ms(bare.firstRows)}, ratio ${ratio === null ? 'n/a' : ratio.toFixed(2) + 'x'}); ` +
					`visible cells ready ${ms(ws.cells)} after the first rows; Sort Descending ${ms(ws.sort)} (${load()})`
			);
		}
		const r = median(ratios);
		console.log(
			`median of ${RUNS}: first rows ${r === null ? 'n/a' : r.toFixed(2) + 'x'} of the plain folder (goal ${GOALS.ratio}x); ` +
				`visible cells ${ms(median(cells))} (goal ${GOALS.cells} ms); Sort Descending ${ms(median(sorts))} (goal ${GOALS.sort} ms)`
		);
	} finally {
		await rm(plain.folder, { recursive: true, force: true });
		await rm(made.folder, { recursive: true, force: true });
	}
} finally {
	await browser.close();
	await rm(root, { recursive: true, force: true });
}
