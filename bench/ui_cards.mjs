// The card views in the real program (`quorex --serve`, binary from QUOREX_BIN) in headless
// Chromium, on a folder of JPEGs made by ffmpeg (10,000 by default, BENCH_CARDS changes it):
// the time from choosing Grid to the first screen of thumbnails drawn, cold (empty Artifact
// Cache) and warm (a second program on the same cache), as a ratio against `vipsthumbnail` on
// those first-screen files; then scrolling Grid and Masonry to the end and back, printing the
// longest main-thread task against 50 ms. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_cards.mjs
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { makeHomes, startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { mainWindowBrowser } from './support/ui_bench.mjs';

const run = promisify(execFile);
const COUNT = Number(process.env.BENCH_CARDS ?? 10_000);
const TIMEOUT = { timeout: 300_000 };

function installProbe() {
	window.__cards = { longest: 0, since: Infinity };
	new PerformanceObserver((list) => {
		for (const task of list.getEntries()) if (task.startTime >= window.__cards.since) window.__cards.longest = Math.max(window.__cards.longest, task.duration);
	}).observe({ type: 'longtask', buffered: true });
}

const shownThumbnails = (page) =>
	page.evaluate(() => {
		const scroller = document.querySelector('[data-grid-column-count]');
		if (!scroller) return null;
		const box = scroller.getBoundingClientRect();
		const tiles = [...scroller.querySelectorAll('[data-file-tile]')].filter((t) => {
			const r = t.getBoundingClientRect();
			return r.bottom > box.top && r.top < box.bottom;
		});
		const drawn = tiles.filter((t) => {
			const img = t.querySelector('img');
			return img && img.complete && img.naturalWidth > 0;
		});
		return { tiles: tiles.length, drawn: drawn.length, paths: tiles.map((t) => t.dataset.path) };
	});

async function chooseView(page, name) {
	if (!(await page.locator('[data-explorer-panel]').isVisible())) await page.getByRole('button', { name: 'Configure view' }).click();
	await page.locator('[data-explorer-panel]').getByRole('button', { name, exact: true }).click();
	await page.getByRole('button', { name: 'Close Configure view' }).click();
}

async function scrollThrough(page, selector) {
	await page.evaluate(() => (window.__cards = { ...window.__cards, longest: 0, since: performance.now() }));
	await page.evaluate(async (selector) => {
		const scroller = document.querySelector(selector);
		const frame = () => new Promise((r) => requestAnimationFrame(r));
		for (const down of [true, false]) {
			for (let i = 0; i < 120; i++) {
				scroller.scrollTop = down ? (scroller.scrollHeight * (i + 1)) / 120 : scroller.scrollHeight * (1 - (i + 1) / 120);
				await frame();
			}
		}
	}, selector);
	await page.waitForTimeout(500);
	return page.evaluate(() => window.__cards.longest);
}

async function measure(browser, folder, dirs, label) {
	const quorex = await startQuorex([], { dirs });
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	try {
		const page = await context.newPage();
		await page.addInitScript(installProbe);
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		await openInExplorerTab(page, folder, { viewMode: 'details' });
		// A second run on the same home may come back in the view the first one left.
		await page.waitForSelector('[role="grid"] [role="row"][data-path], [data-file-tile]', TIMEOUT);
		if ((await page.locator('[role="grid"] [role="row"][data-path]').count()) === 0) await chooseView(page, 'Details');
		await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
		await page.getByRole('button', { name: 'Configure view' }).click();
		const started = await page.evaluate(() => performance.now());
		await page.locator('[data-explorer-panel]').getByRole('button', { name: 'Grid', exact: true }).click();
		await page.waitForFunction(() => {
			const s = document.querySelector('[data-grid-column-count]');
			if (!s) return false;
			const box = s.getBoundingClientRect();
			const tiles = [...s.querySelectorAll('[data-file-tile]')].filter((t) => t.getBoundingClientRect().top < box.bottom);
			return tiles.length > 0 && tiles.every((t) => t.querySelector('img')?.complete && t.querySelector('img').naturalWidth > 0);
		}, undefined, TIMEOUT);
		const firstScreen = (await page.evaluate(() => performance.now())) - started;
		const shown = await shownThumbnails(page);
		await page.getByRole('button', { name: 'Close Configure view' }).click();
		const gridLongest = await scrollThrough(page, '[data-grid-column-count]');
		await chooseView(page, 'Masonry');
		await page.waitForSelector('[data-masonry-column-count] [data-file-tile]', TIMEOUT);
		const masonryLongest = await scrollThrough(page, '[data-masonry-column-count]');
		console.log(`${label}: first screen of ${shown.tiles} thumbnails in ${Math.round(firstScreen)} ms; longest task scrolling Grid ${Math.round(gridLongest)} ms, Masonry ${Math.round(masonryLongest)} ms (goal 50 ms)`);
		return { firstScreen, paths: shown.paths };
	} finally {
		await context.close();
		await quorex.stop();
	}
}

const root = await mkdtemp(path.join(tmpdir(), 'quorex-bench-cards-'));
const folder = path.join(root, 'pictures');
await mkdir(folder);
await run('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', `testsrc2=size=1024x768:rate=25`, '-frames:v', String(COUNT), '-q:v', '4', path.join(folder, 'img_%05d.jpg')], { maxBuffer: 1 << 24 });
await mkdir(path.join(root, 'homes'));
const dirs = await makeHomes(path.join(root, 'homes'));
const browser = await mainWindowBrowser();
try {
	const cold = await measure(browser, folder, dirs, `cold, ${COUNT.toLocaleString('en')} JPEGs`);
	const warm = await measure(browser, folder, dirs, 'warm');
	const out = path.join(root, 'vips');
	await mkdir(out);
	const began = performance.now();
	const chunks = Array.from({ length: 4 }, (_, i) => cold.paths.filter((_, j) => j % 4 === i)).filter((c) => c.length);
	await Promise.all(chunks.map((chunk) => run('vipsthumbnail', ['-s', '256', '-o', path.join(out, '%s.jpg[Q=80]'), ...chunk])));
	const vips = performance.now() - began;
	console.log(`vipsthumbnail on the ${cold.paths.length} first-screen files: ${Math.round(vips)} ms; Grid cold ${(cold.firstScreen / vips).toFixed(2)}×, warm ${(warm.firstScreen / vips).toFixed(2)}×`);
} finally {
	await browser.close();
	await rm(root, { recursive: true, force: true });
}
