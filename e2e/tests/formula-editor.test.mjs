// A person creates a Formula from Add Property in its code view, edits it in its graph view, and a
// retype repairs a saved view that sorted by it; links in formula cells never leave the page.
import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { waitForCell } from '../lib/workspace.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };
const FILES = [
	['a.txt', 12],
	['b.txt', 3],
	['c.txt', 7]
];
const shot = async (page, name) => {
	if (process.env.E2E_SCREENSHOTS) await page.screenshot({ path: path.join(process.env.E2E_SCREENSHOTS, `${name}.png`) });
};

async function priceWorkspace(page, home) {
	const folder = path.join(home, 'Prices');
	await mkdir(folder);
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Prices' });
	const price = await callCore(page, 'create_property_cmd', { workspacePath: root, name: 'price', displayName: 'Price', propertyType: 'number', config: {} });
	for (const [name, value] of FILES) {
		const filePath = path.join(root, name);
		await writeFile(filePath, name);
		await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath, filename: name, propertyId: price.id, value: { valueNumber: value } });
	}
	return { root, price };
}

const columnIdOf = (page, label) =>
	page.evaluate((label) => [...document.querySelectorAll('[role="columnheader"][data-column-id]')].find((h) => h.innerText.trim().split('\n')[0] === label)?.dataset.columnId, label);

async function cellsRead(page, columnId, values, why) {
	for (const [i, [name]] of FILES.entries()) await waitForCell(page, name, columnId, values[i], why);
}

/** Replaces the code editor's text as a person does: select all, then type. */
async function typeCode(dialog, text) {
	const content = dialog.locator('.cm-content');
	await content.click();
	await content.press('Control+a');
	await content.press('Backspace');
	await content.pressSequentially(text);
}

test('a Formula is created in code, rewired in its graph and retyped, its cells and views following', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser(), { viewport: { width: 1600, height: 1000 } });
	const { root } = await priceWorkspace(page, quorex.dirs.HOME);
	await openInExplorerTab(page, root);
	await waitForNames(page, FILES.map(([n]) => n), why);
	const header = (label) => page.getByRole('columnheader').filter({ has: page.getByText(label, { exact: true }) });
	const dialog = page.getByRole('dialog').filter({ has: page.getByRole('tablist', { name: 'Formula editor mode' }) });
	let double;

	await t.test('Add Property ▸ Formula: completion offers properties, the analysis reads the formula, Save shows twice each price', async () => {
		const files = page.getByRole('region', { name: 'Files' });
		const box = await files.boundingBox();
		await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
		await page.getByRole('menuitem', { name: 'New' }).click();
		await page.getByRole('menuitem', { name: 'Add Property' }).click();
		await page.locator('[data-menu-key="add-property-formula"]').click();
		await dialog.getByText('New formula property').waitFor(TIMEOUT);
		await typeCode(dialog, 'prop("Pr');
		const options = page.locator('.cm-tooltip-autocomplete [role="option"]');
		await options.first().waitFor(TIMEOUT);
		assert.deepEqual(await options.locator('.cm-completionLabel').allInnerTexts(), ['Price']);
		await shot(page, 'formula-completion');
		// The editor takes Enter as a choice only once the list has been open for its interaction
		// delay (75 ms); before that Enter is a new line, as for a person typing through the list.
		await page.waitForTimeout(150);
		await page.keyboard.press('Enter');
		await dialog.locator('.cm-content').pressSequentially(' * 2');
		await dialog.getByText('Valid', { exact: true }).waitFor(TIMEOUT);
		await dialog.getByText('Number', { exact: true }).waitFor(TIMEOUT);
		await dialog.getByText('Dependencies (1)').waitFor(TIMEOUT);
		assert.equal((await dialog.locator('.cm-content').innerText()).trim(), 'prop("Price") * 2');
		const name = dialog.getByRole('textbox', { name: 'Property name' });
		await name.fill('Double');
		await shot(page, 'formula-code');
		await dialog.getByRole('button', { name: 'Save formula' }).click();
		await dialog.waitFor({ state: 'detached', ...TIMEOUT });
		await header('Double').waitFor(TIMEOUT);
		double = await columnIdOf(page, 'Double');
		await cellsRead(page, double, ['24', '6', '14'], why);
		await shot(page, 'formula-cells');
	});

	await t.test('Edit formula ▸ Graph: deleting the Number leaves × without its Right input; a dragged Number set to 3 triples the price', async () => {
		await header('Double').click();
		await page.getByRole('menuitem', { name: 'Edit formula' }).click();
		await dialog.getByText('Edit Double').waitFor(TIMEOUT);
		await dialog.getByRole('tab', { name: 'Graph' }).click();
		const canvas = dialog.getByRole('group', { name: 'Formula node graph' });
		const node = (label) => canvas.locator('.svelte-flow__node').filter({ has: page.locator('.fg-node__label', { hasText: new RegExp(`^${label}$`) }) });
		for (const label of ['Property', '×', 'Number']) await node(label).first().waitFor(TIMEOUT);
		await node('Number').click({ position: { x: 40, y: 12 } });
		await page.keyboard.press('Delete');
		await canvas.getByText('× needs its Right input.').waitFor(TIMEOUT);
		await dialog.getByText('Repair the formula before saving.').waitFor(TIMEOUT);
		assert.equal(await dialog.getByRole('button', { name: 'Save formula' }).isDisabled(), true);
		await shot(page, 'formula-graph-broken');

		await dialog.getByRole('tab', { name: 'Values' }).click();
		const target = await canvas.boundingBox();
		await dialog.getByTitle('Use Number').dragTo(canvas, { targetPosition: { x: 80, y: target.height - 160 } });
		await node('Number').waitFor(TIMEOUT);
		const out = node('Number').locator('.svelte-flow__handle[data-handleid="output"]');
		const right = node('×').locator('.svelte-flow__handle[data-handleid="input-1"]');
		const from = await out.boundingBox();
		const to = await right.boundingBox();
		await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
		await page.mouse.down();
		await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 5 });
		await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 5 });
		await page.mouse.up();
		await dialog.getByText('Valid', { exact: true }).waitFor(TIMEOUT);
		const value = node('Number').getByRole('spinbutton', { name: 'Number value' });
		await value.fill('3');
		await value.press('Tab');
		await dialog.getByText('Save stores one canonical typed formula for both editors.').waitFor(TIMEOUT);
		await shot(page, 'formula-graph-rewired');
		await dialog.getByRole('button', { name: 'Save formula' }).click();
		await dialog.waitFor({ state: 'detached', ...TIMEOUT });
		await cellsRead(page, double, ['36', '9', '21'], why);
	});

	await t.test('a saved view sorted by Double falls back to names when Double becomes a list, and is stored so', async () => {
		const propertyId = double.replace(/^prop_/, '');
		const view = {
			id: '7b000000-0000-4000-8000-0000000000d2',
			name: 'By Double',
			viewMode: 'details',
			sortCriteria: [{ property: propertyId, order: 'desc' }],
			filterGroup: { logic: 'and', children: [] },
			groupBy: null,
			groupDirection: 'asc',
			filterScope: 'current',
			showFiles: true,
			collapsedGroups: []
		};
		await callCore(page, 'save_workspace_view_cmd', { path: root, view });
		await openInExplorerTab(page, root);
		await waitForNames(page, ['a.txt', 'c.txt', 'b.txt'], why);
		await header('Double').click();
		await page.getByRole('menuitem', { name: 'Edit formula' }).click();
		await dialog.getByText('Edit Double').waitFor(TIMEOUT);
		await typeCode(dialog, '[prop("Price")]');
		await dialog.getByText('List of Number', { exact: true }).waitFor(TIMEOUT);
		await dialog.getByRole('button', { name: 'Save formula' }).click();
		await dialog.waitFor({ state: 'detached', ...TIMEOUT });
		await waitForNames(page, ['a.txt', 'b.txt', 'c.txt'], why);
		await cellsRead(page, double, ['12', '3', '7'], why);
		let stored;
		for (const until = Date.now() + 15_000; Date.now() < until; await new Promise((r) => setTimeout(r, 100))) {
			stored = (await callCore(page, 'get_saved_views_cmd', { path: root })).find((v) => v.id === view.id);
			if (stored?.sortCriteria?.[0]?.property === 'name') break;
		}
		assert.deepEqual(stored?.sortCriteria, [{ property: 'name', order: 'asc' }], why());
		await shot(page, 'formula-retyped');
	});

	await t.test('a quorex: link in a formula cell is drawn as a link whose click leaves the page as it was', async () => {
		const files = page.getByRole('region', { name: 'Files' });
		const box = await files.boundingBox();
		await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
		await page.getByRole('menuitem', { name: 'New' }).click();
		await page.getByRole('menuitem', { name: 'Add Property' }).click();
		await page.locator('[data-menu-key="add-property-formula"]').click();
		await dialog.getByText('New formula property').waitFor(TIMEOUT);
		await typeCode(dialog, 'link("site", "quorex:x")');
		await dialog.getByText('Valid', { exact: true }).waitFor(TIMEOUT);
		await dialog.getByRole('textbox', { name: 'Property name' }).fill('Site');
		await dialog.getByRole('button', { name: 'Save formula' }).click();
		await dialog.waitFor({ state: 'detached', ...TIMEOUT });
		await header('Site').waitFor(TIMEOUT);
		const site = await columnIdOf(page, 'Site');
		await cellsRead(page, site, ['site', 'site', 'site'], why);
		const link = page.locator(`[role="row"][data-path$="/b.txt"] [data-column-id="${site}"] a`);
		assert.equal(await link.getAttribute('href'), 'quorex:x');
		assert.equal(await link.getAttribute('target'), null);
		const url = page.url();
		const pages = page.context().pages().length;
		await link.click();
		await new Promise((r) => setTimeout(r, 500));
		assert.equal(page.url(), url);
		assert.equal(page.context().pages().length, pages);
		await waitForNames(page, ['a.txt', 'b.txt', 'c.txt'], why);
		assert.equal(await dialog.count(), 0);
		await shot(page, 'formula-link');
	});
});
