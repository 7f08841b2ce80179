import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openMainPage, sharedBrowser, callCore } from '../lib/page.mjs';
import { openInExplorerTab, selectedNames, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();

const TIMEOUT = { timeout: 15_000 };

/** The center as the page shows it: groups in tree order, each with its tabs' folders. */
function readCenter(page) {
	return page.evaluate(() =>
		[...document.querySelectorAll('[data-center-group]')].map((group) => ({
			id: group.getAttribute('data-center-group'),
			tabs: [...group.querySelectorAll('[data-center-tab]')].map((t) => t.getAttribute('data-center-tab')),
			paths: [...group.querySelectorAll('[data-pane-path]')].map((p) => p.getAttribute('data-pane-path'))
		}))
	);
}

async function waitForTabs(page, count) {
	await page.waitForFunction((n) => document.querySelectorAll('[data-center-tab]').length === n, count, TIMEOUT);
}

/** A stored Layout of one Explorer tab on `folder`. */
function layoutRow(id, name, folder, createdAt) {
	const snapshot = {
		version: 1,
		root: { kind: 'group', id: `${id}-g`, tabIds: [`${id}-t`], activeTabId: `${id}-t` },
		activeGroupId: `${id}-g`,
		tabs: [
			{
				kind: 'explorer',
				id: `${id}-t`,
				pinned: false,
				pane: {
					id: `${id}-p`,
					path: folder,
					historyStack: [folder],
					historyIndex: 0,
					viewMode: 'details',
					sortMode: 'name',
					sortOrder: 'asc',
					sortCriteria: [{ property: 'name', order: 'asc' }],
					filterGroup: null,
					selectedPaths: [],
					groupBy: null,
					groupDirection: 'asc',
					collapsedGroups: [],
					filterScope: 'current',
					showFiles: true,
					activeSavedViewsByScope: {}
				}
			}
		]
	};
	return {
		id,
		name,
		icon: null,
		colorJson: null,
		createdAtUnixMs: createdAt,
		updatedAtUnixMs: createdAt,
		snapshotJson: JSON.stringify(snapshot)
	};
}

test('the center splits, moves tabs, switches Layouts and comes back after a reload', async (t) => {
	const { quorex, page, errors, why } = await openMainPage(t, browser(), { viewport: { width: 1600, height: 900 }, ready: false });
	await waitForTabs(page, 1).catch(() => assert.fail(`the center never showed its first tab; ${why()}`));
	const home = (await readCenter(page))[0].paths[0];
	assert.ok(home && home.startsWith('/'), `the first tab opens a folder: ${home}`);

	// A second tab, then split it off to the right through the tab menu.
	await page.locator('[data-center-new-tab]').first().click();
	await waitForTabs(page, 2);
	await page.locator('[data-center-tab]').nth(1).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Move to New Group' }).hover();
	await page.getByRole('menuitem', { name: 'Right', exact: true }).click();
	await page.waitForFunction(() => document.querySelectorAll('[data-center-group]').length === 2, undefined, TIMEOUT);

	// A third tab in the right group, dragged into the left group's tab bar.
	const [left, right] = await readCenter(page);
	await page.locator(`[data-center-group="${right.id}"] [data-center-new-tab]`).click();
	await waitForTabs(page, 3);
	const moving = (await readCenter(page))[1].tabs.at(-1);
	const handle = page.locator(`[data-center-tab="${moving}"] [data-tab-handle]`);
	const from = await handle.boundingBox();
	const bar = await page.locator(`[data-center-tab-bar="${left.id}"] [role="tablist"]`).boundingBox();
	await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
	await page.mouse.down();
	const target = { x: bar.x + bar.width - 8, y: bar.y + bar.height / 2 };
	for (let i = 1; i <= 12; i++)
		await page.mouse.move(from.x + ((target.x - from.x) * i) / 12, from.y + ((target.y - from.y) * i) / 12);
	await page.mouse.up();
	await page.waitForFunction(
		([groupId, tabId]) => !!document.querySelector(`[data-center-group="${groupId}"] [data-center-tab="${tabId}"]`),
		[left.id, moving],
		TIMEOUT
	);
	const arranged = await readCenter(page);
	assert.deepEqual(
		arranged.map((g) => g.tabs.length),
		[2, 1],
		`after the move: ${JSON.stringify(arranged)}`
	);

	// Another Layout becomes the active one; the reloaded window shows it.
	const elsewhere = await mkdtemp(path.join(tmpdir(), 'quorex-layout-'));
	const catalog = await callCore(page, 'list_work_environment_catalog_cmd');
	const defaultId = catalog.activeLayoutId;
	await callCore(page, 'commit_layout_cmd', {
		commit: { upsert: layoutRow('work-layout', 'Work', elsewhere, Date.now()), activeLayoutId: 'work-layout' }
	});
	await page.reload();
	await page.waitForFunction(
		(folder) => document.querySelector('[data-pane-path]')?.getAttribute('data-pane-path') === folder,
		elsewhere,
		TIMEOUT
	).catch(() => assert.fail(`the Work Layout was not restored; ${why()}`));
	assert.deepEqual((await readCenter(page)).map((g) => g.paths), [[elsewhere]]);

	// Back to the first Layout: the split, the moved tab and the folders are all there again.
	await callCore(page, 'commit_layout_cmd', { commit: { activeLayoutId: defaultId } });
	await page.reload();
	// The tab bars follow the first rows.
	const tabCount = arranged.flatMap((g) => g.tabs).length;
	await page.waitForFunction(
		(n) => document.querySelectorAll('[data-center-group]').length === 2 && document.querySelectorAll('[data-center-tab]').length === n,
		tabCount,
		TIMEOUT
	).catch(() => assert.fail(`the split arrangement did not come back; ${why()}`));
	const restored = await readCenter(page);
	assert.deepEqual(
		restored.map((g) => g.tabs),
		arranged.map((g) => g.tabs),
		why()
	);
	assert.equal(restored[0].paths[0], home);
});

test('a Layout\'s sort and selection are shown when it opens, and the user\'s own survive a reload', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-view-state-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	for (const [name, size] of [['alpha.txt', 300], ['bravo.txt', 10], ['charlie.txt', 2000]]) await writeFile(path.join(folder, name), 'x'.repeat(size));
	const { page, why } = await openMainPage(t, browser());

	const layoutId = await openInExplorerTab(page, folder, {
		sortCriteria: [{ property: 'size', order: 'desc' }],
		selectedPaths: [path.join(folder, 'alpha.txt')]
	});
	await waitForNames(page, ['charlie.txt', 'alpha.txt', 'bravo.txt'], why);
	assert.deepEqual(await selectedNames(page), ['alpha.txt']);

	// Ctrl-click on Name sorts by name, a second one reverses; a click selects another row.
	const name = page.locator('[role="columnheader"][data-column-id="name"]');
	await name.click({ modifiers: ['Control'] });
	await waitForNames(page, ['alpha.txt', 'bravo.txt', 'charlie.txt'], why);
	await name.click({ modifiers: ['Control'] });
	await waitForNames(page, ['charlie.txt', 'bravo.txt', 'alpha.txt'], why);
	await page.locator(`[role="row"][data-path="${path.join(folder, 'bravo.txt')}"] [data-column-id="size"]`).click();
	assert.deepEqual(await selectedNames(page), ['bravo.txt']);
	// The Layout is saved once the changes settle; then the page reloads.
	const stored = async () => JSON.parse(await callCore(page, 'get_layout_snapshot_cmd', { layoutId })).tabs[0].pane;
	const deadline = Date.now() + 5000;
	while ((await stored()).selectedPaths[0] !== path.join(folder, 'bravo.txt') && Date.now() < deadline) await page.waitForTimeout(50);
	assert.deepEqual((await stored()).sortCriteria, [{ property: 'name', order: 'desc' }]);
	await page.reload();
	await waitForNames(page, ['charlie.txt', 'bravo.txt', 'alpha.txt'], why);
	assert.deepEqual(await selectedNames(page), ['bravo.txt']);
});
