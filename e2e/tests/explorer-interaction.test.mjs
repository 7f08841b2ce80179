// Selecting, renaming, sorting and opening rows of the Details view as a person does, on one
// program whose theme follows the system's light or dark scheme.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm, utimes, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openMainPage, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { contrast } from '../lib/colors.mjs';
import { centerTabCount, openInExplorerTab, selectedNames, waitForNames, waitForSelected } from '../lib/explorer.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

let folder;
before(async () => {
	folder = await mkdtemp(path.join(tmpdir(), 'quorex-interaction-'));
	// Folders whose times and sizes run against their names; files of distinct sizes and times.
	const day = 86_400;
	const base = Math.floor(Date.now() / 1000) - 30 * day;
	for (const [i, name] of ['alpha', 'bravo', 'charlie'].entries()) {
		await mkdir(path.join(folder, name));
		await writeFile(path.join(folder, name, 'x'.repeat(3 - i)), 'x');
		const at = base + (3 - i) * day;
		await utimes(path.join(folder, name), at, at);
	}
	for (const [i, name] of ['one.txt', 'two.txt', 'three.txt', 'four.txt'].entries()) {
		await writeFile(path.join(folder, name), 'x'.repeat(10 * (i + 1)));
		const at = base + (10 + i) * day;
		await utimes(path.join(folder, name), at, at);
	}
});
after(() => rm(folder, { recursive: true, force: true }));

// The tests on the folder share a program whose theme follows the system's scheme.
const mainPage = sharedMainPage(browser, {
	prepare: async (dirs) => {
		await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
		await writeFile(path.join(dirs.QUOREX_HOME, 'config.toml'), '[appearance]\ncolor_scheme = "system"\n');
	}
});

async function explorerOn() {
	const opened = await mainPage();
	await openInExplorerTab(opened.page, folder);
	await opened.page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	await waitForNames(opened.page, ['alpha', 'bravo', 'charlie', 'four.txt', 'one.txt', 'three.txt', 'two.txt'], opened.why);
	const row = (name) => opened.page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);
	return { ...opened, row };
}

/** The drawn background of each row, and whether it is selected or striped. */
const drawnRows = (page) =>
	page.evaluate(() =>
		[...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].map((r) => ({
			name: r.dataset.path.split('/').pop(),
			selected: r.getAttribute('aria-selected') === 'true',
			alt: r.classList.contains('details__row--alt'),
			background: getComputedStyle(r).backgroundColor,
			color: getComputedStyle(r).color,
			outline: getComputedStyle(r).outlineStyle
		}))
	);

test('clicks follow the selection rules, Escape clears, and the selection and cursor row can be seen in light and dark', async (t) => {
	const { page, row, why, errors } = await explorerOn();
	const size = (name) => row(name).locator('[data-column-id="size"]');
	// The scheme emulated below is the shared page's: the next test finds the system's again.
	t.after(() => page.emulateMedia({ colorScheme: null }));

	// Ctrl-clicks off the name add and toggle; a plain click there narrows the selection.
	await size('one.txt').click();
	await size('two.txt').click({ modifiers: ['Control'] });
	await size('three.txt').click({ modifiers: ['Control'] });
	assert.deepEqual((await selectedNames(page)).sort(), ['one.txt', 'three.txt', 'two.txt']);
	await size('two.txt').click({ modifiers: ['Control'] });
	assert.deepEqual((await selectedNames(page)).sort(), ['one.txt', 'three.txt']);
	await size('three.txt').click();
	assert.deepEqual(await selectedNames(page), ['three.txt']);
	// On a selected name a Ctrl-click keeps the row: the slow second click renames there.
	await row('three.txt').locator('.details__name-text').click({ modifiers: ['Control'] });
	assert.deepEqual(await selectedNames(page), ['three.txt']);

	// Select All, then Escape, clears everything.
	await page.keyboard.press('Control+A');
	await page.waitForFunction(() => document.querySelectorAll('[role="row"][aria-selected="true"]').length === 7, undefined, TIMEOUT);
	await page.keyboard.press('Escape');
	assert.deepEqual(await selectedNames(page), [], why());

	// The keyboard's cursor row is outlined while the grid has the focus.
	await size('bravo').click();
	await page.keyboard.press('ArrowDown');
	assert.deepEqual(await selectedNames(page), ['charlie']);
	assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('role')), 'grid');
	const cursor = (await drawnRows(page)).find((r) => r.name === 'charlie');
	assert.equal(cursor.outline, 'solid', JSON.stringify(cursor));

	// Shift with Down and Up extends and narrows the selection from where it began; Home and End
	// take the first and last row.
	const order = (await drawnRows(page)).map((r) => r.name);
	const at = order.indexOf('charlie');
	await page.keyboard.press('Shift+ArrowDown');
	await page.keyboard.press('Shift+ArrowDown');
	await page.waitForFunction(() => document.querySelectorAll('[role="row"][aria-selected="true"]').length === 3, undefined, TIMEOUT);
	assert.deepEqual((await selectedNames(page)).sort(), order.slice(at, at + 3).sort(), why());
	await page.keyboard.press('Shift+ArrowUp');
	await page.waitForFunction(() => document.querySelectorAll('[role="row"][aria-selected="true"]').length === 2, undefined, TIMEOUT);
	assert.deepEqual((await selectedNames(page)).sort(), order.slice(at, at + 2).sort());
	await page.keyboard.press('End');
	await page.waitForFunction(() => document.querySelectorAll('[role="row"][aria-selected="true"]').length === 1, undefined, TIMEOUT);
	assert.deepEqual(await selectedNames(page), [order.at(-1)]);
	await page.keyboard.press('Home');
	await page.waitForFunction((first) => document.querySelector('[role="row"][aria-selected="true"]')?.getAttribute('data-path')?.endsWith('/' + first), order[0], TIMEOUT);
	assert.deepEqual(await selectedNames(page), [order[0]]);

	// Two selected rows stand 3:1 from both stripes of the unselected ones, in both schemes.
	await size('one.txt').click();
	await size('two.txt').click({ modifiers: ['Control'] });
	for (const scheme of ['light', 'dark']) {
		await page.emulateMedia({ colorScheme: scheme });
		await page.waitForFunction((s) => document.documentElement.dataset.theme === `qrx.default-${s}`, scheme, TIMEOUT);
		await page.screenshot({ path: path.join(tmpdir(), `quorex-selection-${scheme}.png`) });
		const rows = await drawnRows(page);
		const selected = rows.filter((r) => r.selected);
		const stripes = [rows.find((r) => !r.selected && r.alt), rows.find((r) => !r.selected && !r.alt)];
		assert.equal(selected.length, 2);
		for (const stripe of stripes)
			for (const chosen of selected)
				assert.ok(contrast(chosen.background, stripe.background) >= 3, `${scheme}: ${chosen.background} on ${stripe.background}`);
		assert.ok(contrast(selected[0].color, selected[0].background) >= 4.5, `${scheme}: text ${selected[0].color} on ${selected[0].background}`);
	}
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('F2 and the slow second click rename in place with the extension kept; folders sort by the values they show; a middle click opens a folder in a new tab', async (t) => {
	const { page, row, why, errors } = await explorerOn();
	const renamed = path.join(folder, 'first.txt');
	t.after(() => rm(renamed, { force: true }).then(() => writeFile(path.join(folder, 'one.txt'), 'x'.repeat(10))));

	// F2 selects the name without its extension: typing a new name keeps ".txt".
	await row('one.txt').locator('[data-column-id="size"]').click();
	await page.keyboard.press('F2');
	const input = page.getByRole('textbox', { name: 'New name' });
	await input.waitFor(TIMEOUT);
	assert.equal(await input.evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd)), 'one');
	await page.keyboard.type('first');
	await page.keyboard.press('Enter');
	await waitForNames(page, ['alpha', 'bravo', 'charlie', 'first.txt', 'four.txt', 'three.txt', 'two.txt'], why);
	assert.ok(existsSync(renamed) && !existsSync(path.join(folder, 'one.txt')));
	await waitForSelected(page, ['first.txt'], why);

	// A slow second click on the selected name opens the same editor; Escape leaves the name as it was.
	// Clicked at a point measured once, so nothing but the wait lies between the two clicks. On a busy
	// machine the 600 ms between them can stretch past the rename window (500–1000 ms) before the
	// page stamps the second click, so the page's own record of when the clicks were made decides:
	// a pair made outside the window is clicked again.
	const box = await row('two.txt').locator('.details__name-text').boundingBox();
	await page.evaluate(() => {
		window.__clicksMade = [];
		document.addEventListener('click', (e) => window.__clicksMade.push(e.timeStamp), true);
	});
	for (let pair = 1; !(await input.isVisible()); pair++) {
		await page.evaluate(() => (window.__clicksMade.length = 0));
		await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
		await page.waitForTimeout(600);
		await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
		await page.waitForFunction(() => window.__clicksMade.length >= 2, undefined, TIMEOUT);
		const [first, second] = await page.evaluate(() => window.__clicksMade);
		if (second - first >= 500 && second - first <= 1000) break;
		assert.ok(pair < 5, `five pairs of clicks were made outside the rename window; the last ${Math.round(second - first)} ms apart`);
		// The next pair's first click is not a slow one after this pair's second.
		await page.waitForTimeout(1100);
	}
	await input.waitFor(TIMEOUT);
	assert.equal(await input.evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd)), 'two');
	await page.keyboard.press('Escape');
	await input.waitFor({ state: 'detached', ...TIMEOUT });
	assert.ok(existsSync(path.join(folder, 'two.txt')));

	// Folders show no date and "Directory" for their size: sorted by either, they keep their names' order.
	for (const column of ['modified', 'size']) {
		const header = page.locator(`[role="columnheader"][data-column-id="${column}"]`);
		await header.click({ modifiers: ['Control'] });
		await waitForNames(page, ['alpha', 'bravo', 'charlie', 'first.txt', 'two.txt', 'three.txt', 'four.txt'], why);
		await header.click({ modifiers: ['Control'] });
		await waitForNames(page, ['alpha', 'bravo', 'charlie', 'four.txt', 'three.txt', 'two.txt', 'first.txt'], why);
	}

	// A middle click on a folder row opens that folder in a new tab and leaves this one where it is.
	const tabs = page.locator('[data-center-tab]');
	const before = await centerTabCount(page);
	await row('bravo').locator('[data-column-id="size"]').click({ button: 'middle' });
	await page
		.waitForFunction(
			(n) => {
				const all = [...document.querySelectorAll('[data-center-tab]')];
				return all.length === n + 1 && all.some((tab) => tab.textContent.includes('bravo'));
			},
			before,
			TIMEOUT
		)
		.catch(async () => assert.fail(`no tab for bravo: ${JSON.stringify(await tabs.allTextContents())}; ${why()}`));
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('hidden-file patterns with glob syntax hide their entries from the first drawn row on', async (t) => {
	const hiddenFolder = await mkdtemp(path.join(tmpdir(), 'quorex-hidden-globs-'));
	t.after(() => rm(hiddenFolder, { recursive: true, force: true }));
	await mkdir(path.join(hiddenFolder, 'cache'));
	for (const name of ['a.tmp', 'B.TMP', 'keep.txt', 'Thumbs.db', 'thumbs.db']) await writeFile(path.join(hiddenFolder, name), 'x');
	const { page, why } = await openMainPage(t, browser(), {
		prepare: (dirs) => writeFile(path.join(dirs.QUOREX_HOME, 'config.toml'), '[explorer]\nhidden_file_globs = ["*.tmp", "Thumbs.db", "**/cache"]\n')
	});
	// Every row name the page ever draws, from its first frame.
	await page.addInitScript(() => {
		const seen = (window.__drawnNames = new Set());
		new MutationObserver(() => {
			for (const row of document.querySelectorAll('[role="grid"] [role="row"][data-path]')) seen.add(row.getAttribute('data-path').split('/').pop());
		}).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-path'] });
	});
	await openInExplorerTab(page, hiddenFolder);
	// Case counts on this system: "B.TMP" and "thumbs.db" stay.
	await waitForNames(page, ['B.TMP', 'keep.txt', 'thumbs.db'], why);
	assert.deepEqual((await page.evaluate(() => [...window.__drawnNames])).sort(), ['B.TMP', 'keep.txt', 'thumbs.db'], why());
});
