// The product's core path on a plain folder: New ▸ Add Property makes it a Workspace Folder, every
// property type gets its column, each cell is edited as a person does it, and the values come
// back after a reload, sit in the bundle's metadata.db and follow into a second main window.
import assert from 'node:assert/strict';
import { mkdir, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { sqlite } from '../lib/bundles.mjs';
import { contrast } from '../lib/colors.mjs';
import { callCore, openMainPage, pageErrors, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };
const FILES = ['a.txt', 'b.pdf', 'c.md'];
// Every type the Add Property menu creates without a dialog, by its menu name (the new column's name).
const TYPES = ['Text', 'Select', 'Multi-select', 'Status', 'URL', 'Date', 'Time', 'Number', 'Checkbox', 'Tags', 'Rating', 'Calendar'];

const row = (page, file) => page.locator(`[role="row"][data-path$="/${file}"]`);

/** The column ids of the Details headers, by their label. */
const columnIds = (page) =>
	page.evaluate(() => Object.fromEntries([...document.querySelectorAll('[role="columnheader"][data-column-id]')].map((h) => [h.innerText.trim().split('\n')[0], h.dataset.columnId])));

async function waitForText(page, file, columnId, expected, why) {
	const selector = `[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${columnId}"]`;
	await page
		.waitForFunction(([selector, expected]) => document.querySelector(selector)?.textContent?.replace(/[▶■❚↗]/g, '').trim() === expected, [selector, expected], TIMEOUT)
		.catch(async () => assert.fail(`${file} ${columnId}: expected ${JSON.stringify(expected)}, saw ${JSON.stringify(await page.locator(selector).textContent().catch(() => '(none)'))}; ${why()}`));
}

async function waitForAttribute(page, selector, name, expected, why) {
	await page
		.waitForFunction(([selector, name, expected]) => document.querySelector(selector)?.getAttribute(name) === expected, [selector, name, expected], TIMEOUT)
		.catch(async () => assert.fail(`${selector} ${name}: expected ${expected}; ${why()}`));
}

/** Picks 7 March of this year in the open date picker, which opens on the current month. */
async function pickSeventhOfMarch(panel) {
	const now = new Date();
	const steps = now.getMonth() - 2;
	for (let i = 0; i < Math.abs(steps); i++) await panel.getByRole('button', { name: steps > 0 ? 'Previous month' : 'Next month' }).click();
	await panel.locator(`[data-date="${now.getFullYear()}/03/07"]:not(.date-picker-advanced__day--outside)`).click();
}

/** What the person does in one cell of a.txt, and what the cell then reads. */
const EDITS = [
	{ type: 'Text', read: 'hello', edit: async (page, cell) => typeInto(page, cell, 'Text', 'hello') },
	{ type: 'Number', read: '12.5', edit: async (page, cell) => typeInto(page, cell, 'Number', '12.5') },
	{ type: 'URL', read: 'https://example.org/a', edit: async (page, cell) => typeInto(page, cell, 'URL', 'https://example.org/a') },
	{ type: 'Time', read: '01:30:00', edit: async (page, cell) => typeInto(page, cell, 'Time', '1:30:00') },
	{ type: 'Status', read: 'Read', edit: async (page, cell) => chooseOption(page, cell, 'Status', 'Read', true) },
	{ type: 'Select', read: 'Read', edit: async (page, cell) => chooseOption(page, cell, 'Select', 'Read', true) },
	{ type: 'Multi-select', read: 'Read', edit: async (page, cell) => chooseOption(page, cell, 'Multi-select', 'Read', false) },
	{ type: 'Tags', read: 'Read', edit: async (page, cell) => chooseOption(page, cell, 'Tags', 'Read', false) },
	{ type: 'Date', read: 'march', edit: async (page, cell) => chooseDay(page, cell, 'Date') },
	{ type: 'Calendar', read: 'march', edit: async (page, cell) => chooseDay(page, cell, 'Calendar') }
];

async function typeInto(page, cell, label, text) {
	await cell.click();
	const field = page.getByRole('textbox', { name: label, exact: true });
	await field.waitFor(TIMEOUT);
	await field.pressSequentially(text);
	await field.press('Enter');
}

async function chooseOption(page, cell, label, option, closes) {
	await cell.click();
	const panel = page.getByRole('dialog', { name: label, exact: true });
	const search = panel.getByRole('textbox', { name: 'Search or create...' });
	await search.pressSequentially(option);
	await search.press('Enter');
	if (closes) await panel.waitFor({ state: 'detached', ...TIMEOUT });
	else {
		await panel.getByRole('option', { name: option, selected: true }).waitFor(TIMEOUT);
		await page.keyboard.press('Escape');
		await panel.waitFor({ state: 'detached', ...TIMEOUT });
	}
}

async function chooseDay(page, cell, label) {
	await cell.click();
	const panel = page.getByRole('dialog', { name: label, exact: true });
	await pickSeventhOfMarch(panel);
	await page.keyboard.press('Escape');
	await panel.waitFor({ state: 'detached', ...TIMEOUT });
}

test('New ▸ Add Property makes a plain folder a Workspace Folder whose cells are edited in place, kept and shown in a second window', async (t) => {
	const { quorex, page, errors, why } = await openMainPage(t, browser(), { viewport: { width: 2600, height: 900 } });
	const folder = path.join(quorex.dirs.HOME, 'Reading');
	await mkdir(folder);
	await writeFile(path.join(folder, 'a.txt'), 'a');
	await writeFile(path.join(folder, 'b.pdf'), '%PDF-1.4\n');
	await writeFile(path.join(folder, 'c.md'), '# c\n');
	await openInExplorerTab(page, folder);
	await waitForNames(page, FILES, why);

	const files = page.getByRole('region', { name: 'Files' });
	const item = (name) => page.locator('[data-menu-key^="add-property-"]').filter({ has: page.getByText(name, { exact: true }) });
	const openAddProperty = async () => {
		const box = await files.boundingBox();
		await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
		await page.getByRole('menuitem', { name: 'New' }).click();
		await page.getByRole('menuitem', { name: 'Add Property' }).click();
		await item('Text').waitFor(TIMEOUT);
	};
	const header = (label) => page.getByRole('columnheader').filter({ has: page.getByText(label, { exact: true }) });

	// The first property makes the folder a Workspace Folder; its bundle is kept under Quorex Home.
	await openAddProperty();
	await item('Text').click();
	await header('Text').waitFor(TIMEOUT);
	const workspaces = path.join(quorex.dirs.QUOREX_HOME, 'workspaces');
	let bundle;
	for (const until = Date.now() + 15_000; !bundle && Date.now() < until; await new Promise((r) => setTimeout(r, 100))) bundle = (await readdir(workspaces).catch(() => []))[0];
	assert.ok(bundle, `no bundle under ${workspaces}; ${why()}`);
	const db = path.join(workspaces, bundle, 'metadata.db');

	for (const type of TYPES.slice(1)) {
		await openAddProperty();
		await item(type).click();
		// With a Date property present, Calendar first asks whether to copy its values: none.
		if (type === 'Calendar') await page.getByRole('dialog', { name: 'Create Calendar Property' }).getByRole('button', { name: 'Create' }).click();
		await header(type).waitFor(TIMEOUT);
	}
	await openAddProperty();
	assert.notEqual(await item('Formula').getAttribute('aria-disabled'), 'true', 'Formula opens its editor');
	await page.keyboard.press('Escape');
	await page.keyboard.press('Escape');
	const ids = await columnIds(page);
	for (const type of TYPES) assert.ok(ids[type], `a ${type} column; saw ${Object.keys(ids)}`);

	// The Navigator lists the new Workspace Folder under "Show Workspaces".
	await page.locator('[data-module-tab-bar]').filter({ has: page.getByLabel('Navigator', { exact: true }) }).getByRole('button', { name: 'Module options' }).first().click();
	await page.getByRole('menuitemcheckbox', { name: 'Show Workspaces' }).or(page.getByRole('menuitem', { name: 'Show Workspaces' })).first().click();
	await page.keyboard.press('Escape');
	await page.getByTestId('navigator').getByText('Reading', { exact: true }).first().waitFor(TIMEOUT);

	// One edit per type in a.txt's row.
	const cell = (p, file, type) => row(p, file).locator(`[role="gridcell"][data-column-id="${ids[type]}"]`);
	const march = await page.evaluate((year) => new Date(year, 2, 7).toLocaleDateString(), new Date().getFullYear());
	for (const { type, read, edit } of EDITS) {
		await edit(page, cell(page, 'a.txt', type));
		await waitForText(page, 'a.txt', ids[type], read === 'march' ? march : read, why);
	}
	const checkbox = `[role="row"][data-path$="/a.txt"] [data-column-id="${ids.Checkbox}"] [role="checkbox"]`;
	const stars = (file) => `[role="row"][data-path$="/${file}"] [data-column-id="${ids.Rating}"] [role="slider"]`;
	await cell(page, 'a.txt', 'Checkbox').click();
	await waitForAttribute(page, checkbox, 'aria-checked', 'true', why);
	await cell(page, 'a.txt', 'Rating').locator('[data-star="3"]').click();
	await waitForAttribute(page, stars('a.txt'), 'aria-valuenow', '3', why);
	await cell(page, 'a.txt', 'URL').getByRole('button', { name: 'Open link' }).waitFor(TIMEOUT);
	await cell(page, 'a.txt', 'Time').getByRole('button', { name: 'Start stopwatch' }).waitFor(TIMEOUT);
	// Option values show as chips; an unrated file reads as nothing.
	await cell(page, 'a.txt', 'Select').locator('[data-option-chip="Read"]').waitFor(TIMEOUT);
	// A chip's text stands 4.5:1 on its chip in every option colour, in the light and the dark theme.
	const chip = cell(page, 'a.txt', 'Select').locator('[data-option-chip="Read"]');
	for (const scheme of ['light', 'dark']) {
		await page.emulateMedia({ colorScheme: scheme });
		await page.waitForFunction((s) => document.documentElement.dataset.theme?.endsWith(s), scheme, TIMEOUT);
		const drawn = await chip.evaluate((el) => {
			const before = el.style.getPropertyValue('--chip');
			const out = ['red', 'orange', 'yellow', 'green', 'cyan', 'blue', 'purple', 'pink', 'gray'].map((token) => {
				el.style.setProperty('--chip', `var(--option-${token})`);
				const style = getComputedStyle(el);
				return { token, color: style.color, background: style.backgroundColor };
			});
			el.style.setProperty('--chip', before);
			return out;
		});
		for (const { token, color, background } of drawn) {
			assert.ok(contrast(color, background) >= 4.5, `${scheme} ${token}: ${color} on ${background} is ${contrast(color, background).toFixed(2)}:1`);
		}
	}
	await page.emulateMedia({ colorScheme: null });
	assert.equal((await cell(page, 'b.pdf', 'Rating').textContent()).trim(), '');
	if (process.env.E2E_SCREENSHOTS) await page.screenshot({ path: path.join(process.env.E2E_SCREENSHOTS, 'core-path-cells.png') });

	// After a reload every column and value is back, without the saved-view buttons of a changed view.
	await page.reload();
	await waitForNames(page, FILES, why);
	for (const type of TYPES) await header(type).waitFor(TIMEOUT);
	assert.deepEqual(await columnIds(page), ids);
	for (const { type, read } of EDITS) await waitForText(page, 'a.txt', ids[type], read === 'march' ? march : read, why);
	await waitForAttribute(page, checkbox, 'aria-checked', 'true', why);
	await waitForAttribute(page, stars('a.txt'), 'aria-valuenow', '3', why);
	assert.equal(await page.getByRole('toolbar', { name: 'Saved views and explorer controls' }).getByRole('button', { name: 'Revert' }).count(), 0, 'an unchanged view offers no Revert');

	// The bundle holds the properties and the values.
	const kinds = sqlite(db, 'SELECT property_kind FROM properties ORDER BY property_kind;').trim().split('\n');
	assert.deepEqual(kinds, ['boolean', 'calendar', 'date', 'multi-select', 'number', 'rating', 'select', 'status', 'tags', 'text', 'time', 'url']);
	const scalars = sqlite(db, "SELECT coalesce(text_value, integer_value, real_value) FROM member_scalar_values m JOIN members USING (member_id) WHERE basename = 'a.txt' ORDER BY 1;");
	for (const stored of ['hello', '12.5', '5400', '3', 'https://example.org/a']) assert.match(scalars, new RegExp(`^${stored.replace(/[.]/g, '\\.')}$`, 'm'), `${stored} in metadata.db`);

	// A second main window shows the values and follows edits made in either window as they happen.
	await callCore(page, 'create_new_window_cmd', {});
	const second = await page.context().newPage();
	const secondErrors = pageErrors(second);
	await second.goto(await quorex.nextAddress());
	await second.waitForSelector('[data-center-tab]', TIMEOUT);
	await openInExplorerTab(second, folder);
	await waitForNames(second, FILES, why);
	await waitForText(second, 'a.txt', ids.Text, 'hello', why);
	await typeInto(page, cell(page, 'b.pdf', 'Text'), 'Text', 'from one');
	await waitForText(second, 'b.pdf', ids.Text, 'from one', why);
	await cell(second, 'c.md', 'Rating').locator('[data-star="4"]').click();
	await waitForAttribute(page, stars('c.md'), 'aria-valuenow', '4', why);

	// Edit Property sets Done on all three files.
	await row(page, 'a.txt').locator('[data-column-id="name"]').click({ position: { x: 8, y: 8 } });
	await page.keyboard.press('Control+a');
	await row(page, 'c.md').locator('[data-column-id="name"]').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Edit Property' }).click();
	await page.getByRole('menuitem', { name: 'Status', exact: true }).click();
	const popover = page.getByRole('dialog', { name: 'Status', exact: true });
	await popover.getByText('3 items').waitFor(TIMEOUT);
	await popover.getByRole('option', { name: 'Done' }).click();
	for (const file of FILES) await waitForText(page, file, ids.Status, 'Done', why);
	for (const file of FILES) await waitForText(second, file, ids.Status, 'Done', why);

	const failures = [...errors, ...secondErrors].filter((e) => !e.startsWith('Failed to load resource'));
	assert.deepEqual(failures, []);
});
