// A member's Page in the real program (`quorex --serve`, binary from QUOREX_BIN), driven by headless
// Chromium, on a Workspace Folder of 10,000 members × 20 properties, every member tagged and rated.
// Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_workspace_page.mjs [count]
// Per run (BENCH_RUNS, 3), medians printed at the end:
//   "Open Page" to the title, 20 values and the note painted (goal 150 ms);
//   a keystroke in a note of about 1 MiB to its text painted (goal 16 ms), and its save (Ctrl+S to
//   the write's reply) as a ratio over a bare autosave_file_note_cmd of the same text;
//   the Property Browser added to the left dock to its first tree painted (goal 300 ms).
import { mkdtemp, realpath, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, makeHomes, startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { callCore } from '../e2e/lib/page.mjs';
import { load, makeFolder, median } from './support/ui_bench.mjs';
import { PROPERTIES, makeWorkspace } from './support/workspace_bench.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3));
const TIMEOUT = { timeout: Number(process.env.BENCH_TIMEOUT_MS ?? 120_000) };
const GOALS = { page: 150, key: 16, browser: 300 };
const TAG = '5b000000-0000-4000-8000-0000000000b1';
const NOTE = `${'A line of a long note, with words enough to wrap once or twice in the editor.\n'.repeat(12_900)}`;

// The member measured: the one the listing shows first (by name, case aside), so its row is drawn.
const subjectOf = (names) => [...names].sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' }))[0];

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
	const now = () => performance.now();
	window.__probe = { want: null, at: null };
	const check = () => {
		const probe = window.__probe;
		if (!probe.want || probe.at !== null) return;
		if (probe.want()) probe.at = now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
	window.__expect = (source) => {
		window.__probe = { want: new Function(`return (${source})`)(), at: null, start: now() };
	};
}

const expectPaint = (page, fn) => page.evaluate((source) => window.__expect(source), fn.toString());
const painted = (page) =>
	page
		.waitForFunction(() => window.__probe.at !== null, undefined, TIMEOUT)
		.then(() => page.evaluate(() => window.__probe.at - window.__probe.start));

async function openPageTime(page, folder, name) {
	const row = page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);
	await row.waitFor(TIMEOUT).catch(async (error) => {
		if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
		throw error;
	});
	await row.click({ button: 'right' });
	const item = page.getByRole('menuitem', { name: 'Open Page' });
	await item.waitFor(TIMEOUT);
	await expectPaint(page, () => () => {
		const tab = document.querySelector('[data-page-tab][data-page-tab-mode="page"]');
		if (!tab?.querySelector('.page-title__name') || !tab.querySelector('[data-page-note] .cm-content')) return false;
		const values = [...tab.querySelectorAll('[data-property-id] .property-list__value')];
		return values.length >= 20 && values.every((v) => (v.textContent ?? '').trim() !== '');
	});
	await item.click();
	return painted(page).catch(async (error) => {
		if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
		throw error;
	});
}

async function keystrokeTime(page) {
	const editor = page.locator('[data-page-tab][data-page-tab-mode="page"] [data-page-note] .cm-content');
	await editor.click();
	await page.keyboard.press('Control+End');
	const times = [];
	for (let i = 0; i < 20; i++) {
		const mark = `k${i}`;
		await page.evaluate((mark) => window.__expect(`() => document.querySelector('[data-page-note] .cm-content')?.lastElementChild?.textContent?.endsWith('${mark}')`), mark);
		await page.keyboard.type(mark);
		times.push(await painted(page));
	}
	return median(times);
}

async function saveTime(page, folder, filePath) {
	// Past the typing's own autosave, one more keystroke and Ctrl+S: to the write's reply.
	await page.waitForTimeout(3_000);
	await page.keyboard.type('s');
	const reply = page.waitForResponse((r) => r.url().endsWith('/ipc/autosave_file_note_cmd'), TIMEOUT);
	const t0 = performance.now();
	await page.keyboard.press('Control+s');
	await (await reply).finished();
	const save = performance.now() - t0;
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
	await expectPaint(page, () => () => !!document.querySelector('[data-module="property-browser"] [data-browser-group="Bench"]'));
	await item.click();
	const first = await painted(page);
	await expectPaint(page, () => () => document.querySelectorAll('[data-module="property-browser"] [data-browser-row]').length >= 1);
	await page.locator('[data-module="property-browser"] [data-browser-group="Bench"]').click();
	const expanded = await painted(page);
	return { first, expanded };
}

const root = await mkdtemp(path.join(tmpdir(), 'quorex-ws-page-'));
const browser = await launchBrowser();
try {
	const dirs = await makeHomes(await mkdtemp(path.join(root, 'page-')));
	const made = await makeFolder(COUNT, 'ws-page');
	made.folder = await realpath(made.folder);
	const t0 = Date.now();
	await makeWorkspace(browser, dirs, made.folder, made.names);
	{
		const quorex = await startQuorex([], { dirs });
		const context = await browser.newContext();
		try {
			const page = await context.newPage();
			await page.goto(quorex.url);
			await page.waitForSelector('[data-center-tab]', TIMEOUT);
			await tagAndRate(page, made.folder, made.names);
		} finally {
			await context.close();
			await quorex.halt();
		}
	}
	console.log(`set-up: ${COUNT.toLocaleString('en')} members × ${PROPERTIES + 2} values in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
	const rows = [];
	for (let run = 0; run < RUNS; run++) {
		const quorex = await startQuorex([], { dirs });
		const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
		try {
			const page = await context.newPage();
			await page.addInitScript(installProbe);
			await page.goto(quorex.url);
			await page.waitForSelector('[data-center-tab]', TIMEOUT);
			await openInExplorerTab(page, made.folder);
			const pageMs = await openPageTime(page, made.folder, subjectOf(made.names));
			const keyMs = await keystrokeTime(page);
			const { save, bare } = await saveTime(page, made.folder, path.join(made.folder, subjectOf(made.names)));
			const { first, expanded } = await propertyBrowserTime(page);
			rows.push({ pageMs, keyMs, save, bare, first, expanded });
			console.log(
				`run ${run + 1}: Open Page to painted ${ms(pageMs)}; keystroke in a ${(NOTE.length / 1_048_576).toFixed(2)} MiB note ${ms(keyMs)}; ` +
					`save ${ms(save)} against a bare autosave_file_note_cmd ${ms(bare)} (${(save / bare).toFixed(2)}x); ` +
					`Property Browser first tree ${ms(first)}, ${COUNT.toLocaleString('en')} rows expanded ${ms(expanded)} (${load()})`
			);
		} finally {
			await context.close();
			await quorex.halt();
		}
	}
	const m = (key) => median(rows.map((r) => r[key]));
	console.log(
		`median of ${RUNS}: Open Page ${ms(m('pageMs'))} (goal ${GOALS.page} ms); keystroke ${ms(m('keyMs'))} (goal ${GOALS.key} ms); ` +
			`save ${(m('save') / m('bare')).toFixed(2)}x the bare write; Property Browser first tree ${ms(m('first'))} (goal ${GOALS.browser} ms)`
	);
} finally {
	await browser.close();
	await rm(root, { recursive: true, force: true });
}
