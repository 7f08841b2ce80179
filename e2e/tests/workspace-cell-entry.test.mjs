// Entering values in a Workspace Folder's Details cells as a person does: a date range picked with
// two clicks, a number typed key by key and Tab from cell to cell; the values read back in the
// cells and from the bundle. A click in a cell selects its row; a picker cell's search takes the keys
// typed straight after the click, on every opening.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { rename } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { sqlite } from '../lib/bundles.mjs';
import { openInExplorerTab, waitForNames, waitForSelected } from '../lib/explorer.mjs';
import { callCore, sharedBrowser, sharedMainPage, testFolder } from '../lib/page.mjs';
import { allColumnsView, makeWorkspaceFolder, waitForCell } from '../lib/workspace.mjs';

const browser = sharedBrowser();
// Each test makes its folder in a folder of its own and opens it in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };
const FILES = ['a.txt', 'b.txt', 'c.txt'];

const ids = {
	title: '7c000000-0000-4000-8000-000000000001',
	price: '7c000000-0000-4000-8000-000000000002',
	when: '7c000000-0000-4000-8000-000000000003'
};
const cell = (page, file, id) => page.locator(`[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="prop_${id}"]`);

/** The folder with a text, a number and a date property, every column shown; answers its bundle. */
async function openFolder() {
	const opened = await mainPage({ viewport: { width: 1600, height: 900 } });
	const { quorex, page, why } = opened;
	const root = await makeWorkspaceFolder(page, await testFolder(quorex), FILES, [
		{ id: ids.title, name: 'Title', type: 'text' },
		{ id: ids.price, name: 'Price', type: 'number' },
		{ id: ids.when, name: 'When', type: 'date' }
	]);
	await openInExplorerTab(page, root);
	await waitForNames(page, FILES, why);
	await page.locator(`[role="columnheader"][data-column-id="prop_${ids.when}"]`).waitFor(TIMEOUT);
	const workspaceId = await callCore(page, 'get_workspace_id_cmd', { path: root });
	const bundle = path.join(quorex.dirs.QUOREX_HOME, 'workspaces', workspaceId, 'metadata.db');
	const db = existsSync(bundle) ? bundle : path.join(root, '.quorex', 'metadata.db');
	return { ...opened, root, db };
}

/** The stored columns of one value of a file, as the sqlite shell prints them. */
const storedValue = (db, file, propertyId, columns) =>
	sqlite(db, `SELECT ${columns} FROM member_scalar_values JOIN members USING (member_id) WHERE basename = '${file}' AND property_id = '${propertyId}';`).trim();

/** Waits until the bundle holds `expected` for the value, or fails with what it holds. */
async function waitForStored(db, file, propertyId, columns, expected) {
	let seen = '';
	for (const until = Date.now() + 15_000; Date.now() < until; await new Promise((r) => setTimeout(r, 100))) {
		seen = storedValue(db, file, propertyId, columns);
		if (seen === expected) return;
	}
	assert.fail(`${file} ${columns} in metadata.db: expected ${expected}, saw ${JSON.stringify(seen)}`);
}


/** Holds the page's first value write back from the core until the answer is called; answers it. */
async function holdFirstValueWrite(page, t) {
	const isValueWrite = (url) => decodeURIComponent(new URL(url).pathname) === '/ipc/set_file_property_value_cmd';
	let release;
	const held = new Promise((resolve) => (release = resolve));
	let writes = 0;
	await page.route(isValueWrite, async (route) => {
		if (writes++ === 0) await held;
		await route.continue().catch(() => {});
	});
	t.after(() => release());
	return release;
}

test('a date range picked with two clicks is kept as its start and end, in the cell and in the bundle', async () => {
	const { page, db, why } = await openFolder();
	const day = (n) => {
		const now = new Date();
		return `${now.getFullYear()}/${String(now.getMonth() + 1).padStart(2, '0')}/${String(n).padStart(2, '0')}`;
	};
	await cell(page, 'a.txt', ids.when).click();
	const panel = page.getByRole('dialog', { name: 'When', exact: true });
	const endSwitch = panel.getByRole('switch', { name: 'End date' });
	await endSwitch.click();
	const inMonth = (n) => panel.locator(`[data-date="${day(n)}"]:not(.date-picker-advanced__day--outside)`);
	await inMonth(10).click();
	assert.equal(await endSwitch.getAttribute('aria-checked'), 'true', 'the end stays on after the first click');
	await inMonth(20).click();
	await page.keyboard.press('Escape');
	await panel.waitFor({ state: 'detached', ...TIMEOUT });

	const expected = await page.evaluate(() => {
		const now = new Date();
		const at = (n) => new Date(now.getFullYear(), now.getMonth(), n);
		return { stored: `${at(10).getTime()}|${at(20).getTime()}`, shown: `${at(10).toLocaleDateString()} → ${at(20).toLocaleDateString()}` };
	});
	await waitForStored(db, 'a.txt', ids.when, "unix_ms_value || '|' || unix_ms_end_value", expected.stored);
	await waitForCell(page, 'a.txt', `prop_${ids.when}`, expected.shown, why);

	// Opened again, the panel shows the range with the end on; turning the end off keeps the start.
	await cell(page, 'a.txt', ids.when).click();
	assert.equal(await endSwitch.getAttribute('aria-checked'), 'true', 'a stored range opens with its end on');
	await endSwitch.click();
	await page.keyboard.press('Escape');
	await waitForStored(db, 'a.txt', ids.when, "unix_ms_value || '|' || coalesce(unix_ms_end_value, 'none')", `${expected.stored.split('|')[0]}|none`);

	await page.reload();
	await waitForNames(page, FILES, why);
	await waitForCell(page, 'a.txt', `prop_${ids.when}`, expected.shown.split(' → ')[0], why);
});

test('a second point typed into a number is refused: the field shows the last accepted text, and that is stored', async () => {
	const { page, db, why } = await openFolder();
	await cell(page, 'a.txt', ids.price).click();
	const field = page.getByRole('textbox', { name: 'Price' });
	await field.waitFor(TIMEOUT);
	await page.keyboard.type('12.3.', { delay: 60 });
	assert.equal(await field.inputValue(), '12.3', why());
	await page.keyboard.press('Enter');
	await waitForCell(page, 'a.txt', `prop_${ids.price}`, '12.3', why);
	await waitForStored(db, 'a.txt', ids.price, 'real_value', '12.3');
});

test('Tab saves a cell and goes on to edit the next one of the row', async () => {
	const { page, db, why } = await openFolder();
	await cell(page, 'b.txt', ids.title).click();
	await page.getByRole('textbox', { name: 'Title' }).waitFor(TIMEOUT);
	await page.keyboard.type('hello', { delay: 60 });
	await page.keyboard.press('Tab');
	await waitForCell(page, 'b.txt', `prop_${ids.title}`, 'hello', why);
	const price = cell(page, 'b.txt', ids.price).getByRole('textbox', { name: 'Price' });
	await price.waitFor(TIMEOUT).catch(() => assert.fail(`Tab did not go on to the Price cell; ${why()}`));
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Price', undefined, TIMEOUT);
	await page.keyboard.type('7', { delay: 60 });
	await page.keyboard.press('Enter');
	await waitForCell(page, 'b.txt', `prop_${ids.price}`, '7', why);
	await waitForStored(db, 'b.txt', ids.title, 'text_value', 'hello');
});

test('a cell being typed into follows its file renamed outside the program, or by a rename command the window is not told of: the typing goes on and is saved at the new name', async () => {
	const { page, root, db, why } = await openFolder();
	for (const [file, id, label, first, rest, stored, column, mover] of [
		['a.txt', ids.title, 'Title', 'hel', 'lo', 'hello', 'text_value', 'mv'],
		['b.txt', ids.price, 'Price', '4', '2', '42', 'coalesce(integer_value, real_value)', 'mv'],
		// As a plug-in or a flow renames: no rename event reaches the window.
		['c.txt', ids.title, 'Title', 'wor', 'ld', 'world', 'text_value', 'command']
	]) {
		const moved = `moved-${file}`;
		await cell(page, file, id).click();
		await page.getByRole('textbox', { name: label }).waitFor(TIMEOUT);
		await page.keyboard.type(first, { delay: 60 });
		if (mover === 'mv') await rename(path.join(root, file), path.join(root, moved));
		else await callCore(page, 'rename_path_cmd', { path: path.join(root, file), newName: moved });
		const field = cell(page, moved, id).getByRole('textbox', { name: label });
		await field.waitFor(TIMEOUT).catch(() => assert.fail(`no editor on ${moved}; ${why()}`));
		await page.waitForFunction((name) => document.activeElement?.getAttribute('aria-label') === name, label, TIMEOUT);
		await page.keyboard.type(rest, { delay: 60 });
		await page.keyboard.press('Enter');
		await waitForCell(page, moved, `prop_${id}`, stored, why);
		await waitForStored(db, moved, id, column, stored);
	}
	await page.reload();
	await waitForCell(page, 'moved-a.txt', `prop_${ids.title}`, 'hello', why);
	await waitForCell(page, 'moved-b.txt', `prop_${ids.price}`, '42', why);
	await waitForCell(page, 'moved-c.txt', `prop_${ids.title}`, 'world', why);
});

test('keys typed on through a rename, with no wait for the editor drawn at the new name, all land where the caret was: a text cell, a number cell and a name', async () => {
	const { page, root, db, why } = await openFolder();
	for (const [file, id, label, first, rest, stored, column, mover] of [
		['a.txt', ids.title, 'Title', 'hel', 'lo there', 'hello there', 'text_value', 'mv'],
		['b.txt', ids.price, 'Price', '1', '2345', '12345', 'coalesce(integer_value, real_value)', 'command']
	]) {
		await cell(page, file, id).click();
		await page.getByRole('textbox', { name: label }).waitFor(TIMEOUT);
		await page.keyboard.type(first, { delay: 60 });
		const moved = `moved-${file}`;
		if (mover === 'mv') await rename(path.join(root, file), path.join(root, moved));
		else await callCore(page, 'rename_path_cmd', { path: path.join(root, file), newName: moved });
		await page.keyboard.type(rest, { delay: 40 });
		await page.keyboard.press('Enter');
		await waitForCell(page, moved, `prop_${id}`, stored, why);
		await waitForStored(db, moved, id, column, stored);
	}
	// F2 selects the name before its extension; the file is renamed outside as the new name is typed.
	await page.locator('[role="row"][data-path$="/c.txt"] .details__name-text').click();
	await waitForSelected(page, ['c.txt'], why);
	await page.keyboard.press('F2');
	await page.getByRole('textbox', { name: 'New name' }).waitFor(TIMEOUT);
	await page.keyboard.type('ren', { delay: 60 });
	await rename(path.join(root, 'c.txt'), path.join(root, 'moved-c.txt'));
	await page.keyboard.type('amed', { delay: 40 });
	await page.keyboard.press('Enter');
	await waitForNames(page, ['moved-a.txt', 'moved-b.txt', 'renamed.txt'], why);
	await page.reload();
	await waitForCell(page, 'moved-a.txt', `prop_${ids.title}`, 'hello there', why);
	await waitForCell(page, 'moved-b.txt', `prop_${ids.price}`, '12345', why);
	await waitForNames(page, ['moved-a.txt', 'moved-b.txt', 'renamed.txt'], why);
});

test('a value saved in a cell while its file is renamed in the program, and one typed into Edit Property while its file is renamed by another program, are kept at the new names', async (t) => {
	const { page, root, db, why } = await openFolder();
	const toasts = page.locator('.qrx-toast').filter({ hasText: 'Could not' });
	// The cell's save reaches the core only once a.txt has been renamed with F2.
	const release = await holdFirstValueWrite(page, t);
	await cell(page, 'a.txt', ids.title).click();
	await page.getByRole('textbox', { name: 'Title' }).waitFor(TIMEOUT);
	await page.keyboard.type('kept', { delay: 60 });
	await page.keyboard.press('Enter');
	await page.getByRole('textbox', { name: 'Title' }).waitFor({ state: 'detached', ...TIMEOUT });
	await page.locator('[role="row"][data-path$="/a.txt"] .details__name-text').click();
	await waitForSelected(page, ['a.txt'], why);
	await page.keyboard.press('F2');
	const name = page.getByRole('textbox', { name: 'New name' });
	await name.waitFor(TIMEOUT).catch(() => assert.fail(`F2 opened no name editor; ${why()}`));
	await page.keyboard.type('renamed', { delay: 40 });
	await page.keyboard.press('Enter');
	await waitForNames(page, ['b.txt', 'c.txt', 'renamed.txt'], why);
	release();
	await waitForCell(page, 'renamed.txt', `prop_${ids.title}`, 'kept', why);
	await waitForStored(db, 'renamed.txt', ids.title, 'text_value', 'kept');

	// Edit Property from b.txt's menu; b.txt is moved by another program while its text is typed.
	await page.locator('[role="row"][data-path$="/b.txt"] .details__name-text').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Edit Property' }).click();
	await page.getByRole('menuitem', { name: 'Title', exact: true }).click();
	const popover = page.getByRole('dialog', { name: 'Title', exact: true });
	const field = popover.getByRole('textbox', { name: 'Title' });
	await field.waitFor(TIMEOUT).catch(() => assert.fail(`Edit Property shows no Title field; ${why()}`));
	await field.click();
	await page.keyboard.type('in ', { delay: 60 });
	await rename(path.join(root, 'b.txt'), path.join(root, 'moved-b.txt'));
	await waitForNames(page, ['c.txt', 'moved-b.txt', 'renamed.txt'], why);
	await page.keyboard.type('popover', { delay: 60 });
	await page.keyboard.press('Enter');
	await waitForCell(page, 'moved-b.txt', `prop_${ids.title}`, 'in popover', why);
	await waitForStored(db, 'moved-b.txt', ids.title, 'text_value', 'in popover');
	assert.equal(await toasts.count(), 0, `a save was reported as failed: ${await toasts.allInnerTexts()}`);
	await page.keyboard.press('Escape');

	await page.reload();
	await waitForNames(page, ['c.txt', 'moved-b.txt', 'renamed.txt'], why);
	await waitForCell(page, 'renamed.txt', `prop_${ids.title}`, 'kept', why);
	await waitForCell(page, 'moved-b.txt', `prop_${ids.title}`, 'in popover', why);
	// Nothing was written under the old names.
	assert.equal(sqlite(db, "SELECT count(*) FROM members WHERE basename IN ('a.txt', 'b.txt') AND lifecycle = 'active';").trim(), '0');
});

test('while the core is slow to save one cell, the next cell entered shows and saves its value at once', async (t) => {
	const { page, db, why } = await openFolder();
	// The first value's save is held until the second has been entered and shown.
	const release = await holdFirstValueWrite(page, t);
	await cell(page, 'c.txt', ids.title).click();
	await page.getByRole('textbox', { name: 'Title' }).waitFor(TIMEOUT);
	await page.keyboard.type('slow', { delay: 40 });
	await page.keyboard.press('Enter');
	await waitForCell(page, 'c.txt', `prop_${ids.title}`, 'slow', why);
	await cell(page, 'c.txt', ids.price).click();
	await page.getByRole('textbox', { name: 'Price' }).waitFor(TIMEOUT);
	await page.keyboard.type('4.5', { delay: 40 });
	await page.keyboard.press('Enter');
	await page
		.getByRole('textbox', { name: 'Price' })
		.waitFor({ state: 'detached', ...TIMEOUT })
		.catch(() => assert.fail(`Enter left the Price editor open while the Title's save was under way; ${why()}`));
	await waitForCell(page, 'c.txt', `prop_${ids.price}`, '4.5', why);
	await waitForStored(db, 'c.txt', ids.price, 'real_value', '4.5');
	release();
	await waitForStored(db, 'c.txt', ids.title, 'text_value', 'slow');
	await waitForCell(page, 'c.txt', `prop_${ids.title}`, 'slow', why);
});

test('a click in a Date, Select or text cell selects its row, also the row already selected alone', async () => {
	const { quorex, page, why } = await mainPage({ viewport: { width: 1600, height: 900 } });
	const choice = '7c000000-0000-4000-8000-000000000004';
	const root = await makeWorkspaceFolder(page, await testFolder(quorex), FILES, [
		{ id: ids.title, name: 'Title', type: 'text' },
		{ id: ids.when, name: 'When', type: 'date' },
		{ id: choice, name: 'Choice', type: 'select' }
	]);
	const later = await callCore(page, 'add_property_option_cmd', { workspacePath: root, propertyId: choice, value: 'Later' });
	const set = (propertyId, value) => callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, 'a.txt'), filename: 'a.txt', propertyId, value });
	await set(choice, { valueText: later.id });
	await set(ids.when, { valueDate: Date.UTC(2026, 2, 10, 12) });
	await openInExplorerTab(page, root);
	await waitForNames(page, FILES, why);
	await cell(page, 'a.txt', choice).locator('[data-option-chip="Later"]').waitFor(TIMEOUT);

	const name = (file) => page.locator(`[role="row"][data-path$="/${file}"] .details__name-text`);
	const before = {
		nothing: async () => page.getByRole('region', { name: 'Files' }).click({ position: { x: 40, y: 600 } }),
		'another row': async () => name('c.txt').click(),
		'its own row': async () => name('a.txt').click(),
		'its own row, with its Date cell open': async () => {
			await name('a.txt').click();
			await cell(page, 'a.txt', ids.when).click();
			await page.locator('.workspace-editor-floating').waitFor(TIMEOUT);
		}
	};
	const cases = [
		[ids.when, 'its text', 'nothing'],
		[ids.when, 'its text', 'its own row'],
		[ids.when, 'its padding', 'its own row'],
		[choice, 'its chip', 'another row'],
		[choice, 'its chip', 'its own row'],
		[choice, 'its chip', 'its own row, with its Date cell open'],
		[ids.title, 'its padding', 'its own row'],
		[ids.title, 'its text', 'its own row, with its Date cell open']
	];
	for (const [column, where, selected] of cases) {
		const what = `a click on ${where} of a.txt's ${column === choice ? 'Select' : column === ids.when ? 'Date' : 'text'} cell after selecting ${selected}`;
		// Editors from the case before are closed first; the click on empty space waits its turn.
		while ((await page.locator('.workspace-editor-floating, .inline-cell__input').count()) > 0) await page.keyboard.press('Escape');
		await page.getByRole('region', { name: 'Files' }).click({ position: { x: 40, y: 600 } });
		await waitForSelected(page, [], why);
		await before[selected]();
		const target = cell(page, 'a.txt', column);
		const box = await target.boundingBox();
		const inner = where === 'its chip' ? target.locator('[data-option-chip]') : target.locator('.popover-cell__text, .inline-cell');
		if (where === 'its padding') await page.mouse.click(box.x + 2, box.y + box.height / 2);
		else await inner.first().click();
		await waitForSelected(page, ['a.txt'], () => `${what}; ${why()}`);
	}
});

test('a picker cell opened again takes what is typed straight after the click in its search, and Escape closes it', async () => {
	const { quorex, page, why } = await mainPage({ viewport: { width: 1600, height: 900 } });
	const pickers = [
		{ id: '7c000000-0000-4000-8000-000000000011', name: 'Kind', type: 'select', placeholder: 'Search or create...' },
		{ id: '7c000000-0000-4000-8000-000000000012', name: 'Labels', type: 'multi-select', placeholder: 'Search or create...' },
		{ id: 'tags', name: 'Tags', type: 'tags', placeholder: 'Search or create...' }
	];
	const root = await makeWorkspaceFolder(page, await testFolder(quorex), FILES, pickers);
	const relation = await callCore(page, 'create_relation_property_cmd', { workspacePath: root, targetWorkspacePath: root, displayName: 'Links', counterpartDisplayName: null, direction: 'one-way' });
	pickers.push({ id: relation.property.id, name: 'Links', type: 'relation', placeholder: 'Search items...' });
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', ...pickers.map((p) => `prop_${p.id}`)]) });
	await openInExplorerTab(page, root);
	await waitForNames(page, FILES, why);
	for (const picker of pickers) {
		const search = page.getByPlaceholder(picker.placeholder);
		for (const round of [1, 2]) {
			await cell(page, 'a.txt', picker.id).click();
			await page.keyboard.type('zq', { delay: 20 });
			await page
				.waitForFunction((placeholder) => document.activeElement?.getAttribute('placeholder') === placeholder && document.activeElement.value === 'zq', picker.placeholder, TIMEOUT)
				.catch(async () =>
					assert.fail(`${picker.type}, opening ${round}: the focus is on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 100))}, the search reads ${JSON.stringify(await search.inputValue().catch(() => '(none)'))}; ${why()}`)
				);
			await page.keyboard.press('Escape');
			await search.waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail(`${picker.type}, opening ${round}: Escape left the picker open; ${why()}`));
		}
	}
});
