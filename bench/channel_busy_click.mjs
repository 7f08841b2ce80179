// A person's click while the core is busy, against the real program (`quorex --serve`, binary from
// QUOREX_BIN, fresh home, loopback only). 8, 16 and 48 clients, what two windows with Grids, a big
// folder and a plug-in send, each calling in turn: `read_directory` of a 20,000-entry folder,
// `get_path_entry_cmd` of one of its files, `get_image_thumbnail_cmd` of one of 200 photos of
// 1600 x 1200 (photo and size picked at random, as a Grid's zoom changes it, so most are made afresh)
// and `read_directory` of a small folder. Meanwhile a person lists a 10-file folder and stats a
// file every ~200 ms. Prints the click's p50/p99 alone and under each load (ratio to alone), the
// load's requests per second, the load average, and the core's VmRSS/VmHWM at the load's end and
// 10 s after. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/channel_busy_click.mjs
// BENCH_SECONDS (30) per load; BENCH_CLIENTS ("8,16,48"); BENCH_FILES (20000); BENCH_PHOTOS (200);
// BENCH_NO_FFMPEG=1 starts the core without ffmpeg on its path (libvips makes every thumbnail).
// Needs vips.
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { Worker } from 'node:worker_threads';
import { call } from './support/channel_call.mjs';
import { authCookie, startQuorex } from '../e2e/lib/quorex.mjs';
import { load, makeFolder } from './support/ui_bench.mjs';

const run = promisify(execFile);
const SECONDS = Math.max(1, Number(process.env.BENCH_SECONDS ?? 30));
const CLIENTS = (process.env.BENCH_CLIENTS ?? '8,16,48').split(',').map(Number);
const FILES = Number(process.env.BENCH_FILES ?? 20_000);
const PHOTOS = Number(process.env.BENCH_PHOTOS ?? 200);
const CLICK_EVERY_MS = 200;
const WORKERS = 4;
const SETTLE_MS = 10_000;
const GOAL_P99_MS = 100;
const GOAL_RSS_MB = 150;


// The load's clients live in workers, so that reading their replies never delays the person's timings.
const LOAD_WORKER = `
const http = require('node:http');
const { parentPort, workerData } = require('node:worker_threads');
const { port, cookie, big, bigNames, small, photos, clients, first, seconds } = workerData;
const agent = new http.Agent({ keepAlive: true, maxSockets: Infinity });
const call = (name, args) => new Promise((resolve) => {
	const body = JSON.stringify(args);
	const req = http.request({ host: '127.0.0.1', port, path: '/ipc/' + name, method: 'POST', agent,
		headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), Cookie: cookie } },
		(res) => { res.resume(); res.on('end', () => resolve(res.statusCode === 200)); });
	req.on('error', () => resolve(false));
	req.end(body);
});
(async () => {
	let done = 0, failed = 0;
	const deadline = performance.now() + seconds * 1000;
	await Promise.all(Array.from({ length: clients }, async (_, c) => {
		const id = first + c;
		for (let k = 0; performance.now() < deadline; k++) {
			const step = (id + k) % 4;
			const n = id * 7919 + k * 31;
			const answer =
				step === 0 ? call('read_directory', { path: big }) :
				step === 1 ? call('get_path_entry_cmd', { path: big + '/' + bigNames[n % bigNames.length] }) :
				step === 2 ? call('get_image_thumbnail_cmd', { path: photos[Math.floor(Math.random() * photos.length)], size: 96 + Math.floor(Math.random() * 400), format: 'jpg', quality: 80 }) :
				call('read_directory', { path: small });
			if (await answer) done++; else failed++;
		}
	}));
	parentPort.postMessage({ done, failed });
})();`;

function runLoad(data, clients) {
	const perWorker = Math.ceil(clients / WORKERS);
	const workers = [];
	for (let first = 0; first < clients; first += perWorker) {
		const worker = new Worker(LOAD_WORKER, {
			eval: true,
			workerData: { ...data, clients: Math.min(perWorker, clients - first), first, seconds: SECONDS }
		});
		workers.push(new Promise((resolve, reject) => worker.once('message', resolve).once('error', reject)));
	}
	return Promise.all(workers).then((counts) => ({
		done: counts.reduce((sum, c) => sum + c.done, 0),
		failed: counts.reduce((sum, c) => sum + c.failed, 0)
	}));
}

// The person: a listing of the folder shown and a stat, one click every ~200 ms until `until()`.
async function clicks(port, cookie, clickFolder, clickFile, until) {
	const times = [];
	while (!until()) {
		const started = performance.now();
		await call(port, cookie, 'read_directory', { path: clickFolder });
		await call(port, cookie, 'get_path_entry_cmd', { path: clickFile });
		times.push(performance.now() - started);
		await new Promise((resolve) => setTimeout(resolve, Math.max(0, CLICK_EVERY_MS - (performance.now() - started))));
	}
	return times;
}

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
const summary = (times) => {
	const sorted = [...times].sort((a, b) => a - b);
	return { p50: pct(sorted, 0.5), p99: pct(sorted, 0.99), count: sorted.length };
};

async function memory(pid) {
	const status = await readFile(`/proc/${pid}/status`, 'utf8');
	const kb = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'))?.[1] ?? NaN);
	return { rss: kb('VmRSS') / 1024, hwm: kb('VmHWM') / 1024 };
}
const mb = (m) => `VmRSS ${m.rss.toFixed(0)} MiB, VmHWM ${m.hwm.toFixed(0)} MiB`;

// A colour picture with structure, and variants of it brightened each by its own offset.
async function makePhotos(dir, count) {
	await mkdir(dir, { recursive: true });
	const sines = path.join(dir, 'sines.v');
	const grey = path.join(dir, 'grey.v');
	const base = path.join(dir, 'base.v');
	await run('vips', ['sines', sines, '1600', '1200', '--hfreq', '0.7', '--vfreq', '0.3']);
	await run('vips', ['linear', sines, grey, '100', '120', '--uchar']);
	await run('vips', ['bandjoin', `${grey} ${grey} ${grey}`, base]);
	const files = Array.from({ length: count }, (_, i) => path.join(dir, `photo_${String(i).padStart(4, '0')}.jpg`));
	for (let i = 0; i < files.length; i += 4) {
		await Promise.all(
			files.slice(i, i + 4).map((file, j) => run('vips', ['linear', base, `${file}[Q=85]`, '1', String((i + j) % 60), '--uchar']))
		);
	}
	return files;
}

const work = await mkdtemp(path.join(tmpdir(), 'quorex-busy-click-'));
const big = await makeFolder(FILES, 'busy-big');
const small = await makeFolder(40, 'busy-small');
const shown = await makeFolder(10, 'busy-shown');
let quorex = null;
try {
	console.log(`making ${PHOTOS} photos of 1600 x 1200 in ${work}`);
	const photos = await makePhotos(path.join(work, 'photos'), PHOTOS);
	const savedPath = process.env.PATH;
	if (process.env.BENCH_NO_FFMPEG === '1') {
		process.env.PATH = path.join(work, 'bin');
		await mkdir(process.env.PATH);
	}
	quorex = await startQuorex([shown.folder]).finally(() => (process.env.PATH = savedPath));
	const pid = quorex.pid;
	const { cookie } = await authCookie(quorex.url);
	// Start-up activates the thumbnail cache on its own; wait for it.
	for (let i = 0; i < 200; i++) {
		try {
			await call(quorex.port, cookie, 'get_image_thumbnail_cmd', { path: photos[0], size: 64, format: 'jpg', quality: 80 });
			break;
		} catch {
			await new Promise((resolve) => setTimeout(resolve, 100));
		}
	}
	const clickFile = path.join(shown.folder, shown.names[0]);
	const data = { port: quorex.port, cookie, big: big.folder, bigNames: big.names, small: small.folder, photos };
	const ffmpeg = process.env.BENCH_NO_FFMPEG === '1' ? 'without ffmpeg' : 'ffmpeg on the path';
	console.log(`core pid ${pid} (${ffmpeg}) at start: ${mb(await memory(pid))} (${load()})`);

	const aloneUntil = performance.now() + Math.min(10, SECONDS) * 1000;
	const alone = summary(await clicks(quorex.port, cookie, shown.folder, clickFile, () => performance.now() > aloneUntil));
	console.log(`click alone: p50 ${alone.p50.toFixed(1)} ms, p99 ${alone.p99.toFixed(1)} ms (${alone.count} clicks, ${load()})`);

	const rows = [];
	for (const clients of CLIENTS) {
		let ended = false;
		const started = performance.now();
		const loadRun = runLoad(data, clients).then((counts) => {
			ended = true;
			return counts;
		});
		const times = await clicks(quorex.port, cookie, shown.folder, clickFile, () => ended);
		const counts = await loadRun;
		const seconds = (performance.now() - started) / 1000;
		const atEnd = await memory(pid);
		const loadAtEnd = load();
		await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
		const after = await memory(pid);
		const s = summary(times);
		rows.push({ clients, s, rate: counts.done / seconds, failed: counts.failed, loadAtEnd, atEnd, after });
		console.log(
			`${clients} clients: click p50 ${s.p50.toFixed(1)} ms (${(s.p50 / alone.p50).toFixed(1)}x alone), ` +
				`p99 ${s.p99.toFixed(1)} ms (${(s.p99 / alone.p99).toFixed(1)}x alone; goal ${GOAL_P99_MS} ms: ` +
				`${(s.p99 / GOAL_P99_MS).toFixed(2)}x) over ${s.count} clicks; ` +
				`${(counts.done / seconds).toFixed(0)} requests/s${counts.failed ? `, ${counts.failed} failed` : ''} (${loadAtEnd})`
		);
		console.log(
			`  core at the load's end: ${mb(atEnd)}; ${SETTLE_MS / 1000} s after: ${mb(after)} ` +
				`(goal ${GOAL_RSS_MB} MB: ${((after.rss * 1.048576) / GOAL_RSS_MB).toFixed(2)}x; ${load()})`
		);
	}
} finally {
	await quorex?.stop();
	for (const folder of [work, big.folder, small.folder, shown.folder]) await rm(folder, { recursive: true, force: true });
}
