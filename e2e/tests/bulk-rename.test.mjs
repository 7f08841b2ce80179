import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openMainPage, sharedBrowser } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { makeWorkspaceFolder, waitForCell } from '../lib/workspace.mjs';

const browser = sharedBrowser();

const TIMEOUT = { timeout: 15_000 };
const NOTE = '7c000000-0000-4000-8000-0000000000b1';

test('Bulk Rename… renames three files with a pattern and a template, and Undo in the toast restores them', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-bulk-rename-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	for (const name of ['a.jpg', 'b.jpg', 'c.jpg']) await writeFile(path.join(folder, name), name);

	const { page, errors, why } = await openMainPage(t, browser(), { explorer: folder });
	await waitForNames(page, ['a.jpg', 'b.jpg', 'c.jpg'], why);
	const row = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);

	await row('a.jpg').click();
	await row('c.jpg').click({ modifiers: ['Shift'] });
	await row('b.jpg').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Bulk Rename…' }).click();

	const dialog = page.getByRole('dialog');
	await dialog.getByText('Preview one transformation across 3 selected items.').waitFor(TIMEOUT);
	await dialog.getByRole('textbox', { name: 'Match' }).fill('^.*$');
	// A variable chosen from the menu goes where the cursor is.
	const replace = dialog.getByRole('textbox', { name: 'Replace' });
	await replace.fill('img-');
	await dialog.getByRole('button', { name: 'Variables' }).click();
	await page.getByRole('menuitem', { name: 'File', exact: true }).click();
	await page.getByRole('menuitem', { name: 'Index' }).click();
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Replace', undefined, TIMEOUT);
	assert.equal(await replace.inputValue(), 'img-{{file.index}}');
	await replace.fill('img-{{file.index|pad:3}}');
	const rename = dialog.getByRole('button', { name: 'Rename 3 of 3' });
	await page
		.waitForFunction(
			() => {
				const button = [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent?.trim() === 'Rename 3 of 3');
				return button && !button.disabled;
			},
			undefined,
			TIMEOUT
		)
		.catch(async () => assert.fail(`Rename 3 of 3 never became ready: ${await dialog.innerText()}; ${why()}`));
	const proposed = await dialog.locator('tr[data-row-id]').evaluateAll((rows) => rows.map((r) => [...r.querySelectorAll('td')].map((c) => c.innerText.trim())));
	assert.deepEqual(proposed, [
		['a.jpg', 'img-001.jpg', 'Rename'],
		['b.jpg', 'img-002.jpg', 'Rename'],
		['c.jpg', 'img-003.jpg', 'Rename']
	]);
	assert.equal(await dialog.getByText('3 will be renamed; 0 unchanged or excluded.').count(), 1);
	if (process.env.BULK_RENAME_SCREENSHOT) await dialog.screenshot({ path: process.env.BULK_RENAME_SCREENSHOT });

	await rename.click();
	await waitForNames(page, ['img-001.jpg', 'img-002.jpg', 'img-003.jpg'], why);
	await dialog.waitFor({ state: 'detached', ...TIMEOUT });
	assert.ok(existsSync(path.join(folder, 'img-002.jpg')));

	await page.getByText('Renamed 3 items').waitFor(TIMEOUT);
	await page.getByRole('button', { name: 'Undo', exact: true }).click();
	await waitForNames(page, ['a.jpg', 'b.jpg', 'c.jpg'], why);
	await page.getByText('Bulk Rename undone').waitFor(TIMEOUT);
	assert.ok(existsSync(path.join(folder, 'b.jpg')));
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('a Workspace value typed into a renamed file\'s cell as the Bulk Rename dialog fades out is saved, and follows Undo', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser(), { viewport: { width: 1400, height: 800 } });
	const folder = await makeWorkspaceFolder(page, quorex.dirs.HOME, ['a.txt', 'b.txt'], [{ id: NOTE, name: 'Note', type: 'text' }]);
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	const row = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);
	await row('a.txt').locator('.details__name-text').click();
	await row('b.txt').locator('.details__name-text').click({ modifiers: ['Shift'] });
	await row('b.txt').locator('.details__name-text').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Bulk Rename…' }).click();
	const dialog = page.getByRole('dialog');
	await dialog.getByRole('textbox', { name: 'Match' }).fill('^');
	await dialog.getByRole('textbox', { name: 'Replace' }).fill('n-');
	await page.waitForFunction(() => [...document.querySelectorAll('[role="dialog"] button')].some((b) => b.textContent?.trim() === 'Rename 2 of 2' && !b.disabled), undefined, TIMEOUT);
	await dialog.getByRole('button', { name: 'Rename 2 of 2' }).click();
	await waitForNames(page, ['n-a.txt', 'n-b.txt'], why);
	// The cell is pressed as soon as the fading dialog lets the press through, and typed key by key.
	await row('n-b.txt').locator(`[role="gridcell"][data-column-id="prop_${NOTE}"]`).click();
	await page.getByRole('textbox', { name: 'Note', exact: true }).waitFor(TIMEOUT);
	await page.keyboard.type('kept', { delay: 60 });
	await page.keyboard.press('Enter');
	await waitForCell(page, 'n-b.txt', `prop_${NOTE}`, 'kept', why);
	await page.getByRole('button', { name: 'Undo', exact: true }).click();
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	await waitForCell(page, 'b.txt', `prop_${NOTE}`, 'kept', why);
	await page.reload();
	await waitForCell(page, 'b.txt', `prop_${NOTE}`, 'kept', why);
});
