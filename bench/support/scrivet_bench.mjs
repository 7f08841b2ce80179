// The block editor benchmarks' start: the developer page `/scrivet` of the real program with the
// note files in a folder of its home, each key timed to its next painted frame, and a note opened
// in the blocks or the source view.
import { mkdtemp, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startQuorex } from '../../e2e/lib/quorex.mjs';

// Runs in the page: each keydown's time to the next frame, and the Event Timing entries of 16 ms or more
// (their time counts from the key's press, so it holds the wait for a busy page too).
export function installKeyProbe() {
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
		for (const e of list.getEntries()) if (e.name === 'keydown') w.__keys.events.push({ start: e.processingStart, end: e.processingEnd, ms: e.duration });
	}).observe({ type: 'event', durationThreshold: 16, buffered: false });
}

/** The program with `files` (name → text) in a folder of its home and `/scrivet` open, each of `probes` run in the page. */
export async function openScrivet(browser, files, timeout, probes = [installKeyProbe]) {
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
	for (const probe of probes) await page.addInitScript(probe);
	await page.goto(`${quorex.origin}/scrivet`);
	await page.getByTestId('scrivet-workbench').waitFor(timeout);
	return { page, dir, context, close: async () => (await context.close(), await quorex.stop()) };
}

/** From "Open" to the first frame that draws a row of the note: when "Open" was pressed, and the time to that frame. */
export async function openNote(page, file, view) {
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
	return { t0, first: (await page.evaluate(() => window.__firstRow)) - t0 };
}

/** Types `keys`, 40 ms apart; each key's time is its Event Timing entry when it took 16 ms or more, else the probe's. */
export async function typeKeys(page, keys, pauses = {}) {
	await page.evaluate(() => ((window.__keys.frames = []), (window.__keys.events = [])));
	for (const [i, key] of keys.entries()) {
		if (pauses[i]) await page.waitForTimeout(pauses[i]);
		await page.keyboard.press(key === ' ' ? 'Space' : key);
		await page.waitForTimeout(40);
	}
	await page.waitForTimeout(500);
	return keyTimes(await page.evaluate(() => window.__keys));
}

/** Each key's time: its Event Timing entry (the one whose handling ran the probe) when there is one, else the probe's. */
export const keyTimes = ({ frames, events }) =>
	frames.map((f) => Math.max(f.ms, ...events.filter((e) => e.start - 1 <= f.at && f.at <= e.end + 1).map((e) => e.ms)));

/** Ten blocks of the editor's kinds, repeated; `MIDDLE` and `LAST` mark where the keys go. */
export function benchNote(blocks, fill = '') {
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

/** When the block editors last added rows (`rows` selects them): the count has then stayed the same for a second. */
export const allRowsDrawn = (page, rows) =>
	page.evaluate(
		(rows) =>
			new Promise((resolve) => {
				let count = -1;
				let at = performance.now();
				const poll = () => {
					const n = document.querySelectorAll(rows).length;
					if (n !== count) [count, at] = [n, performance.now()];
					if (performance.now() - at > 1000) resolve(at);
					else setTimeout(poll, 50);
				};
				poll();
			}),
		rows
	);

/**
 * The caret at the end of the paragraph reading `text` in the editor `blocks` (a locator), its row
 * scrolled to first when it is not mounted (it stands in with its text).
 */
export async function paragraphEnd(blocks, text, timeout) {
	const page = blocks.page();
	const row = blocks.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${text}$`) });
	// Rows mounted there change the heights above, so the stand-in is brought into view until its row is mounted.
	for (let i = 0; i < 50 && (await row.count()) === 0; i++) {
		await blocks.locator('.md-block-stand-in', { hasText: new RegExp(`^${text}$`, 'm') }).first().evaluate((el) => el.scrollIntoView({ block: 'center' }));
		await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
	}
	await row.first().scrollIntoViewIfNeeded(timeout);
	await row.first().click();
	await page.keyboard.press('End');
}

/** The page's JavaScript heap after a collection, in MB. */
export async function heapMb(page) {
	const cdp = await page.context().newCDPSession(page);
	await cdp.send('HeapProfiler.collectGarbage');
	const { usedSize } = await cdp.send('Runtime.getHeapUsage');
	await cdp.detach();
	return usedSize / 1e6;
}
