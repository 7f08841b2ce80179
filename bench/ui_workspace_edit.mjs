// Editing Workspace values in the real program (`quorex --serve`, binary from QUOREX_BIN), driven by
// headless Chromium, on a Workspace Folder of 10,000 members × 20 properties open in two main windows
// (the second made by create_new_window_cmd). Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_workspace_edit.mjs [count]
// Per run (BENCH_RUNS, 3): "Edit Property" on the BENCH_BULK (1,000) files of a second folder, from
// Enter until the core holds every value, beside as many bare writes one after another; then 50
// inline Text edits in window one (click, type, Enter), timed from Enter to the text painted in
// window one and in window two, beside the bare set_file_property_value_cmd round trip.
// Goals: window one 16 ms (optimistic), window two p50 100 ms and p95 200 ms.
import { mkdtemp, realpath, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeHomes, startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { callCore } from '../e2e/lib/page.mjs';
import { benchTimeout, load, mainWindowBrowser, makeFolder, median, openProgram } from './support/ui_bench.mjs';
import { makeWorkspace, propertyId } from './support/workspace_bench.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const BULK = Number(process.env.BENCH_BULK ?? 1_000);
const EDITS = 50;
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3));
const TIMEOUT = benchTimeout(120_000);
const GOALS = { local: 16, p50: 100, p95: 200 };
// The first text property of the benchmark folder (P8).
const TEXT = propertyId(8);
const COLUMN = `prop_${TEXT}`;

// On the page's wall clock (timeOrigin + now, comparable across the two pages): when Enter went
// down, and when the wanted cell first reads the wanted text.
function installProbe() {
	const w = window;
	w.__edit = { want: null, enterAt: null, paintedAt: null };
	const now = () => performance.timeOrigin + performance.now();
	const check = () => {
		const edit = w.__edit;
		if (!edit.want || edit.paintedAt !== null) return;
		const cell = document.querySelector(`[role="row"][data-path="${CSS.escape(edit.want.path)}"] [role="gridcell"][data-column-id="${edit.want.column}"]`);
		if (cell && (cell.textContent ?? '').trim() === edit.want.text) edit.paintedAt = now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true });
	w.addEventListener('keydown', (e) => {
		if (e.key === 'Enter' && w.__edit.want && w.__edit.enterAt === null) w.__edit.enterAt = now();
	}, true);
}

const expect = (page, want) => page.evaluate((want) => (window.__edit = { want, enterAt: null, paintedAt: null }), want);
const painted = (page) => page.waitForFunction(() => window.__edit.paintedAt !== null, undefined, TIMEOUT).then(() => page.evaluate(() => window.__edit));

const quantile = (values, q) => {
	const sorted = values.filter((v) => v !== null).sort((a, b) => a - b);
	return sorted.length === 0 ? null : sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (n) => (n === null ? 'n/a' : `${n.toFixed(1)} ms`);

async function openWindow(page, folder, address) {
	await page.addInitScript(installProbe);
	await page.goto(address);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await openInExplorerTab(page, folder);
	await page.waitForSelector(`[role="gridcell"][data-column-id="${COLUMN}"]`, TIMEOUT);
}

/** 50 edits of the visible rows' Text cells in window one, each timed in both windows. */
async function inlineEdits(one, two, folder, names, run) {
	const local = [];
	const remote = [];
	const visible = await one.evaluate((column) => {
		const height = window.innerHeight;
		return [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')]
			.filter((r) => {
				const box = r.getBoundingClientRect();
				return box.top > 0 && box.bottom < height && r.querySelector(`[data-column-id="${column}"]`);
			})
			.map((r) => r.getAttribute('data-path'));
	}, COLUMN);
	const paths = visible.filter((p) => names.some((n) => p === path.join(folder, n)));
	if (paths.length === 0) throw new Error('no visible row with the Text column');
	for (let i = 0; i < EDITS; i++) {
		const file = paths[i % paths.length];
		const want = { path: file, column: COLUMN, text: `r${run}e${i}` };
		await expect(one, want);
		await expect(two, want);
		await one.locator(`[role="row"][data-path="${file}"] [role="gridcell"][data-column-id="${COLUMN}"]`).click();
		const field = one.getByRole('textbox', { name: 'P8', exact: true });
		await field.waitFor(TIMEOUT);
		await field.fill(want.text);
		await field.press('Enter');
		const a = await painted(one);
		const b = await painted(two);
		local.push(a.paintedAt - a.enterAt);
		remote.push(b.paintedAt - a.enterAt);
	}
	return { local, remote };
}

/** The bare write's round trip from the page, one after another. */
async function bareWrites(page, folder, names, count, text) {
	return page.evaluate(
		async ([folder, names, count, text, propertyId]) => {
			const times = [];
			for (let i = 0; i < count; i++) {
				const filename = names[i % names.length];
				const start = performance.now();
				const res = await fetch('/ipc/set_file_property_value_cmd', {
					method: 'POST',
					headers: { 'Content-Type': 'application/json' },
					body: JSON.stringify({ workspacePath: folder, filePath: `${folder}/${filename}`, filename, propertyId, value: { valueText: `${text}${i}` } }),
					credentials: 'same-origin'
				});
				await res.text();
				if (!res.ok) throw new Error(`set_file_property_value_cmd: ${res.status}`);
				times.push(performance.now() - start);
			}
			return times;
		},
		[folder, names, count, text, TEXT]
	);
}

/** "Edit Property" ▸ P8 on every file of the folder, until the core holds the value for all of them. */
async function editPropertyOnAll(page, folder, names, text) {
	// The rows of this folder's tab; the other folder's tab stays in the document.
	const name = page.locator(`[role="row"][data-path^="${folder}/"] [data-column-id="name"]`).first();
	await page.locator(`[role="row"][data-path^="${folder}/"] [role="gridcell"][data-column-id="${COLUMN}"]`).first().waitFor(TIMEOUT).catch(async (e) => {
		if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
		throw e;
	});
	await name.click({ position: { x: 8, y: 8 } });
	await page.keyboard.press('Control+a');
	await name.click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Edit Property' }).click();
	await page.getByRole('menuitem', { name: 'P8', exact: true }).click();
	const popover = page.getByRole('dialog', { name: 'P8', exact: true });
	await popover.getByText(`${BULK.toLocaleString('en')} items`).waitFor(TIMEOUT).catch(() => {});
	const field = popover.getByRole('textbox');
	await field.fill(text);
	const start = Date.now();
	await field.press('Enter');
	for (;;) {
		const all = await callCore(page, 'get_all_property_values_cmd', { workspacePath: folder });
		const done = Object.values(all).filter((values) => values?.[TEXT]?.valueText === text).length;
		if (done >= names.length) break;
		if (Date.now() - start > 20 * TIMEOUT.timeout) {
			if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
			throw new Error(`Edit Property wrote ${done} of ${names.length}`);
		}
		await new Promise((r) => setTimeout(r, 25));
	}
	return Date.now() - start;
}

const root = await mkdtemp(path.join(tmpdir(), 'quorex-ws-edit-'));
const browser = await mainWindowBrowser();
try {
	const dirs = await makeHomes(await mkdtemp(path.join(root, 'edit-')));
	// "Edit Property" runs in homes of its own: a pane restores the folder its home last showed.
	const bulkDirs = await makeHomes(await mkdtemp(path.join(root, 'bulk-')));
	const made = await makeFolder(COUNT, 'ws-edit');
	const bulk = await makeFolder(BULK, 'ws-edit-bulk');
	made.folder = await realpath(made.folder);
	bulk.folder = await realpath(bulk.folder);
	try {
		const t0 = Date.now();
		await makeWorkspace(browser, dirs, made.folder, made.names);
		await makeWorkspace(browser, bulkDirs, bulk.folder, bulk.names);
		console.log(`set-up: ${COUNT.toLocaleString('en')} and ${BULK.toLocaleString('en')} members × 20 values in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
		const rows = [];
		for (let run = 0; run < RUNS; run++) {
			let bulkMs;
			let bulkBare;
			{
				const { quorex, context, page } = await openProgram(browser, { options: { dirs: bulkDirs }, viewport: { width: 1600, height: 900 }, timeout: TIMEOUT });
				try {
					await openInExplorerTab(page, bulk.folder);
					bulkMs = await editPropertyOnAll(page, bulk.folder, bulk.names, `bulk${run}`);
					bulkBare = (await bareWrites(page, bulk.folder, bulk.names, BULK, `bulkbare${run}-`)).reduce((n, t) => n + t, 0);
				} finally {
					await context.close();
					await quorex.halt();
				}
			}
			const quorex = await startQuorex([], { dirs });
			const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
			try {
				const one = await context.newPage();
				await openWindow(one, made.folder, quorex.url);
				await callCore(one, 'create_new_window_cmd', {});
				const two = await context.newPage();
				await openWindow(two, made.folder, await quorex.nextAddress());
				const { local, remote } = await inlineEdits(one, two, made.folder, made.names, run);
				const bare = await bareWrites(one, made.folder, made.names, EDITS, `bare${run}-`);
				const bareP50 = quantile(bare, 0.5);
				const row = {
					local: quantile(local, 0.5),
					remoteP50: quantile(remote, 0.5),
					remoteP95: quantile(remote, 0.95),
					bareP50,
					bulkMs,
					bulkBare
				};
				rows.push(row);
				console.log(
					`run ${run + 1}: Enter to painted, window one p50 ${ms(row.local)}; window two p50 ${ms(row.remoteP50)}, p95 ${ms(row.remoteP95)} ` +
						`(${(row.remoteP50 / bareP50).toFixed(2)}x the bare write's ${ms(bareP50)}); ` +
						`Edit Property on ${BULK.toLocaleString('en')} files ${Math.round(bulkMs)} ms against ${Math.round(bulkBare)} ms of bare writes (${(bulkMs / bulkBare).toFixed(2)}x) (${load()})`
				);
			} finally {
				await context.close();
				await quorex.halt();
			}
		}
		const m = (key) => median(rows.map((r) => r[key]));
		console.log(
			`median of ${RUNS}: window one ${ms(m('local'))} (goal ${GOALS.local} ms); window two p50 ${ms(m('remoteP50'))} (goal ${GOALS.p50} ms), ` +
				`p95 ${ms(m('remoteP95'))} (goal ${GOALS.p95} ms); ratio over the bare write ${(m('remoteP50') / m('bareP50')).toFixed(2)}x; ` +
				`Edit Property ${(m('bulkMs') / m('bulkBare')).toFixed(2)}x the bare writes`
		);
	} finally {
		await rm(made.folder, { recursive: true, force: true });
		await rm(bulk.folder, { recursive: true, force: true });
	}
} finally {
	await browser.close();
	await rm(root, { recursive: true, force: true });
}
