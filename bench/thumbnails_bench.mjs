// Image thumbnails through the command channel of the real program (`quorex --serve`, binary from
// QUOREX_BIN), cold and warm, against `vipsthumbnail` on the same files, size and quality: 500
// JPEGs of 24 MP and a folder of 1,000 mixed images, once with ffmpeg on the path (JPEG output
// then goes to ffmpeg first) and once without it. Both sides run four at a time, as the
// interface keeps four thumbnail requests in flight. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/thumbnails_bench.mjs
// BENCH_JPEGS and BENCH_MIXED change the counts. Needs vips, vipsthumbnail and ffmpeg.
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { load, mainWindowBrowser } from './support/ui_bench.mjs';

const run = promisify(execFile);
const JPEGS = Number(process.env.BENCH_JPEGS ?? 500);
const MIXED = Number(process.env.BENCH_MIXED ?? 1000);
const SIZE = 256;
const QUALITY = 80;
const IN_FLIGHT = 4;
const MIXED_EXTENSIONS = ['jpg', 'png', 'webp', 'gif', 'tif'];

async function inParallel(items, limit, work) {
	let next = 0;
	await Promise.all(
		Array.from({ length: limit }, async () => {
			while (next < items.length) await work(items[next++]);
		})
	);
}

// A colour picture with structure (so it compresses like a photo, not like noise), and its
// variants: each file is brightened by its own offset, so no two are the same.
async function makePictures(dir, count, width, height, extensionOf) {
	await mkdir(dir, { recursive: true });
	const base = path.join(dir, 'base.v');
	await run('vips', ['sines', path.join(dir, 'sines.v'), String(width), String(height), '--hfreq', '0.7', '--vfreq', '0.3']);
	await run('vips', ['linear', path.join(dir, 'sines.v'), path.join(dir, 'grey.v'), '100', '120', '--uchar']);
	await run('vips', ['bandjoin', `${path.join(dir, 'grey.v')} ${path.join(dir, 'grey.v')} ${path.join(dir, 'grey.v')}`, base]);
	const files = Array.from({ length: count }, (_, i) => path.join(dir, `img_${String(i).padStart(4, '0')}.${extensionOf(i)}`));
	await inParallel(files, 4, (file) =>
		run('vips', ['linear', base, file + (file.endsWith('.jpg') ? '[Q=85]' : ''), '1', String(files.indexOf(file) % 60), '--uchar'])
	);
	return files;
}

async function vipsthumbnailSeconds(files, outDir) {
	await mkdir(outDir, { recursive: true });
	const chunks = Array.from({ length: IN_FLIGHT }, (_, i) => files.filter((_, j) => j % IN_FLIGHT === i));
	const started = performance.now();
	await Promise.all(
		chunks.map((chunk) =>
			run('vipsthumbnail', ['-s', String(SIZE), '-o', path.join(outDir, `%s.jpg[Q=${QUALITY}]`), ...chunk], {
				maxBuffer: 1 << 24
			})
		)
	);
	return (performance.now() - started) / 1000;
}

// The channel as the page reaches it, with the page's own credentials, called from here so
// that the interface's own start-up work in the page does not share the measured time.
async function channelOf(browser, quorex) {
	const context = await browser.newContext();
	const page = await context.newPage();
	await page.goto(quorex.url);
	const origin = new URL(page.url()).origin;
	const cookie = (await context.cookies()).map((c) => `${c.name}=${c.value}`).join('; ');
	const call = async (name, args) => {
		const res = await fetch(`${origin}/ipc/${name}`, {
			method: 'POST',
			headers: { 'Content-Type': 'application/json', Cookie: cookie, Origin: origin },
			body: JSON.stringify(args)
		});
		return { ok: res.ok, text: await res.text() };
	};
	// The page's start-up run registers the Artifact Cache.
	for (let i = 0; i < 200; i++) {
		const answer = await call('try_resolve_pdf_thumbnail_cmd', { path: '/', size: 1, quality: 1 });
		if (!answer.text.includes('Artifact Cache is not active')) break;
		await new Promise((resolve) => setTimeout(resolve, 100));
	}
	await page.goto('about:blank');
	return { call, close: () => context.close() };
}

// One pass over the files, four requests in flight; answers seconds and failures.
async function channelPass(channel, files) {
	const failures = [];
	const started = performance.now();
	await inParallel(files, IN_FLIGHT, async (file) => {
		const answer = await channel.call('get_image_thumbnail_cmd', { path: file, size: SIZE, format: 'jpg', quality: QUALITY });
		if (!answer.ok) failures.push(`${file}: ${answer.text}`);
	});
	return { seconds: (performance.now() - started) / 1000, failures };
}

async function channelSeconds(browser, sets, withFfmpeg, emptyBin) {
	const savedPath = process.env.PATH;
	if (!withFfmpeg) process.env.PATH = emptyBin;
	const quorex = await startQuorex();
	process.env.PATH = savedPath;
	try {
		const channel = await channelOf(browser, quorex);
		const results = {};
		for (const [name, files] of Object.entries(sets)) {
			const cold = await channelPass(channel, files);
			const warm = await channelPass(channel, files);
			if (cold.failures.length > 0) throw new Error(`${cold.failures.length} failures, first: ${cold.failures[0]}`);
			results[name] = { cold: cold.seconds, warm: warm.seconds };
		}
		await channel.close();
		return results;
	} finally {
		await quorex.stop();
	}
}

const work = await mkdtemp(path.join(tmpdir(), 'quorex-thumbnails-bench-'));
const browser = await mainWindowBrowser();
try {
	console.log(`making ${JPEGS} JPEGs of 6000 x 4000 and ${MIXED} mixed images of 1600 x 1200 in ${work}`);
	const sets = {
		[`${JPEGS} JPEGs, 24 MP`]: await makePictures(path.join(work, 'jpegs'), JPEGS, 6000, 4000, () => 'jpg'),
		[`${MIXED} mixed`]: await makePictures(path.join(work, 'mixed'), MIXED, 1600, 1200, (i) => MIXED_EXTENSIONS[i % 5])
	};
	const emptyBin = path.join(work, 'bin');
	await mkdir(emptyBin);
	const peer = {};
	for (const [name, files] of Object.entries(sets)) peer[name] = await vipsthumbnailSeconds(files, path.join(work, 'peer', name));
	const loadBefore = load();
	const without = await channelSeconds(browser, sets, false, emptyBin);
	const withFfmpeg = await channelSeconds(browser, sets, true, emptyBin);

	console.log(`\nthumbnails of ${SIZE} px, JPEG quality ${QUALITY}, ${IN_FLIGHT} at a time (seconds; ratio to vipsthumbnail; ${loadBefore} before the channel's runs, ${load()} after)`);
	for (const name of Object.keys(sets)) {
		const base = peer[name];
		console.log(`${name}: vipsthumbnail ${base.toFixed(2)} s`);
		for (const [label, result] of [['without ffmpeg', without[name]], ['with ffmpeg on the path', withFfmpeg[name]]]) {
			console.log(
				`  channel, ${label}: cold ${result.cold.toFixed(2)} s (${(result.cold / base).toFixed(2)}x), ` +
					`warm ${result.warm.toFixed(2)} s (${(result.warm / base).toFixed(3)}x)`
			);
		}
	}
} finally {
	await browser.close();
	await rm(work, { recursive: true, force: true });
}
