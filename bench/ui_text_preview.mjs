// The text and spreadsheet previews of the File panel in the real program (`quorex --serve`,
// binary from QUOREX_BIN) driven by headless Chromium. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_text_preview.mjs
// From the click that selects a file, each the median of BENCH_RUNS selections:
// - a 10 MB log to its size notice, with no read (goal 50 ms);
// - a 1 MiB TypeScript file to highlighted text (goal 150 ms);
// - keystroke to paint in that editor, as a ratio to a bare CodeMirror editor with the same
//   language on the same text (goal 16 ms);
// - a 10,000-row CSV to its first 100 rows (goal 150 ms).
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import esbuild from '../ui/node_modules/esbuild/lib/main.js';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { benchTimeout, load, mainWindowBrowser, percentile } from './support/ui_bench.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const KEYS = Number(process.env.BENCH_KEYS ?? 40);
const TIMEOUT = benchTimeout(120_000);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const verdict = (ms, goal) => `goal ${goal} ms: ${ms <= goal ? 'met' : 'missed'}`;

function typescriptSource(bytes) {
	const block = (i) =>
		`export function item${i}(value: number, label: string): { id: number; text: string } {\n` +
		`\t// item ${i}\n\tconst text = \`\${label}-\${value * ${i}}\`;\n\treturn { id: ${i}, text };\n}\n\n`;
	let out = '';
	for (let i = 0; out.length < bytes; i++) out += block(i);
	return out.slice(0, bytes);
}

// Records, on the page's clock, each pointer press and the first time a selector matches.
function installProbe() {
	const w = window;
	w.__probe = { pressedAt: 0, seen: {}, watch: {} };
	w.addEventListener('pointerdown', () => (w.__probe.pressedAt = performance.now()), true);
	const check = () => {
		for (const [key, selector] of Object.entries(w.__probe.watch)) {
			if (w.__probe.seen[key] === undefined && document.querySelector(selector)) w.__probe.seen[key] = performance.now();
		}
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
}

async function timeSelection(page, folder, name, selector, other) {
	const times = [];
	for (let run = 0; run < RUNS; run++) {
		// Away to another file, so the next click mounts the preview afresh.
		await page.locator(`[role="row"][data-path="${path.join(folder, other)}"] .details__name-text`).click();
		await page.waitForTimeout(300);
		const key = `${name}-${run}`;
		await page.evaluate(([key, selector]) => (window.__probe.watch[key] = selector), [key, selector]);
		await page.locator(`[role="row"][data-path="${path.join(folder, name)}"] .details__name-text`).click();
		await page.waitForFunction((key) => window.__probe.seen[key] !== undefined, key, TIMEOUT);
		times.push(await page.evaluate((key) => window.__probe.seen[key] - window.__probe.pressedAt, key));
	}
	return { first: times[0], median: median(times) };
}

// Types keys into the focused editor; each time is from the key press to the frame after the
// editor's text changed.
async function keystrokeToPaint(page, count) {
	await page.evaluate(() => {
		const editor = document.activeElement.closest('.cm-editor');
		const w = window;
		w.__keys = { t0: null, times: [] };
		document.addEventListener('keydown', () => (w.__keys.t0 = performance.now()), true);
		new MutationObserver(() => {
			const t0 = w.__keys.t0;
			if (t0 === null) return;
			w.__keys.t0 = null;
			requestAnimationFrame(() => w.__keys.times.push(performance.now() - t0));
		}).observe(editor.querySelector('.cm-content'), { subtree: true, childList: true, characterData: true });
	});
	for (let i = 0; i < count; i++) {
		await page.keyboard.type('x');
		await page.waitForTimeout(30);
	}
	return page.evaluate(() => window.__keys.times);
}

async function bareEditorBundle() {
	const built = await esbuild.build({
		stdin: {
			contents: `import { EditorView, lineNumbers, keymap } from '@codemirror/view';
				import { EditorState } from '@codemirror/state';
				import { defaultKeymap, history } from '@codemirror/commands';
				import { javascript } from '@codemirror/lang-javascript';
				import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
				window.__bareEditor = (doc) => {
					const host = document.createElement('div');
					host.style.cssText = 'position:fixed;inset:0;z-index:99999;background:#fff';
					document.body.append(host);
					const view = new EditorView({ state: EditorState.create({ doc, extensions: [lineNumbers(), history(), keymap.of(defaultKeymap), javascript({ typescript: true }), syntaxHighlighting(defaultHighlightStyle)] }), parent: host });
					view.focus();
					return host;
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

const folder = await mkdtemp(path.join(tmpdir(), 'quorex-text-preview-'));
const source = typescriptSource(1_000_000);
await writeFile(path.join(folder, 'big.log'), Buffer.alloc(10 * 1024 * 1024, 'log line\n'));
await writeFile(path.join(folder, 'app.ts'), source);
await writeFile(path.join(folder, 'rows.csv'), ['id,name,value,note', ...Array.from({ length: 10_000 }, (_, i) => `${i},name ${i},${i * 3},n`)].join('\n') + '\n');
await writeFile(path.join(folder, 'a.txt'), 'elsewhere\n');

const quorex = await startQuorex([]);
const browser = await mainWindowBrowser();
const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
try {
	const page = await context.newPage();
	await page.addInitScript(installProbe);
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	const panel = '[data-module="preview"]';

	const report = (what, { first, median }, goal) =>
		console.log(`${what}: median ${median.toFixed(1)} ms, first ${first.toFixed(1)} ms (${verdict(median, goal)}); ${load()}`);
	report('10 MB log to its size notice', await timeSelection(page, folder, 'big.log', `${panel} [data-preview-status="too-large"]`, 'a.txt'), 50);

	// Highlighted: the editor draws a token span for a keyword of the first line.
	report('1 MiB TypeScript file to highlighted text', await timeSelection(page, folder, 'app.ts', `${panel} [data-text-preview] .cm-line span`, 'a.txt'), 150);

	await page.locator(`${panel} [data-text-preview] .cm-content`).click();
	const preview = await keystrokeToPaint(page, KEYS);
	await page.evaluate(await bareEditorBundle());
	await page.evaluate((doc) => window.__bareEditor(doc), source);
	const bare = await keystrokeToPaint(page, KEYS);
	const p50 = percentile(preview, 50);
	const ratio = p50 / percentile(bare, 50);
	console.log(
		`keystroke to paint in the 1 MiB file: p50 ${p50.toFixed(1)} ms, p95 ${percentile(preview, 95).toFixed(1)} ms (${verdict(p50, 16)}); ` +
			`bare CodeMirror p50 ${percentile(bare, 50).toFixed(1)} ms, ratio ${ratio.toFixed(2)}; ${load()}`
	);
	await page.reload();
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);

	// The first selection loads the file; later ones show the store the registry keeps.
	report('10,000-row CSV to its first 100 rows', await timeSelection(page, folder, 'rows.csv', `${panel} [data-spreadsheet-preview] tr[data-row="99"]`, 'a.txt'), 150);
} finally {
	await context.close();
	await browser.close();
	await quorex.stop();
	await rm(folder, { recursive: true, force: true });
}
