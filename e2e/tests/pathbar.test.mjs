import assert from 'node:assert/strict';
import { mkdir, mkdtemp, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openMainPage, sharedBrowser } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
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

	const { page, why } = await openMainPage(t, browser());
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

	// A missing folder shows "Invalid path" with the core's text; the pane stays.
	await bar.getByRole('button', { name: 'Type a path' }).click();
	await field.fill(path.join(root, 'missing'));
	await field.press('Enter');
	const alert = page.getByRole('dialog').filter({ hasText: 'Invalid path' });
	await alert.waitFor(TIMEOUT);
	assert.match(await alert.textContent(), /Directory does not exist/);
	await alert.getByRole('button').last().click();
	await alert.waitFor({ state: 'detached', ...TIMEOUT });
	await waitForNames(page, ['in-bravo.txt'], why);

	// A file is no folder either.
	await bar.getByRole('button', { name: 'Type a path' }).click();
	await field.fill(path.join(bravo, 'in-bravo.txt'));
	await field.press('Enter');
	await alert.waitFor(TIMEOUT);
	assert.match(await alert.textContent(), /Path is not a directory/);
	await alert.getByRole('button').last().click();
	await alert.waitFor({ state: 'detached', ...TIMEOUT });

	// Back, then Forward (shown now), then Alt+Left from the listing.
	await bar.getByRole('button', { name: 'Go Back' }).click();
	await waitForNames(page, ['in-alpha.txt'], why);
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
