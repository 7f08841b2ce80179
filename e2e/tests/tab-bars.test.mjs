import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openMainPage, sharedBrowser } from '../lib/page.mjs';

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
