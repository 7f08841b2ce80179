// Grid's first screen of thumbnails in the real program (`quorex --serve`, binary from
// QUOREX_BIN), cold, against `vipsthumbnail -s 256` on the same photos four at a time, in the same
// run: BENCH_PHOTOS camera-sized JPEGs (4000 × 3000, made with vips; default 60) in a folder opened
// in Grid view on a fresh home, with ffmpeg on the path (JPEG thumbnails then go to ffmpeg first).
// The time runs from the first tile drawn, or the first thumbnail asked for when that comes
// earlier, to the first BENCH_TILES tiles (default 16) showing their thumbnails. Goal: at most
// 1.5 × vipsthumbnail. BENCH_COMPARE names an older build timed in the same runs, between the two.
// Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_grid_thumbnails.mjs
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { benchTimeout, load, mainWindowBrowser } from './support/ui_bench.mjs';

const run = promisify(execFile);
const PHOTOS = Number(process.env.BENCH_PHOTOS ?? 60);
const TILES = Number(process.env.BENCH_TILES ?? 16);
const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const GOAL = 1.5;
const COMPARE_BIN = process.env.BENCH_COMPARE ? path.resolve(process.env.BENCH_COMPARE) : null;
const TIMEOUT = benchTimeout(120_000);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function inParallel(items, limit, work) {
	let next = 0;
	await Promise.all(Array.from({ length: limit }, async () => {
		while (next < items.length) await work(items[next++]);
	}));
}

// A photo-like picture (smooth structure, so it compresses as a photo does) and its variants,
// each brightened by its own offset so no two files are alike.
async function makePhotos(dir, count) {
	await mkdir(dir, { recursive: true });
	const base = path.join(dir, 'base.v');
	await run('vips', ['sines', path.join(dir, 'sines.v'), '4000', '3000', '--hfreq', '0.7', '--vfreq', '0.3']);
	await run('vips', ['linear', path.join(dir, 'sines.v'), path.join(dir, 'grey.v'), '100', '120', '--uchar']);
	const grey = path.join(dir, 'grey.v');
	await run('vips', ['bandjoin', `${grey} ${grey} ${grey}`, base]);
	const files = Array.from({ length: count }, (_, i) => path.join(dir, `IMG_${String(i).padStart(4, '0')}.jpg`));
	await inParallel(files, 4, (file) => run('vips', ['linear', base, `${file}[Q=85]`, '1', String(files.indexOf(file) % 60), '--uchar']));
	return files;
}

// vipsthumbnail on the first tiles' photos, four processes at a time.
async function vipsthumbnailMs(files, outDir) {
	await rm(outDir, { recursive: true, force: true });
	await mkdir(outDir, { recursive: true });
	const chunks = Array.from({ length: 4 }, (_, i) => files.filter((_, j) => j % 4 === i));
	const started = performance.now();
	await Promise.all(chunks.map((chunk) => run('vipsthumbnail', ['-s', '256', '-o', path.join(outDir, '%s.jpg[Q=80]'), ...chunk])));
	return performance.now() - started;
}

// On the page's clock: when the first tile is drawn and when each tile's thumbnail is drawn.
function installProbe() {
	const w = window;
	w.__gridProbe = { firstTile: null, drawn: {} };
	const check = () => {
		const probe = w.__gridProbe;
		const tiles = document.querySelectorAll('[data-grid-column-count] [data-file-tile]');
		if (tiles.length > 0) probe.firstTile ??= performance.now();
		for (const tile of tiles) {
			const img = tile.querySelector('img');
			const src = img ? decodeURIComponent(img.getAttribute('src') ?? '') : '';
			// A thumbnail is drawn from its cache file, or from the bytes its answer brought.
			const thumbnail = src.includes('thumbnails') || src.startsWith('data:image/');
			if (img && img.complete && img.naturalWidth > 0 && thumbnail) probe.drawn[tile.dataset.path] ??= performance.now();
		}
		requestAnimationFrame(check);
	};
	requestAnimationFrame(check);
}

async function gridMs(browser, folder, files, bin) {
	const quorex = await startQuorex([], { bin });
	try {
		const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
		const page = await context.newPage();
		await page.addInitScript(installProbe);
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		await openInExplorerTab(page, folder, { viewMode: 'thumbnails' });
		const first = files.slice(0, TILES);
		await page.waitForFunction((paths) => paths.every((p) => window.__gridProbe.drawn[p] !== undefined), first, TIMEOUT);
		const times = await page.evaluate((paths) => {
			const probe = window.__gridProbe;
			const last = Math.max(...paths.map((p) => probe.drawn[p]));
			// What the page asked of the core until the last of them was drawn.
			const before = performance.getEntriesByType('resource').filter((e) => e.startTime <= last);
			const calls = before.filter((e) => e.name.includes('get_image_thumbnail_cmd'));
			const together = before.filter((e) => e.name.includes('get_image_thumbnails_cmd'));
			const asked = [...calls, ...together];
			// Tiles may ask before they are drawn: the clock then starts at the first ask.
			const firstAsk = Math.min(...asked.map((c) => c.startTime));
			const start = Math.min(probe.firstTile, firstAsk);
			return {
				total: last - start,
				untilAsked: firstAsk - probe.firstTile,
				answered: Math.max(...asked.filter((c) => c.responseEnd <= last).map((c) => c.responseEnd)) - start,
				calls: calls.length,
				together: together.length,
				pictures: before.filter((e) => decodeURIComponent(e.name).includes('thumbnails')).length,
				inAnswers: paths.filter((p) => document.querySelector(`[data-file-tile][data-path="${CSS.escape(p)}"] img`)?.getAttribute('src')?.startsWith('data:')).length,
				callMs: calls.map((c) => c.responseEnd - c.startTime).sort((a, b) => a - b)[Math.floor(calls.length / 2)]
			};
		}, first);
		await context.close();
		return times;
	} finally {
		await quorex.stop();
	}
}

const work = await mkdtemp(path.join(tmpdir(), 'quorex-grid-bench-'));
const browser = await mainWindowBrowser();
try {
	console.log(`making ${PHOTOS} JPEGs of 4000 x 3000 in ${work}`);
	const folder = path.join(work, 'photos');
	const files = await makePhotos(folder, PHOTOS);
	await Promise.all(['sines.v', 'grey.v', 'base.v'].map((f) => rm(path.join(folder, f))));
	const peer = [];
	const ours = [];
	const older = [];
	const before = load();
	for (let i = 0; i < RUNS; i++) {
		peer.push(await vipsthumbnailMs(files.slice(0, TILES), path.join(work, 'peer')));
		ours.push(await gridMs(browser, folder, files));
		if (COMPARE_BIN) older.push(await gridMs(browser, folder, files, COMPARE_BIN));
		const compared = COMPARE_BIN
			? `, older build ${(older[i].total / peer[i]).toFixed(2)} (${older[i].total.toFixed(0)} ms, first asked ${older[i].untilAsked.toFixed(0)} ms after the first tile, answers in by ${older[i].answered.toFixed(0)})`
			: '';
		console.log(
			`run ${i + 1}: ${ours[i].total.toFixed(0)} ms (first asked ${ours[i].untilAsked.toFixed(0)} ms after the first tile, answers in by ${ours[i].answered.toFixed(0)}) against ${peer[i].toFixed(0)}, ` +
				`ratio ${(ours[i].total / peer[i]).toFixed(2)}${compared}; ${load()}`
		);
	}
	const each = ours.map((o, i) => o.total / peer[i]);
	const total = median(ours.map((o) => o.total));
	const ratio = total / median(peer);
	console.log(
		`Grid, first ${TILES} thumbnails of 256 px, cold on a fresh home: ${total.toFixed(0)} ms ` +
			`(first asked ${median(ours.map((o) => o.untilAsked)).toFixed(0)} ms after the first tile was drawn, the last answer in by ${median(ours.map((o) => o.answered)).toFixed(0)} ms; ` +
			`${median(ours.map((o) => o.calls))} thumbnail calls of ${median(ours.map((o) => o.callMs)).toFixed(0)} ms each (median), ${median(ours.map((o) => o.together))} calls asking for several, ` +
			`${median(ours.map((o) => o.pictures))} thumbnail pictures loaded, ${median(ours.map((o) => o.inAnswers))} of the ${TILES} drawn from their answers); ` +
			`vipsthumbnail -s 256 four at a time ${median(peer).toFixed(0)} ms; ratio ${ratio.toFixed(2)} ` +
			`(goal ${GOAL}: ${ratio <= GOAL ? 'met' : 'missed'}); medians of ${RUNS}, each run ${each.map((r) => r.toFixed(2)).join(', ')} ` +
			`(${each.filter((r) => r <= GOAL).length} of ${RUNS} within the goal); ${before} before, ${load()} after`
	);
	if (COMPARE_BIN) {
		const each = older.map((o, i) => o.total / peer[i]);
		console.log(
			`older build ${COMPARE_BIN}: ${median(older.map((o) => o.total)).toFixed(0)} ms, ratio ${(median(older.map((o) => o.total)) / median(peer)).toFixed(2)}; ` +
				`each run ${each.map((r) => r.toFixed(2)).join(', ')} (${each.filter((r) => r <= GOAL).length} of ${RUNS} within the goal)`
		);
	}
} finally {
	await browser.close();
	await rm(work, { recursive: true, force: true });
}
