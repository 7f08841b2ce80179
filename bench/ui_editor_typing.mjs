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

import { allRowsDrawn, benchNote as note, heapMb, openNote, openScrivet, paragraphEnd, typeKeys } from './support/scrivet_bench.mjs';
import { benchTimeout, load, mainWindowBrowser, ms, percentile, wantedParts } from './support/ui_bench.mjs';

const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 10_000);
const TIMEOUT = benchTimeout(300_000);
const wanted = wantedParts();
const DEV_ROWS = '[data-testid="scrivet-blocks"] [data-block-id]';
const KEYS = [...'The quick brown fox jumps over the lazy dog, again'.slice(0, 50)].concat(Array(20).fill('Enter'));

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
		await allRowsDrawn(page, DEV_ROWS);
		console.log(`typing, ${BLOCKS.toLocaleString('en')} blocks (${load()})`);
		await paragraphEnd(page.getByTestId('scrivet-blocks'), 'MIDDLE', TIMEOUT);
		const cdp = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
		if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.start'));
		const mid = await typeKeys(page, KEYS);
		if (cdp) await writeFile(process.env.BENCH_PROFILE, JSON.stringify((await cdp.send('Profiler.stop')).profile));
		console.log('  ' + line('mid-document', mid, cmMid));
		await paragraphEnd(page.getByTestId('scrivet-blocks'), 'LAST', TIMEOUT);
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
			await allRowsDrawn(page, DEV_ROWS);
			const opened = await heapMb(page);
			await page.getByTestId('scrivet-blocks').locator('[data-scrivet-scroll]').evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
			await page.waitForTimeout(500);
			await paragraphEnd(page.getByTestId('scrivet-blocks'), 'MIDDLE', TIMEOUT);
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
