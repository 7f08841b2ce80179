// The formula editor and formula cells in the real program (`quorex --serve`, binary from QUOREX_BIN)
// driven by headless Chromium. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_formula_editor.mjs [code|graph|details]…
// "code": a 2,000-node formula in the editor's code view; 60 keystrokes at its end, each timed from
// the key to the next painted frame (p50, p99, goal 16 ms), against the same keystrokes in the
// program's plain text editor on the same text (ratio), and the lint pass's longest task.
// "graph": "Graph" clicked to the canvas painted with the nodes in view, at 200 and 2,000 nodes (goal 100 ms).
// "details": 10,000 Details rows with a list and a rich-text formula column, scrolled to the end:
// the longest frame (goal 16 ms) and its ratio to the same rows without the formula columns.
// BENCH_ROWS and BENCH_KEYS change the counts.
import { mkdtemp, realpath, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { interfaceModule } from '../e2e/lib/interface.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { callCore } from '../e2e/lib/page.mjs';
import { allColumnsView } from '../e2e/lib/workspace.mjs';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { benchTimeout, load, mainWindowBrowser, ms, percentile, wantedParts } from './support/ui_bench.mjs';

const ROWS = Number(process.env.BENCH_ROWS ?? 10_000);
const KEYS = Number(process.env.BENCH_KEYS ?? 60);
const TIMEOUT = benchTimeout(120_000);
const wanted = wantedParts();
const { parseFormula } = await interfaceModule('src/lib/workspace/formula/formula-parser.logic.ts');

/** A balanced sum of `leaves` terms: 2 × leaves − 1 nodes, shallow enough for every limit. */
function balancedSum(leaves) {
	const build = (n) => (n === 1 ? 'prop("Price")' : `(${build(Math.ceil(n / 2))} + ${build(Math.floor(n / 2))})`);
	return build(leaves);
}

// Key-to-frame times and the longest task since `since`, on the page's clock.
function installProbe() {
	const w = window;
	w.__fx = { frames: [], longest: 0, since: null, keyAt: null };
	w.addEventListener(
		'keydown',
		() => {
			const at = performance.now();
			requestAnimationFrame(() => setTimeout(() => w.__fx.frames.push(performance.now() - at), 0));
		},
		true
	);
	new PerformanceObserver((list) => {
		for (const task of list.getEntries()) if (w.__fx.since !== null && task.startTime >= w.__fx.since) w.__fx.longest = Math.max(w.__fx.longest, task.duration);
	}).observe({ type: 'longtask', buffered: true });
}

async function program(browser) {
	const quorex = await startQuorex([]);
	const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
	const page = await context.newPage();
	await page.addInitScript(installProbe);
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	return { quorex, context, page, close: async () => (await context.close(), await quorex.stop()) };
}

async function formulaWorkspace(page, home, files, formulas) {
	const folder = await realpath(await mkdtemp(path.join(home, 'formulas-')));
	await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Formulas' });
	const price = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'price', displayName: 'Price', propertyType: 'number', config: {} });
	const properties = [price];
	const made = [];
	for (const [name, source] of formulas) {
		const parsed = parseFormula(source, properties);
		if (!parsed.ok) throw new Error(`${name}: ${JSON.stringify(parsed.diagnostics[0])}`);
		const formula = { version: 1, source: parsed.canonicalSource, ast: parsed.ast, outputType: parsed.outputType, dependencies: parsed.dependencies, layout: {}, viewport: { x: 0, y: 0, zoom: 1 } };
		made.push(await callCore(page, 'create_property_cmd', { workspacePath: folder, name: name.toLowerCase(), displayName: name, propertyType: 'formula', config: { formula } }));
	}
	let next = 0;
	const worker = async () => {
		while (next < files) {
			const i = next++;
			const filename = `f${String(i).padStart(5, '0')}.txt`;
			await writeFile(path.join(folder, filename), '');
			await callCore(page, 'set_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, filename), filename, propertyId: price.id, value: { valueNumber: i } });
		}
	};
	await Promise.all(Array.from({ length: 8 }, worker));
	return { folder, price, made };
}

async function openEditor(page, label) {
	await page.getByRole('columnheader').filter({ has: page.getByText(label, { exact: true }) }).click();
	await page.getByRole('menuitem', { name: 'Edit formula' }).click();
	const dialog = page.getByRole('dialog').filter({ has: page.getByRole('tablist', { name: 'Formula editor mode' }) });
	await dialog.waitFor(TIMEOUT);
	return dialog;
}

async function typeTimed(page, content) {
	await content.click();
	await page.keyboard.press('Control+End');
	await page.evaluate(() => ((window.__fx.frames = []), (window.__fx.since = performance.now()), (window.__fx.longest = 0)));
	for (let i = 0; i < KEYS; i++) {
		await page.keyboard.type(i % 2 === 0 ? ' ' : '\b');
		await page.waitForTimeout(30);
	}
	await page.waitForTimeout(400);
	return page.evaluate(() => ({ frames: [...window.__fx.frames], longest: window.__fx.longest }));
}

async function code(browser) {
	const { page, quorex, close } = await program(browser);
	try {
		const source = balancedSum(1000);
		const { folder } = await formulaWorkspace(page, quorex.dirs.HOME, 3, [['Big', source]]);
		await writeFile(path.join(folder, 'same.txt'), source);
		await openInExplorerTab(page, folder);
		const dialog = await openEditor(page, 'Big');
		const editor = await typeTimed(page, dialog.locator('.cm-content'));
		await dialog.getByRole('button', { name: 'Cancel' }).click();
		// The plain text editor of the same text, as the ratio's base.
		await page.locator('[role="row"][data-path$="/same.txt"]').dblclick();
		const plain = page.locator('.cm-content').last();
		await plain.waitFor(TIMEOUT);
		const bare = await typeTimed(page, plain);
		const [p50, p99] = [percentile(editor.frames, 50), percentile(editor.frames, 99)];
		const base = percentile(bare.frames, 50);
		console.log(`code, 2,000 nodes: key to frame p50 ${ms(p50)}, p99 ${ms(p99)} (goal 16 ms); plain editor p50 ${ms(base)}, ratio ${(p50 / Math.max(base, 0.1)).toFixed(2)}; longest task ${ms(editor.longest)} (${load()})`);
	} finally {
		await close();
	}
}

async function graph(browser) {
	for (const leaves of [100, 1000]) {
		const { page, quorex, close } = await program(browser);
		try {
			const { folder } = await formulaWorkspace(page, quorex.dirs.HOME, 3, [['Big', balancedSum(leaves)]]);
			await openInExplorerTab(page, folder);
			const dialog = await openEditor(page, 'Big');
			// The graph canvas loads once; a first opening warms it, the timed one follows.
			await dialog.getByRole('tab', { name: 'Graph' }).click();
			await page.waitForFunction(() => document.querySelectorAll('.svelte-flow__node').length > 0, null, TIMEOUT);
			await dialog.getByRole('tab', { name: 'Code' }).click();
			// The canvas draws the nodes in view: painted once their count holds for a frame.
			const { elapsed, drawn } = await page.evaluate(async () => {
				const tab = [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.trim() === 'Graph');
				const count = () => document.querySelectorAll('.svelte-flow__node').length;
				const start = performance.now();
				tab.click();
				let last = -1;
				await new Promise((resolve) => {
					const check = () => {
						const n = count();
						if (n > 0 && n === last) resolve();
						else ((last = n), requestAnimationFrame(check));
					};
					check();
				});
				await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
				return { elapsed: performance.now() - start, drawn: count() };
			});
			console.log(`graph, ${2 * leaves - 1} nodes: "Graph" to canvas painted ${ms(elapsed)} with ${drawn} nodes in view drawn (goal 100 ms) (${load()})`);
		} finally {
			await close();
		}
	}
}

async function scrollFrames(page) {
	const grid = page.locator('[role="grid"]').first();
	await grid.hover();
	await page.evaluate(() => {
		window.__frames = [];
		let last = performance.now();
		const tick = (t) => {
			window.__frames.push(t - last);
			last = t;
			if (!window.__stopFrames) requestAnimationFrame(tick);
		};
		window.__stopFrames = false;
		requestAnimationFrame(tick);
	});
	for (let i = 0; i < 120; i++) {
		await page.mouse.wheel(0, 1200);
		await page.waitForTimeout(16);
	}
	await page.waitForTimeout(300);
	return page.evaluate(() => ((window.__stopFrames = true), Math.max(...window.__frames.slice(1))));
}

async function details(browser) {
	const { page, quorex, close } = await program(browser);
	try {
		const { folder, price, made } = await formulaWorkspace(page, quorex.dirs.HOME, ROWS, [
			['Items', '[prop("Price"), prop("Price") * 2, prop("Price") * 3]'],
			['Site', 'link("site " + format(prop("Price")), "https://example.com")']
		]);
		const view = (columns) => allColumnsView(['name', `prop_${price.id}`, ...columns], { nameWidth: 200, width: 160 });
		const measure = async (columns) => {
			await callCore(page, 'save_workspace_view_cmd', { path: folder, view: view(columns) });
			await openInExplorerTab(page, folder);
			await page.waitForSelector('[role="row"][data-path]', TIMEOUT);
			await page.waitForTimeout(1000);
			return scrollFrames(page);
		};
		const without = await measure([]);
		const withFormulas = await measure(made.map((p) => `prop_${p.id}`));
		console.log(
			`details, ${ROWS} rows: longest frame with list and rich-text formula columns ${ms(withFormulas)} (goal 16 ms), without ${ms(without)}, ratio ${(withFormulas / without).toFixed(2)} (${load()})`
		);
	} finally {
		await close();
	}
}

const browser = await mainWindowBrowser();
try {
	if (wanted('code')) await code(browser);
	if (wanted('graph')) await graph(browser);
	if (wanted('details')) await details(browser);
} finally {
	await browser.close();
}
