// The block editor on the developer page `/scrivet` of the real program (`quorex --serve`, binary
// from QUOREX_BIN) in headless Chromium. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_editor_typing.mjs [typing|open]…
// "typing": a 10,000-block note of every kind the editor edits (paragraphs, headings, lists, tasks,
// tables, quotes, callouts, toggles, columns); 50 characters and 20 Enters typed mid-document and at
// its end, each key timed to the next painted frame (the Event Timing entry of the key when it took
// 16 ms or more, else the key-to-frame probe): p50, p95 and max against 16 ms, and the p50 as a ratio
// over the same keys typed into the page's CodeMirror 6 source view with the blocks hidden.
// "open": a 1 MiB and a 5 MB note, from "Open" to the first painted blocks (both include the file's
// read), against the source view (CodeMirror 6) showing the same text with the blocks hidden (ratio),
// and the page's heap once it is open and after typing in its middle (goal 300 MB), with the keys' times.
// BENCH_BLOCKS changes the block count; BENCH_PROFILE=FILE writes a Chromium CPU profile of the
// mid-document keys.
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, startQuorex } from '../e2e/lib/quorex.mjs';
import { load } from './support/ui_bench.mjs';

const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 10_000);
const TIMEOUT = { timeout: Number(process.env.BENCH_TIMEOUT_MS ?? 300_000) };
const parts = process.argv.slice(2);
const wanted = (part) => parts.length === 0 || parts.includes(part);
const KEYS = [...'The quick brown fox jumps over the lazy dog, again'.slice(0, 50)].concat(Array(20).fill('Enter'));

const percentile = (values, p) => {
	const sorted = [...values].sort((a, b) => a - b);
	return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
};
const ms = (n) => `${n.toFixed(1)} ms`;

// Ten blocks of the editor's kinds, repeated; `MIDDLE` and `LAST` mark where the keys go.
function note(blocks, fill = '') {
	const group = (i) =>
		[
			`## Section ${i}`,
			`Paragraph ${i} with *some* text ${fill}`,
			`- item ${i}\n- [ ] task ${i}`,
			`| a | b |\n| --- | --- |\n| ${i} | x |`,
			`> quoted ${i}`,
			`> [!note] Callout ${i}\n> inside`,
			`+++ Toggle ${i}\nhidden ${i}\n+++`,
			`<columns>\n\t<column width="0.5">\n\tleft ${i}\n\t</column>\n\t<column width="0.5">\n\tright ${i}\n\t</column>\n</columns>`
		].join('\n\n');
	const groups = Math.max(1, Math.round(blocks / 10));
	const out = [];
	for (let i = 0; i < groups; i++) {
		if (i === Math.floor(groups / 2)) out.push('MIDDLE');
		out.push(group(i));
	}
	out.push('LAST');
	return out.join('\n\n') + '\n';
}

function installProbe() {
	const w = window;
	w.__keys = { frames: [], events: [] };
	w.addEventListener(
		'keydown',
		() => {
			const at = performance.now();
			requestAnimationFrame(() => setTimeout(() => w.__keys.frames.push({ at, ms: performance.now() - at }), 0));
		},
		true
	);
	new PerformanceObserver((list) => {
		for (const e of list.getEntries()) if (e.name === 'keydown') w.__keys.events.push({ at: e.startTime, ms: e.duration });
	}).observe({ type: 'event', durationThreshold: 16, buffered: false });
}

async function program(browser, files) {
	let dir = '';
	const quorex = await startQuorex([], {
		prepare: async (dirs) => {
			dir = await mkdtemp(path.join(dirs.HOME, 'notes-'));
			for (const [name, text] of Object.entries(files)) await writeFile(path.join(dir, name), text);
		}
	});
	const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
	const first = await context.newPage();
	await first.goto(quorex.url);
	await first.close();
	const page = await context.newPage();
	await page.addInitScript(installProbe);
	await page.goto(`${quorex.origin}/scrivet`);
	await page.getByTestId('scrivet-workbench').waitFor(TIMEOUT);
	return { page, dir, close: async () => (await context.close(), await quorex.stop()) };
}

// When the block editor last added rows: the count has then stayed the same for a second.
const allRowsDrawn = (page) =>
	page.evaluate(
		() =>
			new Promise((resolve) => {
				let count = -1;
				let at = performance.now();
				const poll = () => {
					const n = document.querySelectorAll('[data-testid="scrivet-blocks"] [data-block-id]').length;
					if (n !== count) [count, at] = [n, performance.now()];
					if (performance.now() - at > 1000) resolve(at);
					else setTimeout(poll, 50);
				};
				poll();
			})
	);

async function openNote(page, file, view) {
	await page.getByLabel('View').selectOption(view);
	await page.getByLabel('Path').fill(file);
	const first = view === 'blocks' ? '[data-testid="scrivet-blocks"] [data-md-inline-surface]' : '[data-testid="scrivet-source"] .cm-line';
	// The page itself notes the first frame that draws the row (its paint follows that frame's callbacks).
	const t0 = await page.evaluate((first) => {
		window.__firstRow = new Promise((resolve) => {
			// A row of the note (the empty source view has a line of its own).
			const drawn = () => [...document.querySelectorAll(first)].some((el) => el.textContent.includes('Section'));
			const look = () => (drawn() ? resolve(performance.now()) : requestAnimationFrame(look));
			requestAnimationFrame(look);
		});
		return performance.now();
	}, first);
	await page.getByRole('button', { name: 'Open' }).click();
	return page.evaluate(() => window.__firstRow).then((t1) => t1 - t0);
}

// Each key's time: its Event Timing entry when it took 16 ms or more, else the probe's.
async function typeKeys(page) {
	await page.evaluate(() => ((window.__keys.frames = []), (window.__keys.events = [])));
	for (const key of KEYS) {
		await page.keyboard.press(key === ' ' ? 'Space' : key);
		await page.waitForTimeout(40);
	}
	await page.waitForTimeout(500);
	const { frames, events } = await page.evaluate(() => window.__keys);
	return frames.map((f) => Math.max(f.ms, ...events.filter((e) => Math.abs(e.at - f.at) < 2).map((e) => e.ms)));
}

// A paragraph of the note, scrolled to first when its row is not mounted (it stands in with its text).
async function blockSurface(page, text) {
	const blocks = page.getByTestId('scrivet-blocks');
	const row = blocks.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${text}$`) });
	// Rows mounted there change the heights above, so the stand-in is brought into view until its row is mounted.
	for (let i = 0; i < 50 && (await row.count()) === 0; i++) {
		await blocks.locator('.md-block-stand-in', { hasText: new RegExp(`^${text}$`, 'm') }).first().evaluate((el) => el.scrollIntoView({ block: 'center' }));
		await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
	}
	await row.first().scrollIntoViewIfNeeded(TIMEOUT);
	await row.first().click();
	await page.keyboard.press('End');
}

// The page's JavaScript heap after a collection, in MB.
async function heapMb(page) {
	const cdp = await page.context().newCDPSession(page);
	await cdp.send('HeapProfiler.collectGarbage');
	const { usedSize } = await cdp.send('Runtime.getHeapUsage');
	await cdp.detach();
	return usedSize / 1e6;
}

async function sourceAt(page, text) {
	await page.locator('[data-testid="scrivet-source"] .cm-content').click();
	await page.evaluate((text) => {
		const view = document.querySelector('[data-testid="scrivet-source"] .cm-content').cmTile.root.view;
		const at = view.state.doc.toString().indexOf(text) + text.length;
		view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
		view.focus();
	}, text);
}

function line(label, keys, base) {
	const [p50, p95, max] = [percentile(keys, 50), percentile(keys, 95), Math.max(...keys)];
	const b = percentile(base, 50);
	return `${label}: key to paint p50 ${ms(p50)}, p95 ${ms(p95)}, max ${ms(max)} (goal 16 ms: ${max <= 16 ? 'meets' : 'misses'}); CodeMirror 6 p50 ${ms(b)}, ratio ${(p50 / Math.max(b, 0.1)).toFixed(2)}`;
}

async function typing(browser) {
	const text = note(BLOCKS);
	const { page, dir, close } = await program(browser, { 'blocks.md': text });
	try {
		const file = path.join(dir, 'blocks.md');
		// CodeMirror first: its figures are the base of both ratios.
		await openNote(page, file, 'source');
		await sourceAt(page, 'MIDDLE');
		const cmMid = await typeKeys(page);
		await sourceAt(page, 'LAST');
		const cmEnd = await typeKeys(page);
		await page.reload();
		await page.getByTestId('scrivet-workbench').waitFor(TIMEOUT);
		await openNote(page, file, 'blocks');
		// A long note is drawn a frame at a time: the keys wait for its last row.
		await allRowsDrawn(page);
		console.log(`typing, ${BLOCKS.toLocaleString('en')} blocks (${load()})`);
		await blockSurface(page, 'MIDDLE');
		const cdp = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
		if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.start'));
		const mid = await typeKeys(page);
		if (cdp) await writeFile(process.env.BENCH_PROFILE, JSON.stringify((await cdp.send('Profiler.stop')).profile));
		console.log('  ' + line('mid-document', mid, cmMid));
		await blockSurface(page, 'LAST');
		console.log('  ' + line('at the end', await typeKeys(page), cmEnd));
	} finally {
		await close();
	}
}

async function opening(browser) {
	const sized = (bytes) => {
		const one = note(10, '');
		let text = '';
		while (text.length < bytes) text += one;
		return text.slice(0, bytes);
	};
	for (const [label, bytes] of [
		['1 MiB', 1_048_576],
		['5 MB', 5_000_000]
	]) {
		const { page, dir, close } = await program(browser, { 'big.md': sized(bytes) });
		try {
			const file = path.join(dir, 'big.md');
			const cm = await openNote(page, file, 'source');
			await page.reload();
			await page.getByTestId('scrivet-workbench').waitFor(TIMEOUT);
			const blocks = await openNote(page, file, 'blocks');
			console.log(`open ${label}: Open to first painted blocks ${ms(blocks)}; CodeMirror 6 source ${ms(cm)}, ratio ${(blocks / Math.max(cm, 0.1)).toFixed(2)} (${load()})`);
			await allRowsDrawn(page);
			const opened = await heapMb(page);
			await page.getByTestId('scrivet-blocks').locator('[data-scrivet-scroll]').evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
			await page.waitForTimeout(500);
			await blockSurface(page, 'MIDDLE');
			const keys = await typeKeys(page);
			const typed = await heapMb(page);
			console.log(`  page heap ${opened.toFixed(0)} MB open, ${typed.toFixed(0)} MB after typing (goal 300 MB); key to paint p50 ${ms(percentile(keys, 50))}, max ${ms(Math.max(...keys))}`);
		} finally {
			await close();
		}
	}
}

const browser = await launchBrowser();
try {
	if (wanted('typing')) await typing(browser);
	if (wanted('open')) await opening(browser);
} finally {
	await browser.close();
}
