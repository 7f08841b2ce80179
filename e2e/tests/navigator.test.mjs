import assert from 'node:assert/strict';
import { mkdir, mkdtemp, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };
const HOME_FOLDERS = ['Home', 'Desktop', 'Documents', 'Downloads', 'Pictures', 'Videos'];

const navigator = (page) => page.getByTestId('navigator');
const navRow = (page, key) => navigator(page).locator(`[data-navigator-row="${key}"]`);

/** The labels of the Navigator's top-level favourite rows, in order. */
const favoriteLabels = (page) =>
	navigator(page)
		.locator('.favorites [data-navigator-row^="favorite:"] .nav-row__label')
		.allTextContents();

test('the Navigator lists the drives and the six home folders, and a row opens its folder', async (t) => {
	const { page, errors, why } = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			const folders = { DESKTOP: 'Desktop', DOCUMENTS: 'Documents', DOWNLOAD: 'Downloads', PICTURES: 'Pictures', VIDEOS: 'Videos' };
			for (const name of Object.values(folders)) await mkdir(path.join(dirs.HOME, name), { recursive: true });
			// The system folders come from the XDG user directories.
			const lines = Object.entries(folders).map(([key, name]) => `XDG_${key}_DIR="$HOME/${name}"`);
			await writeFile(path.join(dirs.XDG_CONFIG_HOME, 'user-dirs.dirs'), lines.join('\n') + '\n');
			await writeFile(path.join(dirs.HOME, 'Documents', 'letter.txt'), 'dear');
		}
	});
	await navigator(page).waitFor(TIMEOUT);

	const drives = await callCore(page, 'get_drives_cmd');
	assert.ok(drives.length > 0, 'the core reports at least one drive');
	for (const drive of drives) {
		const row = navRow(page, `drive:${drive.path}`);
		await row.waitFor(TIMEOUT).catch(() => assert.fail(`no Navigator row for drive ${drive.path}; ${why()}`));
		assert.equal((await row.locator('.nav-row__label').textContent()).trim(), drive.label || drive.path);
		assert.equal(await row.locator('svg.qrx-icon').count() > 0, true, `drive ${drive.path} shows an icon`);
	}

	const system = await callCore(page, 'get_system_paths_cmd');
	await page.waitForFunction((n) => document.querySelectorAll('.favorites [data-navigator-row^="favorite:"]').length >= n, HOME_FOLDERS.length, TIMEOUT);
	assert.deepEqual(await favoriteLabels(page), HOME_FOLDERS);
	assert.deepEqual(Object.keys(system).sort(), ['desktop', 'documents', 'downloads', 'home', 'pictures', 'videos']);
	for (const key of Object.keys(system)) assert.equal(await navRow(page, `favorite:sys-${key}`).isDisabled(), false, `${key} has its system folder`);

	await navRow(page, 'favorite:sys-documents').click();
	await waitForNames(page, ['letter.txt'], why);
	await page.waitForFunction(() => document.querySelector('[data-navigator-row="favorite:sys-documents"]')?.getAttribute('aria-current') === 'location', null, TIMEOUT);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('Pin to Favorites on a folder shows it under Favorites, still there after a reload', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-navigator-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await mkdir(path.join(folder, 'projects'));
	await writeFile(path.join(folder, 'projects', 'plan.md'), '# plan');
	await writeFile(path.join(folder, 'readme.txt'), 'hi');

	const { page, errors, why } = await openMainPage(t, browser(), { explorer: folder });
	await waitForNames(page, ['projects', 'readme.txt'], why);
	await navigator(page).waitFor(TIMEOUT);

	await page.locator(`[role="row"][data-path="${path.join(folder, 'projects')}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Pin to Favorites' }).click();
	await page.getByRole('menuitem', { name: 'Top level' }).click();
	await page.waitForFunction(() => [...document.querySelectorAll('.favorites .nav-row__label')].some((l) => l.textContent === 'projects'), null, TIMEOUT)
		.catch(() => assert.fail(`the pinned folder is not under Favorites; ${why()}`));
	assert.deepEqual(await favoriteLabels(page), [...HOME_FOLDERS, 'projects']);

	await page.reload();
	await navigator(page).waitFor(TIMEOUT);
	await page.waitForFunction(() => [...document.querySelectorAll('.favorites .nav-row__label')].some((l) => l.textContent === 'projects'), null, TIMEOUT)
		.catch(() => assert.fail(`the pinned folder is gone after a reload; ${why()}`));
	assert.deepEqual(await favoriteLabels(page), [...HOME_FOLDERS, 'projects']);

	// The row opens the pinned folder.
	await navigator(page).getByText('projects', { exact: true }).click();
	await waitForNames(page, ['plan.md'], why);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test("the folder picker opened from a favourite's Browse goes up with Up", async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-navigator-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const child = path.join(folder, 'child');
	await mkdir(child);
	await writeFile(path.join(child, 'inside.txt'), 'x');

	const { page, errors, why } = await openMainPage(t, browser(), { explorer: folder });
	await waitForNames(page, ['child'], why);
	await navigator(page).waitFor(TIMEOUT);
	await page.locator(`[role="row"][data-path="${child}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Pin to Favorites' }).click();
	await page.getByRole('menuitem', { name: 'Top level' }).click();
	const pinned = navigator(page).locator('.favorites [data-navigator-row^="favorite:"]', { hasText: 'child' });
	await pinned.waitFor(TIMEOUT);

	await pinned.click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Edit Favorite' }).click();
	await page.getByRole('button', { name: 'Browse', exact: true }).click();
	const picker = page.locator('[data-folder-picker]');
	await picker.locator(`[role="row"][data-path="${path.join(child, 'inside.txt')}"]`).waitFor({ state: 'attached', ...TIMEOUT }).catch(() => {});
	await picker.getByRole('button', { name: 'Go Up' }).click();
	await picker
		.locator(`[role="row"][data-path="${child}"]`)
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`the picker did not show the parent folder after Up; ${why()}`));
	assert.equal((await picker.locator('[data-preview-path]').textContent()).trim(), folder, why());
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('a pin the Navigator shows survives a reload made at once, while the core is slow to answer', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-navigator-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await mkdir(path.join(folder, 'quick'));

	const { page, why } = await openMainPage(t, browser(), { explorer: folder });
	await waitForNames(page, ['quick'], why);
	await navigator(page).waitFor(TIMEOUT);
	// The session's reads answer late, so the pin's write is still under way at the reload.
	const isStoreRead = (url) => decodeURIComponent(new URL(url).pathname) === '/ipc/plugin:store|get';
	await page.route(isStoreRead, async (route) => {
		await new Promise((r) => setTimeout(r, 1_500));
		await route.continue().catch(() => {});
	});

	await page.locator(`[role="row"][data-path="${path.join(folder, 'quick')}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Pin to Favorites' }).click();
	await page.getByRole('menuitem', { name: 'Top level' }).click();
	await navigator(page).locator('.favorites .nav-row__label', { hasText: 'quick' }).waitFor(TIMEOUT);
	// The reload comes while the pin's write still waits for its read; the next page reads at speed.
	await page.unroute(isStoreRead);
	await page.reload();
	await navigator(page).waitFor(TIMEOUT);
	await page
		.waitForFunction(() => [...document.querySelectorAll('.favorites .nav-row__label')].some((l) => l.textContent === 'quick'), null, TIMEOUT)
		.catch(() => assert.fail(`the pin is gone after a reload made at once; ${why()}`));
});

test('a system favourite whose folder the home lacks is drawn unavailable, as one the system does not name', async (t) => {
	const { page, why } = await openMainPage(t, browser());
	await navigator(page).waitFor(TIMEOUT);
	const system = await callCore(page, 'get_system_paths_cmd');
	assert.equal(system.desktop, undefined, `the home has no Desktop, yet the core names ${system.desktop}`);
	const desktop = navRow(page, 'favorite:sys-desktop');
	await desktop.waitFor(TIMEOUT);
	assert.equal(await desktop.isDisabled(), true, why());
	assert.equal(await navRow(page, 'favorite:sys-documents').isDisabled(), true);
	assert.equal(await navRow(page, 'favorite:sys-home').isDisabled(), false);
	// Its menu still opens, so the favourite can be given a path or removed.
	// force: Playwright would wait for the aria-disabled row to be enabled.
	await desktop.click({ button: 'right', force: true });
	const menu = page.getByRole('menu', { name: 'Favorite options' });
	await menu.waitFor(TIMEOUT);
	await menu.getByRole('menuitem', { name: 'Remove from Favorites' }).click();
	await desktop.waitFor({ state: 'detached', ...TIMEOUT });
});

test('the Recents panel lists the folders visited, newest first, follows a rename, opens a row and keeps its list after a reload', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-recents-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await mkdir(path.join(folder, 'projects'));
	await writeFile(path.join(folder, 'projects', 'plan.md'), '# plan');

	const { page, why } = await openMainPage(t, browser(), { explorer: folder });
	await waitForNames(page, ['projects'], why);
	const bar = page.locator('[data-module-tab-bar][data-position="left"]').first();
	await bar.getByRole('button', { name: 'Module options' }).click();
	await page.getByRole('menuitem', { name: 'Add module' }).click();
	await page.getByRole('menuitem', { name: 'Recents', exact: true }).click();
	const recents = page.locator('[data-recents-module]');
	const names = () => recents.locator('.recents__name').allTextContents();
	const waitForRecents = (want, step) =>
		page
			.waitForFunction(
				(w) => JSON.stringify([...document.querySelectorAll('[data-recents-module] .recents__name')].map((n) => n.textContent).slice(0, w.length)) === JSON.stringify(w),
				want,
				TIMEOUT
			)
			.catch(async () => assert.fail(`${step}: Recents reads ${JSON.stringify(await names())}; ${why()}`));
	// The folder the window opened at was restored, not visited.
	await recents.getByText('No recent items yet.').waitFor(TIMEOUT).catch(() => assert.fail(`no empty list; ${why()}`));
	await recents.getByText('Navigate to folders or open files to see them here.').waitFor(TIMEOUT);

	await page.locator(`[role="row"][data-path="${path.join(folder, 'projects')}"]`).dblclick();
	await waitForNames(page, ['plan.md'], why);
	await waitForRecents(['projects'], 'after opening projects');
	await page.getByRole('toolbar', { name: 'Path bar' }).getByRole('button', { name: 'Go Up' }).click();
	await waitForNames(page, ['projects'], why);
	await waitForRecents([path.basename(folder), 'projects'], 'after going up');
	const row = recents.locator(`[data-recent-path="${path.join(folder, 'projects')}"]`);
	assert.equal(await row.getAttribute('title'), path.join(folder, 'projects'));
	assert.equal((await row.locator('.recents__parent').textContent()).trim(), folder);
	assert.equal((await row.locator('.recents__age').textContent()).trim(), 'Just now');

	// A row opens its folder in the pane.
	await recents.locator(`[data-recent-path="${path.join(folder, 'projects')}"]`).click();
	await waitForNames(page, ['plan.md'], why);
	await waitForRecents(['projects', path.basename(folder)], 'after opening projects from its row');
	await page.getByRole('toolbar', { name: 'Path bar' }).getByRole('button', { name: 'Go Up' }).click();
	await waitForNames(page, ['projects'], why);

	// A folder renamed in the explorer is renamed in the list, not added again.
	await page.locator(`[role="row"][data-path="${path.join(folder, 'projects')}"]`).click();
	await page.keyboard.press('F2');
	await page.getByRole('textbox', { name: 'New name' }).waitFor(TIMEOUT);
	await page.keyboard.press('Control+a');
	await page.keyboard.type('plans', { delay: 40 });
	await page.keyboard.press('Enter');
	await waitForNames(page, ['plans'], why);
	await waitForRecents([path.basename(folder), 'plans'], 'after the rename');

	await page.reload();
	await page.locator('[data-recents-module]').waitFor(TIMEOUT);
	await waitForRecents([path.basename(folder), 'plans'], 'after a reload');
	assert.equal(await recents.locator('.recents__name', { hasText: 'projects' }).count(), 0, 'the old name is gone');
});

/** Presses a Navigator row and drags it to the lower half of another, as a person drags. */
async function dragRowBelow(page, from, to) {
	const a = await from.boundingBox();
	const b = await to.boundingBox();
	await page.mouse.move(a.x + 30, a.y + a.height / 2);
	await page.mouse.down();
	await page.mouse.move(a.x + 30, a.y + a.height / 2 + 12, { steps: 4 });
	await page.mouse.move(b.x + 30, b.y + b.height * 0.75, { steps: 12 });
	await page.waitForTimeout(100);
	await page.mouse.up();
}

test('Favorites and Workspaces rows reorder by dragging the row, and keep their order after a reload', async (t) => {
	const { page, errors, why } = await openMainPage(t, browser());
	await navigator(page).waitFor(TIMEOUT);
	const homeRow = navRow(page, 'favorite:sys-home');
	await homeRow.waitFor(TIMEOUT);
	await dragRowBelow(page, homeRow, navRow(page, 'favorite:sys-documents'));
	const moved = ['Desktop', 'Documents', 'Home', 'Downloads', 'Pictures', 'Videos'];
	await page.waitForFunction((want) => [...document.querySelectorAll('.favorites [data-navigator-row^="favorite:"] .nav-row__label')].map((l) => l.textContent).join() === want.join(), moved, TIMEOUT)
		.catch(async () => assert.fail(`the dragged favourite did not move: ${await favoriteLabels(page)}; ${why()}`));

	const { home } = await callCore(page, 'get_system_paths_cmd');
	const roots = [];
	for (const name of ['Alpha', 'Beta']) {
		const folder = path.join(home, name);
		await mkdir(folder);
		const root = await realpath(folder);
		await callCore(page, 'init_workspace_cmd', { path: root, name });
		roots.push(root);
	}
	await page.reload();
	await navigator(page).waitFor(TIMEOUT);
	assert.deepEqual(await favoriteLabels(page), moved, 'the new order is kept');
	await page.locator('[data-module-tab-bar]').filter({ has: page.getByLabel('Navigator', { exact: true }) }).getByRole('button', { name: 'Module options' }).first().click();
	await page.getByRole('menuitemcheckbox', { name: 'Show Workspaces' }).or(page.getByRole('menuitem', { name: 'Show Workspaces' })).first().click();
	await page.keyboard.press('Escape');
	const workspaceLabels = () => navigator(page).locator('[data-navigator-row^="workspace:"] .nav-row__label').allTextContents();
	await navRow(page, `workspace:${roots[1]}`).waitFor(TIMEOUT);
	const before = await workspaceLabels();
	const [first, second] = before[0] === 'Alpha' ? roots : [...roots].reverse();
	await dragRowBelow(page, navRow(page, `workspace:${first}`), navRow(page, `workspace:${second}`));
	const after = [...before].reverse();
	await page.waitForFunction((want) => [...document.querySelectorAll('[data-navigator-row^="workspace:"] .nav-row__label')].map((l) => l.textContent).join() === want.join(), after, TIMEOUT)
		.catch(async () => assert.fail(`the dragged Workspace Folder did not move: ${await workspaceLabels()}; ${why()}`));
	await page.reload();
	await navRow(page, `workspace:${roots[1]}`).waitFor(TIMEOUT);
	assert.deepEqual(await workspaceLabels(), after, 'the Workspaces order is kept');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});
