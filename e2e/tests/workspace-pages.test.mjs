// A person's way through one Workspace Folder: the Workspaces panel, a member's Page in a Page tab
// with its properties and note, the Page panel, the Property Browser, and the folder's menu that
// moves, returns and removes its data. One program serves every step.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { mkdir, mkdtemp, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { callCore, pageErrors } from '../lib/page.mjs';
import { launchBrowser, startQuorex } from '../lib/quorex.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const TIMEOUT = { timeout: 15_000 };
const URGENT = '5b000000-0000-4000-8000-0000000000a1';
const SHOTS = process.env.QUOREX_E2E_SHOTS;

let scratch;
let quorex;
let browser;
let page;
let why;
let root;
let memberId;
let workspaceId;

async function waitUntil(check, message) {
	const end = Date.now() + 15_000;
	while (Date.now() < end) {
		if (check()) return;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.fail(`${message}; ${why()}`);
}

const shot = (name) => (SHOTS ? page.screenshot({ path: path.join(SHOTS, `${name}.png`) }) : Promise.resolve());
// A folder's data starts in Quorex Home, its notes beside its catalog.
const noteFile = () => path.join(quorex.dirs.QUOREX_HOME, 'workspaces', workspaceId, 'notes', `${memberId}.md`);
const readNote = () => (existsSync(noteFile()) ? readFileSync(noteFile(), 'utf8') : '');
const pageTab = () => page.locator('[data-page-tab][data-page-tab-mode="page"]');
const noteEditor = () => pageTab().locator('[data-page-note] .cm-content');

async function addModule(dock, name) {
	const bar = page.locator(`[data-module-tab-bar][data-position="${dock}"]`).first();
	await bar.getByRole('button', { name: 'Module options' }).click();
	await page.getByRole('menuitem', { name: 'Add module' }).click();
	await page.getByRole('menuitem', { name, exact: true }).click();
}

before(async () => {
	scratch = await mkdtemp(path.join(tmpdir(), 'quorex-pages-'));
	const folder = path.join(scratch, 'Projects');
	await mkdir(folder);
	await writeFile(path.join(folder, 'report.pdf'), '%PDF-1.4\n%%EOF\n');
	await writeFile(path.join(folder, 'plan.txt'), 'steps\n');
	root = await realpath(folder);
	quorex = await startQuorex([]);
	browser = await launchBrowser();
	const context = await browser.newContext({ viewport: { width: 1500, height: 950 }, locale: 'en-US' });
	page = await context.newPage();
	const errors = pageErrors(page);
	why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);

	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Projects' });
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: 'tags', name: 'tags', displayName: 'Tags', propertyType: 'tags', config: { options: [] } });
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: 'rating', name: 'rating', displayName: 'Rating', propertyType: 'rating', config: null });
	await callCore(page, 'upsert_global_tag_cmd', { request: { tagId: URGENT, label: 'Urgent' } });
	const set = (propertyId, value) =>
		callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, 'report.pdf'), filename: 'report.pdf', propertyId, value });
	const { cell } = await set('tags', { selectedOptions: [URGENT] });
	memberId = cell.fileId;
	await set('rating', { valueNumber: 4 });
	workspaceId = await callCore(page, 'get_workspace_id_cmd', { path: root });
	await callCore(page, 'reconcile_workspace_cmd', { path: root, allowHashRecovery: false });
	// The window learns of the folder as a person's first visit would register it.
	await openInExplorerTab(page, root);
	await waitForNames(page, ['plan.txt', 'report.pdf'], why);
});

after(async () => {
	await browser?.close();
	await quorex?.stop();
	await rm(scratch, { recursive: true, force: true });
});

test('the Workspaces panel lists the folder and, expanded, its files', async () => {
	await addModule('left', 'Workspaces');
	const rootRow = page.locator(`[data-workspace-row="${root}"][data-workspace-kind="workspaceRoot"]`);
	await rootRow.waitFor(TIMEOUT).catch(() => assert.fail(`no Workspaces row for the folder; ${why()}`));
	assert.match(await rootRow.innerText(), /Projects/);
	await rootRow.getByRole('button', { name: 'Expand Projects' }).click();
	const report = page.locator(`[data-workspace-row="${path.join(root, 'report.pdf')}"]`);
	await report.waitFor(TIMEOUT);
	await page.locator(`[data-workspace-row="${path.join(root, 'plan.txt')}"]`).waitFor(TIMEOUT);
	await shot('workspaces-panel');
});

test("report's Page shows its title, the Urgent chip and four stars", async () => {
	const report = page.locator(`[data-workspace-row="${path.join(root, 'report.pdf')}"]`);
	await report.getByRole('button', { name: 'Open Page of report.pdf' }).click();
	await pageTab().waitFor(TIMEOUT).catch(() => assert.fail(`no Page tab in Page mode; ${why()}`));
	const title = pageTab().locator('.page-title__name');
	await title.waitFor(TIMEOUT);
	// Extensions are shown by default, in the title as in the Explorer.
	assert.equal((await title.innerText()).trim(), 'report.pdf');
	await pageTab().getByText('Urgent', { exact: true }).first().waitFor(TIMEOUT);
	const stars = pageTab().locator('[data-property-id="rating"] [role="slider"]');
	await page.waitForFunction((el) => el?.getAttribute('aria-valuenow') === '4', await stars.elementHandle(TIMEOUT), TIMEOUT);
	await shot('page-tab');
});

test('"Plan" typed in the note reaches the bundle, and a reload restores the tab and the note', async () => {
	await noteEditor().click();
	await page.keyboard.type('Plan');
	await waitUntil(() => readNote() === 'Plan', `the note file holds ${JSON.stringify(readNote())}`);
	await page.reload();
	await pageTab().waitFor(TIMEOUT).catch(() => assert.fail(`the Page tab did not come back; ${why()}`));
	await noteEditor().getByText('Plan').waitFor(TIMEOUT);
});

test('a note changed on disk shows the conflict strip, and "Overwrite" writes the window\'s text', async () => {
	await writeFile(noteFile(), 'Changed elsewhere');
	await noteEditor().click();
	await page.keyboard.press('End');
	await page.keyboard.type('!');
	const strip = pageTab().locator('[data-page-save-alert]');
	await strip.getByText('The file note changed outside this editor.').waitFor(TIMEOUT).catch(() => assert.fail(`no conflict strip; ${why()}`));
	assert.equal(readNote(), 'Changed elsewhere', 'the conflict wrote nothing');
	await shot('page-conflict');
	await strip.getByRole('button', { name: 'Overwrite' }).click();
	await waitUntil(() => readNote() === 'Plan!', `after Overwrite the note holds ${JSON.stringify(readNote())}`);
	await strip.waitFor({ state: 'detached', ...TIMEOUT });
});

test('an Explorer rename renames the tab', async () => {
	const explorerTab = page.locator('[data-center-tab]').filter({ hasText: 'Projects' }).first();
	await explorerTab.click();
	const row = page.locator(`[role="row"][data-path="${path.join(root, 'report.pdf')}"]`);
	await row.waitFor(TIMEOUT);
	await row.click();
	await page.keyboard.press('F2');
	await page.keyboard.press('Control+A');
	await page.keyboard.type('brief.pdf');
	await page.keyboard.press('Enter');
	await page.locator('[data-center-tab]').filter({ hasText: /brief\.pdf/ }).first().waitFor(TIMEOUT).catch(async () =>
		assert.fail(`the Page tab was not renamed: ${(await page.locator('[data-center-tab]').allInnerTexts()).join(' | ')}; ${why()}`)
	);
});

test('with the tab closed, the Page panel shows the selected file and the Property Browser lists it', async () => {
	const tab = page.locator('[data-center-tab]').filter({ hasText: /brief\.pdf/ }).first();
	await tab.click({ button: 'middle' });
	await tab.waitFor({ state: 'detached', ...TIMEOUT });
	await addModule('right', 'Page');
	const brief = path.join(root, 'brief.pdf');
	const briefRow = page.locator(`[role="row"][data-path="${brief}"]`);
	await briefRow.waitFor(TIMEOUT).catch(async () => { await shot('brief-missing'); assert.fail(`no row for brief.pdf; ${why()}`); });
	// The first click after the rename can land before the row takes selection; a person clicks again.
	for (let i = 0; i < 3 && (await briefRow.getAttribute('aria-selected')) !== 'true'; i++) {
		await briefRow.click();
		await page.waitForTimeout(300);
	}
	const panel = page.locator('[data-module="page"]');
	await panel.locator('.page-title__name').getByText('brief.pdf').waitFor(TIMEOUT).catch(async () => { await shot('page-panel-missing'); assert.fail(`the Page panel does not show brief; ${why()}`); });
	await addModule('left', 'Property Browser');
	const browserPanel = page.locator('[data-module="property-browser"]');
	await browserPanel.locator('[data-browser-group="Urgent"]').click();
	await browserPanel.locator(`[data-browser-row="${brief}"]`).waitFor(TIMEOUT);
	await browserPanel.getByRole('tab', { name: 'Ratings' }).click();
	await browserPanel.locator('[data-browser-group="★★★★"]').click();
	await browserPanel.locator(`[data-browser-row="${brief}"]`).waitFor(TIMEOUT);
	await shot('page-panel-and-property-browser');
});

test("the folder's menu makes its data portable, stores it in Quorex Home again and moves it to the Trash", async () => {
	const rootRow = () => page.locator(`[data-workspace-row="${root}"][data-workspace-kind="workspaceRoot"] .nav-row`);
	// The menu names the move the data can make next, once the window has heard of the last one.
	const menu = async (item) => {
		for (let i = 0; i < 10; i++) {
			await rootRow().click({ button: 'right' });
			const entry = page.getByRole('menuitem', { name: item });
			if (await entry.waitFor({ timeout: 1_000 }).then(() => true, () => false)) return entry.click();
			await page.keyboard.press('Escape');
		}
		await shot('folder-menu');
		assert.fail(`the folder's menu has no "${item}"; ${why()}`);
	};
	await page.locator('[data-module-tab-bar][data-position="left"] [data-module-type="workspace-list"]').first().click();
	await rootRow().waitFor(TIMEOUT);
	const localBundle = path.join(quorex.dirs.QUOREX_HOME, 'workspaces', workspaceId);
	const portableBundle = path.join(root, '.quorex');
	await menu('Make portable');
	await waitUntil(() => existsSync(path.join(portableBundle, 'metadata.db')) && !existsSync(localBundle), 'the data did not move into the folder');
	await menu('Store in Quorex Home');
	await waitUntil(() => existsSync(path.join(localBundle, 'metadata.db')) && !existsSync(portableBundle), 'the data did not return to Quorex Home');
	await menu('Remove Quorex data…');
	await page.getByRole('button', { name: 'Move data to Trash' }).click();
	const trash = path.join(quorex.dirs.XDG_DATA_HOME, 'Trash', 'files');
	const trashed = () => (existsSync(trash) ? readdirSync(trash) : []);
	await waitUntil(() => trashed().some((name) => existsSync(path.join(trash, name, 'metadata.db'))), `the bundle is not in the Trash (${trashed().join(', ') || 'no Trash'})`);
	assert.equal(existsSync(localBundle), false, 'Quorex Home still holds the bundle');
	assert.deepEqual(readdirSync(root).sort(), ['brief.pdf', 'plan.txt']);
	assert.equal(await callCore(page, 'is_workspace_cmd', { path: root }), false);
});
