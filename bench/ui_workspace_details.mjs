// A Workspace Folder of 10,000 members × 20 properties, every cell filled and every column shown,
// opened in an Explorer tab of the real program (`quorex --serve`, binary from QUOREX_BIN) driven
// by headless Chromium. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_workspace_details.mjs [count]
// Each figure is the median of BENCH_RUNS (3) fresh programs on the same folders and home.
// BENCH_TRACE=1 prints each run's channel calls against the first rows; BENCH_SHOT=file.png keeps
// a screenshot when the first rows never come; BENCH_PROFILE=<folder> writes a CPU profile of each
// sort there; BENCH_KEEP=<folder> keeps the Workspace Folder and its homes there for the next runs.
// Goals: first rows within 1.2× of the same folder without Workspace data; the visible cells
// ready within 250 ms of the first rows; "Sort Descending" on a number, a text, a date, a select
// and a checkbox column each sorted within 400 ms with no task of the page over 100 ms; Ctrl+A
// over every row drawn selected within 100 ms.
import { mkdir, realpath, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { benchTimeout, load, mainWindowBrowser, makeFolder, median, openProgram } from './support/ui_bench.mjs';
import { OPTIONS, PROPERTIES, TYPES, preparedWorkspace, propertyId, valueOf } from './support/workspace_bench.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3));
const TIMEOUT = benchTimeout(120_000);
const GOALS = { ratio: 1.2, cells: 250, sort: 400, task: 100, selectAll: 100 };
const PROFILE_DIR = process.env.BENCH_PROFILE ? path.resolve(process.env.BENCH_PROFILE) : null;
// One column of each kind, sorted in turn.
const SORTED = ['number', 'text', 'date', 'select', 'boolean'].map((type) => TYPES.indexOf(type));

// From the page's own clock: when the first row of the folder is in the document, when every
// visible row shows all its property cells filled, and when the first row shows a wanted name.
function installProbe(folder) {
	const prefix = folder + '/';
	const w = window;
	performance.setResourceTimingBufferSize(1_000_000);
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
			// A checkbox cell shows its box, every other cell its text.
			const filled = (c) => (c.textContent ?? '').trim() !== '' || c.querySelector('[role="checkbox"]') !== null;
			if (cells.length > 0 && cells.every(filled)) probe.cellsAt = performance.now();
		}
		if (probe.want !== null && probe.sawWantAt === null && p === prefix + probe.want) probe.sawWantAt = performance.now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['data-path'] });
	w.addEventListener('click', () => (w.__wsProbe.clickAt ??= performance.now()), true);
	// The longest task of the page from the click to a second after the sorted first row.
	w.__wsProbe.longestTask = 0;
	new PerformanceObserver((list) => {
		const probe = w.__wsProbe;
		for (const task of list.getEntries()) {
			if (probe.clickAt !== null && task.startTime + task.duration >= probe.clickAt && (probe.sawWantAt === null || task.startTime <= probe.sawWantAt + 1000))
				probe.longestTask = Math.max(probe.longestTask, task.duration);
		}
	}).observe({ type: 'longtask', buffered: true });
	// Ctrl+A: from the key press to the frame after every drawn row shows selected.
	w.__selectAll = { keyAt: null, at: null };
	w.addEventListener('keydown', (e) => {
		if (e.key === 'a' && e.ctrlKey) w.__selectAll = { keyAt: performance.now(), at: null };
	}, true);
	const selectedCheck = () => {
		const s = w.__selectAll;
		if (s.keyAt === null || s.at !== null) return;
		const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')];
		if (rows.length > 0 && rows.every((r) => r.getAttribute('aria-selected') === 'true')) {
			s.at = -1;
			requestAnimationFrame(() => (s.at = performance.now()));
		}
	};
	new MutationObserver(selectedCheck).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-selected'] });
}

async function profiled(page, name, step) {
	if (!PROFILE_DIR) return step();
	const cdp = await page.context().newCDPSession(page);
	await cdp.send('Profiler.enable');
	await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
	await cdp.send('Profiler.start');
	try {
		return await step();
	} finally {
		const { profile } = await cdp.send('Profiler.stop');
		await mkdir(PROFILE_DIR, { recursive: true });
		await writeFile(path.join(PROFILE_DIR, `${name}.cpuprofile`), JSON.stringify(profile));
		await cdp.detach();
	}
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

let runLabel = 'run';

async function measure(browser, dirs, folder, { wants } = {}) {
	// The plain folder runs in fresh homes, so no session of the other folder comes back.
	const { quorex, context, page } = await openProgram(browser, { options: dirs ? { dirs } : {}, viewport: { width: 1600, height: 900 }, timeout: TIMEOUT });
	try {
		await page.addInitScript(installProbe, folder);
		await profiled(page, `${runLabel}-first-rows-${dirs ? 'workspace' : 'plain'}`, () => openInExplorerTab(page, folder).then(() => page.waitForFunction(() => window.__wsProbe?.firstRowsAt != null, undefined, TIMEOUT)));
		await page.waitForFunction(() => window.__wsProbe?.firstRowsAt != null, undefined, TIMEOUT).catch(async (e) => {
			if (process.env.BENCH_SHOT) {
				await page.screenshot({ path: process.env.BENCH_SHOT });
				console.log(await page.evaluate(() => JSON.stringify({ probe: window.__wsProbe, rows: [...document.querySelectorAll('[role="row"][data-path]')].slice(0, 2).map((r) => [r.getAttribute('data-path'), r.getAttribute('aria-rowindex'), r.closest('[role="grid"]') !== null]) })));
			}
			throw e;
		});
		const firstRowsAt = await page.evaluate(() => window.__wsProbe.firstRowsAt);
		const start = await listingRequestStart(page, firstRowsAt);
		const result = { firstRows: start === null ? null : firstRowsAt - start, cells: null, sorts: null, selectAll: null };
		if (!wants) return result;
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
		result.sorts = [];
		for (const [i, p] of SORTED.entries()) {
			await page.evaluate((want) => Object.assign(window.__wsProbe, { want, sawWantAt: null, clickAt: null, longestTask: 0 }), wants[i]);
			await page.locator(`[role="columnheader"][data-column-id="prop_${propertyId(p)}"]`).click({ button: 'right' });
			const item = page.getByRole('menuitem', { name: 'Sort Descending' });
			await item.waitFor(TIMEOUT);
			await profiled(page, `${runLabel}-sort-${TYPES[p]}`, async () => {
				await item.click();
				await page.waitForFunction(() => window.__wsProbe.sawWantAt != null, undefined, TIMEOUT);
				// The worker's full order arrives and is drawn after the first rows: its tasks count too.
				await page.waitForTimeout(1000);
			});
			result.sorts.push(await page.evaluate(() => ({ ms: window.__wsProbe.sawWantAt - window.__wsProbe.clickAt, task: window.__wsProbe.longestTask })));
			if (process.env.BENCH_TRACE) {
				const calls = await page.evaluate(() =>
					performance
						.getEntriesByType('resource')
						.filter((e) => e.name.includes('/ipc/') && e.responseEnd >= window.__wsProbe.clickAt)
						.map((e) => `${e.name.split('/ipc/')[1]} ${Math.round(e.startTime - window.__wsProbe.clickAt)}..${Math.round(e.responseEnd - window.__wsProbe.clickAt)} (${e.encodedBodySize} bytes)`)
						.join('; ')
				);
				console.log(`sort by ${TYPES[p]}: ${Math.round(result.sorts.at(-1).ms)} ms, longest task ${Math.round(result.sorts.at(-1).task)} ms; calls after the click: ${calls}`);
			}
		}
		// A click on the name's cell away from its text selects the row and leaves no editor open.
		await page.locator('[role="grid"] [role="row"][data-path] [data-column-id="name"]').first().click({ position: { x: 8, y: 8 } });
		await profiled(page, `${runLabel}-select-all`, async () => {
			await page.keyboard.press('Control+a');
			await page.waitForFunction(() => window.__selectAll.at > 0, undefined, { timeout: 30_000 }).catch(async (error) => {
				const rows = await page.evaluate(() => [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].map((r) => r.getAttribute('aria-selected')));
				console.log(`Ctrl+A: ${rows.filter((s) => s === 'true').length} of ${rows.length} drawn rows selected`);
				if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
				throw error;
			});
		});
		result.selectAll = await page.evaluate(() => window.__selectAll.at - window.__selectAll.keyAt);
		return result;
	} finally {
		await context.close();
		await (dirs ? quorex.halt() : quorex.stop());
	}
}

const ms = (n) => (n === null ? 'n/a' : `${Math.round(n)} ms`);

const browser = await mainWindowBrowser();
try {
	const made = await preparedWorkspace(browser, 'ws-details', COUNT);
	const plain = await makeFolder(COUNT, 'ws-plain');
	plain.folder = await realpath(plain.folder);
	try {
		if (made.setUpSeconds !== null) console.log(`set-up: ${COUNT.toLocaleString('en')} members × ${PROPERTIES} values in ${made.setUpSeconds.toFixed(1)} s`);
		// The member each descending sort puts first: the highest value, ties by name.
		const collator = new Intl.Collator('en', { numeric: false });
		const keyOf = (type, i, p) => {
			const v = valueOf(type, i, p);
			if (type === 'select') return i % OPTIONS.length;
			if (type === 'boolean') return v.valueBoolean ? 1 : 0;
			return v.valueNumber ?? v.valueDate ?? v.valueText;
		};
		const wants = SORTED.map((p) => {
			const compare = (a, b) => {
				const ka = keyOf(TYPES[p], a, p);
				const kb = keyOf(TYPES[p], b, p);
				const byValue = typeof ka === 'string' ? collator.compare(kb, ka) : kb - ka;
				return byValue || collator.compare(made.names[a], made.names[b]);
			};
			return made.names[made.names.map((_, i) => i).sort(compare)[0]];
		});
		const rows = [];
		for (let run = 0; run < RUNS; run++) {
			runLabel = `run${run + 1}`;
			const bare = await measure(browser, null, plain.folder);
			const ws = await measure(browser, made.dirs, made.folder, { wants });
			const ratio = bare.firstRows && ws.firstRows ? ws.firstRows / bare.firstRows : null;
			rows.push({ ratio, cells: ws.cells, sorts: ws.sorts, selectAll: ws.selectAll });
			const sorts = ws.sorts.map((s, i) => `${TYPES[SORTED[i]]} ${ms(s.ms)} (longest task ${ms(s.task)})`).join(', ');
			console.log(
				`run ${run + 1}: first rows ${ms(ws.firstRows)} after the listing request (plain folder ${ms(bare.firstRows)}, ratio ${ratio === null ? 'n/a' : ratio.toFixed(2) + 'x'}); ` +
					`visible cells ready ${ms(ws.cells)} after the first rows; Sort Descending: ${sorts}; Ctrl+A ${ms(ws.selectAll)} (${load()})`
			);
		}
		const r = median(rows.map((x) => x.ratio));
		const sorts = SORTED.map((p, i) => `${TYPES[p]} ${ms(median(rows.map((x) => x.sorts[i].ms)))} (task ${ms(median(rows.map((x) => x.sorts[i].task)))})`).join(', ');
		console.log(
			`median of ${RUNS}: first rows ${r === null ? 'n/a' : r.toFixed(2) + 'x'} of the plain folder (goal ${GOALS.ratio}x); ` +
				`visible cells ${ms(median(rows.map((x) => x.cells)))} (goal ${GOALS.cells} ms); ` +
				`Sort Descending ${sorts} (goal ${GOALS.sort} ms, no task over ${GOALS.task} ms); ` +
				`Ctrl+A ${ms(median(rows.map((x) => x.selectAll)))} (goal ${GOALS.selectAll} ms)`
		);
	} finally {
		await rm(plain.folder, { recursive: true, force: true });
		await made.remove();
	}
} finally {
	await browser.close();
}
