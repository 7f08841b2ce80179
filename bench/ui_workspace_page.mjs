// A member's Page in the real program (`quorex --serve`, binary from QUOREX_BIN), driven by headless
// Chromium, on a Workspace Folder of 10,000 members × 20 properties, every member tagged and rated.
// Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_workspace_page.mjs [count]
// Per run (BENCH_RUNS, 3), medians printed at the end:
//   "Open Page", from the press on the menu item to the title, 20 values and the note's first lines
//   painted in the block editor (goal 150 ms; beside it the time from before the driver's click
//   checks, as it was taken before);
//   a keystroke in a note of about 1 MiB (12,900 lines) at the end of its last line, once every
//   line is drawn, from the key press to the frame after its text changed (goal 16 ms; beside a
//   bare CodeMirror editor of the same text), and its save (Ctrl+S to the write's reply) as a
//   ratio over a bare autosave_file_note_cmd of the same text;
//   the Property Browser added to the left dock to its first tree painted (goal 300 ms).
// BENCH_PROFILE=<folder> writes a Chromium CPU profile of each timed step of each run there, from
// the click to the paint (run<N>-open-page, run<N>-save, run<N>-browser-first, run<N>-browser-expanded, each
// .cpuprofile; open them in DevTools' Performance panel, or sum them with
// bench/support/cpuprofile_summary.mjs).
// BENCH_TRACE=<folder> writes a Chromium performance trace of each timed step there instead
// (<run>-<step>.trace.json; style, layout, paint and script by task), summed by
// bench/support/trace_summary.mjs.
// BENCH_KEEP=<folder> keeps the Workspace Folder and its homes there for the next runs.
// BENCH_SKIP_NOTE=1 leaves out the keystrokes and the save of the long note, BENCH_SKIP_BROWSER=1
// the Property Browser.
// BENCH_COMPARE=<older quorex binary> alternates its runs with QUOREX_BIN's on the same folder
// (BENCH_RUNS each) and prints the medians of both.
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import esbuild from '../ui/node_modules/esbuild/lib/main.js';
import path from 'node:path';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { callCore } from '../e2e/lib/page.mjs';
import { benchTimeout, load, mainWindowBrowser, median, openProgram } from './support/ui_bench.mjs';
import { PROPERTIES, preparedWorkspace } from './support/workspace_bench.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const COUNT = Number(process.argv[2] ?? 10_000);
const KEYS = Number(process.env.BENCH_KEYS ?? 40);
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3));
const TIMEOUT = benchTimeout(120_000);
const GOALS = { page: 150, key: 16, browser: 300 };
const TAG = '5b000000-0000-4000-8000-0000000000b1';
const NOTE_LINES = 12_900;
const NOTE = `${'A line of a long note, with words enough to wrap once or twice in the editor.\n'.repeat(NOTE_LINES)}`;

// The member measured: the one the listing shows first (by name, case aside), so its row is drawn.
const subjectOf = (names) => [...names].sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' }))[0];

const PROFILE_DIR = process.env.BENCH_PROFILE ? path.resolve(process.env.BENCH_PROFILE) : null;

const TRACE_DIR = process.env.BENCH_TRACE ? path.resolve(process.env.BENCH_TRACE) : null;

const COMPARE_BIN = process.env.BENCH_COMPARE ? path.resolve(process.env.BENCH_COMPARE) : null;
let runLabel = 'run';

/** Runs `step` under the page's CPU profiler when BENCH_PROFILE is set, writing `<run>-<name>.cpuprofile`. */
async function profiled(page, name, step) {
	if (TRACE_DIR) return traced(page, `${runLabel}-${name}`, step);
	if (!PROFILE_DIR) return step();
	name = `${runLabel}-${name}`;
	const cdp = await page.context().newCDPSession(page);
	await cdp.send('Profiler.enable');
	await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
	await cdp.send('Profiler.start');
	const t0 = await page.evaluate(() => performance.now());
	try {
		return await step();
	} finally {
		const { profile } = await cdp.send('Profiler.stop');
		// Beside it, the press (its start after the profile's) and the channel calls and the scripts the
		// step loaded: name, start after the profile's start and duration.
		const calls = await page.evaluate(
			(t0) => [
				...(window.__probe?.start != null ? [{ call: 'press', start: Math.round(window.__probe.start - t0), ms: 0 }] : []),
				...performance
					.getEntriesByType('resource')
					.filter((e) => e.startTime >= t0 && (e.name.includes('/ipc/') || e.initiatorType === 'script' || /\.js(\?|$)/.test(e.name)))
					.map((e) => ({
						call: e.name.includes('/ipc/') ? e.name.slice(e.name.indexOf('/ipc/') + 5) : e.name.split('/').pop(),
						start: Math.round(e.startTime - t0),
						ms: Math.round(e.duration),
						bytes: e.encodedBodySize
					}))
			],
			t0
		);
		await mkdir(PROFILE_DIR, { recursive: true });
		await writeFile(path.join(PROFILE_DIR, `${name}.cpuprofile`), JSON.stringify(profile));
		await writeFile(path.join(PROFILE_DIR, `${name}.calls.json`), JSON.stringify(calls, null, 1));
		await cdp.detach();
	}
}

/** Runs `step` under a Chromium performance trace of the page, written to `<name>.trace.json`. */
async function traced(page, name, step) {
	await mkdir(TRACE_DIR, { recursive: true });
	const categories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink.user_timing', 'loading'];
	await page.context().browser().startTracing(page, { path: path.join(TRACE_DIR, `${name}.trace.json`), categories });
	// The step's start, as the trace's clock reads it.
	await page.evaluate(() => performance.mark('bench-step-start'));
	try {
		return await step();
	} finally {
		await page.evaluate(() => performance.mark('bench-step-end'));
		await page.context().browser().stopTracing();
	}
}

const ms = (n) => (n === null || n === undefined ? 'n/a' : `${n.toFixed(1)} ms`);

/** Every member tagged "Bench" and rated 1 to 5, and the first member's long note. */
async function tagAndRate(page, folder, names) {
	await callCore(page, 'create_property_cmd', { workspacePath: folder, propertyId: 'tags', name: 'tags', displayName: 'Tags', propertyType: 'tags', config: { options: [] } });
	await callCore(page, 'create_property_cmd', { workspacePath: folder, propertyId: 'rating', name: 'rating', displayName: 'Rating', propertyType: 'rating', config: null });
	await callCore(page, 'upsert_global_tag_cmd', { request: { tagId: TAG, label: 'Bench' } });
	await page.evaluate(
		async ([folder, names, tag]) => {
			let next = 0;
			const worker = async () => {
				while (next < names.length) {
					const i = next++;
					const filename = names[i];
					const mutations = [
						{ propertyId: 'tags', value: { selectedOptions: [tag] } },
						{ propertyId: 'rating', value: { valueNumber: 1 + (i % 5) } }
					];
					const res = await fetch('/ipc/set_file_property_values_atomic_cmd', {
						method: 'POST',
						headers: { 'Content-Type': 'application/json' },
						body: JSON.stringify({ workspacePath: folder, filePath: `${folder}/${filename}`, filename, mutations }),
						credentials: 'same-origin'
					});
					if (!res.ok) throw new Error(await res.text());
				}
			};
			await Promise.all(Array.from({ length: 8 }, worker));
		},
		[folder, names, TAG]
	);
	const first = path.join(folder, subjectOf(names));
	const read = await callCore(page, 'get_file_note_autosave_cmd', { workspacePath: folder, filePath: first });
	await callCore(page, 'autosave_file_note_cmd', { workspacePath: folder, filePath: first, content: NOTE, expectedRevision: read.revision, force: true });
}

function installProbe() {
	// Every channel call keeps its timing, for BENCH_PROFILE's list of calls.
	performance.setResourceTimingBufferSize(1_000_000);
	const now = () => performance.now();
	window.__probe = { want: null, at: null, start: null, armedAt: null };
	const check = () => {
		const probe = window.__probe;
		if (!probe.want || probe.start === null || probe.at !== null) return;
		if (probe.want()) probe.at = now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
	// A step starts at the press on what it clicks: the click's own checks before it (the target
	// shown, still and hit) are the driver's time, not the program's.
	window.addEventListener('pointerdown', () => window.__probe.want && (window.__probe.start ??= now()), true);
	window.__expect = (source) => {
		window.__probe = { want: new Function(`return (${source})`)(), at: null, start: null, armedAt: now() };
	};
}

/** Times the next paint at which `predicate` (run in the page) holds. */
async function expectPaint(page, predicate) {
	await page.evaluate((source) => window.__expect(source), predicate.toString());
	// The driver's script for waiting in the page (parsed and run the first time it waits there,
	// 10-16 ms) is made now, not inside the step it times.
	await page.waitForFunction(() => true, undefined, TIMEOUT);
}
const painted = (page) =>
	page
		.waitForFunction(() => window.__probe.at !== null, undefined, TIMEOUT)
		.then(() => page.evaluate(() => window.__probe.at - window.__probe.start));
/** From the step's arming (before the driver's click) to its paint: how the figure was taken before. */
const armedToPainted = (page) => page.evaluate(() => window.__probe.at - window.__probe.armedAt);

async function openPageTime(page, folder, name) {
	const row = page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);
	await row.waitFor(TIMEOUT).catch(async (error) => {
		if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
		throw error;
	});
	await row.click({ button: 'right' });
	const item = page.getByRole('menuitem', { name: 'Open Page' });
	await item.waitFor(TIMEOUT);
	await expectPaint(page, () => {
		const tab = document.querySelector('[data-page-tab][data-page-tab-mode="page"]');
		if (!tab?.querySelector('.page-title__name') || !(tab.querySelector('[data-page-note]')?.textContent ?? '').includes('A line of a long note')) return false;
		const values = [...tab.querySelectorAll('[data-property-id] .property-list__value')];
		// A value is drawn as text, as the text of its editor's field, or as a rating's stars.
		const drawn = (v) =>
			(v.textContent ?? '').trim() !== '' ||
			[...v.querySelectorAll('input')].some((i) => i.value !== '') ||
			!!v.querySelector('[aria-valuenow]:not([aria-valuenow="0"])');
		return values.length >= 20 && values.every(drawn);
	});
	const pageMs = await profiled(page, 'open-page', async () => {
		await item.click();
		return painted(page).catch(async (error) => {
			if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
			throw error;
		});
	});
	return { pageMs, armedMs: await armedToPainted(page) };
}

// Types keys into the focused editor; each time is from the key press to the frame after the
// editor's text changed.
async function keystrokesToPaint(page, count) {
	await page.evaluate(() => {
		// The bare editor's CodeMirror, or the Page's note in the block editor.
		const editor = document.activeElement.closest('.cm-editor, [data-page-note]');
		const w = window;
		w.__keys = { t0: null, times: [] };
		document.addEventListener('keydown', () => (w.__keys.t0 = performance.now()), true);
		new MutationObserver(() => {
			const t0 = w.__keys.t0;
			if (t0 === null) return;
			w.__keys.t0 = null;
			requestAnimationFrame(() => w.__keys.times.push(performance.now() - t0));
		}).observe(editor.querySelector('.cm-content') ?? editor, { subtree: true, childList: true, characterData: true });
	});
	for (let i = 0; i < count; i++) {
		await page.keyboard.type('x');
		await page.waitForTimeout(30);
	}
	return page.evaluate(() => window.__keys.times);
}

// A bare CodeMirror editor with line wrapping on the same text, drawn over the page.
async function bareEditorBundle() {
	const built = await esbuild.build({
		stdin: {
			contents: `import { EditorView, lineNumbers, keymap } from '@codemirror/view';
				import { EditorState } from '@codemirror/state';
				import { defaultKeymap, history } from '@codemirror/commands';
				window.__bareEditor = (doc) => {
					const host = document.createElement('div');
					host.style.cssText = 'position:fixed;inset:0;z-index:99999;background:#fff';
					document.body.append(host);
					const view = new EditorView({ state: EditorState.create({ doc, extensions: [lineNumbers(), history(), keymap.of(defaultKeymap), EditorView.lineWrapping] }), parent: host });
					view.dispatch({ selection: { anchor: doc.length } });
					view.focus();
					return host;
				};`,
			resolveDir: path.join(repoRoot, 'ui'),
			loader: 'js'
		},
		bundle: true,
		format: 'iife',
		write: false
	});
	return built.outputFiles[0].text;
}

async function keystrokeTime(page) {
	// A long note mounts the rows near the viewport: the note is scrolled down until its last row is.
	const lines = '[data-page-tab][data-page-tab-mode="page"] [data-page-note] [role="textbox"]';
	await page
		.waitForFunction(
			(selector) => {
				const rows = document.querySelectorAll(selector);
				const last = rows[rows.length - 1];
				if (!last) return false;
				const note = last.closest('[data-page-note]');
				const later = [...note.querySelectorAll('.md-block-stand-in')].some((s) => last.compareDocumentPosition(s) & Node.DOCUMENT_POSITION_FOLLOWING);
				if (!later) return true;
				last.scrollIntoView({ block: 'end' });
				return false;
			},
			lines,
			{ ...TIMEOUT, polling: 100 }
		)
		.catch(async (error) => {
			if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
			throw error;
		});
	await page.locator(lines).last().click(TIMEOUT);
	await page.keyboard.press('End');
	return median(await keystrokesToPaint(page, KEYS));
}

/** The same keystrokes in a bare editor of the note's text, in a page of their own. */
async function bareKeystrokeTime(browser) {
	const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
	try {
		const page = await context.newPage();
		await page.setContent('<!doctype html><body></body>');
		await page.evaluate(await bareEditorBundle());
		await page.evaluate((doc) => window.__bareEditor(doc), NOTE);
		return median(await keystrokesToPaint(page, KEYS));
	} finally {
		await context.close();
	}
}

async function saveTime(page, folder, filePath) {
	// Past the typing's own autosave, one more keystroke and Ctrl+S: to the write's reply.
	await page.waitForTimeout(3_000);
	const save = await profiled(page, 'save', async () => {
		// Typed once the profiler runs, so the key's own autosave (half a second on) has not started.
		await page.keyboard.type('s');
		// The write sent after the key: a reply to an earlier write still under way is not it.
		const sent = page.waitForRequest((r) => r.url().endsWith('/ipc/autosave_file_note_cmd'), TIMEOUT);
		// Timed in the page, as the bare write is: from the key's event to the write's last byte.
		await page.evaluate(() => {
			window.__saveKey = null;
			// A full buffer of timings would keep the write's out.
			performance.clearResourceTimings();
			const note = (e) => {
				if (e.key !== 's' || !(e.ctrlKey || e.metaKey)) return;
				window.__saveKey = { at: e.timeStamp };
				window.removeEventListener('keydown', note, true);
			};
			window.addEventListener('keydown', note, true);
		});
		await page.keyboard.press('Control+s');
		await (await (await sent).response()).finished();
		return page.waitForFunction(() => {
			const key = window.__saveKey;
			const write = key && performance.getEntriesByType('resource').find((e) => e.name.endsWith('/ipc/autosave_file_note_cmd') && e.startTime >= key.at && e.responseEnd > 0);
			return write ? write.responseEnd - key.at : false;
		}, undefined, TIMEOUT).then((answer) => answer.jsonValue());
	});
	const bare = await page.evaluate(
		async ([folder, filePath, text]) => {
			const post = (name, body) =>
				fetch(`/ipc/${name}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body), credentials: 'same-origin' }).then((r) => r.json());
			const read = await post('get_file_note_autosave_cmd', { workspacePath: folder, filePath });
			const start = performance.now();
			await post('autosave_file_note_cmd', { workspacePath: folder, filePath, content: text, expectedRevision: read.revision, force: false });
			return performance.now() - start;
		},
		[folder, filePath, NOTE + 'bare']
	);
	return { save, bare };
}

async function propertyBrowserTime(page) {
	const bar = page.locator('[data-module-tab-bar][data-position="left"]').first();
	await bar.getByRole('button', { name: 'Module options' }).click();
	await page.getByRole('menuitem', { name: 'Add module' }).click();
	const item = page.getByRole('menuitem', { name: 'Property Browser', exact: true });
	await item.waitFor(TIMEOUT);
	await expectPaint(page, () => !!document.querySelector('[data-module="property-browser"] [data-browser-group="Bench"]'));
	const first = await profiled(page, 'browser-first', async () => {
		await item.click();
		return painted(page);
	});
	// The panel keeps its groups' expansion from the last run: the expansion timed starts collapsed.
	const group = page.locator('[data-module="property-browser"] [data-browser-group="Bench"]');
	if ((await group.getAttribute('aria-expanded')) === 'true') {
		await group.click();
		await page.waitForFunction(() => document.querySelectorAll('[data-module="property-browser"] [data-browser-row]').length === 0, undefined, TIMEOUT);
	}
	await expectPaint(page, () => document.querySelectorAll('[data-module="property-browser"] [data-browser-row]').length >= 1);
	const expanded = await profiled(page, 'browser-expanded', async () => {
		await group.click();
		return painted(page);
	});
	return { first, expanded };
}

let made = null;
const browser = await mainWindowBrowser();
try {
	made = await preparedWorkspace(browser, 'ws-page', COUNT, async (dirs, folder, names) => {
		const { quorex, context, page } = await openProgram(browser, { options: { dirs }, timeout: TIMEOUT });
		try {
			await tagAndRate(page, folder, names);
		} finally {
			await context.close();
			await quorex.halt();
		}
	});
	const dirs = made.dirs;
	if (made.setUpSeconds !== null) console.log(`set-up: ${COUNT.toLocaleString('en')} members × ${PROPERTIES + 2} values in ${made.setUpSeconds.toFixed(1)} s`);
	// With BENCH_COMPARE, the older binary's runs alternate with this one's.
	const builds = COMPARE_BIN ? [{ label: 'new', bin: undefined }, { label: 'old', bin: COMPARE_BIN }] : [{ label: '', bin: undefined }];
	const rowsOf = new Map(builds.map((b) => [b.label, []]));
	for (let run = 0; run < RUNS; run++) {
		for (const build of builds) {
			runLabel = `run${run + 1}${build.label ? `-${build.label}` : ''}`;
			// Each run starts from a fresh window: no Page tab or Property Browser kept from the last one.
			for (const file of ['data/app.db', 'data/app.db-wal', 'data/app.db-shm', 'state/session.json']) {
				await rm(path.join(dirs.QUOREX_HOME, file), { force: true });
			}
			const quorex = await startQuorex([], { dirs, bin: build.bin });
			const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
			try {
				const page = await context.newPage();
				await page.addInitScript(installProbe);
				await page.goto(quorex.url);
				await page.waitForSelector('[data-center-tab]', TIMEOUT);
				await openInExplorerTab(page, made.folder);
				const { pageMs, armedMs } = await openPageTime(page, made.folder, subjectOf(made.names));
				const skipNote = process.env.BENCH_SKIP_NOTE === '1';
				const keyMs = skipNote ? null : await keystrokeTime(page);
				const bareKeyMs = skipNote ? null : await bareKeystrokeTime(browser);
				const { save, bare } = skipNote ? { save: null, bare: null } : await saveTime(page, made.folder, path.join(made.folder, subjectOf(made.names)));
				const { first, expanded } = process.env.BENCH_SKIP_BROWSER === '1' ? { first: null, expanded: null } : await propertyBrowserTime(page);
				rowsOf.get(build.label).push({ pageMs, armedMs, keyMs, bareKeyMs, save, bare, first, expanded });
				console.log(
					`run ${run + 1}${build.label ? ` (${build.label})` : ''}: Open Page to painted ${ms(pageMs)} from the press (${ms(armedMs)} with the click's checks before it); keystroke in a ${(NOTE.length / 1_048_576).toFixed(2)} MiB note ${ms(keyMs)} (bare CodeMirror ${ms(bareKeyMs)}); ` +
						`save ${ms(save)} against a bare autosave_file_note_cmd ${ms(bare)} (${(save / bare).toFixed(2)}x); ` +
						`Property Browser first tree ${ms(first)}, ${COUNT.toLocaleString('en')} rows expanded ${ms(expanded)} (${load()})`
				);
			} finally {
				await context.close();
				await quorex.halt();
			}
		}
	}
	for (const build of builds) {
		const rows = rowsOf.get(build.label);
		const m = (key) => median(rows.map((r) => r[key]));
		console.log(
			`median of ${RUNS}${build.label ? ` (${build.label})` : ''}: Open Page ${ms(m('pageMs'))} from the press (goal ${GOALS.page} ms; ${ms(m('armedMs'))} with the click's checks); keystroke ${ms(m('keyMs'))} (goal ${GOALS.key} ms; ${(m('keyMs') / m('bareKeyMs')).toFixed(2)}x a bare editor); ` +
				`save ${(m('save') / m('bare')).toFixed(2)}x the bare write; Property Browser first tree ${ms(m('first'))} (goal ${GOALS.browser} ms), expanded ${ms(m('expanded'))}`
		);
	}
} finally {
	await browser.close();
	await made?.remove();
}
