// A Workspace Folder opened in an Explorer tab: its properties are Details columns showing values
// as their properties say, in a time zone far from UTC.
process.env.TZ = 'Pacific/Auckland';

import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { makeBundle } from '../lib/bundles.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, sharedBrowser, sharedMainPage, testFolder } from '../lib/page.mjs';
import { allColumnsView } from '../lib/workspace.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };
const ZONE = { timezoneId: 'Pacific/Auckland', locale: 'en-US' };
// Each test makes its folder in a folder of its own and opens it in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true, ...ZONE });

const cellText = (page, file, columnId) =>
	page.locator(`[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${columnId}"]`).innerText();

async function waitForCell(page, file, columnId, expected, why) {
	await page
		.waitForFunction(
			([file, columnId, expected]) => {
				const cell = document.querySelector(`[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${columnId}"]`);
				// A Time cell's stopwatch buttons carry glyphs of their own.
				return cell?.textContent?.replace(/[▶■❚]/g, '').trim() === expected;
			},
			[file, columnId, expected],
			TIMEOUT
		)
		.catch(async () => assert.fail(`${file} ${columnId}: expected ${expected}, saw ${await cellText(page, file, columnId).catch(() => '(none)')}; ${why()}`));
}

/** Three files made a Workspace Folder with six properties, by store commands. */
async function makeShelf(page, home) {
	const folder = path.join(home, 'Shelf');
	await mkdir(folder);
	for (const name of ['alpha.txt', 'beta.txt', 'gamma.txt']) await writeFile(path.join(folder, name), name);
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Shelf' });
	const create = (propertyId, displayName, propertyType, config = null) =>
		callCore(page, 'create_property_cmd', { workspacePath: root, propertyId, name: propertyId, displayName, propertyType, config });
	const ids = {
		price: '7a000000-0000-4000-8000-000000000001',
		due: '7a000000-0000-4000-8000-000000000002',
		spent: '7a000000-0000-4000-8000-000000000003',
		state: '7a000000-0000-4000-8000-000000000004'
	};
	await create(ids.price, 'Price', 'number', { displayAs: 'number-currency-usd' });
	await create(ids.due, 'Due', 'date', { displayAs: 'date-iso' });
	await create(ids.spent, 'Spent', 'time');
	await create('calendar', 'Day', 'calendar');
	await create(ids.state, 'State', 'select', { options: [] });
	await create('rating', 'Stars', 'rating');
	const read = await callCore(page, 'add_property_option_cmd', { workspacePath: root, propertyId: ids.state, value: 'Read' });
	const set = (file, propertyId, value) =>
		callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, file), filename: file, propertyId, value });
	await set('alpha.txt', ids.price, { valueNumber: 12.5 });
	await set('beta.txt', ids.price, { valueNumber: 30 });
	await set('gamma.txt', ids.price, { valueNumber: 7 });
	// 23:00 UTC on 10 March is the morning of 11 March in Auckland.
	await set('alpha.txt', ids.due, { valueDate: Date.UTC(2026, 2, 10, 23) });
	await set('alpha.txt', ids.spent, { valueNumber: 5400 });
	// An all-day 7 March is stored as UTC midnight of that day.
	await set('alpha.txt', 'calendar', { valueDate: Date.UTC(2026, 2, 7) });
	await set('alpha.txt', ids.state, { selectedOptions: [read.id] });
	await set('alpha.txt', 'rating', { valueNumber: 4 });
	// The folder's saved view shows every property column.
	await callCore(page, 'save_workspace_view_cmd', {
		path: root,
		view: allColumnsView(['name', ...Object.values(ids).map((id) => `prop_${id}`), 'prop_calendar', 'prop_rating'], { id: '7a000000-0000-4000-8000-0000000000f1', nameWidth: 220, width: 110 })
	});
	return { root, ids };
}

test('a Workspace Folder shows its values as its properties say, sorts by them, keeps them on reload and is listed in the Navigator', async () => {
	const { quorex, page, why } = await mainPage();
	const { root, ids } = await makeShelf(page, await testFolder(quorex));
	await openInExplorerTab(page, root);
	await waitForNames(page, ['alpha.txt', 'beta.txt', 'gamma.txt'], why);

	const expectations = [
		[`prop_${ids.price}`, '$12.5'],
		[`prop_${ids.due}`, '2026-03-11'],
		[`prop_${ids.spent}`, '01:30:00'],
		// 7 March in the en-US short date.
		['prop_calendar', '3/7/2026'],
		[`prop_${ids.state}`, 'Read']
	];
	for (const [column, text] of expectations) await waitForCell(page, 'alpha.txt', column, text, why);
	if (process.env.WORKSPACE_SCREENSHOT) await page.screenshot({ path: process.env.WORKSPACE_SCREENSHOT });

	// Sort Descending on Price: 30, 12.5, 7.
	await page.locator(`[role="columnheader"][data-column-id="prop_${ids.price}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Sort Descending' }).click();
	await waitForNames(page, ['beta.txt', 'alpha.txt', 'gamma.txt'], why);

	// A new file appears with empty cells.
	await writeFile(path.join(root, 'delta.txt'), 'delta');
	await page.waitForSelector('[role="row"][data-path$="/delta.txt"]', TIMEOUT);
	for (const [column] of expectations) assert.equal((await cellText(page, 'delta.txt', column)).replace(/[▶■❚]/g, '').trim(), '', `${column} of a new file`);

	// A reload shows the same values.
	await page.reload();
	for (const [column, text] of expectations) await waitForCell(page, 'alpha.txt', column, text, why);

	// With "Show Workspaces" the Navigator lists the folder.
	await page.locator('[data-module-tab-bar]').filter({ has: page.getByLabel('Navigator', { exact: true }) }).getByRole('button', { name: 'Module options' }).first().click();
	await page.getByRole('menuitemcheckbox', { name: 'Show Workspaces' }).or(page.getByRole('menuitem', { name: 'Show Workspaces' })).first().click();
	await page.keyboard.press('Escape');
	await page.getByTestId('navigator').getByText('Shelf', { exact: true }).first().waitFor(TIMEOUT);
});

test('an unregistered portable bundle opens as a Workspace Folder only after the person agrees', async () => {
	const { quorex, page, why } = await mainPage();
	const folder = path.join(await testFolder(quorex), 'Stick');
	await mkdir(folder);
	await writeFile(path.join(folder, 'notes.txt'), 'n');
	const root = await realpath(folder);
	makeBundle(root, JSON.stringify({ version: 1, name: 'Stick' }));

	await openInExplorerTab(page, root);
	const dialog = page.getByRole('dialog').filter({ hasText: 'Open Workspace Folder?' });
	await dialog.waitFor(TIMEOUT);
	await dialog.getByRole('button', { name: 'Cancel' }).click();
	await waitForNames(page, ['notes.txt'], why);
	assert.equal(await page.locator('[role="columnheader"][data-column-id^="prop_"]').count(), 0, 'a refused bundle shows plain rows');
	const registered = await callCore(page, 'list_workspace_folder_summaries_cmd', {});
	assert.equal(registered.filter((s) => s.rootPath === root).length, 0, 'Cancel registers nothing');

	// Opening it again and agreeing binds it; it is then one.
	await page.reload();
	await page.getByRole('dialog').filter({ hasText: 'Open Workspace Folder?' }).getByRole('button', { name: 'Open' }).click();
	await page.waitForFunction(
		async (root) => {
			const res = await fetch('/ipc/list_workspace_folder_summaries_cmd', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}', credentials: 'same-origin' });
			return res.ok && (await res.json()).some((s) => s.rootPath === root);
		},
		root,
		TIMEOUT
	);
});

/** The names of the first `count` rows drawn, in row order. */
const firstRows = (page, count) =>
	page.evaluate((count) => {
		const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].sort(
			(a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex'))
		);
		return rows.slice(0, count).map((r) => r.getAttribute('data-path').split('/').pop());
	}, count);

async function waitForFirstRows(page, expected, why) {
	await page
		.waitForFunction(
			(expected) => {
				const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].sort(
					(a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex'))
				);
				return JSON.stringify(rows.slice(0, expected.length).map((r) => r.getAttribute('data-path').split('/').pop())) === JSON.stringify(expected);
			},
			expected,
			{ timeout: 60_000 }
		)
		.catch(async () => assert.fail(`expected first rows ${JSON.stringify(expected)}, saw ${JSON.stringify(await firstRows(page, expected.length))}; ${why()}`));
}

test('a Workspace Folder of 6,000 files sorts by a number column from its menu, and shows its first rows sorted again after a reload', async () => {
	const { quorex, page, why } = await mainPage();
	const folder = path.join(await testFolder(quorex), 'Crates');
	await mkdir(folder);
	const names = Array.from({ length: 6_000 }, (_, i) => `crate-${String(i).padStart(4, '0')}.txt`);
	for (const name of names) await writeFile(path.join(folder, name), '');
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Crates' });
	await callCore(page, 'reconcile_workspace_cmd', { path: root, allowHashRecovery: false });
	const weight = '7a000000-0000-4000-8000-0000000000a1';
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: weight, name: weight, displayName: 'Weight', propertyType: 'number', config: null });
	// Three crates far down the name order weigh something; the rest are empty and count as 0.
	for (const [name, kg] of [['crate-4321.txt', 8], ['crate-5999.txt', 40], ['crate-0777.txt', 15]]) {
		await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, name), filename: name, propertyId: weight, value: { valueNumber: kg } });
	}
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', `prop_${weight}`], { id: '7a000000-0000-4000-8000-0000000000f2', nameWidth: 220, width: 110 }) });
	await openInExplorerTab(page, root);
	await waitForFirstRows(page, ['crate-0000.txt', 'crate-0001.txt'], why);

	await page.locator(`[role="columnheader"][data-column-id="prop_${weight}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Sort Descending' }).click();
	// The heaviest first, then the empty ones by name.
	await waitForFirstRows(page, ['crate-5999.txt', 'crate-0777.txt', 'crate-4321.txt', 'crate-0000.txt'], why);
	await waitForCell(page, 'crate-5999.txt', `prop_${weight}`, '40', why);

	// The sort saved with the view comes back after a reload: the first row a person sees is the
	// heaviest crate from the start, never the first by name.
	const save = page.getByRole('button', { name: 'Save view' });
	await save.click();
	await save.waitFor({ state: 'hidden', timeout: 15_000 });
	await page.addInitScript((prefix) => {
		const seen = (window.__firstRowsSeen = []);
		new MutationObserver(() => {
			const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')];
			const first = (rows.find((r) => r.getAttribute('aria-rowindex') === '1') ?? rows[0])?.getAttribute('data-path');
			const name = first?.startsWith(prefix) ? first.slice(prefix.length) : null;
			if (name !== null && seen.at(-1) !== name) seen.push(name);
		}).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-path', 'aria-rowindex'] });
	}, `${root}/`);
	await page.reload();
	await waitForFirstRows(page, ['crate-5999.txt', 'crate-0777.txt', 'crate-4321.txt', 'crate-0000.txt'], why);
	await waitForCell(page, 'crate-5999.txt', `prop_${weight}`, '40', why);
	assert.deepEqual(await page.evaluate(() => window.__firstRowsSeen), ['crate-5999.txt'], why());
});
