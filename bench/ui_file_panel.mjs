// The File panel and the thumbnail queue in the real program (`quorex --serve`, binary from
// QUOREX_BIN) driven by headless Chromium. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_file_panel.mjs [rows|thumbnails]…
// "rows": in a folder of 10,000 files with the File panel open, arrow down 200 rows; prints the
// time from each key press to the panel's metadata rows of the newly selected file (p50 and p95,
// goal 100 ms) and the longest task meanwhile.
// "thumbnails": 1,000 image thumbnails through the interface's thumbnail service against the same
// command called bare, four at a time, on separate copies so neither side reads the other's cache;
// prints the ratio (goal at most 1.05). Needs ffmpeg.
// BENCH_FILES, BENCH_STEPS and BENCH_THUMBNAILS change the counts.
import { execFileSync } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, open, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import esbuild from '../ui/node_modules/esbuild/lib/main.js';

import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { callCore } from '../e2e/lib/page.mjs';
import { benchTimeout, load, mainWindowBrowser, openProgram, percentile, wantedParts } from './support/ui_bench.mjs';

const FILES = Number(process.env.BENCH_FILES ?? 10_000);
const STEPS = Number(process.env.BENCH_STEPS ?? 200);
const THUMBNAILS = Number(process.env.BENCH_THUMBNAILS ?? 1_000);
const TIMEOUT = benchTimeout(120_000);
const wanted = wantedParts();
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Records, on the page's clock, each key press and when the File panel first shows rows for a path.
function installProbe() {
	const w = window;
	w.__panelProbe = { keyAt: null, shown: {}, longest: 0, since: null };
	w.addEventListener('keydown', () => (w.__panelProbe.keyAt = performance.now()), true);
	const check = () => {
		for (const section of document.querySelectorAll('[data-metadata-panel="panel"][data-metadata-path]')) {
			const p = section.getAttribute('data-metadata-path');
			if (section.querySelector('.property-row') && w.__panelProbe.shown[p] === undefined) w.__panelProbe.shown[p] = performance.now();
		}
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true });
	new PerformanceObserver((list) => {
		const probe = w.__panelProbe;
		for (const task of list.getEntries()) if (probe.since !== null && task.startTime >= probe.since) probe.longest = Math.max(probe.longest, task.duration);
	}).observe({ type: 'longtask', buffered: true });
}

async function rows(browser) {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-file-panel-'));
	const kinds = ['txt', 'jpg', 'md', 'pdf', 'rs'];
	const names = Array.from({ length: FILES }, (_, i) => `file-${String(i).padStart(5, '0')}.${kinds[i % kinds.length]}`);
	for (let i = 0; i < names.length; i += 256) {
		await Promise.all(names.slice(i, i + 256).map(async (name) => (await open(path.join(folder, name), 'w')).close()));
	}
	const { quorex, context, page } = await openProgram(browser, { viewport: { width: 1400, height: 900 }, timeout: TIMEOUT });
	try {
		await page.addInitScript(installProbe);
		const group = (id, type) => ({ id, modules: [{ id: `${id}-m`, type }], activeModuleId: `${id}-m` });
		await callCore(page, 'set_dock_arrangement_cmd', {
			snapshotJson: JSON.stringify({
				version: 9,
				config: {
					panels: {
						left: { position: 'left', arrangement: 'tabs', groups: [group('left-g', 'navigator')], size: 220, collapsed: false },
						right: { position: 'right', arrangement: 'tabs', groups: [group('file-g', 'preview')], size: 380, collapsed: false },
						bottom: { position: 'bottom', arrangement: 'tabs', groups: [{ id: 'bottom-g', modules: [] }], size: 200, collapsed: true }
					}
				},
				moduleStates: {}
			})
		});
		await openInExplorerTab(page, folder, { viewMode: 'details' });
		await page.waitForSelector('[role="grid"] [role="row"][data-path][aria-rowindex="1"]', TIMEOUT);
		const first = path.join(folder, names[0]);
		await page.locator(`[role="row"][data-path="${first}"] .details__name-text`).click();
		await page.waitForFunction((p) => window.__panelProbe.shown[p] !== undefined, first, TIMEOUT);
		await page.evaluate(() => (window.__panelProbe.since = performance.now()));
		const latencies = [];
		for (let step = 1; step <= STEPS; step++) {
			const next = path.join(folder, names[step]);
			await page.keyboard.press('ArrowDown');
			await page.waitForFunction((p) => window.__panelProbe.shown[p] !== undefined, next, TIMEOUT);
			latencies.push(await page.evaluate((p) => window.__panelProbe.shown[p] - window.__panelProbe.keyAt, next));
		}
		const longest = await page.evaluate(() => window.__panelProbe.longest);
		const p50 = percentile(latencies, 50);
		const p95 = percentile(latencies, 95);
		console.log(
			`File panel, ${FILES} files, ${STEPS} arrow-downs: selection to rows p50 ${p50.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms ` +
				`(goal 100 ms: ${p95 <= 100 ? 'met' : 'missed'}); longest task ${longest.toFixed(0)} ms; ${load()}`
		);
	} finally {
		await context.close();
		await quorex.stop();
		await rm(folder, { recursive: true, force: true });
	}
}

// The service as the page holds it, bundled with a bridge that posts to the page's own channel.
async function serviceBundle() {
	const built = await esbuild.build({
		entryPoints: [path.join(root, 'ui/src/lib/preview/services/thumbnail-service.ts')],
		bundle: true,
		format: 'iife',
		globalName: '__thumbnailService',
		write: false,
		plugins: [
			{
				name: 'page-bridge',
				setup(build) {
					build.onResolve({ filter: /^brenmoor-ui$/ }, () => ({ path: path.join(root, 'ui/packages/brenmoor-ui/src/utils/paths.ts') }));
					build.onResolve({ filter: /^\$lib\/core\/bridge$/ }, () => ({ path: 'bridge', namespace: 'page-bridge' }));
					build.onLoad({ filter: /.*/, namespace: 'page-bridge' }, () => ({
						loader: 'js',
						contents: `export const invoke = async (name, args) => {
							const res = await fetch('/ipc/' + name, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args ?? {}), credentials: 'same-origin' });
							const text = await res.text();
							if (!res.ok) throw text;
							return JSON.parse(text);
						};`
					}));
				}
			}
		]
	});
	return built.outputFiles[0].text + ";window.__thumbnailService = __thumbnailService;";
}

async function thumbnails(browser) {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-thumb-queue-'));
	const source = path.join(folder, 'source.jpg');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=800x600', '-frames:v', '1', source]);
	// Four sets: bare, service, service, bare, so a warming machine favours neither side.
	const sets = [];
	for (const label of ['bare-1', 'service-1', 'service-2', 'bare-2']) {
		const dir = path.join(folder, label);
		await mkdir(dir);
		const files = [];
		for (let i = 0; i < THUMBNAILS; i++) {
			const file = path.join(dir, `image-${i}.jpg`);
			await copyFile(source, file);
			files.push(file);
		}
		sets.push({ label, files });
	}
	const { quorex, context, page } = await openProgram(browser, { viewport: { width: 1200, height: 800 }, timeout: TIMEOUT });
	try {
		await page.evaluate(await serviceBundle());
		const times = {};
		for (const { label, files } of sets) {
			const ms = await page.evaluate(
				async ([files, viaService]) => {
					const request = (file) => ({ path: file, size: 256, format: 'webp', quality: 80 });
					const bare = (file) =>
						fetch('/ipc/get_image_thumbnail_cmd', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(request(file)), credentials: 'same-origin' }).then((r) => r.text());
					const t0 = performance.now();
					if (viaService) {
						await Promise.all(files.map((file) => window.__thumbnailService.getImageThumbnailPath(request(file))));
					} else {
						let next = 0;
						await Promise.all(Array.from({ length: 4 }, async () => {
							while (next < files.length) await bare(files[next++]);
						}));
					}
					return performance.now() - t0;
				},
				[files, label.startsWith('service')]
			);
			times[label] = ms;
		}
		const bare = times['bare-1'] + times['bare-2'];
		const service = times['service-1'] + times['service-2'];
		const ratio = service / bare;
		console.log(
			`${THUMBNAILS} image thumbnails: service ${(service / 2).toFixed(0)} ms, bare four at a time ${(bare / 2).toFixed(0)} ms, ` +
				`ratio ${ratio.toFixed(3)} (goal at most 1.05: ${ratio <= 1.05 ? 'met' : 'missed'}); ${load()}`
		);
	} finally {
		await context.close();
		await quorex.stop();
		await rm(folder, { recursive: true, force: true });
	}
}

const browser = await mainWindowBrowser();
try {
	if (wanted('rows')) await rows(browser);
	if (wanted('thumbnails')) await thumbnails(browser);
} finally {
	await browser.close();
}
