// The Calendar and Columns views in the real program (`quorex --serve`, binary from QUOREX_BIN) in
// headless Chromium. A Workspace Folder of 10,000 members (BENCH_CALENDAR changes it) whose
// calendar property spreads them over twelve months from this one, set through the channel: the
// time from the click choosing Calendar to the month drawn (goal 500 ms), each Next (goal 100 ms) and the
// year's tiles (goal 100 ms), with the longest main-thread task. Then a plain folder of as many
// files: the Columns view's column of that folder drawn, as a ratio against the Details view's
// first rows on the same folder in the same run. Run from the repository root:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_calendar.mjs
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeHomes, startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { call } from './support/workspace_bench.mjs';
import { benchTimeout, load, mainWindowBrowser, makeFolder } from './support/ui_bench.mjs';

const COUNT = Number(process.env.BENCH_CALENDAR ?? 10_000);
const NEXTS = 3;
const TIMEOUT = benchTimeout(300_000);
// The built-in global Calendar property has its fixed id.
const PROPERTY = 'calendar';

const now = new Date();
const firstMonth = new Date(now.getFullYear(), now.getMonth(), 1);
// File i at a time of day on a day of one of twelve months, spread evenly.
const dateOf = (i) => new Date(firstMonth.getFullYear(), firstMonth.getMonth() + (i % 12), 1 + (Math.floor(i / 12) % 28), 8 + (i % 10), (i * 15) % 60).getTime();

/** The 42 day keys of the month grid anchored at `month`: six weeks from the Monday on or before the 1st. */
function monthWindow(month) {
	const first = new Date(month.getFullYear(), month.getMonth(), 1);
	const back = (first.getDay() + 6) % 7;
	const from = new Date(first.getFullYear(), first.getMonth(), 1 - back).getTime();
	const to = new Date(first.getFullYear(), first.getMonth(), 1 - back + 42).getTime();
	return { from, to };
}
const cardsIn = (month) => {
	const { from, to } = monthWindow(month);
	let n = 0;
	for (let i = 0; i < COUNT; i++) if (dateOf(i) >= from && dateOf(i) < to) n++;
	return n;
};

function installProbe() {
	window.__calendar = { longest: 0, since: Infinity, input: null };
	addEventListener('click', (event) => (window.__calendar.input = event.timeStamp), true);
	new PerformanceObserver((list) => {
		for (const task of list.getEntries()) if (task.startTime >= window.__calendar.since) window.__calendar.longest = Math.max(window.__calendar.longest, task.duration);
	}).observe({ type: 'longtask', buffered: true });
}
const resetLongest = (page) => page.evaluate(() => Object.assign(window.__calendar, { longest: 0, since: performance.now() }));
const longest = (page) => page.evaluate(() => window.__calendar.longest);

// BENCH_PROFILE=<folder> writes a Chromium CPU profile of each timed step there.
const PROFILE = process.env.BENCH_PROFILE ?? '';
async function profiled(page, name, body) {
	if (!PROFILE) return body();
	if (process.env.BENCH_TRACE) {
		const browser = page.context().browser();
		await browser.startTracing(page, { path: path.join(PROFILE, `${name}.trace.json`), categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
		try {
			return await body();
		} finally {
			await browser.stopTracing();
		}
	}
	const cdp = await page.context().newCDPSession(page);
	await cdp.send('Profiler.enable');
	await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
	await cdp.send('Profiler.start');
	try {
		return await body();
	} finally {
		const { profile } = await cdp.send('Profiler.stop');
		await writeFile(path.join(PROFILE, `${name}.cpuprofile`), JSON.stringify(profile));
		await cdp.detach();
	}
}

/**
 * Runs `act` and answers the page-clock time from the last click the page received to the first
 * frame on which `drawn` holds, so the driver's own waits before a click are not counted.
 */
async function timed(page, act, drawn, arg) {
	await page.evaluate(() => (window.__calendar.input = null));
	await act();
	const check = `(${drawn.toString()})(${JSON.stringify(arg ?? null)}) && performance.now()`;
	const handle = await page.waitForFunction(check, undefined, { ...TIMEOUT, polling: 'raf' }).catch(async (e) => {
		const seen = await page.evaluate(() => ({
			cards: document.querySelectorAll('[data-calendar-day] [data-calendar-card]').length,
			counted: [...document.querySelectorAll('[data-calendar-day]')].reduce((n, d) => n + Number(d.dataset.calendarCount), 0),
			range: document.querySelector('[data-calendar-range]')?.textContent,
			source: document.querySelector('[data-calendar-source]')?.dataset.calendarSource,
			nodate: document.querySelectorAll('aside [data-calendar-chip]').length
		}));
		throw new Error(`${e.message}; wanted ${JSON.stringify(arg)}, the page shows ${JSON.stringify(seen)}`);
	});
	const drawnAt = await handle.jsonValue();
	const input = await page.evaluate(() => window.__calendar.input);
	if (typeof input !== 'number') throw new Error('the page received no click');
	return drawnAt - input;
}

async function withPage(browser, dirs, body) {
	const quorex = await startQuorex([], { dirs });
	const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
	try {
		const page = await context.newPage();
		await page.addInitScript(installProbe);
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		return await body(page, context, quorex);
	} finally {
		await context.close().catch(() => {});
		await quorex.stop();
	}
}

/** The members and their calendar values, set through the channel with eight callers. */
async function makeCalendarWorkspace(page, context, quorex, folder, names) {
	const cookie = (await context.cookies(quorex.origin)).map((c) => `${c.name}=${c.value}`).join('; ');
	const core = async (name, args) => {
		const res = await fetch(`${quorex.origin}/ipc/${name}`, { method: 'POST', headers: { 'Content-Type': 'application/json', Cookie: cookie }, body: JSON.stringify(args) });
		const text = await res.text();
		return { ok: res.ok, value: text === '' ? null : JSON.parse(text) };
	};
	await call(core, 'init_workspace_cmd', { path: folder, name: 'Calendar bench' });
	await call(core, 'reconcile_workspace_cmd', { path: folder, allowHashRecovery: false });
	await call(core, 'create_property_cmd', { workspacePath: folder, propertyId: PROPERTY, name: PROPERTY, displayName: 'Calendar', propertyType: 'calendar', config: null });
	let next = 0;
	const worker = async () => {
		while (next < names.length) {
			const i = next++;
			const value = { valueDate: dateOf(i), valueDateEnd: null, valueDateIncludeTime: true };
			await call(core, 'set_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, names[i]), filename: names[i], propertyId: PROPERTY, value });
		}
	};
	await Promise.all(Array.from({ length: 8 }, worker));
}

async function chooseView(page, name) {
	if (!(await page.locator('[data-explorer-panel]').isVisible())) await page.getByRole('button', { name: 'Configure view' }).click();
	await page.locator('[data-explorer-panel]').getByRole('button', { name, exact: true }).click();
}
const closePanel = (page) => page.getByRole('button', { name: 'Close Configure view' }).click();

// The month is drawn when its 42 days show counts that add up to the files placed on them and
// every day with files shows its first card (a day draws only the cards scrolled into it).
const cardCount = (want) => {
	const days = [...document.querySelectorAll('[data-calendar-day]')];
	if (days.length !== 42) return false;
	let sum = 0;
	for (const day of days) {
		const n = Number(day.dataset.calendarCount);
		if (n > 0 && !day.querySelector('[data-calendar-card]')) return false;
		sum += n;
	}
	return sum === want;
};
const drawnCards = (page) => page.evaluate(() => document.querySelectorAll('[data-calendar-day] [data-calendar-card]').length);

async function calendarRun(page, folder) {
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await page.getByRole('button', { name: 'Configure view' }).click();
	await resetLongest(page);
	const month = await profiled(page, 'month', () =>
		timed(page, () => page.locator('[data-explorer-panel]').getByRole('button', { name: 'Calendar', exact: true }).click(), cardCount, cardsIn(firstMonth))
	);
	const monthLongest = await longest(page);
	const drawn = await drawnCards(page);
	// BENCH_SCREENSHOT=<file.png> keeps a picture of the month drawn.
	if (process.env.BENCH_SCREENSHOT) await page.screenshot({ path: process.env.BENCH_SCREENSHOT });
	await closePanel(page);
	const nexts = [];
	await resetLongest(page);
	for (let k = 1; k <= NEXTS; k++) {
		const want = cardsIn(new Date(firstMonth.getFullYear(), firstMonth.getMonth() + k, 1));
		nexts.push(await profiled(page, `next-${k}`, () => timed(page, () => page.getByRole('button', { name: 'Next', exact: true }).click(), cardCount, want)));
	}
	const nextLongest = await longest(page);
	await page.getByRole('button', { name: 'Today', exact: true }).click();
	await page.waitForFunction(cardCount, cardsIn(firstMonth), TIMEOUT);
	await resetLongest(page);
	const yearKey = new Date(firstMonth.getFullYear(), 0, 1).getTime();
	const tiles = await profiled(page, 'year', () => timed(
		page,
		async () => {
			await page.getByRole('button', { name: 'Scope', exact: true }).click();
			await page.getByRole('menuitem', { name: 'Year', exact: true }).click();
		},
		(key) => document.querySelectorAll('[data-calendar-month]').length === 12 && document.querySelector(`[data-calendar-month="${key}"]`) !== null,
		yearKey
	));
	const yearLongest = await longest(page);
	const shownMonth = await page.locator(`[data-calendar-month="${firstMonth.getTime()}"]`).textContent();
	console.log(`Calendar, ${COUNT.toLocaleString('en')} members over twelve months (${cardsIn(firstMonth)} cards this month; ${load()}):`);
	console.log(`  month drawn ${Math.round(month)} ms (goal 500 ms; ${drawn} cards drawn in the days' reach), longest task ${Math.round(monthLongest)} ms`);
	console.log(`  Next ${nexts.map((n) => Math.round(n)).join(', ')} ms (goal 100 ms each), longest task ${Math.round(nextLongest)} ms`);
	console.log(`  year tiles ${Math.round(tiles)} ms (goal 100 ms), longest task ${Math.round(yearLongest)} ms; this month's tile reads "${shownMonth?.trim()}"`);
}

async function columnsRun(page, folder) {
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	// Both timings switch the view on the same open folder: to Details from Grid, then to Columns.
	await chooseView(page, 'Grid');
	await page.waitForSelector('[data-file-tile]', TIMEOUT);
	const details = await timed(page, () => page.locator('[data-explorer-panel]').getByRole('button', { name: 'Details', exact: true }).click(), () => document.querySelector('[role="grid"] [role="row"][data-path]') !== null);
	await resetLongest(page);
	const columns = await timed(
		page,
		() => page.locator('[data-explorer-panel]').getByRole('button', { name: 'Columns', exact: true }).click(),
		(folder) => document.querySelector(`[data-column-path="${CSS.escape(folder)}"] [data-column-item]`) !== null,
		folder
	);
	const columnsLongest = await longest(page);
	console.log(`Columns, folder of ${COUNT.toLocaleString('en')} files: its column drawn in ${Math.round(columns)} ms, Details first rows ${Math.round(details)} ms: ${(columns / details).toFixed(2)}×; longest task ${Math.round(columnsLongest)} ms`);
}

// BENCH_ONLY=calendar or BENCH_ONLY=columns runs one half.
const only = process.env.BENCH_ONLY ?? '';
const homes = await mkdtemp(path.join(tmpdir(), 'quorex-bench-calendar-homes-'));
const dirs = await makeHomes(homes);
const made = [homes];
const browser = await mainWindowBrowser();
try {
	if (only !== 'columns') {
		const calendarFolder = await makeFolder(COUNT, 'bench-calendar');
		made.push(calendarFolder.folder);
		await withPage(browser, dirs, (page, context, quorex) => makeCalendarWorkspace(page, context, quorex, calendarFolder.folder, calendarFolder.names));
		await withPage(browser, dirs, (page) => calendarRun(page, calendarFolder.folder));
	}
	if (only !== 'calendar') {
		const plainFolder = await makeFolder(COUNT, 'bench-columns');
		made.push(plainFolder.folder);
		// Home folders of its own: the calendar half leaves its pane in the Calendar view.
		const columnHomes = await mkdtemp(path.join(tmpdir(), 'quorex-bench-columns-homes-'));
		made.push(columnHomes);
		await withPage(browser, await makeHomes(columnHomes), (page) => columnsRun(page, plainFolder.folder));
	}
} finally {
	await browser.close();
	for (const dir of made) await rm(dir, { recursive: true, force: true });
}
