import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openMainPage, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// The tests that need no seeded home share one program.
const mainPage = sharedMainPage(browser);
const TIMEOUT = { timeout: 15_000 };

const drawnIcons = (locator) => locator.evaluateAll((els) => els.map((el) => `${el.tagName.toLowerCase()} ${el.getAttribute('data-icon')}`));
const missingIcons = (page) => page.locator('.qrx-icon--missing').evaluateAll((els) => els.map((el) => el.getAttribute('data-icon')));

test('the main window on a folder draws its file, tab and window-button icons, late sets included', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-icons-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await mkdir(path.join(folder, 'docs'));
	await writeFile(path.join(folder, 'notes.txt'), 'x');
	// Its glyph comes from a set that loads after the first paint.
	await writeFile(path.join(folder, 'config.toml'), 'x');

	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['docs', 'config.toml', 'notes.txt'], why);

	const rowIcon = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"] .qrx-icon`).first();
	await rowIcon('config.toml').and(page.locator('svg[data-icon="tabler:toml"]')).waitFor(TIMEOUT);
	assert.deepEqual(
		await Promise.all(['docs', 'notes.txt', 'config.toml'].map((name) => rowIcon(name).evaluate((el) => el.tagName.toLowerCase()))),
		['svg', 'svg', 'svg'],
		why()
	);
	const tabIcons = await drawnIcons(page.locator('[data-center-tab] .qrx-icon'));
	assert.ok(tabIcons.length > 0 && tabIcons.every((i) => i.startsWith('svg ')), `tab icons: ${tabIcons}`);
	const buttons = await drawnIcons(page.locator('[data-window-controls] .qrx-icon'));
	assert.deepEqual(buttons, ['svg mdi:window-minimize', 'svg mdi:window-maximize', 'svg mdi:window-close']);
	assert.deepEqual(await missingIcons(page), [], why());
});

test('a chosen glyph of each published first-paint set, named nowhere in the interface, draws on a Favorites row', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-icons-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	// None of these ids is in the sources, so none is in the subsets the first screen draws from.
	const chosen = ['mdi:rocket-launch-outline', 'carbon:chart-bubble-packed', 'iconoir:sea-waves'];
	const favoritesItems = chosen.map((icon, order) => ({ id: `f${order}`, kind: 'location', label: `Pinned ${order}`, path: folder, icon, parentId: null, order }));
	const { page, why } = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			const stateDir = path.join(dirs.QUOREX_HOME, 'state');
			await mkdir(stateDir, { recursive: true });
			await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
			await writeFile(path.join(stateDir, 'session.json'), JSON.stringify({ state: { sessionVersion: 5, savedViewActiveByPaneScope: {}, favoritesItems } }));
		}
	});
	const favorites = page.getByTestId('navigator').locator('.favorites');
	for (const icon of chosen) {
		await favorites
			.locator(`svg[data-icon="${icon}"]`)
			.first()
			.waitFor(TIMEOUT)
			.catch(() => assert.fail(`the Favorites row never drew ${icon}; ${why()}`));
	}
	assert.deepEqual(await missingIcons(page), [], why());
});

test('the settings window draws its window buttons without a placeholder', async () => {
	const { page, quorex, why } = await mainPage();
	await page.goto(new URL('/settings', quorex.url).href);
	const buttons = page.locator('[data-window-controls] .qrx-icon');
	await buttons.first().waitFor(TIMEOUT);
	assert.deepEqual(await drawnIcons(buttons), ['svg mdi:window-minimize', 'svg mdi:window-maximize', 'svg mdi:window-close']);
	assert.deepEqual(await missingIcons(page), [], why());
});
