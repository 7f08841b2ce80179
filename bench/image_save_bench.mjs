// Saving a rotated camera photo in the real program (`quorex --serve`, binary from QUOREX_BIN)
// against ImageMagick's `convert -rotate 90` on the same file, in the same run: a 24-megapixel
// JPEG (6000 × 4000, made with ffmpeg, camera facts and GPS written by ExifTool). The program's
// side is the call the image editor makes for a rotation with nothing drawn (`transform_image_cmd`
// on the file itself), through the command channel with the page's credentials; then the same
// with a drawn area of 400 × 300 sent beside it. Goal: at most 1.5 × convert. Run from the
// repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/image_save_bench.mjs
// BENCH_RUNS changes the repetitions (default 5; medians are printed).
import { execFile, execFileSync } from 'node:child_process';
import { copyFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { benchTimeout, load, mainWindowBrowser } from './support/ui_bench.mjs';

const run = promisify(execFile);
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const GOAL = 1.5;
const TIMEOUT = benchTimeout(120_000);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function timed(work) {
	const started = performance.now();
	await work();
	return performance.now() - started;
}

const work = await mkdtemp(path.join(tmpdir(), 'quorex-image-save-bench-'));
const browser = await mainWindowBrowser();
const quorex = await startQuorex([]);
try {
	const source = path.join(work, 'photo.jpg');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=6000x4000', '-frames:v', '1', '-q:v', '3', source]);
	execFileSync('exiftool', ['-q', '-overwrite_original', '-Make=Canon', '-Model=Canon EOS R5', '-DateTimeOriginal=2024:05:06 07:08:09',
		'-GPSLatitude=48.8584', '-GPSLatitudeRef=N', '-GPSLongitude=2.2945', '-GPSLongitudeRef=E', source]);

	const context = await browser.newContext();
	const page = await context.newPage();
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	const call = (name, args) =>
		page.evaluate(async ([name, args]) => {
			const res = await fetch(`/ipc/${name}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args), credentials: 'same-origin' });
			if (!res.ok) throw new Error(`${name}: ${await res.text()}`);
		}, [name, args]);
	// What the page sends for a drawn area: a PNG of its pixels.
	const patchPng = path.join(work, 'patch.png');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=400x300', '-frames:v', '1', '-pix_fmt', 'rgba', patchPng]);
	const patchData = execFileSync('base64', ['-w0', patchPng]).toString();

	const before = load();
	const peer = [];
	const bare = [];
	const drawn = [];
	for (let i = 0; i < RUNS; i++) {
		const a = path.join(work, `convert-${i}.jpg`);
		const b = path.join(work, `quorex-${i}.jpg`);
		const c = path.join(work, `drawn-${i}.jpg`);
		await copyFile(source, a);
		await copyFile(source, b);
		await copyFile(source, c);
		peer.push(await timed(() => run('convert', [a, '-rotate', '90', a])));
		bare.push(await timed(() => call('transform_image_cmd', { path: b, steps: [{ rotate: 'right' }], outputPath: b, format: 'jpg', quality: 90 })));
		drawn.push(await timed(() => call('transform_image_cmd', {
			path: c, steps: [{ rotate: 'right' }], patch: { x: 100, y: 200, imageData: patchData }, outputPath: c, format: 'jpg', quality: 90
		})));
	}
	const size = (f) => execFileSync('identify', ['-format', '%wx%h', f]).toString();
	const gps = (f) => execFileSync('exiftool', ['-s3', '-GPSPosition', '-Model', f]).toString().trim().replace(/\n/g, '; ');
	const out = path.join(work, 'quorex-0.jpg');
	const ratio = median(bare) / median(peer);
	console.log(
		`24 MP JPEG turned right and saved: convert -rotate 90 ${median(peer).toFixed(0)} ms; ` +
			`quorex ${median(bare).toFixed(0)} ms, ratio ${ratio.toFixed(2)} (goal ${GOAL}: ${ratio <= GOAL ? 'met' : 'missed'}); ` +
			`with a drawn area of 400 x 300 ${median(drawn).toFixed(0)} ms, ratio ${(median(drawn) / median(peer)).toFixed(2)}; ` +
			`medians of ${RUNS}; ${before} before, ${load()} after`
	);
	console.log(`saved ${size(out)} (source ${size(source)}); EXIF kept: ${gps(out)}`);
	await context.close();
} finally {
	await quorex.stop();
	await browser.close();
	await rm(work, { recursive: true, force: true });
}
