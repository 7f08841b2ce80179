import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mkdtemp, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { openMainPage, sharedBrowser } from '../lib/page.mjs';
import { waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();

const TIMEOUT = { timeout: 15_000 };

const tabOrder = (page) =>
	page.evaluate(() => [...document.querySelectorAll('[data-center-tab]')].map((t) => t.getAttribute('data-center-tab')));

test('tab bars name the folder, reorder by drag, and carry the dock toggle and window buttons', async (t) => {
	const { quorex, page, errors, why } = await openMainPage(t, browser(), { viewport: { width: 1600, height: 900 }, ready: false });
	await page
		.waitForFunction(() => document.querySelectorAll('[data-center-tab]').length === 1, undefined, TIMEOUT)
		.catch(() => assert.fail(`no first tab; ${why()}`));

	// The first tab shows the home folder under its system name, with the path as title.
	const first = page.locator('[data-center-tab]').first();
	assert.equal(await first.locator('.center-tab__label').textContent(), 'Home', why());
	const home = await page.locator('[data-pane-path]').first().getAttribute('data-pane-path');
	assert.ok((await first.locator('[data-tab-handle]').getAttribute('title')).endsWith(`\n${home}`));

	// Dragging the first of three tabs to the end of its bar reorders it.
	for (const n of [2, 3]) {
		await page.locator('[data-center-new-tab]').first().click();
		await page.waitForFunction((count) => document.querySelectorAll('[data-center-tab]').length === count, n, TIMEOUT);
	}
	const before = await tabOrder(page);
	const from = await page.locator(`[data-center-tab="${before[0]}"] [data-tab-handle]`).boundingBox();
	const last = await page.locator(`[data-center-tab="${before[2]}"]`).boundingBox();
	const target = { x: last.x + last.width - 4, y: last.y + last.height / 2 };
	await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
	await page.mouse.down();
	for (let i = 1; i <= 12; i++)
		await page.mouse.move(from.x + ((target.x - from.x) * i) / 12, from.y + ((target.y - from.y) * i) / 12);
	await page.mouse.up();
	await page.waitForFunction(
		(id) => [...document.querySelectorAll('[data-center-tab]')].at(-1)?.getAttribute('data-center-tab') === id,
		before[0],
		TIMEOUT
	);
	assert.deepEqual(await tabOrder(page), [before[1], before[2], before[0]]);

	// The window buttons sit in the right dock, and move to the tab bar once the dock is hidden.
	const rightDock = page.locator('[data-module-panel="right"]');
	const bar = page.locator('[data-center-tab-bar]').first();
	assert.equal(await rightDock.locator('[data-window-controls]').count(), 1, why());
	assert.equal(await bar.locator('[data-window-controls]').count(), 0);
	await rightDock.getByRole('button', { name: 'Hide Right Dock' }).click();
	await rightDock.waitFor({ state: 'detached', ...TIMEOUT });
	await bar.getByRole('button', { name: 'Show Right Dock' }).waitFor(TIMEOUT);
	assert.equal(await bar.locator('[data-window-controls]').count(), 1);
	await bar.getByRole('button', { name: 'Show Right Dock' }).click();
	await rightDock.waitFor({ state: 'attached', ...TIMEOUT });
	assert.equal(await bar.locator('[data-window-controls]').count(), 0);
});

test('the title bar opens the window menu with the mouse and with F10, and its items act and follow the window', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-window-menu-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const { page, errors, why } = await openMainPage(t, browser(), { viewport: { width: 1600, height: 900 }, explorer: folder });
	await page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	const menus = page.getByRole('menu');
	const rootMenu = page.getByRole('menu', { name: 'Window menu' });
	// A row's name is its label, then its shortcut when it has one.
	const item = (name) => page.getByRole('menuitem', { name: new RegExp(`^${name}( |$)`) });
	const check = (name) => page.getByRole('menuitemcheckbox', { name, exact: true });
	const rightDock = page.locator('[data-module-panel="right"]');

	// With the mouse: the button beside the window buttons shows File, Edit and View.
	await rightDock.getByRole('button', { name: 'Window menu' }).click();
	await rootMenu.waitFor(TIMEOUT).catch(() => assert.fail(`no window menu; ${why()}`));
	assert.deepEqual((await rootMenu.getByRole('menuitem').allTextContents()).map((s) => s.trim()), ['File', 'Edit', 'View']);
	await item('File').click();
	await item('New Folder').waitFor(TIMEOUT);
	assert.equal(await item('New Folder').getAttribute('aria-disabled'), null, 'an Explorer folder is open');
	assert.equal(await item('Close Tab').getAttribute('aria-disabled'), null);
	assert.match(await item('Close Window').textContent(), /Ctrl\+Shift\+W/);
	await item('View').hover();
	await check('Right Dock').waitFor(TIMEOUT);
	assert.equal(await check('Left Dock').getAttribute('aria-checked'), 'true');
	assert.equal(await check('Right Dock').getAttribute('aria-checked'), 'true');
	await check('Right Dock').click();
	await rightDock.waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await menus.count(), 0, 'choosing an item closes the menu');

	// With the keyboard: F10 opens it (now beside the buttons in the tab bar), arrows choose.
	const press = async (key) => {
		await page.keyboard.press(key);
		await page.evaluate(() => new Promise(requestAnimationFrame));
	};
	/** Moves down the open menu until the row a person sees highlighted starts with `label`. */
	const highlight = async (label) => {
		for (let i = 0; i < 8; i++) {
			const focused = await page.evaluate(() => document.activeElement?.closest('[role^="menuitem"]')?.textContent?.trim() ?? '');
			if (focused.startsWith(label)) return;
			await press('ArrowDown');
		}
		assert.fail(`no row ${label} was reached`);
	};
	await page.locator('[data-center-tab-bar] [data-window-menu-button]').waitFor(TIMEOUT);
	// The pointer rests away from where the menus open, so the rows it would hover stay out of it.
	await page.mouse.move(400, 700);
	await press('F10');
	await rootMenu.waitFor(TIMEOUT);
	await highlight('View');
	await press('ArrowRight');
	await check('Right Dock').waitFor(TIMEOUT);
	assert.equal(await check('Right Dock').getAttribute('aria-checked'), 'false', 'the menu reads the docks as it opens');
	await highlight('Right Dock');
	await press('Enter');
	await rightDock.waitFor({ state: 'attached', ...TIMEOUT });
	assert.equal(await menus.count(), 0);

	// File's New Folder asks for the name and makes the folder in the open one.
	await press('F10');
	await rootMenu.waitFor(TIMEOUT);
	await highlight('File');
	await press('ArrowRight');
	await highlight('New Folder');
	await press('Enter');
	await page.getByPlaceholder('Enter folder name').waitFor(TIMEOUT).catch(() => assert.fail(`New Folder opened no dialog; ${why()}`));
	await page.keyboard.type('minutes', { delay: 30 });
	await page.keyboard.press('Enter');
	await waitForNames(page, ['minutes'], why);
	assert.ok((await stat(path.join(folder, 'minutes'))).isDirectory());
	assert.deepEqual(errors, [], why());
});
