// Relation and Rollup columns of a Workspace Folder: made through the menus, a target picked in a cell, its count, and the
// refused deletion of a Relation a Rollup reads through.
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, realpath, rename, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { centerTabCount, openInExplorerTab, openTwoPanes, waitForNames } from '../lib/explorer.mjs';
import { callCore, openMainPage, sharedBrowser, sharedMainPage, testFolder } from '../lib/page.mjs';
import { allColumnsView, waitForCell } from '../lib/workspace.mjs';

const browser = sharedBrowser();
// Each test on the shared page works in folders of its own in the program's home, kept until the
// program ends: a folder removed while it runs can hand its file id to a later test's folder, which the
// program then refuses to make a Workspace Folder (it still holds the removed one's). The Trash test has
// a program of its own, as it restores the whole home Trash and picks its folder by name in the Navigator.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };

test('a Relation cell names its target and a Count Rollup reads 1', async () => {
	const { quorex, page, why } = await mainPage();
	const folder = path.join(await testFolder(quorex), 'Shelf');
	await mkdir(folder);
	for (const name of ['a.txt', 'b.pdf', 'c.md']) await writeFile(path.join(folder, name), name);
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Shelf' });
	const created = await callCore(page, 'create_relation_property_cmd', {
		workspacePath: root,
		targetWorkspacePath: root,
		displayName: 'Related to',
		counterpartDisplayName: null,
		direction: 'one-way'
	});
	const relationId = created.property.id;
	const workspaceId = await callCore(page, 'get_workspace_id_cmd', { path: root });
	// Setting a value registers each file as a member.
	const noteId = '7b000000-0000-4000-8000-000000000002';
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: noteId, name: noteId, displayName: 'Note', propertyType: 'text', config: null });
	for (const file of ['a.txt', 'b.pdf', 'c.md'])
		await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, file), filename: file, propertyId: noteId, value: { valueText: file } });
	const snapshot = await callCore(page, 'get_workspace_open_snapshot_cmd', { selector: { path: root } });
	const b = snapshot.files.find((f) => f.filename === 'b.pdf');
	assert.ok(b, `b.pdf among ${JSON.stringify(snapshot.files)}`);
	const relate = (file, target) =>
		callCore(page, 'set_file_relations_cmd', { workspacePath: root, filePath: path.join(root, file), filename: file, propertyId: relationId, targets: [target] });
	const toB = { workspacePath: root, targetWorkspaceId: workspaceId, fileId: b.id, filePath: path.join(root, 'b.pdf'), filename: 'b.pdf', isDir: false };
	await relate('a.txt', toB);
	const rollupId = '7b000000-0000-4000-8000-000000000001';
	await callCore(page, 'create_property_cmd', {
		workspacePath: root,
		propertyId: rollupId,
		name: rollupId,
		displayName: 'Related to count',
		propertyType: 'rollup',
		config: { rollupRelationPropertyId: relationId, rollupSourcePropertyId: 'name', rollupCalculation: 'count-related', rollupOutputType: 'number' }
	});
	await callCore(page, 'save_workspace_view_cmd', {
		path: root,
		view: allColumnsView(['name', `prop_${relationId}`, `prop_${rollupId}`], { width: 160 })
	});

	await openInExplorerTab(page, root);
	await waitForNames(page, ['a.txt', 'b.pdf', 'c.md'], why);
	await waitForCell(page, 'a.txt', `prop_${relationId}`, 'b.pdf', why);
	await waitForCell(page, 'a.txt', `prop_${rollupId}`, '1', why);
	if (process.env.WORKSPACE_SCREENSHOT) await page.screenshot({ path: process.env.WORKSPACE_SCREENSHOT });

	// A double click on the cell opens its picker and leaves the file unopened.
	const tabs = await centerTabCount(page);
	await page.locator(`[role="row"][data-path$="/a.txt"] [role="gridcell"][data-column-id="prop_${relationId}"] .relation-cell`).dblclick();
	const picker = page.getByRole('dialog', { name: 'Link files' });
	await picker.waitFor({ timeout: 15_000 });
	await page.waitForTimeout(500);
	assert.equal(await page.locator('[data-center-tab]').count(), tabs, `no tab opened for a.txt; ${why()}`);
	await page.keyboard.press('Escape');
	await picker.waitFor({ state: 'detached', timeout: 15_000 });
});

test('a person adds a Relation and a Count Rollup through the menus, picks b in a cell and reads 1; the used Relation is not deleted', async () => {
	const { quorex, page, errors, why } = await mainPage({ viewport: { width: 1800, height: 900 } });
	const folder = await testFolder(quorex);
	for (const [name, content] of [['a.txt', 'a'], ['b.pdf', '%PDF-1.4\n'], ['c.md', '# c\n']]) await writeFile(path.join(folder, name), content);
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['a.txt', 'b.pdf', 'c.md'], why);
	const shot = (name) => process.env.E2E_SCREENSHOTS && page.screenshot({ path: path.join(process.env.E2E_SCREENSHOTS, `relations-${name}.png`) });

	const files = page.getByRole('region', { name: 'Files' });
	const item = (name) => page.locator('[data-menu-key^="add-property-"]').filter({ has: page.getByText(name, { exact: true }) });
	const addProperty = async (type) => {
		const box = await files.boundingBox();
		await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
		await page.getByRole('menuitem', { name: 'New' }).click();
		await page.getByRole('menuitem', { name: 'Add Property' }).click();
		await item(type).click();
	};
	const header = (label) => page.getByRole('columnheader').filter({ has: page.getByText(label, { exact: true }) });
	const create = page.getByRole('button', { name: 'Create', exact: true });

	await addProperty('Relation');
	const relationDialog = page.locator('.qrx-modal-layer').filter({ hasText: 'Create Relation Property' }).last();
	await relationDialog.waitFor(TIMEOUT);
	await relationDialog.getByText('Current Workspace Folder').waitFor(TIMEOUT);
	assert.equal(await relationDialog.getByRole('textbox').inputValue(), 'Related to');
	await create.click();
	await header('Related to').waitFor(TIMEOUT);

	await addProperty('Rollup');
	const rollupDialog = page.locator('.qrx-modal-layer').filter({ hasText: 'Configure Rollup' }).last();
	await rollupDialog.waitFor(TIMEOUT);
	await rollupDialog.locator('label').filter({ hasText: 'Calculate' }).locator('button, [role="combobox"]').first().click();
	await page.getByRole('option', { name: 'Count related files' }).click();
	await create.click();
	await header('Related to count').waitFor(TIMEOUT);

	const relationColumn = await header('Related to').getAttribute('data-column-id');
	const rollupColumn = await header('Related to count').getAttribute('data-column-id');
	await page.locator(`[role="row"][data-path$="/a.txt"] [role="gridcell"][data-column-id="${relationColumn}"]`).click();
	const picker = page.getByRole('dialog', { name: 'Link files' });
	await picker.getByRole('button', { name: 'b.pdf' }).click();
	await picker.getByText('Selected items').waitFor(TIMEOUT);
	await shot('picked');
	await page.keyboard.press('Escape');
	await picker.waitFor({ state: 'detached', ...TIMEOUT });
	await waitForCell(page, 'a.txt', relationColumn, 'b.pdf', why);
	await waitForCell(page, 'a.txt', rollupColumn, '1', why);

	await header('Related to').click();
	await page.getByRole('menuitem', { name: 'Delete property' }).click();
	const inUse = page.locator('.qrx-modal-layer').filter({ hasText: 'Property is in use' }).last();
	await inUse.getByText('Delete or reassign these dependent Properties first: Related to count.').waitFor(TIMEOUT);
	await shot('in-use');
	await inUse.getByRole('button', { name: 'OK', exact: true }).click();
	await inUse.waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await header('Related to').count(), 1, why());
	await waitForCell(page, 'a.txt', relationColumn, 'b.pdf', why);

	// A selected item dragged by its name above another takes its place. As a person drags: pressed,
	// moved a few pixels at a time with frames between, released once the bar shows where it lands.
	const selectedOrder = () => picker.locator('.relation-panel__open').allTextContents();
	await page.locator(`[role="row"][data-path$="/a.txt"] [role="gridcell"][data-column-id="${relationColumn}"]`).click();
	await picker.getByRole('button', { name: 'c.md' }).click();
	await picker.waitFor(TIMEOUT);
	await page.waitForFunction(() => document.querySelectorAll('.relation-panel__open').length === 2, null, TIMEOUT);
	// The second of the two targets is dragged above the first.
	const [first, second] = await selectedOrder();
	assert.deepEqual([first, second].sort(), ['b.pdf', 'c.md']);
	const from = await picker.locator('.relation-panel__open', { hasText: second }).boundingBox();
	const to = await picker.locator('.relation-panel__row', { hasText: first }).boundingBox();
	const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
	const x = from.x + 10;
	const startY = from.y + from.height / 2;
	const endY = to.y + to.height * 0.2;
	await page.mouse.move(x, startY);
	await page.mouse.down();
	await frames();
	for (let i = 1; i <= 8; i++) {
		await page.mouse.move(x, startY + ((endY - startY) * i) / 8);
		await frames();
	}
	// The bar is drawn on the first item's top edge.
	await page
		.waitForFunction((top) => Math.abs((document.querySelector('.dnd-indicator')?.getBoundingClientRect().top ?? -99) - top) < 4, to.y, TIMEOUT)
		.catch(async () => assert.fail(`no drop bar above ${first} (bars drawn: ${await page.locator('.dnd-indicator').count()}); ${why()}`));
	await page.mouse.up();
	const shows = (order) =>
		page.waitForFunction((want) => [...document.querySelectorAll('.relation-panel__open')].map((x) => x.textContent.trim()).join() === want, order.join(), TIMEOUT);
	await shows([second, first]).catch(async () => assert.fail(`the dragged item did not move: ${await selectedOrder()}; ${why()}`));
	await page.keyboard.press('Escape');
	await picker.waitFor({ state: 'detached', ...TIMEOUT });
	// The order is the cell's own: the picker opened again lists the targets as they were dragged.
	await page.locator(`[role="row"][data-path$="/a.txt"] [role="gridcell"][data-column-id="${relationColumn}"]`).click();
	await picker.waitFor(TIMEOUT);
	await shows([second, first]).catch(async () => assert.fail(`the dragged order was not kept: ${await selectedOrder()}; ${why()}`));
	await page.keyboard.press('Escape');
	await picker.waitFor({ state: 'detached', ...TIMEOUT });
	await waitForCell(page, 'a.txt', rollupColumn, '2', why);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

test('a two-way Relation within one folder shows both sides, and deleting one side keeps the other one-way', async () => {
	const { quorex, page, errors, why } = await mainPage({ viewport: { width: 1800, height: 900 } });
	const folder = await testFolder(quorex);
	for (const [name, content] of [['a.txt', 'a'], ['b.pdf', '%PDF-1.4\n'], ['c.md', '# c\n']]) await writeFile(path.join(folder, name), content);
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['a.txt', 'b.pdf', 'c.md'], why);
	const files = page.getByRole('region', { name: 'Files' });
	const box = await files.boundingBox();
	await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
	await page.getByRole('menuitem', { name: 'New' }).click();
	await page.getByRole('menuitem', { name: 'Add Property' }).click();
	await page.locator('[data-menu-key^="add-property-"]').filter({ has: page.getByText('Relation', { exact: true }) }).click();
	const dialog = page.locator('.qrx-modal-layer').filter({ hasText: 'Create Relation Property' }).last();
	await dialog.getByText('Two-way', { exact: true }).click();
	const names = dialog.getByRole('textbox');
	await names.nth(1).waitFor(TIMEOUT);
	assert.deepEqual([await names.nth(0).inputValue(), await names.nth(1).inputValue()], ['Related to', 'Related from']);
	await page.getByRole('button', { name: 'Create', exact: true }).click();
	const header = (label) => page.getByRole('columnheader').filter({ has: page.getByText(label, { exact: true }) });
	await header('Related to').waitFor(TIMEOUT);
	await header('Related from').waitFor(TIMEOUT);

	// The paired Property's button shows that Property's configuration, the menu closed.
	await header('Related to').click();
	await page.getByRole('menuitem', { name: 'Configure property' }).click();
	await page.locator('[data-field-menu="field-relation"]').getByRole('button', { name: 'Related from', exact: true }).click();
	const panel = page.locator('[data-explorer-panel]');
	await panel.getByRole('button', { name: 'Related to', exact: true }).waitFor(TIMEOUT);
	assert.match(await panel.innerText(), /^Related from\n[\s\S]*Paired Property\nRelated to\n/, why());
	await page.locator('[data-field-menu="field-relation"]').waitFor({ state: 'detached', ...TIMEOUT });
	await panel.getByRole('button', { name: 'Close Configure view' }).click();

	await header('Related to').click();
	await page.getByRole('menuitem', { name: 'Delete property' }).click();
	const choice = page.locator('.qrx-modal-layer').filter({ hasText: 'Delete Two-way Relation' }).last();
	await choice.getByText('Related from becomes one-way').waitFor(TIMEOUT);
	await choice.getByRole('button', { name: 'Delete', exact: true }).click();
	await header('Related to').waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await header('Related from').count(), 1, why());
	await header('Related from').click();
	await page.getByRole('menuitem', { name: 'Configure property' }).click();
	await page.locator('[data-field-menu="field-relation"]').getByRole('radio', { name: 'One-way' }).waitFor(TIMEOUT);
	assert.equal(await page.locator('[data-field-menu="field-relation"]').getByRole('radio', { name: 'One-way' }).isChecked(), true, why());
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

/**
 * "Shelf" (a.txt, b.txt) with a Relation "Sources" to "Library" (x.md, y.md, members) and a Count
 * Rollup "Source count" over it, both shown; answers the paths and the two property ids.
 */
async function shelfAndLibrary(page, home) {
	const shelf = path.join(home, 'Shelf');
	const library = path.join(home, 'Library');
	await mkdir(shelf);
	await mkdir(library);
	for (const name of ['a.txt', 'b.txt']) await writeFile(path.join(shelf, name), name);
	for (const name of ['x.md', 'y.md']) await writeFile(path.join(library, name), name);
	const [root, other] = [await realpath(shelf), await realpath(library)];
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Shelf' });
	await callCore(page, 'init_workspace_cmd', { path: other, name: 'Library' });
	// The other folder's files are members once a value is set on them.
	const noteId = '7b000000-0000-4000-8000-000000000003';
	await callCore(page, 'create_property_cmd', { workspacePath: other, propertyId: noteId, name: noteId, displayName: 'Note', propertyType: 'text', config: null });
	for (const file of ['x.md', 'y.md'])
		await callCore(page, 'set_file_property_value_cmd', { workspacePath: other, filePath: path.join(other, file), filename: file, propertyId: noteId, value: { valueText: file } });
	const created = await callCore(page, 'create_relation_property_cmd', {
		workspacePath: root,
		targetWorkspacePath: other,
		displayName: 'Sources',
		counterpartDisplayName: null,
		direction: 'one-way'
	});
	const relationId = created.property.id;
	const rollupId = '7b000000-0000-4000-8000-000000000004';
	await callCore(page, 'create_property_cmd', {
		workspacePath: root,
		propertyId: rollupId,
		name: rollupId,
		displayName: 'Source count',
		propertyType: 'rollup',
		config: { rollupRelationPropertyId: relationId, rollupSourcePropertyId: 'name', rollupCalculation: 'count-related', rollupOutputType: 'number' }
	});
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', `prop_${relationId}`, `prop_${rollupId}`], { width: 160 }) });
	return { root, other, relationId, rollupId };
}

test('a Relation to another Workspace Folder is picked in a cell, read by its Rollup, kept after a reload, and follows its target moved by another program while that folder is closed', async () => {
	const { quorex, page, errors, why } = await mainPage();
	const { root, other, relationId, rollupId } = await shelfAndLibrary(page, await testFolder(quorex));

	await openInExplorerTab(page, root);
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	await page.locator(`[role="row"][data-path$="/a.txt"] [role="gridcell"][data-column-id="prop_${relationId}"]`).click();
	// Typed at once, the name goes into the picker's search, not to the folder behind it.
	await page.keyboard.type('x.m', { delay: 20 });
	const picker = page.getByRole('dialog', { name: 'Link files' });
	const search = picker.getByRole('textbox');
	await page
		.waitForFunction(() => document.activeElement?.getAttribute('placeholder') === 'Search items...' && document.activeElement.value === 'x.m', undefined, TIMEOUT)
		.catch(async () => assert.fail(`the search reads ${JSON.stringify(await search.inputValue().catch(() => '(none)'))}; ${why()}`));
	await picker.getByRole('button', { name: 'y.md' }).waitFor({ state: 'detached', ...TIMEOUT });
	await picker.getByRole('button', { name: 'x.md' }).click().catch(() => assert.fail(`the other folder's files are not offered; ${why()}`));
	await picker.getByText('Selected items').waitFor(TIMEOUT);
	assert.equal(await search.inputValue(), '', 'a choice empties the search');
	await page.keyboard.press('Escape');
	await picker.waitFor({ state: 'detached', ...TIMEOUT });
	await waitForCell(page, 'a.txt', `prop_${relationId}`, 'x.md', why);
	await waitForCell(page, 'a.txt', `prop_${rollupId}`, '1', why);

	await page.reload();
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	await waitForCell(page, 'a.txt', `prop_${relationId}`, 'x.md', why);
	await waitForCell(page, 'a.txt', `prop_${rollupId}`, '1', why);

	// Library is never opened: Shelf opening again brings its moved member along.
	await rename(path.join(other, 'x.md'), path.join(other, 'moved.md'));
	await page.reload();
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	await waitForCell(page, 'a.txt', `prop_${relationId}`, 'moved.md', why);
	await page.locator(`[role="row"][data-path$="/a.txt"] [role="gridcell"][data-column-id="prop_${relationId}"]`).click();
	await picker.getByText('Selected items').waitFor(TIMEOUT);
	const picked = await picker.locator('.relation-panel__open').evaluateAll((els) => els.map((el) => [el.textContent.trim(), el.title]));
	assert.deepEqual(picked, [['moved.md', path.join(other, 'moved.md')]], why());
	await page.keyboard.press('Escape');
	await picker.waitFor({ state: 'detached', ...TIMEOUT });

	// Moved again while Shelf stays open: the picker opened next offers and names the new paths.
	await rename(path.join(other, 'moved.md'), path.join(other, 'again.md'));
	await rename(path.join(other, 'y.md'), path.join(other, 'z.md'));
	await page.locator(`[role="row"][data-path$="/a.txt"] [role="gridcell"][data-column-id="prop_${relationId}"]`).click();
	await picker.getByRole('button', { name: 'z.md' }).waitFor(TIMEOUT).catch(() => assert.fail(`the picker does not offer z.md; ${why()}`));
	assert.equal(await picker.getByRole('button', { name: 'y.md' }).count(), 0, why());
	await picker.getByRole('button', { name: 'again.md' }).waitFor(TIMEOUT);
	const named = await picker.locator('.relation-panel__open').evaluateAll((els) => els.map((el) => [el.textContent.trim(), el.title]));
	assert.deepEqual(named, [['again.md', path.join(other, 'again.md')]], why());
	await page.keyboard.press('Escape');
	await waitForCell(page, 'a.txt', `prop_${relationId}`, 'again.md', why);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

/** Types a folder into the path bar of the tab in front. */
async function typePath(page, folder) {
	const bar = page.locator('[role="toolbar"][aria-label="Path bar"]:visible');
	await bar.getByRole('button', { name: 'Type a path' }).click();
	await bar.getByRole('textbox', { name: 'Path' }).fill(folder);
	await bar.getByRole('textbox', { name: 'Path' }).press('Enter');
}

/** Puts every item of the home Trash back where its info file says it was, as a desktop restore does. */
async function restoreFromTrash(dataHome) {
	const trash = path.join(dataHome, 'Trash');
	for (const info of await readdir(path.join(trash, 'info'))) {
		const text = await readFile(path.join(trash, 'info', info), 'utf8');
		const original = decodeURIComponent(/^Path=(.*)$/m.exec(text)[1]);
		await rename(path.join(trash, 'files', info.replace(/\.trashinfo$/, '')), original);
		await rm(path.join(trash, 'info', info));
	}
}

test('a Relation to another Workspace Folder is set on the Page and by Edit Property; its Rollup stops counting once that folder\'s data is in the Trash and counts again once it is put back', async (t) => {
	const { quorex, page, errors, why } = await openMainPage(t, browser(), { viewport: { width: 1600, height: 900 } });
	const { root, other, relationId, rollupId } = await shelfAndLibrary(page, quorex.dirs.HOME);
	const note = 'prop_7b000000-0000-4000-8000-000000000003';
	await callCore(page, 'save_workspace_view_cmd', { path: other, view: allColumnsView(['name', note], { width: 160 }) });
	await openInExplorerTab(page, root);
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	const row = (file) => page.locator(`[role="row"][data-path$="/${file}"]`);
	const picker = page.getByRole('dialog', { name: 'Link files' });

	// On b.txt's Page: the Relation's picker offers Library's files; y.md is chosen.
	await row('b.txt').locator('.details__name-text').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Open Page' }).click();
	const pageTab = page.locator('[data-page-tab][data-page-tab-mode="page"]');
	const sources = pageTab.locator(`[data-property-id="${relationId}"]`);
	// An empty property shows once "Show All" is pressed.
	await pageTab.getByRole('button', { name: 'Show All' }).click();
	await sources.waitFor(TIMEOUT).catch(() => assert.fail(`the Page shows no Sources; ${why()}`));
	await sources.locator('button[aria-haspopup="dialog"]').click();
	await picker.getByRole('button', { name: 'y.md' }).click().catch(() => assert.fail(`the Page's picker offers no y.md; ${why()}`));
	await picker.getByText('Selected items').waitFor(TIMEOUT);
	await page.keyboard.press('Escape');
	await sources.getByText('y.md').waitFor(TIMEOUT).catch(async () => assert.fail(`the Page reads ${await sources.innerText()}; ${why()}`));
	await page.locator('[data-center-tab]').filter({ hasText: 'Shelf' }).click();
	await waitForCell(page, 'b.txt', `prop_${relationId}`, 'y.md', why);
	await waitForCell(page, 'b.txt', `prop_${rollupId}`, '1', why);

	// Edit Property on both rows: their values differ, so it starts empty; x.md goes to both.
	await row('a.txt').locator('[data-column-id="name"]').click({ position: { x: 8, y: 8 } });
	await page.keyboard.press('Control+a');
	await row('b.txt').locator('[data-column-id="name"]').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Edit Property' }).click();
	await page.getByRole('menuitem', { name: 'Sources' }).click();
	const popover = page.getByRole('dialog', { name: 'Sources' });
	await popover.getByText('2 items').waitFor(TIMEOUT);
	assert.equal(await popover.getByText('This property is not edited here.').count(), 0, 'Edit Property edits a Relation');
	await popover.getByRole('button', { name: 'x.md' }).click().catch(() => assert.fail(`Edit Property offers no x.md; ${why()}`));
	for (const file of ['a.txt', 'b.txt']) await waitForCell(page, file, `prop_${relationId}`, 'x.md', why);
	await page.keyboard.press('Escape');
	await popover.waitFor({ state: 'detached', ...TIMEOUT });
	for (const file of ['a.txt', 'b.txt']) await waitForCell(page, file, `prop_${rollupId}`, '1', why);

	// Library's data goes to the Trash from the Navigator; its files are no longer found or counted.
	await page.locator('[data-module-tab-bar]').filter({ has: page.getByLabel('Navigator', { exact: true }) }).getByRole('button', { name: 'Module options' }).first().click();
	await page.getByRole('menuitemcheckbox', { name: 'Show Workspaces' }).or(page.getByRole('menuitem', { name: 'Show Workspaces' })).first().click();
	await page.keyboard.press('Escape');
	await page.getByTestId('navigator').getByText('Library', { exact: true }).first().click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Remove Quorex data…' }).click();
	await page.getByRole('button', { name: 'Move data to Trash' }).click();
	await waitForCell(page, 'a.txt', `prop_${relationId}`, 'x.md (Not found)', why);
	await waitForCell(page, 'a.txt', `prop_${rollupId}`, 'Unavailable', why);
	await page.reload();
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	await waitForCell(page, 'b.txt', `prop_${relationId}`, 'x.md (Not found)', why);
	await waitForCell(page, 'b.txt', `prop_${rollupId}`, 'Unavailable', why);

	// Put back from the Trash where its info file says, Library is its Workspace Folder again at the next
	// open, with its view's columns and values, without a reload; and it is counted again.
	await restoreFromTrash(quorex.dirs.XDG_DATA_HOME);
	await typePath(page, other);
	await waitForNames(page, ['x.md', 'y.md'], why);
	await waitForCell(page, 'x.md', note, 'x.md', why);
	await waitForCell(page, 'y.md', note, 'y.md', why);
	await typePath(page, root);
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	for (const file of ['a.txt', 'b.txt']) await waitForCell(page, file, `prop_${relationId}`, 'x.md', why);
	await waitForCell(page, 'b.txt', `prop_${rollupId}`, '1', why);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

test('a two-way Relation across folders names a file renamed by the program and one moved by another program, in both cells and both pickers', async () => {
	const { quorex, page, errors, why } = await mainPage({ viewport: { width: 1800, height: 900 } });
	const home = await testFolder(quorex);
	const [shelf, library] = [path.join(home, 'Shelf'), path.join(home, 'Library')];
	await mkdir(shelf);
	await mkdir(library);
	for (const name of ['a.txt', 'b.txt']) await writeFile(path.join(shelf, name), name);
	for (const name of ['x.md', 'y.md']) await writeFile(path.join(library, name), name);
	const [root, other] = [await realpath(shelf), await realpath(library)];
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Shelf' });
	await callCore(page, 'init_workspace_cmd', { path: other, name: 'Library' });
	// Files are members once a value is set on them.
	const noteId = '7b000000-0000-4000-8000-000000000013';
	for (const [folder, files] of [[root, ['a.txt', 'b.txt']], [other, ['x.md', 'y.md']]]) {
		await callCore(page, 'create_property_cmd', { workspacePath: folder, propertyId: noteId, name: noteId, displayName: 'Note', propertyType: 'text', config: null });
		for (const file of files)
			await callCore(page, 'set_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, file), filename: file, propertyId: noteId, value: { valueText: file } });
	}
	const created = await callCore(page, 'create_relation_property_cmd', {
		workspacePath: root,
		targetWorkspacePath: other,
		displayName: 'Sources',
		counterpartDisplayName: 'Cited by',
		direction: 'two-way'
	});
	const [sources, citedBy] = [`prop_${created.property.id}`, `prop_${created.counterpart.id}`];
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', sources], { width: 180 }) });
	await callCore(page, 'save_workspace_view_cmd', { path: other, view: allColumnsView(['name', citedBy], { width: 180 }) });
	await openTwoPanes(page, root, other);
	const cell = (file, column) => page.locator(`[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${column}"]`);
	const picker = page.getByRole('dialog', { name: 'Link files' });
	/** The picker's selected items of a cell as [name, path]. */
	async function pickedIn(file, column) {
		await cell(file, column).click();
		await picker.getByText('Selected items').waitFor(TIMEOUT).catch(() => assert.fail(`${file}'s picker shows no selected items; ${why()}`));
		const picked = await picker.locator('.relation-panel__open').evaluateAll((els) => els.map((el) => [el.textContent.trim(), el.title]));
		await page.keyboard.press('Escape');
		await picker.waitFor({ state: 'detached', ...TIMEOUT });
		return picked;
	}

	await cell('a.txt', sources).click();
	await picker.getByRole('button', { name: 'x.md' }).click().catch(() => assert.fail(`Library's files are not offered; ${why()}`));
	await picker.getByText('Selected items').waitFor(TIMEOUT);
	await page.keyboard.press('Escape');
	await picker.waitFor({ state: 'detached', ...TIMEOUT });
	await waitForCell(page, 'a.txt', sources, 'x.md', why);
	await waitForCell(page, 'x.md', citedBy, 'a.txt', why);

	// The program renames x.md: F2 keeps the extension.
	await cell('x.md', 'name').click({ position: { x: 8, y: 8 } });
	await page.keyboard.press('F2');
	await page.getByRole('textbox', { name: 'New name' }).waitFor(TIMEOUT);
	await page.keyboard.type('renamed', { delay: 20 });
	await page.keyboard.press('Enter');
	await cell('renamed.md', 'name').waitFor(TIMEOUT).catch(() => assert.fail(`x.md was not renamed; ${why()}`));
	await waitForCell(page, 'a.txt', sources, 'renamed.md', why);
	await waitForCell(page, 'renamed.md', citedBy, 'a.txt', why);
	assert.deepEqual(await pickedIn('a.txt', sources), [['renamed.md', path.join(other, 'renamed.md')]], why());

	// Another program moves a.txt; the folder's watch brings the member along.
	await rename(path.join(root, 'a.txt'), path.join(root, 'moved.txt'));
	await cell('moved.txt', 'name').waitFor(TIMEOUT).catch(() => assert.fail(`the move was not seen; ${why()}`));
	await waitForCell(page, 'moved.txt', sources, 'renamed.md', why);
	await waitForCell(page, 'renamed.md', citedBy, 'moved.txt', why);
	assert.deepEqual(await pickedIn('renamed.md', citedBy), [['moved.txt', path.join(root, 'moved.txt')]], why());

	await page.reload();
	await waitForCell(page, 'moved.txt', sources, 'renamed.md', why);
	await waitForCell(page, 'renamed.md', citedBy, 'moved.txt', why);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});
