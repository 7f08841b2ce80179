// Time to first rows and name-descending sort time of an Explorer tab on folders of 10,000 and
// 100,000 files, in the real program (`quorex --serve`, binary from QUOREX_BIN) driven by headless
// Chromium, divided by the bare `read_directory` call from the page and from a plain HTTP client
// outside it (goal: 1.5x the latter), with the load. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_first_rows.mjs [sizes…]
// Each size is measured BENCH_RUNS times (3), each time in a fresh program and page.
// `make bench-ui` runs it together with the interface's sort/group benchmarks.
import { rm } from 'node:fs/promises';

import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { bareListing, benchTimeout, load, mainWindowBrowser, makeFolder, openProgram, plainListing } from './support/ui_bench.mjs';

const SIZES = process.argv.slice(2).map(Number).filter((n) => n > 0);
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3));
const TIMEOUT = benchTimeout(120_000);

// Records, from the page's own clock, when the first row of `folder` is in the document and when
// the first row shows a given name, so the figures exclude Playwright's polling.
function installProbe(folder) {
	const prefix = folder + '/';
	const w = window;
	w.__rowsProbe = { folder, firstRowsAt: null, want: null, sawWantAt: null, clickAt: null };
	const check = () => {
		const probe = w.__rowsProbe;
		const first = document.querySelector('[role="grid"] [role="row"][data-path][aria-rowindex="1"]') ??
			document.querySelector('[role="grid"] [role="row"][data-path]');
		if (!first) return;
		const p = first.getAttribute('data-path') ?? '';
		if (probe.firstRowsAt === null && p.startsWith(prefix)) probe.firstRowsAt = performance.now();
		if (probe.want !== null && probe.sawWantAt === null && p === prefix + probe.want) probe.sawWantAt = performance.now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-path'] });
	w.addEventListener('click', () => (w.__rowsProbe.clickAt ??= performance.now()), true);
	// The longest stretch the page could not answer input while the sort ran.
	w.__rowsProbe.longestTaskDuringSort = 0;
	new PerformanceObserver((list) => {
		const probe = w.__rowsProbe;
		for (const task of list.getEntries()) {
			if (probe.clickAt !== null && task.startTime + task.duration >= probe.clickAt && (probe.sawWantAt === null || task.startTime <= probe.sawWantAt + 1000))
				probe.longestTaskDuringSort = Math.max(probe.longestTaskDuringSort, task.duration);
		}
	}).observe({ type: 'longtask', buffered: true });
}

// The listing request that the first rows came from: the last one answered before them.
const listingRequest = (page, before) =>
	page.evaluate((before) => {
		const last = performance
			.getEntriesByType('resource')
			.filter((e) => e.name.includes('/ipc/open_directory_cmd') && e.responseEnd <= before)
			.sort((a, b) => a.responseEnd - b.responseEnd)
			.at(-1);
		return last ? { start: last.startTime, end: last.responseEnd } : null;
	}, before);

async function measure(browser, { folder, names }, count) {
	const { quorex, context, page } = await openProgram(browser, { viewport: { width: 1400, height: 900 }, timeout: TIMEOUT });
	try {
		await page.addInitScript(installProbe, folder);
		await openInExplorerTab(page, folder);
		await page.waitForFunction(() => window.__rowsProbe?.firstRowsAt != null, undefined, TIMEOUT);
		const firstRowsAt = await page.evaluate(() => window.__rowsProbe.firstRowsAt);
		const request = await listingRequest(page, firstRowsAt);

		const collator = new Intl.Collator(undefined, { numeric: false });
		const last = [...names].sort(collator.compare).at(-1);
		await page.evaluate((want) => (window.__rowsProbe.want = want), last);
		await page.locator('[role="columnheader"][data-column-id="name"]').click({ modifiers: ['Control'] });
		await page.waitForFunction(() => window.__rowsProbe.sawWantAt != null, undefined, TIMEOUT);
		// Let the worker's full order arrive and render, so its task counts too.
		await page.waitForTimeout(1500);
		const { sort, longest } = await page.evaluate(() => ({
			sort: window.__rowsProbe.sawWantAt - window.__rowsProbe.clickAt,
			longest: window.__rowsProbe.longestTaskDuringSort
		}));
		const bare = await bareListing(page, folder);
		const plain = await plainListing(page, quorex.origin, folder);
		return {
			count,
			firstRowsAt,
			afterRequest: request === null ? null : firstRowsAt - request.start,
			afterReply: request === null ? null : firstRowsAt - request.end,
			bare,
			plain,
			sort,
			longest
		};
	} finally {
		await context.close();
		await quorex.stop();
	}
}

const ms = (n) => (n === null ? 'n/a' : `${Math.round(n)} ms`);

const browser = await mainWindowBrowser();
try {
	for (const count of SIZES.length ? SIZES : [10_000, 100_000]) {
		const made = await makeFolder(count, 'first-rows');
		const ratios = [];
		try {
			// Each run is a fresh program and page on the same folder.
			for (let run = 0; run < RUNS; run++) {
				const r = await measure(browser, made, count);
				const ratio = r.afterRequest === null ? null : r.afterRequest / r.bare.call;
				const plainRatio = r.afterRequest === null ? null : r.afterRequest / r.plain.call;
				if (plainRatio !== null) ratios.push(plainRatio);
				console.log(
					`${count.toLocaleString('en')} entries: first rows ${ms(r.afterRequest)} after the listing request ` +
						`(${ms(r.firstRowsAt)} after page load, ${ms(r.afterReply)} after the reply); ` +
						`bare read_directory call ${ms(r.bare.call)} (${(r.bare.bytes / 1e6).toFixed(1)} MB, parse ${ms(r.bare.parse)} more): ` +
						`ratio ${ratio === null ? 'n/a' : `${ratio.toFixed(2)}x`}; ` +
						`plain client's read_directory ${ms(r.plain.call)}: ratio ${plainRatio === null ? 'n/a' : `${plainRatio.toFixed(2)}x`} (goal 1.5x), ${load()}; name-descending sort ${ms(r.sort)} (longest main-thread task meanwhile ${ms(r.longest)})`
				);
			}
		} finally {
			await rm(made.folder, { recursive: true, force: true });
		}
		if (ratios.length > 1) {
			const sorted = [...ratios].sort((a, b) => a - b);
			console.log(`${count.toLocaleString('en')} entries: median ratio to the plain client ${sorted[sorted.length >> 1].toFixed(2)}x over ${ratios.length} runs (${sorted[0].toFixed(2)}x to ${sorted.at(-1).toFixed(2)}x)`);
		}
	}
} finally {
	await browser.close();
}
