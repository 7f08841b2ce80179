// The Help tab in the real program (`quorex --serve`, binary from QUOREX_BIN) driven by headless
// Chromium: F1 to the home page's heading, then 30 pages by the sidebar and by links in the pages
// (the longest generated reference page among them), each from the press to its heading; median and
// worst against 150 ms. Then the script bytes the window loads at start with the Help tab never
// opened and with a Help tab restored, and the bytes of the build's documentation chunks.
// Run from the repository root, after the interface build:
//   QUOREX_BIN=build/test/quorex node bench/ui_help.mjs
// `make bench-ui` runs it.
import { existsSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { benchTimeout, load, mainWindowBrowser, median } from './support/ui_bench.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const DOCS = path.join(ROOT, 'ui/packages/documentation');
const GOAL_MS = 150;
const PAGES = 30;
const TIMEOUT = benchTimeout(60_000);
const SETS = { user: 'quorex', developer: 'quorex-developer' };

const manifest = JSON.parse(readFileSync(path.join(DOCS, 'generated/manifest.json'), 'utf8'));

/** A page's Markdown on disk: its generated form when the build writes one, else its written file. */
function pageBytes(setId, page) {
	const generated = path.join(DOCS, 'generated/pages', setId, page.filePath.slice(`content/${setId}/`.length));
	const file = existsSync(generated) ? generated : path.join(DOCS, page.filePath);
	return existsSync(file) ? statSync(file).size : 0;
}

/** The longest page of either set's reference section (the command and SDK references live there). */
function longestReferencePage() {
	let best = null;
	for (const [set, id] of Object.entries(SETS)) {
		for (const page of manifest[id].pages) {
			if (!page.slug.startsWith('reference/')) continue;
			const bytes = pageBytes(id, page);
			if (!best || bytes > best.bytes) best = { set, page, bytes };
		}
	}
	return best;
}

// Records, from the page's own clock, the press that starts a step and when an article other than
// the one shown before holds its heading.
function installProbe() {
	const w = window;
	w.__help = { from: undefined, armed: false, start: null, done: null };
	const check = () => {
		const p = w.__help;
		if (p.start === null || p.done !== null) return;
		const article = document.querySelector('[data-help-article]');
		if (!article || article.getAttribute('data-help-article') === p.from || !article.querySelector('h1')) return;
		p.done = performance.now();
	};
	new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true });
	const press = () => {
		if (!w.__help.armed) return;
		w.__help.armed = false;
		w.__help.start = performance.now();
	};
	w.addEventListener('pointerdown', press, true);
	w.addEventListener('keydown', press, true);
}

const scriptBytes = (page) =>
	page.evaluate(() =>
		performance
			.getEntriesByType('resource')
			.filter((e) => new URL(e.name).pathname.endsWith('.js'))
			.reduce((sum, e) => sum + e.decodedBodySize, 0)
	);

/** The build's chunks of the documentation package: the manifest with the loader, and one a page. */
function documentationChunks() {
	const file = path.join(ROOT, 'ui/.svelte-kit/output/client/.vite/manifest.json');
	if (!existsSync(file)) return null;
	const chunks = Object.values(JSON.parse(readFileSync(file, 'utf8'))).filter((c) => c.src?.includes('packages/documentation/') && c.file.endsWith('.js'));
	const bytes = chunks.reduce((sum, c) => sum + statSync(path.join(ROOT, 'ui/build', c.file)).size, 0);
	return { count: chunks.length, bytes };
}

async function timed(page, from, act) {
	await page.evaluate((from) => Object.assign(window.__help, { from, armed: true, start: null, done: null }), from);
	await act();
	await page.waitForFunction(() => window.__help.done !== null, undefined, TIMEOUT);
	const { start, done } = await page.evaluate(() => window.__help);
	const slug = await page.locator('[data-help-article]').getAttribute('data-help-article');
	return { ms: done - start, slug };
}

const sectionIds = new Set();
const collect = (sections) => sections.forEach((s) => (sectionIds.add(s.id), collect(s.sections)));
collect(manifest.quorex.sections);
collect(manifest['quorex-developer'].sections);
/** The sidebar row of a page: a section's index page is its section's row. */
const rowKey = (slug) => (sectionIds.has(slug) ? `section:${slug}` : `page:${slug}`);

const shownSlug = (page) => page.locator('[data-help-article]').getAttribute('data-help-article');

/** Opens the sidebar down to a page (the sections on its way), untimed. */
async function expandTo(page, slug) {
	const parts = slug.split('/');
	for (let i = 1; i < parts.length; i++) {
		const row = page.locator(`[data-help-row="section:${parts.slice(0, i).join('/')}"]`);
		if ((await row.count()) === 0) continue;
		const toggle = row.locator('button[aria-expanded]');
		if ((await toggle.getAttribute('aria-expanded')) === 'false') await toggle.click();
	}
}

async function switchSet(page, label) {
	const button = page.getByRole('group', { name: 'Documentation set' }).getByRole('button', { name: label, exact: true });
	if ((await button.getAttribute('aria-pressed')) === 'true') return;
	await button.click();
	await page.waitForFunction(
		(label) => document.querySelector('[role="group"][aria-label="Documentation set"] [aria-pressed="true"]')?.textContent?.trim() === label,
		label,
		TIMEOUT
	);
}

/** A relative page link in the shown article to a page not yet visited, if any. */
const unvisitedLink = (page, visited) =>
	page.evaluate((visited) => {
		const article = document.querySelector('[data-help-article]');
		const links = [...(article?.querySelectorAll('a[href], [data-md-href]') ?? [])];
		const base = article.getAttribute('data-help-article');
		for (const [i, link] of links.entries()) {
			const href = link.getAttribute('href') ?? link.getAttribute('data-md-href') ?? '';
			if (!/\.md(#.*)?$/.test(href) || /^[a-z]+:/i.test(href)) continue;
			const guess = new URL(href, `http://x/${base}/`).pathname.replace(/^\//, '').replace(/(\/index)?\.md$/, '');
			if (!visited.includes(guess)) {
				link.setAttribute('data-bench-link', String(i));
				return String(i);
			}
		}
		return null;
	}, visited);

const browser = await mainWindowBrowser();
const quorex = await startQuorex([]);
try {
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	const page = await context.newPage();
	await page.addInitScript(installProbe);
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await page.waitForLoadState('networkidle');
	const startBytes = await scriptBytes(page);

	const steps = [];
	const f1 = await timed(page, undefined, () => page.keyboard.press('F1'));
	steps.push({ how: 'F1', ...f1 });
	const visited = [f1.slug];
	const userPages = manifest.quorex.pages.map((p) => p.slug).filter((s) => s !== '');
	const longest = longestReferencePage();
	while (steps.length < PAGES + 1) {
		const from = await shownSlug(page);
		if (steps.length === Math.floor(PAGES / 2) && longest) {
			// The longest reference page, by the sidebar of its set.
			if (longest.set === 'developer') await switchSet(page, 'Developer');
			await expandTo(page, longest.page.slug);
			const before = longest.set === 'developer' ? await shownSlug(page) : from;
			const step = await timed(page, before, () => page.locator(`[data-help-row="${rowKey(longest.page.slug)}"] button`).first().click());
			steps.push({ how: `sidebar, longest page (${longest.bytes.toLocaleString('en')} bytes)`, ...step });
			if (longest.set === 'developer') await switchSet(page, 'User');
			continue;
		}
		const link = steps.length % 2 === 1 ? await unvisitedLink(page, visited) : null;
		if (link !== null) {
			const step = await timed(page, from, () => page.locator(`[data-bench-link="${link}"]`).click());
			steps.push({ how: 'link', ...step });
		} else {
			const next = userPages.find((s) => !visited.includes(s));
			if (!next) break;
			await expandTo(page, next);
			const step = await timed(page, from, () => page.locator(`[data-help-row="${rowKey(next)}"] button`).first().click());
			steps.push({ how: 'sidebar', ...step });
		}
		visited.push(steps.at(-1).slug);
	}

	// The window loads again with the Help tab in its Layout.
	await page.waitForTimeout(1500);
	await page.reload();
	await page.waitForSelector('[data-help-article] h1', TIMEOUT);
	await page.waitForLoadState('networkidle');
	const restoredBytes = await scriptBytes(page);
	await context.close();

	for (const [i, s] of steps.entries()) console.log(`${String(i).padStart(2)} ${s.how.padEnd(48)} ${s.slug || '(home)'}: ${Math.round(s.ms)} ms`);
	const pages = steps.slice(1).map((s) => s.ms);
	const worst = Math.max(...pages);
	const mid = median(pages);
	console.log(`F1 to the home heading: ${Math.round(f1.ms)} ms (goal ${GOAL_MS} ms)`);
	console.log(`${pages.length} pages to their headings: median ${Math.round(mid)} ms, worst ${Math.round(worst)} ms (goal ${GOAL_MS} ms: median ${(mid / GOAL_MS).toFixed(2)}x, worst ${(worst / GOAL_MS).toFixed(2)}x); ${load()}`);
	const kb = (n) => `${(n / 1000).toFixed(0)} kB`;
	const docs = documentationChunks();
	console.log(
		`script loaded at start: ${kb(startBytes)} with the Help tab never opened, ${kb(restoredBytes)} with a Help tab restored (+${kb(restoredBytes - startBytes)})` +
			(docs ? `; the build's documentation chunks: ${docs.count} files, ${kb(docs.bytes)}` : '')
	);
} finally {
	await browser.close();
	await quorex.stop();
}
