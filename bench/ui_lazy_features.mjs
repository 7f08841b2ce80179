// The features whose code loads on their first use, timed from a person's action to the feature drawn,
// in the real program (`quorex --serve`) in headless Chromium, each in a fresh program once its first rows
// are drawn and its start has settled:
// - "note": a double-click on a Markdown note's row to its heading editable in the note's own tab;
// - "picture": the File panel's Edit on a picture to the editor's working canvas in its tab;
// - "commands": Ctrl+P to the command bar's search field;
// - "settings": the settings window from its page request to its General page, and a click on
//   "Markdown Editor" to that page's heading;
// - "workspace": a double-click on a Workspace Folder's row to its first property cell showing its value;
// - "paste": Ctrl+V after Ctrl+C on a row to the pasted copy's row.
// Prints the median of BENCH_RUNS (5) fresh starts per binary. BENCH_BINS names the binaries to set against
// each other (comma-separated, run alternately: one start of each in turn), else QUOREX_BIN. Run from the
// repository root:
//   BENCH_BINS=/path/to/main/quorex,build/test/quorex node bench/ui_lazy_features.mjs [note|picture|commands|settings|workspace|paste]…
// BENCH_SETTLE_MS (1500) is the pause after the first rows before the action.
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { quorexBin, startQuorex } from '../e2e/lib/quorex.mjs';
import { callCore, explorerSnapshot, layoutRecord } from '../e2e/lib/page.mjs';
import { allColumnsView } from '../e2e/lib/workspace.mjs';
import { benchTimeout, load, mainWindowBrowser, median, wantedParts } from './support/ui_bench.mjs';

const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 5));
const SETTLE_MS = Number(process.env.BENCH_SETTLE_MS ?? 1500);
const TIMEOUT = benchTimeout(60_000);
const BINS = (process.env.BENCH_BINS ?? quorexBin).split(',').map((bin) => path.resolve(bin));
const VIEWPORT = { width: 1400, height: 900 };
const PRICE = '7c000000-0000-4000-8000-000000000001';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const wanted = wantedParts();

// On the page's clock: the time stamp of the last action of each kind, and when a watched test first holds.
// With `opened` (a selector), also when it first matches, from the page request.
function installProbe(opened) {
	const probe = (window.__lazyProbe = { actions: {}, doneAt: null, test: null, openAt: null });
	if (opened)
		new MutationObserver((_, observer) => {
			if (probe.openAt !== null || !document.querySelector(opened)) return;
			probe.openAt = performance.now();
			observer.disconnect();
		}).observe(document, { subtree: true, childList: true, attributes: true });
	for (const kind of ['dblclick', 'click', 'keydown'])
		window.addEventListener(kind, (e) => (probe.actions[kind] = e.timeStamp), true);
	const check = () => {
		if (probe.test && probe.doneAt === null && probe.test()) probe.doneAt = performance.now();
	};
	probe.watch = (source) => {
		probe.doneAt = null;
		probe.test = new Function(`return (${source})`);
		new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
		check();
	};
}

/** Watches for `test` (a function of no arguments, run in the page), does `act`, and answers ms from the action of `kind` to the test holding. */
async function timed(page, kind, test, act) {
	await page.evaluate((source) => window.__lazyProbe.watch(source), `(${test})()`);
	await act();
	await page.waitForFunction(() => window.__lazyProbe.doneAt !== null, undefined, TIMEOUT);
	return page.evaluate((kind) => window.__lazyProbe.doneAt - window.__lazyProbe.actions[kind], kind);
}

/** A fresh program on `folder` in a new context, its first rows drawn and its start settled. */
async function started(browser, bin, folder) {
	const quorex = await startQuorex([folder], { bin });
	const context = await browser.newContext({ viewport: VIEWPORT });
	const page = await context.newPage();
	await page.addInitScript(installProbe);
	await page.goto(quorex.url);
	const id = `lazy-${Date.now()}`;
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	// The Details view, so every feature starts from the same rows.
	await callCore(page, 'commit_layout_cmd', { commit: { upsert: layoutRecord(id, explorerSnapshot(id, folder, { viewMode: 'details' })), activeLayoutId: id } });
	await page.reload();
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await sleep(SETTLE_MS);
	return { quorex, context, page, close: async () => (await context.close(), await quorex.stop()) };
}

const row = (page, file) => page.locator(`[role="row"][data-path="${file}"] .details__name-text`);

/** Each feature on a fresh program `run` on `folder`: its figures, by label. */
const FEATURES = {
	async note(run, folder) {
		const ms = await timed(
			run.page,
			'dblclick',
			() => [...document.querySelectorAll('[data-module="page-tab"] [role="heading"][aria-level="1"] [contenteditable="true"]')].some((h) => h.textContent.trim() === 'Agenda'),
			() => row(run.page, path.join(folder, 'note.md')).dblclick()
		);
		return { 'note in its tab': ms };
	},
	async picture(run, folder) {
		const { page } = run;
		await row(page, path.join(folder, 'picture.png')).click();
		const panel = page.locator('[data-module="preview"]');
		await panel.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
		await sleep(300);
		const ms = await timed(page, 'click', () => !!document.querySelector('[data-module="page-tab"] [data-testid="image-working-canvas"]'), () =>
			panel.getByRole('button', { name: 'Edit', exact: true }).click()
		);
		return { 'picture editor': ms };
	},
	async commands(run) {
		const ms = await timed(run.page, 'keydown', () => !!document.querySelector('input[placeholder="Search commands..."]'), () => run.page.keyboard.press('Control+P'));
		return { 'command bar': ms };
	},
	async settings(run) {
		await callCore(run.page, 'open_settings_window_cmd', { initialCategory: 'general' });
		const settings = await run.context.newPage();
		await settings.addInitScript(installProbe, '[data-settings-page="general"] h2');
		await settings.goto(await run.quorex.nextAddress());
		await settings.waitForSelector('[data-settings-page="general"] h2', TIMEOUT);
		const open = await settings.evaluate(() => window.__lazyProbe.openAt);
		await sleep(SETTLE_MS);
		const before = await settings.evaluate(() => document.querySelector('main h2')?.textContent);
		const ms = await timed(
			settings,
			'click',
			new Function(`return () => { const h = document.querySelector('main[data-settings-page] h2'); return !!h && h.textContent !== ${JSON.stringify(before)}; }`)(),
			() => settings.locator('nav').getByRole('button', { name: 'Markdown Editor', exact: true }).click()
		);
		return { 'settings window': open, 'settings page': ms };
	},
	async workspace(run, folder) {
		const { page } = run;
		const root = await makeDesk(folder);
		await callCore(page, 'init_workspace_cmd', { path: root, name: 'Desk' });
		await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: PRICE, name: PRICE, displayName: 'Price', propertyType: 'number', config: null });
		await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', `prop_${PRICE}`]) });
		await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, 'alpha.txt'), filename: 'alpha.txt', propertyId: PRICE, value: { valueNumber: 4321 } });
		await row(page, root).waitFor(TIMEOUT);
		const ms = await timed(
			page,
			'dblclick',
			new Function(
				`return () => [...document.querySelectorAll('[role="gridcell"][data-column-id=${JSON.stringify(`prop_${PRICE}`)}]')].some((c) => c.textContent.includes('4321') || c.textContent.includes('4,321'))`
			)(),
			() => row(page, root).dblclick()
		);
		await rm(root, { recursive: true, force: true });
		return { 'Workspace cells': ms };
	},
	async paste(run, folder) {
		const copies = path.join(folder, `copies-${process.pid}-${Date.now()}`);
		try {
			const { page } = run;
			await mkdir(copies);
			await writeFile(path.join(copies, 'page.txt'), 'text');
			await row(page, copies).dblclick();
			await row(page, path.join(copies, 'page.txt')).click();
			await page.keyboard.press('Control+C');
			await sleep(300);
			const ms = await timed(page, 'keydown', () => document.querySelectorAll('[role="grid"] [role="row"][data-path]').length === 2, () => page.keyboard.press('Control+V'));
			return { 'first paste': ms };
		} finally {
			await rm(copies, { recursive: true, force: true });
		}
	}
};

async function makeDesk(folder) {
	const desk = path.join(folder, `Desk-${process.pid}-${Date.now()}`);
	await mkdir(desk);
	for (const name of ['alpha.txt', 'beta.txt']) await writeFile(path.join(desk, name), name);
	return realpath(desk);
}

async function main() {
	const folder = await realpath(await mkdtemp(path.join(tmpdir(), 'quorex-lazy-features-')));
	const browser = await mainWindowBrowser();
	try {
		await writeFile(path.join(folder, 'note.md'), '# Agenda\n\nFirst point of the meeting.\n\n- one\n- two\n');
		execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=640x400', '-frames:v', '1', path.join(folder, 'picture.png')]);
		for (const [name, feature] of Object.entries(FEATURES)) {
			if (!wanted(name)) continue;
			const figures = BINS.map(() => ({}));
			for (let i = 0; i < RUNS; i++) {
				for (const [b, bin] of BINS.entries()) {
					const run = await started(browser, bin, folder);
					try {
						for (const [label, ms] of Object.entries(await feature(run, folder))) (figures[b][label] ??= []).push(ms);
					} finally {
						await run.close();
					}
				}
			}
			for (const label of Object.keys(figures[0]))
				console.log(`${label}: ${BINS.map((bin, b) => `${median(figures[b][label]).toFixed(0)} ms (${path.relative(process.cwd(), bin) || bin})`).join(' | ')}; ${load()}`);
		}
	} finally {
		await browser.close();
		await rm(folder, { recursive: true, force: true });
	}
}

await main();
