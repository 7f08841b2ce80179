// The Columns view browsing a folder tree, and the Calendar placing files by modification time.
import assert from 'node:assert/strict';
import { access, mkdir, mkdtemp, realpath, rm, utimes, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openInExplorerTab } from '../lib/explorer.mjs';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';

const TIMEOUT = { timeout: 20_000 };
const shots = process.env.QUOREX_SCREENSHOT_DIR ?? tmpdir();
const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
let root;

before(async () => {
	root = await realpath(await mkdtemp(path.join(tmpdir(), 'quorex-columns-')));
	await mkdir(path.join(root, 'tree', 'alpha', 'beta'), { recursive: true });
	await writeFile(path.join(root, 'tree', 'alpha', 'beta', 'deep.txt'), 'x');
	await writeFile(path.join(root, 'tree', 'alpha', 'note.txt'), 'x');
	await writeFile(path.join(root, 'tree', 'top.txt'), 'x');
	await mkdir(path.join(root, 'dated'));
});

after(async () => {
	if (root) await rm(root, { recursive: true, force: true });
});

async function chooseView(page, name) {
	const panel = page.locator('[data-explorer-panel]');
	if (!(await panel.isVisible().catch(() => false))) await page.getByRole('button', { name: 'Configure view' }).click();
	await panel.getByRole('button', { name, exact: true }).click();
	await page.getByRole('button', { name: 'Close Configure view' }).click();
}
/** Picks `item` from the calendar bar's drop-down labelled `label`. */
async function pick(page, label, item) {
	await page.getByRole('button', { name: label, exact: true }).click();
	await page.getByRole('menuitem', { name: item, exact: true }).click();
}
const columnPaths = (page) => page.locator('[data-column-path]').evaluateAll((els) => els.map((e) => e.dataset.columnPath));

test('Columns: a clicked folder opens its column, a double-click navigates and the strip resets', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1400, height: 800 } });
	const tree = path.join(root, 'tree');
	await openInExplorerTab(page, tree);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView(page, 'Columns');
	await page.waitForSelector(`[data-column-path="${tree}"] [data-path$="/alpha"]`, TIMEOUT).catch(() => assert.fail(`no column of the folder; ${why()}`));
	const ancestors = await columnPaths(page);
	assert.equal(ancestors[0], '/');
	assert.equal(ancestors.at(-1), tree);
	// Folders come first in a column.
	const names = await page.locator(`[data-column-path="${tree}"] [data-column-item]`).evaluateAll((els) => els.map((e) => e.textContent.trim()));
	assert.deepEqual(names, ['alpha', 'top.txt']);

	await page.locator(`[data-column-path="${tree}"] [data-path$="/alpha"]`).click();
	await page.waitForSelector(`[data-column-path="${tree}/alpha"] [data-path$="/beta"]`, TIMEOUT);
	await page.locator(`[data-column-path="${tree}/alpha"] [data-path$="/beta"]`).click();
	await page.waitForSelector(`[data-column-path="${tree}/alpha/beta"] [data-path$="/deep.txt"]`, TIMEOUT);
	assert.deepEqual((await columnPaths(page)).slice(-3), [tree, `${tree}/alpha`, `${tree}/alpha/beta`]);

	// A file in an earlier column shortens the strip to that column and selects the file.
	await page.locator(`[data-column-path="${tree}"] [data-path$="/top.txt"]`).click();
	await page.waitForFunction((p) => [...document.querySelectorAll('[data-column-path]')].at(-1)?.dataset.columnPath === p, tree, TIMEOUT);
	assert.equal(await page.locator(`[data-column-path="${tree}"] [data-path$="/top.txt"]`).getAttribute('aria-selected'), 'true');

	// F2 renames the selected file in its column; Enter commits.
	await page.keyboard.press('F2');
	const input = page.locator(`[data-column-path="${tree}"] input[aria-label="New name"]`);
	await input.waitFor(TIMEOUT).catch(() => assert.fail(`no rename input; ${why()}`));
	await input.fill('renamed.txt');
	await input.press('Enter');
	await page.waitForSelector(`[data-column-path="${tree}"] [data-path="${tree}/renamed.txt"]`, TIMEOUT).catch(() => assert.fail(`the column does not show the new name; ${why()}`));
	await access(path.join(tree, 'renamed.txt'));

	// A double-click on a folder navigates the pane; the new folder has its own view, and its
	// columns end at it.
	await page.locator(`[data-column-path="${tree}"] [data-path$="/alpha"]`).dblclick();
	await page
		.waitForFunction((p) => document.querySelector('[data-pane-path]')?.getAttribute('data-pane-path') === p, `${tree}/alpha`, TIMEOUT)
		.catch(async (e) => {
			await page.screenshot({ path: path.join(shots, 'quorex-columns-fail.png') });
			const paths = await page.locator('[data-pane-path]').evaluateAll((els) => els.map((x) => x.getAttribute('data-pane-path')));
			assert.fail(`${e.message}; pane paths ${paths.join(', ')}; ${why()}`);
		});
	await chooseView(page, 'Columns');
	await page
		.waitForFunction((p) => [...document.querySelectorAll('[data-column-path]')].at(-1)?.dataset.columnPath === p, `${tree}/alpha`, TIMEOUT)
		.catch(async (e) => {
			await page.screenshot({ path: path.join(shots, 'quorex-columns-fail.png') });
			assert.fail(`${e.message}; columns ${(await columnPaths(page)).join(', ')}`);
		});
	await page.screenshot({ path: path.join(shots, 'quorex-columns.png') });
});

test('Columns: with the pane grouped, a column shows its entries under group headers that collapse', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1400, height: 800 } });
	const tree = path.join(root, 'tree', 'alpha');
	await openInExplorerTab(page, tree, { viewMode: 'column', groupBy: 'extension', groupDirection: 'asc', collapsedGroups: [] });
	const column = page.locator(`[data-column-path="${tree}"]`);
	await column.locator('[data-group-id]').first().waitFor(TIMEOUT).catch(() => assert.fail(`no group headers in the column; ${why()}`));
	const headers = await column.locator('[data-group-id]').count();
	assert.ok(headers >= 2, `${headers} group headers`);
	const items = () => column.locator('[data-column-item]').count();
	const before = await items();
	await column.locator('[data-group-id]').first().click();
	await page.waitForFunction(([p, n]) => document.querySelectorAll(`[data-column-path="${p}"] [data-column-item]`).length < n, [tree, before], TIMEOUT);
	assert.equal(await column.locator('[data-group-id]').first().getAttribute('aria-expanded'), 'false');
});

test('Calendar: files show on their modification days; Next and Today move the range', async (t) => {
	const dated = path.join(root, 'dated');
	const now = new Date();
	const y = now.getFullYear();
	const m = now.getMonth();
	const thisMonth = new Date(y, m, 10, 12, 0);
	const nextMonth = new Date(y, m + 1, 5, 9, 30);
	await writeFile(path.join(dated, 'this-month.txt'), 'a');
	await writeFile(path.join(dated, 'next-month.txt'), 'b');
	await utimes(path.join(dated, 'this-month.txt'), thisMonth, thisMonth);
	await utimes(path.join(dated, 'next-month.txt'), nextMonth, nextMonth);
	const dayKey = (d) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

	const { page, why } = await mainPage({ viewport: { width: 1500, height: 900 } });
	await openInExplorerTab(page, dated);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView(page, 'Calendar');
	const label = page.locator('[data-calendar-range]');
	const monthLabel = (d) => `${d.toLocaleString('en-US', { month: 'long' })} ${d.getFullYear()}`;
	await page.waitForSelector(`[data-calendar-day="${dayKey(thisMonth)}"] [data-calendar-card][data-path$="/this-month.txt"]`, TIMEOUT).catch(() => assert.fail(`the file is not on its day; ${why()}`));
	assert.equal(await label.textContent(), monthLabel(thisMonth));
	await page.screenshot({ path: path.join(shots, 'quorex-calendar-month.png') });

	await page.getByRole('button', { name: 'Next', exact: true }).click();
	await page.waitForSelector(`[data-calendar-day="${dayKey(nextMonth)}"] [data-calendar-card][data-path$="/next-month.txt"]`, TIMEOUT);
	assert.equal(await label.textContent(), monthLabel(new Date(y, m + 1, 1)));
	await page.getByRole('button', { name: 'Today', exact: true }).click();
	await page.waitForFunction((text) => document.querySelector('[data-calendar-range]')?.textContent === text, monthLabel(thisMonth), TIMEOUT);

	// A card click selects the file, and the selection stays.
	const card = page.locator('[data-calendar-card][data-path$="/this-month.txt"]');
	await card.click();
	assert.equal(await card.getAttribute('aria-selected'), 'true');

	// The year counts the files per month.
	await pick(page, 'Scope', 'Year');
	await page.waitForSelector('[data-calendar-month]', TIMEOUT);
	const tile = page.locator(`[data-calendar-month="${new Date(y, m, 1).getTime()}"]`);
	if (await tile.count()) assert.match(await tile.textContent(), /1 file/);
});

test('Calendar at 1,600 px with "No date" open shows all seven day columns without a sideways scroll', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1600, height: 900 } });
	await openInExplorerTab(page, path.join(root, 'tree'));
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView(page, 'Calendar');
	await page.locator('aside[aria-label="No date"]').waitFor(TIMEOUT).catch(() => assert.fail(`the No date panel is not open; ${why()}`));
	await page.locator('.calendar-month__weekday').first().waitFor(TIMEOUT);
	// Every weekday heading lies inside the calendar's visible part, which has nothing to scroll to.
	const seen = await page.evaluate(() => {
		const main = document.querySelector('.calendar-main');
		const box = main.getBoundingClientRect();
		const days = [...document.querySelectorAll('.calendar-month__weekday')].map((d) => d.getBoundingClientRect());
		return { sideways: main.scrollWidth - main.clientWidth, outside: days.filter((d) => d.left < box.left - 0.5 || d.right > box.right + 0.5).length, days: days.length };
	});
	assert.deepEqual(seen, { sideways: 0, outside: 0, days: 7 }, why());
});

test('Calendar: a day with more files than it shows scrolls, and the cards scrolled to are drawn', async (t) => {
	const busy = path.join(root, 'busy');
	await mkdir(busy);
	const now = new Date();
	const noon = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 12, 0);
	const names = Array.from({ length: 40 }, (_, i) => `busy-${String(i).padStart(2, '0')}.txt`);
	for (const name of names) {
		await writeFile(path.join(busy, name), name);
		await utimes(path.join(busy, name), noon, noon);
	}
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 900 } });
	await openInExplorerTab(page, busy);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView(page, 'Calendar');
	const key = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
	const day = page.locator(`[data-calendar-day="${key}"]`);
	await page.waitForSelector(`[data-calendar-day="${key}"][data-calendar-count="40"] [data-calendar-card]`, TIMEOUT).catch(() => assert.fail(`today does not hold the 40 files; ${why()}`));
	const drawn = () => day.locator('[data-calendar-card]').count();
	const first = await drawn();
	assert.ok(first < 40, `${first} of 40 cards drawn in a day that shows a few`);
	// Scrolled to its end, the day draws its last card.
	await day.locator('.calendar-day__cards').hover();
	for (let i = 0; i < 40 && (await drawn()) < 40; i++) {
		await page.mouse.wheel(0, 600);
		await page.waitForTimeout(50);
	}
	assert.equal(await drawn(), 40);
	await page.waitForSelector(`[data-calendar-day="${key}"] [data-calendar-card][data-path$="/busy-39.txt"]`, { ...TIMEOUT, state: 'visible' });
});

test('Calendar: a day with two files shows both cards whole, its week growing to hold them', async () => {
	const pair = path.join(root, 'pair');
	await mkdir(pair);
	const now = new Date();
	const noon = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 12, 0);
	for (const name of ['first-report.txt', 'second-report.txt']) {
		await writeFile(path.join(pair, name), name);
		await utimes(path.join(pair, name), noon, noon);
	}
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 900 } });
	await openInExplorerTab(page, pair);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView(page, 'Calendar');
	const key = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
	await page.waitForSelector(`[data-calendar-day="${key}"][data-calendar-count="2"] [data-calendar-card][data-path$="/second-report.txt"]`, TIMEOUT);
	await page.waitForTimeout(300);
	// Each card lies inside the part of its day that shows, with nothing to scroll to there.
	const clipped = await page.evaluate((key) => {
		const cards = document.querySelector(`[data-calendar-day="${key}"] .calendar-day__cards`);
		const shown = cards.getBoundingClientRect();
		const out = [...cards.querySelectorAll('[data-calendar-card]')].filter((c) => c.getBoundingClientRect().bottom > shown.bottom + 0.5).map((c) => c.dataset.path);
		return cards.scrollHeight > cards.clientHeight + 1 ? [...out, 'scrolls'] : out;
	}, key);
	assert.deepEqual(clipped, [], why());
});

/** A person's drag: press on `source`, move past the drag threshold, then to `to` (x, y) on the page, and release. */
async function dragWithMouse(page, source, to) {
	const from = await source.boundingBox();
	await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
	await page.mouse.down();
	await page.mouse.move(from.x + from.width / 2 + 8, from.y + from.height / 2 + 8, { steps: 3 });
	await page.mouse.move(to.x, to.y, { steps: 10 });
	await page.mouse.up();
}
const centre = async (locator) => {
	const box = await locator.boundingBox();
	return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

test('Calendar in a Workspace Folder: No date lists an undated page; dragged with the mouse, a card and a chip keep their new dates after a reload', async (t) => {
	const folder = path.join(root, 'Plans');
	await mkdir(folder);
	for (const name of ['dated.md', 'undated.md']) await writeFile(path.join(folder, name), name);
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 900 } });
	const DUE = '7c000000-0000-4000-8000-0000000000d1';
	await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Plans' });
	await callCore(page, 'create_property_cmd', { workspacePath: folder, propertyId: DUE, name: DUE, displayName: 'Due', propertyType: 'date', config: {} });
	const now = new Date();
	// The first Monday, Tuesday or Wednesday of the month.
	let first = 1;
	while (![1, 2, 3].includes(new Date(now.getFullYear(), now.getMonth(), first).getDay())) first++;
	const start = new Date(now.getFullYear(), now.getMonth(), first, 14, 30).getTime();
	await callCore(page, 'set_file_property_value_cmd', {
		workspacePath: folder,
		filePath: path.join(folder, 'dated.md'),
		filename: 'dated.md',
		propertyId: DUE,
		value: { valueDate: start, valueDateEnd: null, valueDateIncludeTime: true }
	});
	const stored = (name) => callCore(page, 'get_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, name), propertyId: DUE });
	const showCalendarByDue = async () => {
		await openInExplorerTab(page, folder);
		await page.waitForSelector('[role="grid"] [role="row"][data-path], [data-calendar-range]', TIMEOUT);
		if (!(await page.locator('[data-calendar-range]').count())) await chooseView(page, 'Calendar');
		await pick(page, 'Date source', 'Due');
	};
	await showCalendarByDue();
	const dayKey = (y, m, d) => new Date(y, m, d).getTime();
	const from = dayKey(now.getFullYear(), now.getMonth(), first);
	// A week later: the same weekday column.
	const to = dayKey(now.getFullYear(), now.getMonth(), first + 7);
	const card = page.locator(`[data-calendar-day="${from}"] [data-calendar-card][data-path$="/dated.md"]`);
	await card.waitFor(TIMEOUT).catch(() => assert.fail(`the dated page is not on its day; ${why()}`));
	await page.waitForSelector('aside[aria-label="No date"] [data-calendar-chip][data-path$="/undated.md"]', TIMEOUT);

	await dragWithMouse(page, card, await centre(page.locator(`[data-calendar-day="${to}"] .calendar-day__head`)));
	await page.waitForSelector(`[data-calendar-day="${to}"] [data-calendar-card][data-path$="/dated.md"]`, TIMEOUT).catch(async () => {
		assert.fail(`the card did not move; stored ${JSON.stringify(await stored('dated.md'))}; ${why()}`);
	});
	// A timed value keeps its time of day on the new day.
	const moved = await stored('dated.md');
	assert.equal(moved?.valueDate, new Date(now.getFullYear(), now.getMonth(), first + 7, 14, 30).getTime(), JSON.stringify(moved));
	assert.equal(moved?.valueDateIncludeTime, true);
	await page.screenshot({ path: path.join(shots, 'quorex-calendar-workspace.png') });

	// In Day scope the time grid shows today's hours.
	await pick(page, 'Scope', 'Day');
	await page.getByRole('button', { name: 'Today', exact: true }).click();
	const column = page.locator('[data-calendar-time-column]');
	await column.waitFor(TIMEOUT);
	assert.equal(await column.count(), 1);

	// The undated chip dropped on the 10:00 line of today's grid (three hours below 07:00) gets 10:00.
	const scroller = page.locator('.time-grid__scroll');
	await scroller.hover();
	await page.mouse.wheel(0, -5000);
	await page.waitForFunction(() => document.querySelector('.time-grid__scroll')?.scrollTop === 0, undefined, TIMEOUT);
	const grid = await column.boundingBox();
	const chip = page.locator('aside[aria-label="No date"] [data-calendar-chip][data-path$="/undated.md"]');
	await dragWithMouse(page, chip, { x: grid.x + grid.width / 2, y: grid.y + 3 * 48 + 2 });
	await page.waitForSelector('[data-calendar-time-column] [data-calendar-chip][data-path$="/undated.md"]', TIMEOUT).catch(() => assert.fail(`the chip is not on the grid; ${why()}`));
	const ten = await stored('undated.md');
	assert.equal(ten?.valueDate, new Date(now.getFullYear(), now.getMonth(), now.getDate(), 10, 0).getTime(), JSON.stringify(ten));
	assert.equal(ten?.valueDateIncludeTime, true);
	await page.screenshot({ path: path.join(shots, 'quorex-calendar-day.png') });

	// After a reload both pages are where they were dropped.
	await page.reload();
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await showCalendarByDue();
	await pick(page, 'Scope', 'Month');
	await page.getByRole('button', { name: 'Today', exact: true }).click();
	await page.waitForSelector(`[data-calendar-day="${to}"] [data-calendar-card][data-path$="/dated.md"]`, TIMEOUT).catch(() => assert.fail(`after a reload the card is not on its new day; ${why()}`));
	await page.waitForSelector(`[data-calendar-day="${dayKey(now.getFullYear(), now.getMonth(), now.getDate())}"] [data-calendar-card][data-path$="/undated.md"]`, TIMEOUT);
	assert.equal(await page.locator('aside[aria-label="No date"] [data-calendar-chip]').count(), 0);
});

test('Calendar in a Workspace Folder without a date property: "Add Calendar Property" makes the source, and a page dropped on a day is dated through it', async (t) => {
	const folder = path.join(root, 'Ideas');
	await mkdir(folder);
	await writeFile(path.join(folder, 'idea.md'), 'idea');
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 900 } });
	await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Ideas' });
	await openInExplorerTab(page, folder);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView(page, 'Calendar');
	const source = page.locator('[data-calendar-source]');
	await source.waitFor(TIMEOUT);
	assert.equal(await source.getAttribute('data-calendar-source'), 'modified');

	await page.getByRole('button', { name: 'Add Calendar Property', exact: true }).click();
	await page.waitForFunction(() => !['modified', 'created'].includes(document.querySelector('[data-calendar-source]')?.dataset.calendarSource ?? 'modified'), undefined, TIMEOUT).catch(() => assert.fail(`the new property is not the source; ${why()}`));
	const property = await source.getAttribute('data-calendar-source');
	assert.equal((await source.textContent()).trim(), 'Calendar');
	assert.equal(await page.getByRole('button', { name: 'Add Calendar Property', exact: true }).count(), 0);

	// Undated by the new property, the page waits in the no-date panel; dropped on a day it is dated all day.
	const chip = page.locator('aside[aria-label="No date"] [data-calendar-chip][data-path$="/idea.md"]');
	await chip.waitFor(TIMEOUT).catch(() => assert.fail(`the page is not under No date; ${why()}`));
	const now = new Date();
	let first = 1;
	while (![1, 2, 3].includes(new Date(now.getFullYear(), now.getMonth(), first).getDay())) first++;
	const day = new Date(now.getFullYear(), now.getMonth(), first).getTime();
	await dragWithMouse(page, chip, await centre(page.locator(`[data-calendar-day="${day}"] .calendar-day__head`)));
	await page.waitForSelector(`[data-calendar-day="${day}"] [data-calendar-card][data-path$="/idea.md"]`, TIMEOUT).catch(() => assert.fail(`the page is not on its day; ${why()}`));
	const stored = await callCore(page, 'get_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, 'idea.md'), propertyId: property });
	// An all-day calendar value is the UTC date of the day it shows on.
	assert.equal(stored?.valueDate, Date.UTC(now.getFullYear(), now.getMonth(), first), JSON.stringify(stored));
	assert.notEqual(stored?.valueDateIncludeTime, true);
	await page.screenshot({ path: path.join(shots, 'quorex-calendar-added.png') });
});
