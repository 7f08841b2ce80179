// Pane search and saved-view switches in the real program (`quorex --serve`, binary from QUOREX_BIN)
// driven by headless Chromium. Run from the repository root (not part of `make test`):
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_pane_search.mjs
// 1. On search_bench.mjs's tree of BENCH_FILES (100,000) files, names only: a recursive search
//    typed into the pane's search field; from the last key to the first hit rows painted and to
//    the capped result, less the 200 ms debounce, against `rg --files ROOT | grep -i QUERY` on the
//    same tree (both honour .gitignore and skip hidden files), as a ratio.
// 2. A pill switch on a folder of 10,000 files until its rows repaint, against 100 ms.
import { execFile } from 'node:child_process';
import { rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { callCore } from '../e2e/lib/page.mjs';
import { makeSearchTree } from './support/search_tree.mjs';
import { mainWindowBrowser, makeFolder, median, openProgram } from './support/ui_bench.mjs';

const run = promisify(execFile);
const FILES = Number(process.env.BENCH_FILES ?? 100_000);
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3));
const QUERY = process.env.BENCH_QUERY ?? 'file_9999';
const DEBOUNCE_MS = 200;
const TIMEOUT = { timeout: 120_000 };

const treeRoot = path.join(process.env.BENCH_DIR ?? tmpdir(), `quorex-search-bench-${FILES}-1`);
console.log(`making the tree at ${treeRoot} (kept for later runs)`);
makeSearchTree(treeRoot, FILES, 1);

async function peerSeconds() {
	let best = Infinity;
	for (let i = 0; i <= RUNS; i++) {
		const started = performance.now();
		await run('sh', ['-c', `rg --files "$1" | grep -i -F -- "$2" || true`, 'sh', treeRoot, QUERY], { maxBuffer: 1 << 28 });
		if (i > 0) best = Math.min(best, (performance.now() - started) / 1000);
	}
	return best;
}

// Records, from the page's own clock, the last key in the search field, the first hit row and
// the status line's final count.
function installProbe(query) {
	const w = window;
	w.__searchProbe = { lastKey: null, firstHit: null, done: null };
	document.addEventListener('keydown', (e) => {
		if (e.target?.getAttribute?.('aria-label') === 'Search query') {
			w.__searchProbe.lastKey = performance.now();
			w.__searchProbe.firstHit = null;
			w.__searchProbe.done = null;
		}
	}, true);
	const check = () => {
		const p = w.__searchProbe;
		if (p.lastKey === null) return;
		const rows = document.querySelectorAll('[role="grid"] [role="row"][data-path]');
		if (p.firstHit === null && rows.length > 0 && [...rows].every((r) => r.getAttribute('data-path').toLowerCase().includes(query.toLowerCase())))
			p.firstHit = performance.now();
		const status = document.querySelector('[data-explorer-panel="search"] [role="status"]')?.textContent ?? '';
		if (p.firstHit !== null && p.done === null && /match/.test(status)) p.done = performance.now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
}

async function searchRun(browser) {
	const { quorex, context, page } = await openProgram(browser, { viewport: { width: 1400, height: 900 }, timeout: TIMEOUT });
	try {
		await openInExplorerTab(page, treeRoot);
		await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
		await page.evaluate(installProbe, QUERY);
		await page.locator('.file-browser').first().click({ position: { x: 600, y: 400 } });
		await page.keyboard.press('Control+f');
		const field = page.getByRole('textbox', { name: 'Search query' });
		await field.waitFor(TIMEOUT);
		await page.locator('[data-explorer-panel="search"]').getByRole('switch', { name: 'Recursive' }).or(page.getByLabel('Recursive')).first().click();
		await field.focus();
		await page.keyboard.type(QUERY, { delay: 40 });
		await page.waitForFunction(() => window.__searchProbe.done !== null, undefined, TIMEOUT);
		const p = await page.evaluate(() => window.__searchProbe);
		const status = await page.locator('[data-explorer-panel="search"] [role="status"]').textContent();
		return { firstHit: (p.firstHit - p.lastKey - DEBOUNCE_MS) / 1000, done: (p.done - p.lastKey - DEBOUNCE_MS) / 1000, status };
	} finally {
		await context.close();
		await quorex.stop();
	}
}

async function pillSwitchRun(browser, folder) {
	const { quorex, context, page } = await openProgram(browser, { viewport: { width: 1400, height: 900 }, timeout: TIMEOUT });
	try {
		const views = [
			{ id: '7b000000-0000-4000-8000-0000000000a1', name: 'By name', viewMode: 'details', sortCriteria: [{ property: 'name', order: 'asc' }] },
			{ id: '7b000000-0000-4000-8000-0000000000a2', name: 'Name descending', viewMode: 'details', sortCriteria: [{ property: 'name', order: 'desc' }] }
		];
		await callCore(page, 'set_scope_saved_views_cmd', { scopePath: folder, viewsJson: JSON.stringify(views) });
		await openInExplorerTab(page, folder);
		await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
		const before = await page.locator('[role="grid"] [role="row"][data-path]').first().getAttribute('data-path');
		const pill = page.locator(`[data-saved-view="${views[1].id}"]`);
		await pill.waitFor(TIMEOUT);
		const ms = await page.evaluate(
			([id, before]) =>
				new Promise((resolve) => {
					const started = performance.now();
					const check = () => {
						const first = document.querySelector('[role="grid"] [role="row"][data-path]')?.getAttribute('data-path');
						if (first && first !== before) {
							observer.disconnect();
							requestAnimationFrame(() => resolve(performance.now() - started));
						}
					};
					const observer = new MutationObserver(check);
					observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-path'] });
					document.querySelector(`[data-saved-view="${id}"]`).click();
				}),
			[views[1].id, before]
		);
		return ms;
	} finally {
		await context.close();
		await quorex.stop();
	}
}

const browser = await mainWindowBrowser();
try {
	const peer = await peerSeconds();
	const runs = [];
	for (let i = 0; i < RUNS; i++) runs.push(await searchRun(browser));
	const firstHit = median(runs.map((r) => r.firstHit));
	const done = median(runs.map((r) => r.done));
	console.log(`pane search "${QUERY}" in ${FILES} files (${runs.at(-1).status})`);
	console.log(`  first hit rows ${firstHit.toFixed(3)} s, capped result ${done.toFixed(3)} s after the debounce`);
	console.log(`  rg --files | grep -i ${peer.toFixed(3)} s`);
	console.log(`  ratio first hit / peer ${(firstHit / peer).toFixed(2)}, result / peer ${(done / peer).toFixed(2)}`);

	const { folder } = await makeFolder(10_000, 'pill');
	try {
		const switches = [];
		for (let i = 0; i < RUNS; i++) switches.push(await pillSwitchRun(browser, folder));
		const ms = median(switches);
		console.log(`pill switch on 10,000 files: ${ms.toFixed(0)} ms until the rows repaint (goal 100 ms, ratio ${(ms / 100).toFixed(2)})`);
	} finally {
		await rm(folder, { recursive: true, force: true });
	}
} finally {
	await browser.close();
}
