// Code fences and diagrams in the block editor on the developer page `/scrivet` of the real program
// (`quorex --serve`, binary from QUOREX_BIN) in headless Chromium. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_editor_blocks.mjs [open|typing|slash|drag|diagrams]…
// "open": a 10,000-block note with 500 code fences, 50 of them Mermaid diagrams: "Open" to the first
// painted blocks, as a ratio over the page's CodeMirror 6 source view opening the same text with the
// blocks hidden; then until the diagrams of the mounted rows (those near the viewport) are drawn, as
// a ratio over mermaid drawing as many alone on a blank page.
// "typing": 50 characters typed into a fence's code editor in that note, each key timed to the next
// painted frame, p50/p95/max against 16 ms and the p50 as a ratio over the same keys typed into the
// bare CodeMirror 6 source view.
// "slash": in that note, "/" typed at a new line's start and then the query "tab", each key timed to
// the next painted frame (the menu opening, then filtering), against 16 ms.
// "drag": the first block dragged by its grip down the whole viewport to below the last row drawn on
// screen (60 pointer moves over the rows mounted near the viewport), each move timed to the next
// painted frame, against 16 ms.
// "diagrams": a note of 50 Mermaid diagrams with paragraphs between them: "Open" to the diagrams on
// screen drawn, then each next undrawn diagram scrolled into view until all 50 are drawn, each as a
// ratio over mermaid drawing as many alone on a blank page (goal 2x).
// BENCH_BLOCKS changes the block count (one fence per 20 blocks, one diagram per 10 fences).
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { installKeyProbe, keyTimes, openNote, openScrivet, typeKeys } from './support/scrivet_bench.mjs';
import { benchTimeout, load, mainWindowBrowser, ms, percentile, wantedParts } from './support/ui_bench.mjs';

const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 10_000);
const TIMEOUT = benchTimeout(300_000);
const MERMAID = path.join(path.dirname(fileURLToPath(import.meta.url)), '../ui/node_modules/mermaid/dist/mermaid.min.js');
const wanted = wantedParts();
const KEYS = [...'const quick = brown.fox(jumps, over) + lazy dog;'.padEnd(50, ' ')];
const LANGUAGES = ['js', 'python', 'sh', 'rust', 'ts', 'json', 'go', 'ruby', 'yaml'];

const diagram = (i) => `graph TD; A${i}[Start ${i}]-->B${i}{Check}; B${i}-->C${i}[Done]; B${i}-->A${i}`;

// Groups of 20 blocks, each with one fence; every tenth fence is a diagram. `TYPE HERE` marks the
// fence the typing goes into.
function note(blocks) {
	const groups = Math.max(1, Math.round(blocks / 20));
	const out = [];
	for (let g = 0; g < groups; g++) {
		out.push(`## Section ${g}`);
		for (let p = 0; p < 18; p++) out.push(`Paragraph ${g}.${p} with *some* words in it.`);
		if (g % 10 === 0) out.push('```mermaid\n' + diagram(g) + '\n```');
		else if (g === Math.floor(groups / 2) + 1) out.push('```js\n// TYPE HERE\nfunction middle() {\n\treturn 1;\n}\n```');
		else out.push('```' + LANGUAGES[g % LANGUAGES.length] + '\nlet value' + g + ' = "text " + ' + g + ';\nprint(value' + g + ')\n```');
	}
	return { text: out.join('\n\n') + '\n', diagrams: Math.ceil(groups / 10) };
}

// Runs in the page: each move of a pressed pointer timed to the next frame.
function installMoveProbe() {
	const w = window;
	w.__moves = [];
	w.addEventListener(
		'pointermove',
		(e) => {
			if (!e.buttons) return;
			const at = performance.now();
			requestAnimationFrame(() => setTimeout(() => w.__moves.push(performance.now() - at), 0));
		},
		true
	);
}

// The program with the note in its home, keys and pointer moves timed.
const program = (browser, files) => openScrivet(browser, files, TIMEOUT, [installKeyProbe, installMoveProbe]);

// Until the drawn diagrams have stayed the same for a second (at least one): when, and how many.
const diagramsDrawn = (page) =>
	page.evaluate(
		() =>
			new Promise((resolve) => {
				let count = -1;
				let at = performance.now();
				const poll = () => {
					const n = document.querySelectorAll('[data-testid="scrivet-blocks"] [role="img"][aria-label="Diagram"] svg').length;
					if (n !== count) [count, at] = [n, performance.now()];
					if (n > 0 && performance.now() - at > 1000) resolve({ at, count });
					else setTimeout(poll, 50);
				};
				poll();
			})
	);

// mermaid alone: the same diagrams drawn one after another on a blank page, with the editor's set-up.
async function mermaidAlone(context, count) {
	const page = await context.newPage();
	try {
		await page.setContent('<!doctype html><html><body></body></html>');
		await page.addScriptTag({ path: MERMAID });
		const codes = Array.from({ length: count }, (_, k) => diagram(k * 10));
		return await page.evaluate(async (codes) => {
			const m = window.mermaid;
			m.initialize({ startOnLoad: false, securityLevel: 'strict', suppressErrorRendering: true, theme: 'neutral' });
			const t0 = performance.now();
			for (const [k, code] of codes.entries()) {
				const host = document.createElement('div');
				document.body.appendChild(host);
				host.innerHTML = (await m.render(`alone-${k}`, code)).svg;
			}
			await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
			return performance.now() - t0;
		}, codes);
	} finally {
		await page.close();
	}
}

async function opening(browser) {
	const { text, diagrams } = note(BLOCKS);
	const { page, dir, context, close } = await program(browser, { 'fences.md': text });
	try {
		const file = path.join(dir, 'fences.md');
		const cm = await openNote(page, file, 'source');
		await page.reload();
		await page.getByTestId('scrivet-workbench').waitFor(TIMEOUT);
		const blocks = await openNote(page, file, 'blocks');
		const { at: drawnAt, count } = await diagramsDrawn(page);
		const alone = await mermaidAlone(context, count);
		console.log(`open, ${BLOCKS.toLocaleString('en')} blocks, ${Math.round(BLOCKS / 20)} fences, ${diagrams} diagrams (${load()})`);
		console.log(`  Open to first painted blocks ${ms(blocks.first)}; CodeMirror 6 source ${ms(cm.first)}, ratio ${(blocks.first / Math.max(cm.first, 0.1)).toFixed(2)}`);
		console.log(`  the ${count} diagrams of the mounted rows drawn after ${ms(drawnAt - blocks.t0)}; mermaid alone ${ms(alone)}, ratio ${((drawnAt - blocks.t0) / Math.max(alone, 0.1)).toFixed(2)}`);
	} finally {
		await close();
	}
}

// 50 diagrams, four paragraphs before each.
function diagramNote(count) {
	const out = [];
	for (let k = 0; k < count; k++) {
		out.push(`## Section ${k}`);
		for (let p = 0; p < 4; p++) out.push(`Paragraph ${k}.${p} with *some* words in it.`);
		out.push('```mermaid\n' + diagram(k * 10) + '\n```');
	}
	return out.join('\n\n') + '\n';
}

async function diagrams(browser) {
	const COUNT = 50;
	const { page, dir, context, close } = await program(browser, { 'diagrams.md': diagramNote(COUNT) });
	try {
		// BENCH_PROFILE=FILE writes a Chromium CPU profile from "Open" to every diagram drawn.
		const cdp = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
		if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.start'));
		const opened = await openNote(page, path.join(dir, 'diagrams.md'), 'blocks');
		const figures = await page.evaluate(
			async ([count, timeout]) => {
				const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
				const all = () => [...document.querySelectorAll('[data-testid="scrivet-blocks"] [data-testid="mermaid-preview"]')];
				const drawn = (el) => !!el.querySelector('[role="img"][aria-label="Diagram"] svg');
				const onScreen = (el) => {
					const r = el.getBoundingClientRect();
					return r.bottom > 0 && r.top < innerHeight && r.height > 0;
				};
				const start = performance.now();
				let visible = null;
				while (performance.now() - start < timeout) {
					const shown = all().filter(onScreen);
					if (shown.length > 0 && shown.every(drawn)) {
						visible = { at: performance.now(), count: shown.length };
						break;
					}
					await frame();
				}
				while (performance.now() - start < timeout) {
					const list = all();
					const next = list.find((el) => !drawn(el));
					if (list.length >= count && !next) return { visible, allAt: performance.now(), count: list.length };
					if (next && !onScreen(next)) next.scrollIntoView({ block: 'center' });
					await frame();
				}
				const list = all();
				throw new Error(`${list.filter(drawn).length} of ${list.length} diagrams drawn, ${list.filter(onScreen).length} on screen; visible at ${visible?.at ?? 'never'}`);
			},
			[COUNT, TIMEOUT.timeout]
		);
		if (cdp) await writeFile(process.env.BENCH_PROFILE, JSON.stringify((await cdp.send('Profiler.stop')).profile));
		if (process.env.BENCH_TRACE === '1') {
			const loads = await page.evaluate((t0) => performance.getEntriesByType('resource').filter((e) => e.startTime >= t0).map((e) => `${Math.round(e.startTime - t0)}–${Math.round(e.responseEnd - t0)} ms ${e.name.split('/').pop()}`), opened.t0);
			console.log(`  first row ${ms(opened.first)}; loads after "Open":\n    ${loads.join('\n    ')}`);
		}
		const aloneVisible = await mermaidAlone(context, figures.visible.count);
		const aloneAll = await mermaidAlone(context, COUNT);
		const ratio = (a, b) => (a / Math.max(b, 0.1)).toFixed(2);
		console.log(`diagrams, ${COUNT} Mermaid diagrams in a note (${load()})`);
		console.log(`  the ${figures.visible.count} on screen drawn after ${ms(figures.visible.at - opened.t0)}; mermaid alone ${ms(aloneVisible)}, ratio ${ratio(figures.visible.at - opened.t0, aloneVisible)} (goal 2)`);
		console.log(`  all ${COUNT}, each scrolled to, drawn after ${ms(figures.allAt - opened.t0)}; mermaid alone ${ms(aloneAll)}, ratio ${ratio(figures.allAt - opened.t0, aloneAll)} (goal 2)`);
	} finally {
		await close();
	}
}

function line(label, keys, base) {
	const [p50, p95, max] = [percentile(keys, 50), percentile(keys, 95), Math.max(...keys)];
	const b = percentile(base, 50);
	return `${label}: key to paint p50 ${ms(p50)}, p95 ${ms(p95)}, max ${ms(max)} (goal 16 ms: ${max <= 16 ? 'meets' : 'misses'}); bare CodeMirror 6 p50 ${ms(b)}, ratio ${(p50 / Math.max(b, 0.1)).toFixed(2)}`;
}

async function typing(browser) {
	const { text } = note(BLOCKS);
	const { page, dir, close } = await program(browser, { 'fences.md': text });
	try {
		const file = path.join(dir, 'fences.md');
		await openNote(page, file, 'source');
		// The same note in the source view alone: the blocks are hidden.
		await page.locator('[data-testid="scrivet-source"] .cm-content').click();
		await page.evaluate(() => {
			const view = document.querySelector('[data-testid="scrivet-source"] .cm-content').cmTile.root.view;
			const at = view.state.doc.toString().indexOf('// TYPE HERE') + '// TYPE HERE'.length;
			view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
			view.focus();
		});
		const bare = await typeKeys(page, KEYS);
		await page.reload();
		await page.getByTestId('scrivet-workbench').waitFor(TIMEOUT);
		await openNote(page, file, 'blocks');
		// The keys wait until the diagrams on screen are drawn.
		await diagramsDrawn(page);
		// The fence's row is mounted once its place nears the viewport; the rows mounted on the way
		// change the heights above, so its stand-in is brought into view until it is.
		const block = page.getByTestId('scrivet-blocks').locator('[data-block-kind="codeFence"]', { hasText: '// TYPE HERE' });
		for (let i = 0; i < 50 && (await block.count()) === 0; i++) {
			await page.getByTestId('scrivet-blocks').locator('.md-block-stand-in', { hasText: '// TYPE HERE' }).evaluate((el) => el.scrollIntoView({ block: 'center' }));
			await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
		}
		await block.waitFor(TIMEOUT);
		await block.scrollIntoViewIfNeeded(TIMEOUT);
		const fence = block.locator('.cm-line', { hasText: '// TYPE HERE' });
		await fence.waitFor(TIMEOUT);
		await fence.click();
		await page.keyboard.press('End');
		// BENCH_PROFILE=FILE writes a Chromium CPU profile of the fence's keys.
		const cdp = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
		if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.start'));
		const keys = await typeKeys(page, KEYS);
		if (cdp) await writeFile(process.env.BENCH_PROFILE, JSON.stringify((await cdp.send('Profiler.stop')).profile));
		console.log(`typing in a fence, ${BLOCKS.toLocaleString('en')} blocks (${load()})`);
		console.log('  ' + line('fence', keys, bare));
	} finally {
		await close();
	}
}

const goal = (values) => {
	const [p50, p95, max] = [percentile(values, 50), percentile(values, 95), Math.max(...values)];
	return `p50 ${ms(p50)}, p95 ${ms(p95)}, max ${ms(max)} (goal 16 ms: ${max <= 16 ? 'meets' : 'misses'})`;
};

// The note drawn in the block view, its diagrams too, ready for the pointer and the keys.
async function blocksOpen(browser) {
	const { text } = note(BLOCKS);
	const opened = await program(browser, { 'fences.md': text });
	await openNote(opened.page, path.join(opened.dir, 'fences.md'), 'blocks');
	await diagramsDrawn(opened.page);
	return opened;
}

async function slash(browser) {
	const { page, close } = await blocksOpen(browser);
	try {
		const first = page.getByTestId('scrivet-blocks').getByRole('textbox', { name: 'Paragraph' }).first();
		await first.click();
		await page.keyboard.press('End');
		await page.keyboard.press('Enter');
		await page.evaluate(() => ((window.__keys.frames = []), (window.__keys.events = [])));
		const keys = [];
		// BENCH_PROFILE=FILE writes a Chromium CPU profile of these keys to FILE-slash.
		const cdp = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
		if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.start'));
		for (const key of ['/', 't', 'a', 'b']) {
			await page.evaluate(() => ((window.__keys.frames = []), (window.__keys.events = [])));
			await page.keyboard.press(key);
			await page.getByRole('listbox', { name: 'Insert block' }).waitFor(TIMEOUT);
			await page.waitForTimeout(200);
			keys.push(...keyTimes(await page.evaluate(() => window.__keys)));
		}
		if (cdp) await writeFile(`${process.env.BENCH_PROFILE}-slash`, JSON.stringify((await cdp.send('Profiler.stop')).profile));
		await page.getByRole('listbox', { name: 'Insert block' }).getByRole('option', { name: /Table/ }).first().waitFor(TIMEOUT);
		console.log(`slash menu, ${BLOCKS.toLocaleString('en')} blocks (${load()})`);
		console.log(`  "/" then "tab": key to paint ${goal(keys)}`);
		await page.keyboard.press('Escape');
	} finally {
		await close();
	}
}

async function dragging(browser) {
	const { page, close } = await blocksOpen(browser);
	try {
		const blocks = page.getByTestId('scrivet-blocks');
		const row = blocks.locator('.md-block-row[data-block-type]').first();
		await row.hover();
		const grip = await row.getByRole('button', { name: 'Block actions' }).boundingBox();
		const viewport = page.viewportSize();
		const x = grip.x + grip.width / 2;
		await page.mouse.move(x, grip.y + grip.height / 2);
		await page.mouse.down();
		await page.mouse.move(x, grip.y + 20, { steps: 4 });
		await page.evaluate(() => (window.__moves = []));
		const rowsOnScreen = await blocks.locator('.md-block-row[data-block-type]').count();
		for (let i = 1; i <= 60; i++) {
			await page.mouse.move(x + 40, grip.y + 20 + ((viewport.height - 40 - grip.y) * i) / 60);
			await page.waitForTimeout(20);
		}
		await page.waitForTimeout(300);
		const moves = await page.evaluate(() => window.__moves);
		await page.keyboard.press('Escape');
		await page.mouse.up();
		console.log(`drag by the grip, ${BLOCKS.toLocaleString('en')} blocks, ${rowsOnScreen.toLocaleString('en')} rows drawn (${load()})`);
		console.log(`  ${moves.length} pointer moves, each to paint ${goal(moves)}`);
	} finally {
		await close();
	}
}

const browser = await mainWindowBrowser();
try {
	if (wanted('open')) await opening(browser);
	if (wanted('typing')) await typing(browser);
	if (wanted('slash')) await slash(browser);
	if (wanted('drag')) await dragging(browser);
	if (wanted('diagrams')) await diagrams(browser);
} finally {
	await browser.close();
}
