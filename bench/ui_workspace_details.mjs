// A Workspace Folder of 10,000 members × 20 properties, every cell filled and every column shown,
// opened in an Explorer tab of the real program (`quorex --serve`, binary from QUOREX_BIN) driven
// by headless Chromium. Run from the repository root:
//   QUOREX_BIN=build/test/quorex node bench/ui_workspace_details.mjs [count]
// Each figure is the median of BENCH_RUNS (3) fresh programs on the same folders and home.
// BENCH_TRACE=1 prints each run's channel calls against the first rows; BENCH_SHOT=file.png keeps
// a screenshot when the first rows never come; BENCH_PROFILE=<folder> writes a CPU profile of each
// sort there (with BENCH_CELLS, of the open to the visible cells), beside its moments and channel
// calls; BENCH_KEEP=<folder> keeps the Workspace Folder and its homes there for the next runs;
// BENCH_FIRST_ROWS=1 times the first rows alone (no sorts, Ctrl+A, filter or group); BENCH_CELLS=1
// times the Workspace Folder's visible cells alone, after its first rows and from its first request.
// Goals: first rows within 1.2× of the same folder without Workspace data, with the saved view
// sorted by name and again with it sorted by a number property (its first row the sort's first),
// both from the listing request and end to end (from the page's first request naming the folder);
// the visible cells ready within 250 ms of the first rows; "Sort Descending" on a number, a text,
// a date, a select and a checkbox column each sorted within 400 ms with no task of the page over
// 100 ms; Ctrl+A over every row drawn selected within 100 ms; a Select filter chosen in Sort &
// filter, the filter cleared, and a group by the Select, each drawn within 400 ms with no task
// over 100 ms.
import { mkdir, realpath, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { callCore } from '../e2e/lib/page.mjs';
import { allColumnsView } from '../e2e/lib/workspace.mjs';
import { benchTimeout, load, mainWindowBrowser, makeFolder, median, openProgram } from './support/ui_bench.mjs';
import { OPTIONS, PROPERTIES, TYPES, preparedWorkspace, propertyId, valueOf } from './support/workspace_bench.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3));
const TIMEOUT = benchTimeout(120_000);
const GOALS = { ratio: 1.2, cells: 250, sort: 400, task: 100, selectAll: 100, filter: 400 };
const SELECT = TYPES.indexOf('select');
const FIRST_ROWS_ONLY = process.env.BENCH_FIRST_ROWS === '1';
const CELLS_ONLY = process.env.BENCH_CELLS === '1';
const PROFILE_DIR = process.env.BENCH_PROFILE ? path.resolve(process.env.BENCH_PROFILE) : null;
// One column of each kind, sorted in turn.
const SORTED = ['number', 'text', 'date', 'select', 'boolean'].map((type) => TYPES.indexOf(type));

// From the page's own clock: when the first row of the folder is in the document, when every
// visible row shows all its property cells filled, and when the first row shows a wanted name.
function installProbe([folder, firstWant, marked]) {
	const prefix = folder + '/';
	const w = window;
	performance.setResourceTimingBufferSize(1_000_000);
	w.__wsProbe = { firstRowsAt: null, cellsAt: null, want: null, sawWantAt: null, clickAt: null, folderAskedAt: null };
	// End to end: from the page's first request naming the folder (its listing read early, its
	// Workspace check or its catalog, whichever goes first).
	const named = JSON.stringify(folder).slice(1, -1);
	const fetchOf = w.fetch.bind(w);
	w.fetch = (input, init) => {
		const probe = w.__wsProbe;
		if (probe.folderAskedAt === null && String(input).includes('/ipc/')) {
			const body = init?.body;
			const text = typeof body === 'string' ? body : body instanceof ArrayBuffer || ArrayBuffer.isView(body) ? new TextDecoder().decode(body) : '';
			if (text.includes(named)) probe.folderAskedAt = performance.now();
		}
		return fetchOf(input, init);
	};
	// A timed step: armed with the test that tells it is drawn; from its click or key to the frame
	// after, and its longest task until a second later.
	w.__step = null;
	w.__armStep = (source) => (w.__step = { done: new Function(`return (${source})`)(), startAt: null, doneAt: null, paintAt: null, longest: 0 });
	const stepStart = () => {
		if (w.__step && w.__step.startAt === null) w.__step.startAt = performance.now();
	};
	w.addEventListener('pointerdown', stepStart, true);
	w.addEventListener('keydown', stepStart, true);
	const stepCheck = () => {
		const s = w.__step;
		if (!s || s.startAt === null || s.doneAt !== null || !s.done()) return;
		s.doneAt = performance.now();
		requestAnimationFrame(() => (s.paintAt = performance.now()));
	};
	new MutationObserver(stepCheck).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
	const check = () => {
		const probe = w.__wsProbe;
		const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')];
		const first = rows.find((r) => r.getAttribute('aria-rowindex') === '1') ?? rows[0];
		if (!first) return;
		const p = first.getAttribute('data-path') ?? '';
		if (probe.firstRowsAt === null && (firstWant ? p === prefix + firstWant : p.startsWith(prefix))) {
			probe.firstRowsAt = performance.now();
			// A profiled run marks the moment in the profile too, so the two clocks can be lined up.
			if (marked) (function benchFirstRowsSeen() { const until = performance.now() + 2; while (performance.now() < until); })();
		}
		if (probe.firstRowsAt !== null && probe.cellsAt === null && cellsFrame === 0) cellsFrame = requestAnimationFrame(cellsCheck);
		if (probe.want !== null && probe.sawWantAt === null && p === prefix + probe.want) probe.sawWantAt = performance.now();
	};
	// Whether every visible row shows its property cells, once a frame after a change: measuring the
	// rows' positions at each change would force a layout of the page's own drawing task each time,
	// timing the probe beside the program. The frame's start is when the cells are shown.
	let cellsFrame = 0;
	const cellsCheck = () => {
		cellsFrame = 0;
		const probe = w.__wsProbe;
		if (probe.cellsAt !== null) return;
		const height = window.innerHeight;
		const visible = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].filter((r) => {
			const box = r.getBoundingClientRect();
			return box.bottom > 0 && box.top < height;
		});
		const cells = visible.flatMap((r) => [...r.querySelectorAll('[role="gridcell"][data-column-id^="prop_"]')]);
		// A checkbox cell shows its box, every other cell its text.
		const filled = (c) => (c.textContent ?? '').trim() !== '' || c.querySelector('[role="checkbox"]') !== null;
		if (cells.length > 0 && cells.every(filled)) probe.cellsAt = performance.now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['data-path'] });
	w.addEventListener('click', () => (w.__wsProbe.clickAt ??= performance.now()), true);
	// The longest task of the page from the click to a second after the sorted first row.
	w.__wsProbe.longestTask = 0;
	new PerformanceObserver((list) => {
		const probe = w.__wsProbe;
		for (const task of list.getEntries()) {
			const s = w.__step;
			if (s && s.startAt !== null && task.startTime + task.duration >= s.startAt && (s.doneAt === null || task.startTime <= s.doneAt + 1000))
				s.longest = Math.max(s.longest, task.duration);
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

// When a function of `name` first ran in the profile, in ms after its start; null when it never did.
function sampledAt(profile, name) {
	const ids = new Set(profile.nodes.filter((n) => n.callFrame.functionName === name).map((n) => n.id));
	let t = profile.startTime;
	for (let i = 0; i < profile.samples.length; i++) {
		t += profile.timeDeltas[i];
		if (ids.has(profile.samples[i])) return (t - profile.startTime) / 1000;
	}
	return null;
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
		// The step may load the page again: its clock is read at the profile's end and counted back.
		const t1 = await page.evaluate(() => performance.now()).catch(() => null);
		const { profile } = await cdp.send('Profiler.stop');
		// Counted back from the profile's end, the page's clock runs late by the round trips between;
		// the first rows' mark in the profile lines the clocks up where the run has one.
		const firstRowsAt = await page.evaluate(() => window.__wsProbe?.firstRowsAt ?? null).catch(() => null);
		const markedAt = sampledAt(profile, 'benchFirstRowsSeen');
		const t0 = markedAt !== null && firstRowsAt !== null ? firstRowsAt - markedAt : t1 === null ? 0 : t1 - (profile.endTime - profile.startTime) / 1000;
		// Beside it, the probe's moments and the channel calls, in ms after the profile's start.
		const marks = await page.evaluate((t0) => {
			const probe = window.__wsProbe ?? {};
			const at = (t) => (t == null ? null : Math.round(t - t0));
			return {
				folderAsked: at(probe.folderAskedAt),
				firstRows: at(probe.firstRowsAt),
				cells: at(probe.cellsAt),
				calls: performance
					.getEntriesByType('resource')
					.filter((e) => e.startTime >= t0 && e.name.includes('/ipc/'))
					.map((e) => ({ call: e.name.split('/ipc/')[1], start: at(e.startTime), end: at(e.responseEnd) }))
			};
		}, t0);
		await mkdir(PROFILE_DIR, { recursive: true });
		await writeFile(path.join(PROFILE_DIR, `${name}.cpuprofile`), JSON.stringify(profile));
		await writeFile(path.join(PROFILE_DIR, `${name}.marks.json`), JSON.stringify(marks, null, '\t'));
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

// A Workspace Folder's catalog (its open snapshot, with the values the view arranges by), asked
// beside its listing: how long that read took, and its start to the first rows.
const catalogTime = (page, before) =>
	page.evaluate((before) => {
		const last = performance
			.getEntriesByType('resource')
			.filter((e) => e.name.includes('/ipc/get_workspace_open_snapshot_cmd') && e.responseEnd <= before)
			.at(-1);
		return last ? { read: last.responseEnd - last.startTime, toFirstRows: before - last.startTime } : null;
	}, before);

let runLabel = 'run';

/** Times `act` to the frame after `done` (run in the page) holds; answers that time and the longest task. */
async function timedStep(page, name, done, act) {
	await page.evaluate((source) => window.__armStep(source), done.toString());
	return profiled(page, `${runLabel}-${name}`, async () => {
		await act();
		await page.waitForFunction(() => window.__step.paintAt !== null, undefined, TIMEOUT).catch(async (error) => {
			const seen = await page.evaluate(() => ({
				rows: document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount'),
				groups: document.querySelectorAll('[data-group-id]').length,
				step: { ...window.__step, done: undefined }
			}));
			console.log(`${name}: not drawn; the page shows ${JSON.stringify(seen)}`);
			if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
			throw error;
		});
		await page.waitForTimeout(1000);
		const result = await page.evaluate(() => ({ ms: window.__step.paintAt - window.__step.startAt, task: window.__step.longest }));
		if (process.env.BENCH_TRACE) {
			const calls = await page.evaluate(() =>
				performance
					.getEntriesByType('resource')
					.filter((e) => e.name.includes('/ipc/') && e.responseEnd >= window.__step.startAt)
					.map((e) => `${e.name.split('/ipc/')[1]} ${Math.round(e.startTime - window.__step.startAt)}..${Math.round(e.responseEnd - window.__step.startAt)} (${e.encodedBodySize} bytes)`)
					.join('; ')
			);
			console.log(`${name}: ${Math.round(result.ms)} ms, longest task ${Math.round(result.task)} ms; calls after the start: ${calls}`);
		}
		return result;
	});
}

// The rows the grid says it lists, and every drawn row's cell of a column.
const listedRows = () => Number(document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') ?? -1);

async function chooseOption(page, scope, label, option) {
	await scope.getByRole('button', { name: label }).last().click();
	const item = page.getByRole('option', { name: option, exact: true });
	await item.waitFor(TIMEOUT);
	return item;
}

/** A Select filter chosen in Sort & filter, the filter cleared, then a group by the Select. */
async function filterAndGroup(page, count) {
	const done = Array.from({ length: count }, (_, i) => i).filter((i) => i % OPTIONS.length === OPTIONS.indexOf('Done')).length;
	await page.getByRole('toolbar', { name: 'Saved views and explorer controls' }).getByRole('button', { name: 'Sort & filter' }).click();
	const panel = page.locator('[data-explorer-panel="sort-filter"]');
	await panel.waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Filter', exact: true }).click();
	await (await chooseOption(page, panel, 'Filter field', `P${SELECT}`)).click();
	// The values the filter reads come once its field is chosen.
	await page.waitForTimeout(2000);
	const value = await chooseOption(page, panel, 'Filter value', 'Done');
	const filter = await timedStep(page, 'filter', new Function(`return () => (${listedRows})() === ${done}`)(), () => value.click());
	const clear = panel.getByRole('button', { name: 'Clear', exact: true });
	const cleared = await timedStep(page, 'filter-cleared', new Function(`return () => (${listedRows})() === ${count}`)(), () => clear.click());
	const groupBy = await chooseOption(page, panel, 'Group by', `P${SELECT}`);
	// The first group's header (the rows below it fill the screen) reads its count.
	const drafts = Array.from({ length: count }, (_, i) => i).filter((i) => i % OPTIONS.length === 0).length;
	const grouped = await timedStep(
		page,
		'group',
		new Function(`return () => [...document.querySelectorAll('[role="grid"] [data-group-id] .details__group-count')].some((c) => c.textContent.trim() === '${drafts}')`)(),
		() => groupBy.click()
	);
	await (await chooseOption(page, panel, 'Group by', 'None')).click();
	await panel.getByRole('button', { name: 'Close Sort' }).click();
	return { filter, cleared, grouped };
}

async function measure(browser, dirs, folder, { wants, firstWant, view } = {}) {
	// The plain folder runs in fresh homes, so no session of the other folder comes back.
	const { quorex, context, page } = await openProgram(browser, { options: dirs ? { dirs } : {}, viewport: { width: 1600, height: 900 }, timeout: TIMEOUT });
	try {
		// The folder's one saved view, as this run wants it.
		if (view) await callCore(page, 'save_workspace_view_cmd', { path: folder, view });
		await page.addInitScript(installProbe, [folder, firstWant ?? null, PROFILE_DIR !== null]);
		await profiled(page, `${runLabel}-first-rows-${firstWant ? 'sorted' : dirs ? 'workspace' : 'plain'}`, () => openInExplorerTab(page, folder).then(() => page.waitForFunction((toCells) => window.__wsProbe?.firstRowsAt != null && (!toCells || window.__wsProbe.cellsAt != null), Boolean(wants && CELLS_ONLY), TIMEOUT)));
		await page.waitForFunction(() => window.__wsProbe?.firstRowsAt != null, undefined, TIMEOUT).catch(async (e) => {
			if (process.env.BENCH_SHOT) {
				await page.screenshot({ path: process.env.BENCH_SHOT });
				console.log(await page.evaluate(() => JSON.stringify({ probe: window.__wsProbe, rows: [...document.querySelectorAll('[role="row"][data-path]')].slice(0, 2).map((r) => [r.getAttribute('data-path'), r.getAttribute('aria-rowindex'), r.closest('[role="grid"]') !== null]) })));
			}
			throw e;
		});
		const firstRowsAt = await page.evaluate(() => window.__wsProbe.firstRowsAt);
		const start = await listingRequestStart(page, firstRowsAt);
		const askedAt = await page.evaluate(() => window.__wsProbe.folderAskedAt);
		const result = {
			firstRows: start === null ? null : firstRowsAt - start,
			endToEnd: askedAt === null ? null : firstRowsAt - askedAt,
			catalog: await catalogTime(page, firstRowsAt),
			cells: null,
			sorts: null,
			selectAll: null,
			filter: null
		};
		if (process.env.BENCH_TRACE && dirs)
			console.log(
				await page.evaluate(() =>
					performance
						.getEntriesByType('resource')
						.filter((e) => e.name.includes('/ipc/'))
						.map((e) => `${e.name.split('/ipc/')[1]} ${Math.round(e.startTime - window.__wsProbe.firstRowsAt)}..${Math.round(e.responseEnd - window.__wsProbe.firstRowsAt)}`)
						.join('\n')
				)
			);
		if (!wants) return result;
		await page.waitForFunction(() => window.__wsProbe.cellsAt != null, undefined, TIMEOUT);
		result.cells = await page.evaluate(() => window.__wsProbe.cellsAt - window.__wsProbe.firstRowsAt);
		result.cellsEndToEnd = askedAt === null ? null : await page.evaluate(() => window.__wsProbe.cellsAt - window.__wsProbe.folderAskedAt);
		if (CELLS_ONLY) return result;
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
		await page.evaluate(() => window.__armStep('() => false'));
		await profiled(page, `${runLabel}-select-all`, async () => {
			await page.keyboard.press('Control+a');
			await page.waitForFunction(() => window.__selectAll.at > 0, undefined, { timeout: 30_000 }).then(() => page.waitForTimeout(1000)).catch(async (error) => {
				const rows = await page.evaluate(() => [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].map((r) => r.getAttribute('aria-selected')));
				console.log(`Ctrl+A: ${rows.filter((s) => s === 'true').length} of ${rows.length} drawn rows selected`);
				if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
				throw error;
			});
		});
		result.selectAll = await page.evaluate(() => ({ ms: window.__selectAll.at - window.__selectAll.keyAt, task: window.__step.longest }));
		await page.keyboard.press('Escape');
		result.filter = await filterAndGroup(page, COUNT);
		return result;
	} finally {
		await context.close();
		await (dirs ? quorex.halt() : quorex.stop());
	}
}

const ms = (n) => (n === null ? 'n/a' : `${Math.round(n)} ms`);
const catalogLine = (r) => (r.catalog ? `catalog read ${ms(r.catalog.read)} with its values, ${ms(r.catalog.toFirstRows)} from its request to the first rows` : 'no catalog read');
const fixed = (r) => (r === null ? 'n/a' : `${r.toFixed(2)}x`);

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
		const columns = ['name', ...TYPES.map((_, p) => `prop_${propertyId(p)}`)];
		const byName = allColumnsView(columns, { nameWidth: 220, width: 90 });
		const byNumber = { ...byName, sortCriteria: [{ property: propertyId(SORTED[0]), order: 'desc' }] };
		const ratioOf = (a, b) => (a.firstRows && b.firstRows ? a.firstRows / b.firstRows : null);
		const endRatioOf = (a, b) => (a.endToEnd && b.endToEnd ? a.endToEnd / b.endToEnd : null);
		const endToEnd = (bare, ws, sorted) => ({
			plain: bare.endToEnd,
			workspace: ws.endToEnd,
			sorted: sorted.endToEnd,
			ratio: endRatioOf(ws, bare),
			sortedRatio: endRatioOf(sorted, bare)
		});
		const endLine = (e) =>
			`end to end from the first request naming the folder: plain folder ${ms(e.plain)}, Workspace ${ms(e.workspace)} (ratio ${fixed(e.ratio)}), with a stored sort by a number ${ms(e.sorted)} (ratio ${fixed(e.sortedRatio)})`;
		const rows = [];
		for (let run = 0; run < RUNS; run++) {
			runLabel = `run${run + 1}`;
			if (CELLS_ONLY) {
				await made.freshHomes();
				const ws = await measure(browser, made.dirs, made.folder, { wants, view: byName });
				rows.push(ws);
				console.log(`run ${run + 1}: first rows ${ms(ws.endToEnd)} end to end; visible cells ${ms(ws.cells)} after the first rows, ${ms(ws.cellsEndToEnd)} end to end (${load()})`);
				continue;
			}
			const bare = await measure(browser, null, plain.folder);
			// Each program starts from the homes the set-up left, with no tab or sort of an earlier run.
			await made.freshHomes();
			const sorted = await measure(browser, made.dirs, made.folder, { view: byNumber, firstWant: wants[0] });
			await made.freshHomes();
			const ws = await measure(browser, made.dirs, made.folder, { wants: FIRST_ROWS_ONLY ? null : wants, view: byName });
			if (FIRST_ROWS_ONLY) {
				rows.push({ ratio: ratioOf(ws, bare), sortedRatio: ratioOf(sorted, bare), firstRows: { plain: bare.firstRows, workspace: ws.firstRows, sorted: sorted.firstRows }, endToEnd: endToEnd(bare, ws, sorted) });
				console.log(`run ${run + 1}: first rows ${ms(ws.firstRows)} (plain folder ${ms(bare.firstRows)}, ratio ${fixed(rows.at(-1).ratio)}); with a stored sort by a number ${ms(sorted.firstRows)} (ratio ${fixed(rows.at(-1).sortedRatio)}); ${catalogLine(sorted)}; ${endLine(rows.at(-1).endToEnd)} (${load()})`);
				continue;
			}
			const row = {
				ratio: ratioOf(ws, bare),
				sortedRatio: ratioOf(sorted, bare),
				firstRows: { plain: bare.firstRows, workspace: ws.firstRows, sorted: sorted.firstRows },
				endToEnd: endToEnd(bare, ws, sorted),
				endToEndRatio: endRatioOf(ws, bare),
				endToEndSortedRatio: endRatioOf(sorted, bare),
				cells: ws.cells,
				sorts: ws.sorts,
				selectAll: ws.selectAll,
				...ws.filter
			};
			rows.push(row);
			const sorts = ws.sorts.map((s, i) => `${TYPES[SORTED[i]]} ${ms(s.ms)} (longest task ${ms(s.task)})`).join(', ');
			const step = (s) => `${ms(s.ms)} (longest task ${ms(s.task)})`;
			console.log(
				`run ${run + 1}: first rows ${ms(ws.firstRows)} after the listing request (plain folder ${ms(bare.firstRows)}, ratio ${fixed(row.ratio)}); ` +
					`with a stored sort by a number ${ms(sorted.firstRows)} (ratio ${fixed(row.sortedRatio)}; ${catalogLine(sorted)}); ${endLine(row.endToEnd)}; ` +
					`visible cells ready ${ms(ws.cells)} after the first rows; Sort Descending: ${sorts}; Ctrl+A ${step(ws.selectAll)}; ` +
					`Select filter ${step(row.filter)}, cleared ${step(row.cleared)}, grouped ${step(row.grouped)} (${load()})`
			);
		}
		const m = (pick) => median(rows.map(pick));
		if (CELLS_ONLY) {
			console.log(`median of ${RUNS}: first rows ${ms(m((x) => x.endToEnd))} end to end; visible cells ${ms(m((x) => x.cells))} after the first rows (goal ${GOALS.cells} ms), ${ms(m((x) => x.cellsEndToEnd))} end to end`);
		} else if (FIRST_ROWS_ONLY) {
			console.log(
				`median of ${RUNS}: first rows ${fixed(m((x) => x.ratio))} of the plain folder, with a stored sort ${fixed(m((x) => x.sortedRatio))} (goal ${GOALS.ratio}x); ` +
					`end to end ${fixed(m((x) => x.endToEnd.ratio))}, with a stored sort ${fixed(m((x) => x.endToEnd.sortedRatio))} (goal ${GOALS.ratio}x)`
			);
		} else {
			const sorts = SORTED.map((p, i) => `${TYPES[p]} ${ms(m((x) => x.sorts[i].ms))} (task ${ms(m((x) => x.sorts[i].task))})`).join(', ');
			const step = (key, goal) => `${ms(m((x) => x[key].ms))} (goal ${goal} ms; longest task ${ms(m((x) => x[key].task))}, goal ${GOALS.task} ms)`;
			// Each goal of the whole-list steps and of the first rows, met or not.
			const verdict = (ok) => (ok ? 'met' : 'NOT met');
			const stepGoal = (label, key, goal) => {
				const time = m((x) => x[key].ms);
				const task = m((x) => x[key].task);
				return `${label}: ${ms(time)} to the new list (goal ${goal} ms), longest task ${ms(task)} (goal ${GOALS.task} ms): ${verdict(time !== null && task !== null && time <= goal && task <= GOALS.task)}`;
			};
			const ratioGoal = (label, key) => {
				const r = m((x) => x[key]);
				return `${label}: ${fixed(r)} of the plain folder (goal ${GOALS.ratio}x): ${verdict(r !== null && r <= GOALS.ratio)}`;
			};
			console.log(
				[
					`first rows: plain folder ${ms(m((x) => x.firstRows.plain))}, Workspace ${ms(m((x) => x.firstRows.workspace))}, Workspace with a stored sort by a number ${ms(m((x) => x.firstRows.sorted))}`,
					ratioGoal('first rows', 'ratio'),
					ratioGoal('first rows with a stored sort', 'sortedRatio'),
					`end to end: plain folder ${ms(m((x) => x.endToEnd.plain))}, Workspace ${ms(m((x) => x.endToEnd.workspace))}, with a stored sort ${ms(m((x) => x.endToEnd.sorted))}`,
					ratioGoal('first rows end to end', 'endToEndRatio'),
					ratioGoal('first rows end to end with a stored sort', 'endToEndSortedRatio'),
					stepGoal('Select filter', 'filter', GOALS.filter),
					stepGoal('filter cleared', 'cleared', GOALS.filter),
					stepGoal('group by the Select', 'grouped', GOALS.filter),
					stepGoal('Ctrl+A', 'selectAll', GOALS.selectAll)
				].join('\n')
			);
			console.log(
				`median of ${RUNS}: first rows ${fixed(m((x) => x.ratio))} of the plain folder, with a stored sort ${fixed(m((x) => x.sortedRatio))} (goal ${GOALS.ratio}x); ` +
					`visible cells ${ms(m((x) => x.cells))} (goal ${GOALS.cells} ms); ` +
					`Sort Descending ${sorts} (goal ${GOALS.sort} ms, no task over ${GOALS.task} ms); ` +
					`Ctrl+A ${step('selectAll', GOALS.selectAll)}; Select filter ${step('filter', GOALS.filter)}; filter cleared ${step('cleared', GOALS.filter)}; ` +
					`grouped ${step('grouped', GOALS.filter)}`
			);
		}
	} finally {
		await rm(plain.folder, { recursive: true, force: true });
		await made.remove();
	}
} finally {
	await browser.close();
}
