// The image preview in the real program (`quorex --serve`, binary from QUOREX_BIN) driven by
// headless Chromium, on a 24-megapixel JPEG (6000 × 4000, made with ffmpeg). Run from the
// repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_image_preview.mjs
// Prints, for a photo selected in the Details view:
// - the time from the click to the first picture in the File panel, with the thumbnail already
//   remembered and cold (goal 150 ms each);
// - the time to the full-resolution picture as a ratio to the same browser decoding the file
//   directly (`img.decode()` of its local-file URL on a bare page);
// - pointer-move-to-paint during a pen stroke on that photo in the Page tab (p50, p95; goal 16 ms).
// BENCH_RUNS changes the number of selections measured (default 5), BENCH_MOVES the pen moves.
import { execFileSync } from 'node:child_process';
import { copyFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { serveHtml, startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { benchTimeout, load, mainWindowBrowser, percentile } from './support/ui_bench.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const MOVES = Number(process.env.BENCH_MOVES ?? 200);
const TIMEOUT = benchTimeout(120_000);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// On the page's clock: the last click, and when the File panel first and fully shows each path.
function installProbe() {
	const w = window;
	w.__imageProbe = { clickAt: null, first: {}, full: {} };
	w.addEventListener('pointerdown', () => (w.__imageProbe.clickAt = performance.now()), true);
	const check = () => {
		const probe = w.__imageProbe;
		for (const img of document.querySelectorAll('[data-module="preview"] .image-editor__image')) {
			if (!img.complete || img.naturalWidth === 0) continue;
			const file = img.closest('[data-image-path]')?.getAttribute('data-image-path');
			if (!file) continue;
			probe.first[file] ??= performance.now();
			if (!img.classList.contains('image-editor__image--standin')) probe.full[file] ??= performance.now();
		}
		requestAnimationFrame(check);
	};
	requestAnimationFrame(check);
}

async function selectAndTime(page, file) {
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).click();
	await page.waitForFunction((f) => window.__imageProbe.full[f] !== undefined, file, TIMEOUT);
	return page.evaluate((f) => {
		const p = window.__imageProbe;
		return { first: p.first[f] - p.clickAt, full: p.full[f] - p.clickAt };
	}, file);
}

// The same browser decoding the file on a bare page of another port, with the program's cookies and
// the window's local-file key.
async function bareDecode(browser, quorex, cookies, key, file) {
	const bare = await serveHtml('<!doctype html><title>bare</title><body></body>');
	const context = await browser.newContext();
	try {
		await context.addCookies(cookies);
		const page = await context.newPage();
		await page.goto(bare.origin);
		const times = [];
		for (let i = 0; i < RUNS; i++) {
			times.push(
				await page.evaluate(
					async ([origin, key, p]) => {
						const img = new Image();
						img.src = `${origin}/__quorex/asset/${key}/${encodeURIComponent(p.slice(1))}?t=${performance.now()}`;
						const t0 = performance.now();
						await img.decode();
						if (img.naturalWidth !== 6000) throw new Error(`the bare page decoded ${img.naturalWidth} pixels wide`);
						return performance.now() - t0;
					},
					[quorex.origin, key, file]
				)
			);
		}
		return median(times);
	} finally {
		await context.close();
		await bare.close();
	}
}

async function main() {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-image-bench-'));
	const source = path.join(folder, 'photo-0.jpg');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=6000x4000', '-frames:v', '1', '-q:v', '3', source]);
	const files = [source];
	for (let i = 1; i <= RUNS; i++) {
		const copy = path.join(folder, `photo-${i}.jpg`);
		await copyFile(source, copy);
		files.push(copy);
	}
	const quorex = await startQuorex([]);
	const browser = await mainWindowBrowser();
	try {
		const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
		const page = await context.newPage();
		await page.addInitScript(installProbe);
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		await openInExplorerTab(page, folder, { viewMode: 'details' });
		await page.waitForSelector(`[role="row"][data-path="${source}"]`, TIMEOUT);
		const cold = [];
		for (const file of files.slice(1)) cold.push(await selectAndTime(page, file));
		// Each file's thumbnail is remembered now; selecting it again shows it at once.
		const warm = [];
		for (const file of files.slice(1)) {
			await page.evaluate((f) => {
				delete window.__imageProbe.first[f];
				delete window.__imageProbe.full[f];
			}, file);
			warm.push(await selectAndTime(page, file));
		}
		const key = await page.evaluate(() => sessionStorage.getItem('quorex-assets'));
		const bare = await bareDecode(browser, quorex, await context.cookies(), key, source);
		const coldFirst = median(cold.map((r) => r.first));
		const warmFirst = median(warm.map((r) => r.first));
		const coldFull = median(cold.map((r) => r.full));
		const warmFull = median(warm.map((r) => r.full));
		console.log(
			`24 MP JPEG in the File panel: first picture remembered ${warmFirst.toFixed(0)} ms (goal 150 ms: ${warmFirst <= 150 ? 'met' : 'missed'}), ` +
				`cold ${coldFirst.toFixed(0)} ms (goal 150 ms: ${coldFirst <= 150 ? 'met' : 'missed'}); ` +
				`full resolution cold ${coldFull.toFixed(0)} ms, remembered ${warmFull.toFixed(0)} ms, against a bare img.decode() of ${bare.toFixed(0)} ms: ` +
				`ratio ${(coldFull / bare).toFixed(2)} cold, ${(warmFull / bare).toFixed(2)} remembered; ${load()}`
		);

		// The pen in the Page tab.
		await page.locator(`[role="row"][data-path="${source}"] .details__name-text`).click();
		await page.locator('[data-module="preview"]').getByRole('button', { name: 'Edit', exact: true }).click();
		const layer = page.locator('[data-module="page-tab"] [data-testid="annotation-layer"]');
		await layer.waitFor(TIMEOUT);
		const box = await layer.boundingBox();
		await page.evaluate(() => {
			const w = window;
			w.__pen = [];
			w.addEventListener(
				'pointermove',
				(e) => {
					if (e.buttons !== 1) return;
					const at = e.timeStamp;
					// The frame after the handlers ran has painted once the next task starts.
					requestAnimationFrame(() => setTimeout(() => w.__pen.push(performance.now() - at), 0));
				},
				true
			);
		});
		await page.mouse.move(box.x + box.width * 0.2, box.y + box.height * 0.3);
		await page.mouse.down();
		for (let i = 0; i < MOVES; i++) {
			const t = i / MOVES;
			await page.mouse.move(box.x + box.width * (0.2 + 0.6 * t), box.y + box.height * (0.3 + 0.2 * Math.sin(t * 12)));
		}
		await page.mouse.up();
		await page.waitForFunction((n) => window.__pen.length >= n, Math.floor(MOVES * 0.9), TIMEOUT);
		const pen = await page.evaluate(() => window.__pen);
		const p50 = percentile(pen, 50);
		const p95 = percentile(pen, 95);
		console.log(
			`Pen stroke on the 24 MP photo in the Page tab, ${pen.length} moves: pointer move to paint p50 ${p50.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms ` +
				`(goal 16 ms: ${p95 <= 16 ? 'met' : 'missed'}); ${load()}`
		);
		await context.close();
	} finally {
		await browser.close();
		await quorex.stop();
		await rm(folder, { recursive: true, force: true });
	}
}

await main();
