// Property values edited in the cells of a Workspace Folder's Details view: what a person types
// or clicks reads back in the cell and again after a reload.
import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { allColumnsView, waitForCell } from '../lib/workspace.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

const ids = {
	title: '7b000000-0000-4000-8000-000000000001',
	price: '7b000000-0000-4000-8000-000000000002',
	done: '7b000000-0000-4000-8000-000000000003',
	state: '7b000000-0000-4000-8000-000000000004'
};
const cell = (page, file, columnId) => page.locator(`[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${columnId}"]`);

const checked = (page, file) => cell(page, file, `prop_${ids.done}`).getByRole('checkbox').getAttribute('aria-checked');
const stars = (page, file) => cell(page, file, 'prop_rating').getByRole('slider').getAttribute('aria-valuenow');

async function makeFolder(page, home) {
	const folder = path.join(home, 'Desk');
	await mkdir(folder);
	for (const name of ['a.txt', 'b.txt']) await writeFile(path.join(folder, name), name);
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Desk' });
	const create = (propertyId, displayName, propertyType) =>
		callCore(page, 'create_property_cmd', { workspacePath: root, propertyId, name: propertyId, displayName, propertyType, config: null });
	await create(ids.title, 'Title', 'text');
	await create(ids.price, 'Price', 'number');
	await create(ids.done, 'Done', 'boolean');
	await create('rating', 'Stars', 'rating');
	await create(ids.state, 'State', 'status');
	for (const value of ['Todo', 'Read']) await callCore(page, 'add_property_option_cmd', { workspacePath: root, propertyId: ids.state, value });
	await callCore(page, 'save_workspace_view_cmd', {
		path: root,
		view: allColumnsView(['name', `prop_${ids.title}`, `prop_${ids.price}`, `prop_${ids.done}`, 'prop_rating', `prop_${ids.state}`])
	});
	return root;
}

test('text, number, checkbox and rating cells take what is typed or clicked and keep it after a reload', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser());
	const root = await makeFolder(page, quorex.dirs.HOME);
	await openInExplorerTab(page, root);
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	await page.locator(`[role="columnheader"][data-column-id="prop_rating"]`).waitFor(TIMEOUT);

	// Text: a click opens the field, "hello" and Enter saves.
	await cell(page, 'a.txt', `prop_${ids.title}`).click();
	const title = page.getByRole('textbox', { name: 'Title' });
	await title.waitFor(TIMEOUT);
	await title.pressSequentially('hello');
	if (process.env.WORKSPACE_EDITOR_SCREENSHOT) await page.screenshot({ path: process.env.WORKSPACE_EDITOR_SCREENSHOT });
	await title.press('Enter');
	await waitForCell(page, 'a.txt', `prop_${ids.title}`, 'hello', why);

	// Number: "12.5" then a second point and a letter, which are refused: the field shows 12.5 again.
	await cell(page, 'a.txt', `prop_${ids.price}`).click();
	const price = page.getByRole('textbox', { name: 'Price' });
	await price.pressSequentially('12.5.x', { delay: 40 });
	assert.equal(await price.inputValue(), '12.5', why());
	await price.press('Enter');
	await waitForCell(page, 'a.txt', `prop_${ids.price}`, '12.5', why);

	// Checkbox: a click in the cell toggles it; Rating: the third star.
	await cell(page, 'a.txt', `prop_${ids.done}`).click();
	await page.waitForFunction((sel) => document.querySelector(sel)?.getAttribute('aria-checked') === 'true', `[role="row"][data-path$="/a.txt"] [data-column-id="prop_${ids.done}"] [role="checkbox"]`, TIMEOUT);
	await cell(page, 'a.txt', 'prop_rating').locator('[data-star="3"]').click();
	await page.waitForFunction((sel) => document.querySelector(sel)?.getAttribute('aria-valuenow') === '3', `[role="row"][data-path$="/a.txt"] [data-column-id="prop_rating"] [role="slider"]`, TIMEOUT);

	// Status: the option list opens below the cell; choosing "Read" closes it.
	await cell(page, 'a.txt', `prop_${ids.state}`).click();
	const list = page.getByRole('listbox', { name: 'State' });
	await list.waitFor(TIMEOUT);
	if (process.env.WORKSPACE_EDITOR_SCREENSHOT) await page.screenshot({ path: process.env.WORKSPACE_EDITOR_SCREENSHOT.replace('.png', '-options.png') });
	await list.getByRole('option', { name: 'Read' }).click();
	await waitForCell(page, 'a.txt', `prop_${ids.state}`, 'Read', why);
	assert.equal(await list.count(), 0, 'a single choice closes the list');

	// Edit Property on both files sets "Todo" on each.
	// Both files selected: a click beside a name, then Ctrl+A.
	await page.locator('[role="row"][data-path$="/a.txt"] [data-column-id="name"]').click({ position: { x: 8, y: 8 } });
	await page.keyboard.press('Control+a');
	await page.locator('[role="row"][data-path$="/b.txt"] [data-column-id="name"]').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Edit Property' }).click();
	await page.getByRole('menuitem', { name: 'State' }).click();
	const popover = page.getByRole('dialog', { name: 'State' });
	await popover.getByText('2 items').waitFor(TIMEOUT);
	await popover.getByRole('option', { name: 'Todo' }).click();
	await waitForCell(page, 'a.txt', `prop_${ids.state}`, 'Todo', why);
	await waitForCell(page, 'b.txt', `prop_${ids.state}`, 'Todo', why);

	// Escape leaves the text as it was.
	await cell(page, 'b.txt', `prop_${ids.title}`).click();
	await page.getByRole('textbox', { name: 'Title' }).pressSequentially('draft');
	await page.getByRole('textbox', { name: 'Title' }).press('Escape');
	await waitForCell(page, 'b.txt', `prop_${ids.title}`, '', why);

	// A Ctrl-click on a star toggles the row's selection and leaves its rating.
	const row = '[role="row"][data-path$="/b.txt"]';
	const wasSelected = await page.locator(row).getAttribute('aria-selected');
	await cell(page, 'b.txt', 'prop_rating').locator('[data-star="5"]').click({ modifiers: ['Control'] });
	await page.waitForFunction(([sel, was]) => document.querySelector(sel)?.getAttribute('aria-selected') !== was, [row, wasSelected], TIMEOUT);

	// The core holds the values: they come back after a reload.
	await page.reload();
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	await waitForCell(page, 'a.txt', `prop_${ids.title}`, 'hello', why);
	await waitForCell(page, 'a.txt', `prop_${ids.price}`, '12.5', why);
	assert.equal(await checked(page, 'a.txt'), 'true', 'the checkbox after a reload');
	assert.equal(await stars(page, 'a.txt'), '3', 'the rating after a reload');
	await waitForCell(page, 'b.txt', `prop_${ids.state}`, 'Todo', why);
	assert.equal(await checked(page, 'b.txt'), 'false', 'an untouched checkbox');
	assert.equal(await stars(page, 'b.txt'), '0', 'a Ctrl-clicked rating');
});
