// One note in the main window as a person has it: opened by double-click in its tab, with the File
// panel showing the same note beside it, in the real program (`quorex --serve`, binary from
// QUOREX_BIN) in headless Chromium. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_editor_tab_and_panel.mjs [blocks|mib]…
// "blocks": a note of 10,000 blocks of every kind the editor edits; "mib": a note of 1 MiB (the
// largest the editor opens). 50 characters, after a pause of 350 ms 20 Enters and, after one of 1.05 s, 10 Backspaces
// typed 40 ms apart in the middle of the note in the tab, each key timed to the next painted frame (the Event Timing entry of the key when it took
// 16 ms or more, else the key-to-frame probe), against the same keys typed into a bare CodeMirror 6
// page holding the same text in the same run. Prints p50 and max against their goals (p50 16 ms and
// at most 1.5 times CodeMirror 6's, max 50 ms), the page's heap before and after the keys, and
// whether the File panel then shows every key typed.
// BENCH_BLOCKS changes the block count; BENCH_PROFILE=FILE writes a Chromium CPU profile of the keys
// (BENCH_PROFILE_US sets its sampling interval in microseconds, 1000 unless told);
// BENCH_EACH=1 prints every key with its time; BENCH_TRACE=FILE writes a Chromium performance trace
// of the keys (bench/support/trace_keys.mjs sums it key by key); BENCH_FRAMES=1 prints each frame of 50 ms
// or more during the keys (a long animation frame, which disturbs the timing less than a trace) with
// the key it fell on and the scripts that ran in it.
import { mkdtemp, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import esbuild from '../ui/node_modules/esbuild/lib/main.js';

import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { allRowsDrawn, benchNote, heapMb, installKeyProbe, paragraphEnd, typeKeys } from './support/scrivet_bench.mjs';
import { benchTimeout, load, mainWindowBrowser, ms, openProgram, percentile, wantedParts } from './support/ui_bench.mjs';

const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 10_000);
const MIB = 1_048_576;
const TIMEOUT = benchTimeout(300_000);
const wanted = wantedParts();
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const TYPED = 'The quick brown fox jumps over the lazy dog, again';
// Enter splits the row; Backspace in an empty row joins it to the one before. Before the first Enter
// the keys pause as long as the tab waits before it tells the panel the typing, and a little more, so
// that the Enter comes while the panel follows it; before the Backspaces they pause as long as the
// editors wait before they read the note's warnings, and a little more, so that the next key comes
// while they read them.
const KEYS = [...TYPED].concat(Array(20).fill('Enter'), Array(10).fill('Backspace'));
const PAUSES = { [TYPED.length]: 350, [TYPED.length + 20]: 1050 };
const GOAL = { p50: 16, ratio: 1.5, max: 50 };

const TAB = '[data-module="page-tab"] [data-scrivet-editor]';
const PANEL = '[data-module="preview"] [data-provider="quorex.markdown.preview"] [data-scrivet-editor]';

/** A note of whole groups of blocks, as long as it can be within `bytes`. */
function noteOfSize(bytes) {
	let blocks = Math.floor(bytes / benchNote(1000).length) * 1000;
	while (benchNote(blocks).length > bytes) blocks -= 10;
	return benchNote(blocks);
}

// A bare CodeMirror 6 editor (the Markdown language, the default keys and history), bundled from the
// interface's own packages.
async function codeMirrorBundle() {
	const built = await esbuild.build({
		stdin: {
			contents: `
				import { EditorState } from '@codemirror/state';
				import { EditorView, keymap } from '@codemirror/view';
				import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
				import { markdown } from '@codemirror/lang-markdown';
				window.__openCodeMirror = (doc, after) => {
					const view = new EditorView({
						state: EditorState.create({ doc, extensions: [history(), keymap.of([...defaultKeymap, ...historyKeymap]), markdown(), EditorView.lineWrapping] }),
						parent: document.getElementById('editor')
					});
					view.dispatch({ selection: { anchor: doc.indexOf(after) + after.length }, scrollIntoView: true });
					view.focus();
				};`,
			resolveDir: path.join(root, 'ui'),
			loader: 'js'
		},
		bundle: true,
		format: 'iife',
		write: false
	});
	return built.outputFiles[0].text;
}

async function codeMirrorKeys(browser, text) {
	const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
	try {
		const page = await context.newPage();
		await page.setContent('<!doctype html><html><body style="margin:0"><div id="editor" style="height:100vh;overflow:auto"></div></body></html>');
		await page.addScriptTag({ content: await codeMirrorBundle() });
		await page.evaluate(installKeyProbe);
		await page.evaluate((text) => window.__openCodeMirror(text, 'MIDDLE'), text);
		await page.waitForTimeout(500);
		return await typeKeys(page, KEYS, PAUSES);
	} finally {
		await context.close();
	}
}

/** The program on a folder holding the note, the note opened by double-click: its tab and the File panel show it. */
async function openInTabAndPanel(browser, text) {
	let folder = '';
	const { quorex, context, page } = await openProgram(browser, {
		options: {
			prepare: async (dirs) => {
				folder = await mkdtemp(path.join(dirs.HOME, 'notes-'));
				await writeFile(path.join(folder, 'note.md'), text);
			}
		},
		viewport: { width: 1600, height: 1000 },
		timeout: TIMEOUT
	});
	const close = async () => (await context.close(), await quorex.stop());
	try {
		await page.addInitScript(installKeyProbe);
		await openInExplorerTab(page, folder, { viewMode: 'details' });
		const file = path.join(folder, 'note.md');
		await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).dblclick(TIMEOUT);
		for (const editor of [TAB, PANEL]) await page.locator(`${editor} [data-md-inline-surface]`).first().waitFor(TIMEOUT);
		await allRowsDrawn(page, '[data-scrivet-editor] [data-block-id]');
		return { page, file, close };
	} catch (error) {
		await close();
		throw error;
	}
}

// Runs in the page: every long animation frame from now on.
function watchLongFrames() {
	window.__longFrames = [];
	new PerformanceObserver((list) => window.__longFrames.push(...list.getEntries())).observe({ type: 'long-animation-frame' });
}

// Runs in the page: the long frames seen during the keys, each with the last key pressed before it.
function longFramesSeen(keys) {
	const { frames } = window.__keys;
	const at = (t) => ((t - frames[0].at) | 0) + ' ms';
	const lines = window.__longFrames
		.filter((f) => f.startTime + f.duration >= frames[0].at)
		.map((f) => {
			const key = frames.findLastIndex((k) => k.at <= f.startTime + f.duration);
			const scripts = f.scripts.map((s) => `${s.invoker} ${s.sourceFunctionName || '(anonymous)'} ${s.sourceURL.split('/').pop()}:${s.sourceCharPosition} ${s.duration | 0} ms`);
			return `  long frame at ${at(f.startTime)}, ${f.duration | 0} ms, on key ${key + 1} (${keys[key] ?? 'none'}): ${scripts.join('; ') || 'no script'}`;
		});
	return lines.join('\n') || '  no long frame during the keys';
}

function report(label, keys, base) {
	const [p50, max] = [percentile(keys, 50), Math.max(...keys)];
	const b = percentile(base, 50);
	const ratio = p50 / Math.max(b, 0.1);
	const verdict = (ok) => (ok ? 'meets' : 'misses');
	const maxAt = (key) => ms(Math.max(...keys.filter((_t, i) => KEYS[i] === key)));
	return (
		`${label}: key to paint p50 ${ms(p50)} (goal ${GOAL.p50} ms: ${verdict(p50 <= GOAL.p50)}), ` +
		`p95 ${ms(percentile(keys, 95))}, max ${ms(max)} (goal ${GOAL.max} ms: ${verdict(max <= GOAL.max)}; Enter ${maxAt('Enter')}, Backspace ${maxAt('Backspace')}); ` +
		`bare CodeMirror 6 p50 ${ms(b)}, max ${ms(Math.max(...base))}, ratio ${ratio.toFixed(2)} (goal ${GOAL.ratio}: ${verdict(ratio <= GOAL.ratio)})`
	);
}

async function run(browser, label, text) {
	const base = await codeMirrorKeys(browser, text);
	const { page, close } = await openInTabAndPanel(browser, text);
	try {
		console.log(`${label}, ${text.length.toLocaleString('en')} characters, tab with the File panel showing the note (${load()})`);
		await paragraphEnd(page.locator(TAB), 'MIDDLE', TIMEOUT);
		const opened = await heapMb(page);
		const cdp = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
		if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.setSamplingInterval', { interval: Number(process.env.BENCH_PROFILE_US ?? 1000) })).then(() => cdp.send('Profiler.start'));
		const trace = process.env.BENCH_TRACE;
		if (trace) await browser.startTracing(page, { path: trace, categories: ['devtools.timeline', 'blink.user_timing', 'v8.execute'] });
		if (process.env.BENCH_FRAMES) await page.evaluate(watchLongFrames);
		const keys = await typeKeys(page, KEYS, PAUSES);
		if (process.env.BENCH_FRAMES) console.log(await page.evaluate(longFramesSeen, KEYS));
		if (trace) await browser.stopTracing();
		if (cdp) await writeFile(process.env.BENCH_PROFILE, JSON.stringify((await cdp.send('Profiler.stop')).profile));
		console.log('  ' + report('mid-note', keys, base));
		if (process.env.BENCH_EACH) console.log('  each: ' + keys.map((t, i) => `${KEYS[i]}:${Math.round(t)}`).join(' '));
		const typed = await heapMb(page);
		// The keys paused: the panel's editor holds what was typed (in its row, or the stand-in of a row not mounted).
		const shown = await page
			.locator(PANEL)
			.locator('[role="textbox"], .md-block-stand-in')
			.filter({ hasText: new RegExp(`^MIDDLE${TYPED}$`, 'm') })
			.first()
			.waitFor({ state: 'attached', timeout: 5_000 })
			.then(
				() => true,
				() => false
			);
		console.log(`  page heap ${opened.toFixed(0)} MB before the keys, ${typed.toFixed(0)} MB after; the File panel shows the typed line: ${shown ? 'yes' : 'no'}`);
	} finally {
		await close();
	}
}

const browser = await mainWindowBrowser();
try {
	if (wanted('blocks')) await run(browser, `${BLOCKS.toLocaleString('en')} blocks`, benchNote(BLOCKS));
	if (wanted('mib')) await run(browser, '1 MiB', noteOfSize(MIB));
} finally {
	await browser.close();
}
