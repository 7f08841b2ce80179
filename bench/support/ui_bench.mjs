// Shared pieces of the interface benchmarks that drive the real program.
import { mkdtemp, open } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, startQuorex } from '../../e2e/lib/quorex.mjs';

// Should the core reach out, its HTTP client goes to a closed port on 127.0.0.1.
const LOOPBACK_ONLY = {
	http_proxy: 'http://127.0.0.1:9',
	https_proxy: 'http://127.0.0.1:9',
	all_proxy: 'http://127.0.0.1:9',
	no_proxy: '127.0.0.1,localhost'
};

/** A browser for timing the main window; every program started from here on goes out by loopback only. */
export function mainWindowBrowser() {
	Object.assign(process.env, LOOPBACK_ONLY);
	return launchBrowser();
}

const STEMS = ['IMG_', 'Report ', 'note-', 'Track ', 'draft_'];
const EXTENSIONS = ['jpg', 'pdf', 'md', 'mp3', 'txt'];

export const benchFileName = (i) => `${STEMS[i % STEMS.length]}${(i * 7919) % 1_000_003}.${EXTENSIONS[i % EXTENSIONS.length]}`;

/** A fresh folder of `count` empty files with the benchmark names. */
export async function makeFolder(count, label = 'bench') {
	const folder = await mkdtemp(path.join(tmpdir(), `quorex-${label}-${count}-`));
	const names = Array.from({ length: count }, (_, i) => benchFileName(i));
	for (let i = 0; i < names.length; i += 256) {
		await Promise.all(names.slice(i, i + 256).map(async (name) => (await open(path.join(folder, name), 'w')).close()));
	}
	return { folder, names };
}

// The bare channel call: `read_directory` on the same folder from the page, until its whole reply
// is in (and, apart, the time to parse it); the fastest of three runs.
export const bareListing = (page, folder) =>
	page.evaluate(async (folder) => {
		let best = null;
		for (let run = 0; run < 3; run++) {
			const t0 = performance.now();
			const res = await fetch('/ipc/read_directory', {
				method: 'POST',
				headers: { 'Content-Type': 'application/json' },
				body: JSON.stringify({ path: folder }),
				credentials: 'same-origin'
			});
			const text = await res.text();
			const t1 = performance.now();
			JSON.parse(text);
			const t2 = performance.now();
			if (!best || t1 - t0 < best.call) best = { call: t1 - t0, parse: t2 - t1, bytes: text.length };
		}
		return best;
	}, folder);

// The same call from a plain HTTP client outside the browser, with the page's session cookie,
// until its whole reply is in; the fastest of three runs.
export async function plainListing(page, origin, folder) {
	const cookie = (await page.context().cookies(origin)).map((c) => `${c.name}=${c.value}`).join('; ');
	let best = null;
	for (let run = 0; run < 3; run++) {
		const t0 = performance.now();
		const res = await fetch(`${origin}/ipc/read_directory`, {
			method: 'POST',
			headers: { 'Content-Type': 'application/json', Cookie: cookie },
			body: JSON.stringify({ path: folder })
		});
		if (!res.ok) throw new Error(`read_directory from a plain client answered ${res.status}`);
		const bytes = (await res.arrayBuffer()).byteLength;
		const call = performance.now() - t0;
		if (!best || call < best.call) best = { call, bytes };
	}
	return best;
}

export const median = (values) => {
	const sorted = values.filter((v) => v !== null && v !== undefined).sort((a, b) => a - b);
	return sorted.length === 0 ? null : sorted[sorted.length >> 1];
};

/** The one-minute load average, to print beside a figure taken on a shared machine. */
export const load = () => `load ${loadavg()[0].toFixed(2)}`;

/** How long a step may wait: BENCH_TIMEOUT_MS, else the benchmark's own `fallback` (ms). */
export const benchTimeout = (fallback) => ({ timeout: Number(process.env.BENCH_TIMEOUT_MS ?? fallback) });

/** Whether a part named on the command line is to run; with none named, every part runs. */
export function wantedParts(parts = process.argv.slice(2)) {
	return (part) => parts.length === 0 || parts.includes(part);
}

/** The value below which `p` percent of `values` lie (the nearest rank). */
export const percentile = (values, p) => {
	const sorted = [...values].sort((a, b) => a - b);
	return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
};

/** A time to a tenth of a millisecond. */
export const ms = (n) => `${n.toFixed(1)} ms`;

/**
 * The program (`startQuorex(folders, options)`) with its main page open in a new context of `browser`,
 * once the page shows its first tab. The caller closes the context and stops the program; a start
 * that fails does both itself.
 */
export async function openProgram(browser, { folders = [], options = {}, viewport, timeout } = {}) {
	const quorex = await startQuorex(folders, options);
	const context = await browser.newContext(viewport ? { viewport } : undefined);
	try {
		const page = await context.newPage();
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', timeout);
		return { quorex, context, page };
	} catch (error) {
		await context.close();
		await quorex.stop();
		throw error;
	}
}
