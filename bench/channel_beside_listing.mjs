// Small command-channel calls while a big one is in flight, against the real program
// (`quorex --serve`, binary from QUOREX_BIN, fresh home): `get_config_cmd` and `get_path_entry_cmd`
// answered alone and beside a `read_directory` of 100,000 files (sent from a worker thread, so
// that receiving its reply never delays this thread's timings). Two shapes per call: four chains
// of calls one after another for the listing's whole run, and a burst of 20 at once, as the
// window's start-up sends them. Prints p50, p90 and max per shape, the ratio of the p50 beside
// the listing to the p50 alone, and the load. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/channel_beside_listing.mjs
// BENCH_RUNS (5) listings per shape; BENCH_FILES (100000) the listed folder's size.
import { rm } from 'node:fs/promises';
import { Worker } from 'node:worker_threads';
import { call } from './support/channel_call.mjs';
import { authCookie, startQuorex } from '../e2e/lib/quorex.mjs';
import { load, makeFolder, median } from './support/ui_bench.mjs';

const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 5));
const FILES = Number(process.env.BENCH_FILES ?? 100_000);
const CHAINS = 4;
const BURST = 20;


// A worker that sends one listing per message and answers with its time, whole reply read.
function listingWorker(origin, cookie) {
	const worker = new Worker(
		`const { parentPort, workerData } = require('node:worker_threads');
		parentPort.on('message', async (folder) => {
			const started = performance.now();
			const res = await fetch(workerData.origin + '/ipc/read_directory', {
				method: 'POST',
				headers: { 'Content-Type': 'application/json', Cookie: workerData.cookie },
				body: JSON.stringify({ path: folder })
			});
			const bytes = (await res.arrayBuffer()).byteLength;
			parentPort.postMessage({ ok: res.ok, ms: performance.now() - started, bytes });
		});`,
		{ eval: true, workerData: { origin, cookie } }
	);
	return {
		list: (folder) =>
			new Promise((resolve, reject) => {
				worker.once('message', (r) => (r.ok ? resolve(r) : reject(new Error('read_directory failed'))));
				worker.postMessage(folder);
			}),
		end: () => worker.terminate()
	};
}

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
const summary = (times) => {
	const sorted = [...times].sort((a, b) => a - b);
	return { p50: pct(sorted, 0.5), p90: pct(sorted, 0.9), max: sorted.at(-1), count: sorted.length };
};
const fmt = (s) => `p50 ${s.p50.toFixed(2)} ms, p90 ${s.p90.toFixed(2)} ms, max ${s.max.toFixed(1)} ms (${s.count} calls)`;

const big = await makeFolder(FILES, 'beside');
const small = await makeFolder(10, 'beside-small');
const quorex = await startQuorex([small.folder]);
let worker = null;
try {
	const { cookie } = await authCookie(quorex.url);
	worker = listingWorker(quorex.origin, cookie);
	const listings = [];
	for (let i = 0; i < 2; i++) listings.push((await worker.list(big.folder)).ms);
	const listingMs = median(listings);
	console.log(`read_directory of ${FILES.toLocaleString('en')} files alone: ${listingMs.toFixed(0)} ms (${load()})`);

	const cheap = [
		['get_config_cmd', {}],
		['get_path_entry_cmd', { path: small.folder }]
	];
	for (const [name, args] of cheap) {
		const one = () => call(quorex.port, cookie, name, args);
		// Warm: one connection per chain or burst member, and the command's first run.
		await Promise.all(Array.from({ length: BURST }, one));

		const chains = async (until) => {
			const times = [];
			await Promise.all(
				Array.from({ length: CHAINS }, async () => {
					while (!until()) times.push(await one());
				})
			);
			return times;
		};
		const burst = () => Promise.all(Array.from({ length: BURST }, one));

		const alone = { chains: [], burst: [] };
		const beside = { chains: [], burst: [] };
		for (let run = 0; run < RUNS; run++) {
			const deadline = performance.now() + listingMs;
			alone.chains.push(...(await chains(() => performance.now() > deadline)));
			alone.burst.push(...(await burst()));

			let done = false;
			const listing = worker.list(big.folder).then(() => (done = true));
			beside.chains.push(...(await chains(() => done)));
			await listing;

			const second = worker.list(big.folder);
			// The listing's request is on its way before the burst goes out.
			await new Promise((resolve) => setTimeout(resolve, 5));
			beside.burst.push(...(await burst()));
			await second;
		}
		for (const shape of ['chains', 'burst']) {
			const a = summary(alone[shape]);
			const b = summary(beside[shape]);
			const label = shape === 'chains' ? `${CHAINS} chains` : `bursts of ${BURST}`;
			console.log(`${name}, ${label}, alone: ${fmt(a)}`);
			console.log(
				`${name}, ${label}, beside the listing: ${fmt(b)}; p50 ratio ${(b.p50 / a.p50).toFixed(2)}x (${load()})`
			);
		}
	}
} finally {
	await worker?.end();
	await quorex.stop();
	await rm(big.folder, { recursive: true, force: true });
	await rm(small.folder, { recursive: true, force: true });
}
