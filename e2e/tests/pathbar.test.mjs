import assert from 'node:assert/strict';
import { mkdir, mkdtemp, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { centerTabCount, openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };

test('the path bar takes a typed folder, refuses a missing one, and goes Back, Forward and Alt+Left', async (t) => {
	const root = await realpath(await mkdtemp(path.join(tmpdir(), 'quorex-pathbar-')));
	t.after(() => rm(root, { recursive: true, force: true }));
	const alpha = path.join(root, 'alpha');
	const bravo = path.join(root, 'bravo');
	await mkdir(alpha);
	await mkdir(bravo);
	await writeFile(path.join(alpha, 'in-alpha.txt'), 'a');
	await writeFile(path.join(bravo, 'in-bravo.txt'), 'b');

	const { page, why } = await mainPage();
	await openInExplorerTab(page, alpha);
	await waitForNames(page, ['in-alpha.txt'], why);

	const bar = page.getByRole('toolbar', { name: 'Path bar' });
	await bar.waitFor(TIMEOUT);
	// The current folder is the last, emphasised crumb; Forward is not shown without forward history.
	const current = bar.locator('[aria-current="location"]');
	assert.equal((await current.textContent()).trim(), 'alpha');
	assert.equal(await current.locator('svg[data-icon]').count(), 1, 'the crumb draws its folder icon');
	assert.equal(await bar.getByRole('button', { name: 'Go Forward' }).count(), 0);

	// A typed folder is listed.
	await bar.getByRole('button', { name: 'Type a path' }).click();
	const field = bar.getByRole('textbox', { name: 'Path' });
	assert.equal(await field.inputValue(), alpha);
	await field.fill(bravo);
	await field.press('Enter');
	await waitForNames(page, ['in-bravo.txt'], why);
	await bar.locator('[aria-current="location"]', { hasText: 'bravo' }).waitFor(TIMEOUT);

	// A missing folder shows "Invalid path" with the core's text; the pane stays, and the typed text
	// comes back into the field, where a person mends it.
	await bar.getByRole('button', { name: 'Type a path' }).click();
	const typo = path.join(root, 'alphx');
	await page.keyboard.press('Control+A');
	await page.keyboard.type(typo, { delay: 15 });
	await page.keyboard.press('Enter');
	const alert = page.getByRole('dialog').filter({ hasText: 'Invalid path' });
	await alert.waitFor(TIMEOUT);
	assert.match(await alert.textContent(), /Directory does not exist/);
	await alert.getByRole('button').last().click();
	await alert.waitFor({ state: 'detached', ...TIMEOUT });
	await waitForNames(page, ['in-bravo.txt'], why);
	await page
		.waitForFunction((typed) => document.activeElement?.getAttribute('aria-label') === 'Path' && document.activeElement.value === typed, typo, TIMEOUT)
		.catch(async () => assert.fail(`the field holds ${JSON.stringify(await field.inputValue().catch(() => null))}; ${why()}`));
	await page.keyboard.press('Backspace');
	await page.keyboard.type('a', { delay: 15 });
	await page.keyboard.press('Enter');
	await waitForNames(page, ['in-alpha.txt'], why);
	await bar.locator('[aria-current="location"]', { hasText: 'alpha' }).waitFor(TIMEOUT);
	await bar.getByRole('button', { name: 'Go Back' }).click();
	await waitForNames(page, ['in-bravo.txt'], why);

	// A file is no folder either.
	await bar.getByRole('button', { name: 'Type a path' }).click();
	await field.fill(path.join(bravo, 'in-bravo.txt'));
	await field.press('Enter');
	await alert.waitFor(TIMEOUT);
	assert.match(await alert.textContent(), /Path is not a directory/);
	await alert.getByRole('button').last().click();
	await alert.waitFor({ state: 'detached', ...TIMEOUT });
	// Leaving the refused text unchanged drops it without asking again.
	await page.waitForFunction((typed) => document.activeElement?.value === typed, path.join(bravo, 'in-bravo.txt'), TIMEOUT);

	// Back, then Forward (shown now), then Alt+Left from the listing.
	await bar.getByRole('button', { name: 'Go Back' }).click();
	await waitForNames(page, ['in-alpha.txt'], why);
	assert.equal(await alert.count(), 0, 'leaving the refused text asked again');
	await bar.getByRole('button', { name: 'Go Forward' }).click();
	await waitForNames(page, ['in-bravo.txt'], why);
	await page.locator('[role="grid"]').click({ position: { x: 200, y: 200 } });
	await page.keyboard.press('Alt+ArrowLeft');
	await waitForNames(page, ['in-alpha.txt'], why);

	// Go to Path (Ctrl+G) opens the typed-path field on the current folder; Escape leaves it.
	await page.keyboard.press('Control+g');
	await field.waitFor(TIMEOUT);
	assert.equal(await field.inputValue(), alpha);
	await field.press('Escape');
	await field.waitFor({ state: 'detached', ...TIMEOUT });
	await waitForNames(page, ['in-alpha.txt'], why);

	// Up goes to the parent, whose crumb is now the current one.
	await bar.getByRole('button', { name: 'Go Up' }).click();
	await waitForNames(page, ['alpha', 'bravo'], why);
	await bar.locator('[aria-current="location"]', { hasText: path.basename(root) }).waitFor(TIMEOUT);
});

test('Back to a folder removed since shows its error and none of the rows of the folder before it', async (t) => {
	const root = await realpath(await mkdtemp(path.join(tmpdir(), 'quorex-pathbar-')));
	t.after(() => rm(root, { recursive: true, force: true }));
	const gone = path.join(root, 'gone');
	await mkdir(gone);
	await writeFile(path.join(gone, 'inside.txt'), 'a');
	await writeFile(path.join(root, 'beside.txt'), 'b');

	const { page, why } = await mainPage();
	await openInExplorerTab(page, gone);
	await waitForNames(page, ['inside.txt'], why);
	const bar = page.getByRole('toolbar', { name: 'Path bar' });
	await bar.getByRole('button', { name: 'Go Up' }).click();
	await waitForNames(page, ['gone', 'beside.txt'], why);

	await rm(gone, { recursive: true });
	await waitForNames(page, ['beside.txt'], why);
	await bar.getByRole('button', { name: 'Go Back' }).click();
	const error = page.getByRole('region', { name: 'Files' }).getByRole('alert');
	await error.waitFor(TIMEOUT).catch(() => assert.fail(`the removed folder shows no error; ${why()}`));
	assert.match(await error.textContent(), /Could not load this folder/);
	await bar.locator('[aria-current="location"]', { hasText: 'gone' }).waitFor(TIMEOUT);
	await page.waitForTimeout(500);
	assert.equal(await page.locator('[role="grid"] [role="row"][data-path]').count(), 0, 'rows of the folder before are still listed');
	assert.equal(await page.getByText('Loading folder…').count(), 0, 'the pane still says it is loading');
});

test('after the path bar’s "Invalid path" alert and Escape in the field, focus is back on the pane’s grid and keys act there', async (t) => {
	const root = await realpath(await mkdtemp(path.join(tmpdir(), 'quorex-pathbar-')));
	t.after(() => rm(root, { recursive: true, force: true }));
	await writeFile(path.join(root, 'one.txt'), '1');
	await writeFile(path.join(root, 'two.txt'), '2');

	const { page, why } = await mainPage();
	await openInExplorerTab(page, root);
	await waitForNames(page, ['one.txt', 'two.txt'], why);
	const bar = page.getByRole('toolbar', { name: 'Path bar' });
	await bar.getByRole('button', { name: 'Type a path' }).click();
	const field = bar.getByRole('textbox', { name: 'Path' });
	await field.fill(path.join(root, 'missing'));
	await field.press('Enter');
	const alert = page.getByRole('dialog').filter({ hasText: 'Invalid path' });
	await alert.waitFor(TIMEOUT);
	await alert.getByRole('button').last().click();
	await alert.waitFor({ state: 'detached', ...TIMEOUT });
	// The typed text is back in the focused field; Escape leaves it for the grid.
	await page
		.waitForFunction((typed) => document.activeElement?.getAttribute('aria-label') === 'Path' && document.activeElement.value === typed, path.join(root, 'missing'), TIMEOUT)
		.catch(async () => assert.fail(`focus is on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 80))}; ${why()}`));
	await page.keyboard.press('Escape');

	await page
		.waitForFunction(() => document.activeElement?.getAttribute('role') === 'grid', undefined, TIMEOUT)
		.catch(async () => assert.fail(`focus is on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 80))}; ${why()}`));
	await page.keyboard.press('ArrowDown');
	await page.locator('[role="row"][aria-selected="true"]').first().waitFor(TIMEOUT).catch(() => assert.fail(`ArrowDown selected nothing; ${why()}`));
});

test('a middle-click on a row of "Collapsed directories" opens that folder in a new tab and closes the menu', async (t) => {
	const root = await realpath(await mkdtemp(path.join(tmpdir(), 'quorex-pathbar-')));
	t.after(() => rm(root, { recursive: true, force: true }));
	const deep = path.join(root, 'one', 'two', 'three', 'four');
	await mkdir(deep, { recursive: true });
	await writeFile(path.join(deep, 'deep.txt'), 'd');
	await writeFile(path.join(root, 'one', 'in-one.txt'), 'o');

	const { page, why } = await mainPage();
	await openInExplorerTab(page, deep);
	await waitForNames(page, ['deep.txt'], why);
	const tabs = page.locator('[data-center-tab]');
	const before = await centerTabCount(page);

	const bar = page.getByRole('toolbar', { name: 'Path bar' });
	await bar.getByRole('button', { name: 'Collapsed directories' }).click();
	const menu = page.getByRole('menu', { name: 'Collapsed directories' });
	await menu.waitFor(TIMEOUT);
	await menu.getByRole('menuitem', { name: 'one', exact: true }).click({ button: 'middle' });
	await menu.waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail(`the menu stayed open; ${why()}`));
	await page.waitForFunction((n) => document.querySelectorAll('[data-center-tab]').length === n + 1, before, TIMEOUT).catch(() => assert.fail(`no new tab; ${why()}`));
	await tabs.filter({ hasText: /^\s*one\s*$/ }).first().waitFor(TIMEOUT).catch(() => assert.fail(`no tab for "one"; ${why()}`));
	await page.locator(`[role="row"][data-path="${path.join(root, 'one', 'in-one.txt')}"]`).waitFor(TIMEOUT);
	// The tab the menu was opened from still shows its folder.
	await tabs.filter({ hasText: 'four' }).first().click();
	await page.locator(`[role="row"][data-path="${path.join(deep, 'deep.txt')}"]`).waitFor(TIMEOUT);
});
