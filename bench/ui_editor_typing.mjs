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
import { writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { openNote, openScrivet, typeKeys } from './support/scrivet_bench.mjs';
import { benchTimeout, load, mainWindowBrowser, ms, percentile, wantedParts } from './support/ui_bench.mjs';

const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 10_000);
const TIMEOUT = benchTimeout(300_000);
const wanted = wantedParts();
const KEYS = [...'The quick brown fox jumps over the lazy dog, again'.slice(0, 50)].concat(Array(20).fill('Enter'));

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
	const { page, dir, close } = await openScrivet(browser, { 'blocks.md': text }, TIMEOUT);
	try {
		const file = path.join(dir, 'blocks.md');
		// CodeMirror first: its figures are the base of both ratios.
		await openNote(page, file, 'source');
		await sourceAt(page, 'MIDDLE');
		const cmMid = await typeKeys(page, KEYS);
		await sourceAt(page, 'LAST');
		const cmEnd = await typeKeys(page, KEYS);
		await page.reload();
		await page.getByTestId('scrivet-workbench').waitFor(TIMEOUT);
		await openNote(page, file, 'blocks');
		// A long note is drawn a frame at a time: the keys wait for its last row.
		await allRowsDrawn(page);
		console.log(`typing, ${BLOCKS.toLocaleString('en')} blocks (${load()})`);
		await blockSurface(page, 'MIDDLE');
		const cdp = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
		if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.start'));
		const mid = await typeKeys(page, KEYS);
		if (cdp) await writeFile(process.env.BENCH_PROFILE, JSON.stringify((await cdp.send('Profiler.stop')).profile));
		console.log('  ' + line('mid-document', mid, cmMid));
		await blockSurface(page, 'LAST');
		console.log('  ' + line('at the end', await typeKeys(page, KEYS), cmEnd));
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
		const { page, dir, close } = await openScrivet(browser, { 'big.md': sized(bytes) }, TIMEOUT);
		try {
			const file = path.join(dir, 'big.md');
			const { first: cm } = await openNote(page, file, 'source');
			await page.reload();
			await page.getByTestId('scrivet-workbench').waitFor(TIMEOUT);
			const { first: blocks } = await openNote(page, file, 'blocks');
			console.log(`open ${label}: Open to first painted blocks ${ms(blocks)}; CodeMirror 6 source ${ms(cm)}, ratio ${(blocks / Math.max(cm, 0.1)).toFixed(2)} (${load()})`);
			await allRowsDrawn(page);
			const opened = await heapMb(page);
			await page.getByTestId('scrivet-blocks').locator('[data-scrivet-scroll]').evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
			await page.waitForTimeout(500);
			await blockSurface(page, 'MIDDLE');
			const keys = await typeKeys(page, KEYS);
			const typed = await heapMb(page);
			console.log(`  page heap ${opened.toFixed(0)} MB open, ${typed.toFixed(0)} MB after typing (goal 300 MB); key to paint p50 ${ms(percentile(keys, 50))}, max ${ms(Math.max(...keys))}`);
		} finally {
			await close();
		}
	}
}

const browser = await mainWindowBrowser();
try {
	if (wanted('typing')) await typing(browser);
	if (wanted('open')) await opening(browser);
} finally {
	await browser.close();
}
