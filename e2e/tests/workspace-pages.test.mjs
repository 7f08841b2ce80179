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
// A reloaded page loads its editors and draws a note a frame at a time: on a busy machine that takes longer.
const SLOW = { timeout: 45_000 };
const URGENT = '5b000000-0000-4000-8000-0000000000a1';
const DUE = '5b000000-0000-4000-8000-0000000000d1';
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
const noteEditor = () => pageTab().locator('[data-page-note]').getByRole('textbox', { name: 'Paragraph' }).first();
const rawNote = () => pageTab().locator('[data-page-note] .cm-content');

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
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: DUE, name: 'due', displayName: 'Due', propertyType: 'date', config: null });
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
	// The tab keeps the member's name; its toolbar names the note the body edits.
	await pageTab().locator('[data-page-note-name]').getByText('Note · report.pdf', { exact: true }).waitFor(TIMEOUT);
	await pageTab().getByText('Urgent', { exact: true }).first().waitFor(TIMEOUT);
	const stars = pageTab().locator('[data-property-id="rating"] [role="slider"]');
	await page.waitForFunction((el) => el?.getAttribute('aria-valuenow') === '4', await stars.elementHandle(TIMEOUT), TIMEOUT);
	await shot('page-tab');
});

test("a Page property dragged by its name moves above the other, and the Workspace Folder keeps the order", async () => {
	const names = () => pageTab().locator('[data-property-id]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-property-id')));
	assert.deepEqual(await names(), ['tags', 'rating']);
	const rating = await pageTab().locator('[data-property-id="rating"] .property-list__name').boundingBox();
	const tags = await pageTab().locator('[data-property-id="tags"] .property-list__name').boundingBox();
	await page.mouse.move(rating.x + rating.width / 2, rating.y + rating.height / 2);
	await page.mouse.down();
	for (let step = 1; step <= 8; step++) await page.mouse.move(rating.x + rating.width / 2, rating.y + rating.height / 2 - ((rating.y - tags.y + 6) * step) / 8);
	await page.mouse.up();
	const end = Date.now() + 10_000;
	let order = [];
	while (Date.now() < end) {
		order = (await callCore(page, 'get_workspace_schema_cmd', { path: root }))?.page?.propertyOrder ?? [];
		if (order[0] === 'rating') break;
		await page.waitForTimeout(150);
	}
	// The hidden, empty date keeps its place after them.
	assert.deepEqual(order, ['rating', 'tags', DUE], `the stored order; ${why()}`);
	assert.deepEqual(await names(), ['rating', 'tags']);
	await shot('page-properties-reordered');
});

test('a date property shows its value and opens the picker floating below it; the day chosen shows and stays after a reload', async () => {
	const trigger = () => pageTab().locator(`[data-property-id="${DUE}"] [data-property-trigger]`);
	// The empty date is hidden until "Show All".
	assert.equal(await trigger().count(), 0);
	await pageTab().getByRole('button', { name: 'Show All' }).click();
	await trigger().waitFor(TIMEOUT);
	assert.equal((await trigger().innerText()).trim(), 'Empty');
	assert.equal(await pageTab().locator('.date-picker-advanced').count(), 0, 'no picker drawn in place');
	await trigger().click();
	const picker = page.getByRole('dialog', { name: 'Due' });
	await picker.locator('.date-picker-advanced').waitFor(TIMEOUT).catch(() => assert.fail(`no floating picker; ${why()}`));
	const at = await trigger().boundingBox();
	const box = await picker.boundingBox();
	assert.ok(Math.abs(box.y - (at.y + at.height + 4)) <= 1 && Math.abs(box.x - at.x) <= 1, `the picker is not 4 px below its value: ${JSON.stringify({ at, box })}`);
	assert.ok(box.width >= 220, `the picker is narrower than 220 px: ${box.width}`);
	await shot('page-date-picker');
	const day = picker.locator('.date-picker-advanced__day:not(.date-picker-advanced__day--outside)[data-date$="/15"]');
	const [year, month] = (await day.getAttribute('data-date')).split('/').map(Number);
	await day.click();
	const shown = `${month}/15/${year}`;
	await trigger().getByText(shown, { exact: true }).waitFor(TIMEOUT).catch(() => assert.fail(`the value does not show ${shown}; ${why()}`));
	await page.keyboard.press('Escape');
	await picker.waitFor({ state: 'detached', ...TIMEOUT });
	const stored = () => callCore(page, 'get_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, 'report.pdf'), propertyId: DUE });
	const end = Date.now() + 10_000;
	while (Date.now() < end && (await stored())?.valueDate !== new Date(year, month - 1, 15).getTime()) await page.waitForTimeout(150);
	assert.equal((await stored())?.valueDate, new Date(year, month - 1, 15).getTime(), 'the stored day');
	await page.reload();
	await trigger().getByText(shown, { exact: true }).waitFor(TIMEOUT).catch(() => assert.fail(`the date did not come back after a reload; ${why()}`));
	await shot('page-date-after-reload');
});

test("the Page tab's menu pins to Favorites, hides the header in Page and File mode, and pins the tab", async () => {
	const tab = page.locator('[data-center-tab]').filter({ hasText: /report\.pdf/ }).first();
	await tab.click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Pin Tab' }).waitFor(TIMEOUT);
	await page.getByRole('menuitem', { name: 'Pin to Favorites' }).hover();
	await page.getByRole('menuitem', { name: 'Top level' }).click();
	await tab.click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Unpin from Favorites' }).waitFor(TIMEOUT).catch(() => assert.fail(`the subject was not pinned; ${why()}`));
	await page.getByRole('menuitemcheckbox', { name: 'Hide header' }).click();
	await page.keyboard.press('Escape');
	await pageTab().locator('.page-title__name').waitFor({ state: 'detached', ...TIMEOUT });
	await shot('page-header-hidden');
	await tab.click({ button: 'right' });
	await page.getByRole('menuitemcheckbox', { name: 'Hide header' }).click();
	await page.keyboard.press('Escape');
	await pageTab().locator('.page-title__name').waitFor(TIMEOUT);

	await page.locator('[data-page-tab]').getByRole('button', { name: 'File', exact: true }).click();
	const metadata = page.locator('[data-page-tab][data-page-tab-mode="file"] [data-metadata-panel="tab"]');
	await metadata.waitFor(TIMEOUT).catch(async () => { await shot('file-mode'); assert.fail(`File mode shows no metadata; ${why()}`); });
	await tab.click({ button: 'right' });
	await page.getByRole('menuitemcheckbox', { name: 'Hide header' }).click();
	await page.keyboard.press('Escape');
	await metadata.waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail(`the File-mode header stayed; ${why()}`));
	await tab.click({ button: 'right' });
	await page.getByRole('menuitemcheckbox', { name: 'Hide header' }).click();
	await page.keyboard.press('Escape');
	await metadata.waitFor(TIMEOUT);
	await page.locator('[data-page-tab]').getByRole('button', { name: 'Page', exact: true }).click();
	await pageTab().waitFor(TIMEOUT);
});

test('a second Page opened over an unchanged Page tab takes its place', async () => {
	const pageTabs = () => page.locator('[data-center-tab]').filter({ hasText: /report\.pdf|plan\.txt/ });
	assert.equal(await pageTabs().count(), 1);
	await page.locator(`[data-workspace-row="${path.join(root, 'plan.txt')}"]`).getByRole('button', { name: 'Open Page of plan.txt' }).click();
	await pageTab().locator('.page-title__name').getByText('plan.txt').waitFor(TIMEOUT).catch(() => assert.fail(`plan's Page did not open; ${why()}`));
	assert.equal(await pageTabs().count(), 1, 'one Page tab');
	assert.equal(await page.locator('[data-center-tab]').filter({ hasText: /report\.pdf/ }).count(), 0, "report's tab was replaced");
	await page.locator(`[data-workspace-row="${path.join(root, 'report.pdf')}"]`).getByRole('button', { name: 'Open Page of report.pdf' }).click();
	await pageTab().locator('.page-title__name').getByText('report.pdf').waitFor(TIMEOUT);
	assert.equal(await pageTabs().count(), 1);
});

test("keys typed in plan's note as soon as its Page shows it reach plan's note file, and report's Page opens over it again", async () => {
	const notesDir = path.dirname(noteFile());
	const holding = (text) => (existsSync(notesDir) ? readdirSync(notesDir).filter((f) => readFileSync(path.join(notesDir, f), 'utf8') === text) : []);
	await page.locator(`[data-workspace-row="${path.join(root, 'plan.txt')}"]`).getByRole('button', { name: 'Open Page of plan.txt' }).click();
	// No wait for the rest of the Page: the note's first line is clicked the moment it is drawn.
	const note = pageTab().locator('[data-page-note]').getByRole('textbox', { name: 'Paragraph' }).first();
	await note.click(TIMEOUT);
	await page.keyboard.type('Early', { delay: 70 });
	await waitUntil(() => holding('Early').length === 1, `no note holds "Early"`);
	assert.notEqual(holding('Early')[0], `${memberId}.md`, "the keys went to plan's note, not report's");
	await pageTab().locator('.page-title__name').getByText('plan.txt').waitFor(TIMEOUT);
	await pageTab().locator('[data-page-save-state]').getByText('Saved', { exact: true }).waitFor(TIMEOUT);
	await page.locator(`[data-workspace-row="${path.join(root, 'report.pdf')}"]`).getByRole('button', { name: 'Open Page of report.pdf' }).click();
	await pageTab().locator('.page-title__name').getByText('report.pdf').waitFor(TIMEOUT);
	assert.equal(await page.locator('[data-center-tab]').filter({ hasText: /report\.pdf|plan\.txt/ }).count(), 1, 'one Page tab');
});

test('"Plan" typed in the note reaches the bundle, the toolbar saying Edited and then Saved, and a reload restores the tab and the note', async () => {
	// The save state as the toolbar shows it, each text once in the order drawn.
	await pageTab().locator('[data-page-save-state]').getByText('Saved', { exact: true }).waitFor(TIMEOUT);
	await page.evaluate(() => {
		const shown = () => document.querySelector('[data-page-tab] [data-page-save-state]')?.textContent ?? '';
		const seen = (window.__saveStates = [shown()]);
		new MutationObserver(() => {
			if (seen.at(-1) !== shown()) seen.push(shown());
		}).observe(document.body, { subtree: true, childList: true, characterData: true });
	});
	await noteEditor().click();
	await page.keyboard.type('Plan', { delay: 70 });
	await waitUntil(() => readNote() === 'Plan', `the note file holds ${JSON.stringify(readNote())}`);
	await pageTab().locator('[data-page-save-state]').getByText('Saved', { exact: true }).waitFor(TIMEOUT);
	const states = (await page.evaluate(() => window.__saveStates)).filter((s) => s !== 'Saving…');
	assert.deepEqual(states, ['Saved', 'Edited', 'Saved'], `the save states shown: ${JSON.stringify(states)}`);
	assert.equal(await pageTab().getByRole('button', { name: 'Save', exact: true }).isDisabled(), true, 'nothing left to save');
	await page.reload();
	await pageTab().waitFor(TIMEOUT).catch(() => assert.fail(`the Page tab did not come back; ${why()}`));
	await pageTab().locator('[data-page-note]').getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: 'Plan' }).waitFor(TIMEOUT);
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

test('the note is written in blocks: "# " makes a heading, and the raw switch shows the Markdown and stays after a reload', async () => {
	await noteEditor().click();
	await page.keyboard.press('End');
	await page.keyboard.press('Enter');
	await page.keyboard.type('# Steps');
	await pageTab().getByRole('heading', { level: 1, name: 'Steps' }).waitFor(TIMEOUT);
	await waitUntil(() => readNote() === 'Plan!\n\n# Steps', `the note file holds ${JSON.stringify(readNote())}`);
	await shot('page-note-blocks');
	await pageTab().getByRole('button', { name: 'Switch to raw markdown' }).click();
	await rawNote().getByText('# Steps').waitFor(TIMEOUT);
	await page.reload();
	await rawNote().getByText('# Steps').waitFor(SLOW).catch(() => assert.fail(`the raw mode did not come back; ${why()}`));
	await pageTab().getByRole('button', { name: 'Switch to rich editor' }).click();
	await pageTab().getByRole('heading', { level: 1, name: 'Steps' }).waitFor(SLOW).catch(() => assert.fail(`the rich editor did not come back; ${why()}`));
});

test('a long note scrolled in the block editor opens at the same place after a reload', async () => {
	const lines = Array.from({ length: 60 }, (_, i) => `Line ${i + 1} of the long note`);
	const earlier = readNote();
	await writeFile(noteFile(), lines.join('\n\n'));
	await page.reload();
	const last = pageTab().locator('[data-page-note]').getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: 'Line 60 of' });
	await last.waitFor(SLOW).catch(() => assert.fail(`the long note did not open; ${why()}`));
	// The body grows with its note: the Page scrolls as a whole.
	const surface = pageTab().locator('.page-surface');
	const offset = () => surface.evaluate((el) => el.scrollTop);
	await pageTab().locator('[data-page-note]').hover();
	await page.mouse.wheel(0, 900);
	await page.waitForFunction((el) => el.scrollTop > 300, await surface.elementHandle(), TIMEOUT).catch(async () => assert.fail(`the wheel scrolled the body to ${await offset()}`));
	const before = await offset();
	// The tab's state is written a moment after the scroll.
	await page.waitForTimeout(1000);
	await page.reload();
	await last.waitFor(SLOW).catch(() => assert.fail(`the long note did not open again after the reload; ${why()}`));
	await page
		.waitForFunction(([el, want]) => Math.abs(el.scrollTop - want) <= 2, [await surface.elementHandle(), before], TIMEOUT)
		.catch(async () => assert.fail(`the body opened at ${await offset()} instead of ${before}; ${why()}`));
	const firstLine = pageTab().getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: 'Line 1 of' });
	const hidden = await page.evaluate(([line, area]) => line.getBoundingClientRect().bottom <= area.getBoundingClientRect().top, [await firstLine.elementHandle(), await surface.elementHandle()]);
	assert.ok(hidden, 'the first line is scrolled out of view');
	await shot('page-note-scrolled');
	// The later steps find the short note again.
	await writeFile(noteFile(), earlier);
	await page.reload();
	await pageTab().getByRole('heading', { level: 1, name: 'Steps' }).waitFor(SLOW).catch(() => assert.fail(`the short note did not come back; ${why()}`));
});

test('an Explorer rename renames the tab', async () => {
	const explorerTab = page.locator('[data-center-tab]').filter({ hasText: 'Projects' }).first();
	await explorerTab.click();
	const row = page.locator(`[role="row"][data-path="${path.join(root, 'report.pdf')}"]`);
	await row.waitFor(TIMEOUT);
	await row.click();
	await page.keyboard.press('F2');
	// The field shows with the name without its extension selected, so typing at once replaces it.
	const input = page.getByRole('textbox', { name: 'New name' });
	await input.waitFor(TIMEOUT);
	await page.keyboard.type('brief');
	await page.keyboard.press('Enter');
	await page.locator('[data-center-tab]').filter({ hasText: /brief\.pdf/ }).first().waitFor(TIMEOUT).catch(async () =>
		assert.fail(`the Page tab was not renamed: ${(await page.locator('[data-center-tab]').allInnerTexts()).join(' | ')}; ${why()}`)
	);
	// The open note follows the member: its name in the tab's toolbar too.
	await page.locator('[data-center-tab]').filter({ hasText: /brief\.pdf/ }).first().click();
	await pageTab().locator('[data-page-note-name]').getByText('Note · brief.pdf', { exact: true }).waitFor(TIMEOUT);
	await explorerTab.click();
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

test('the Page panel\'s tab menu switches the compact layout of the Workspace Folder', async () => {
	const panelTab = page.locator('[data-module-tab-bar][data-position="right"] [data-module-type="page"]').first();
	await panelTab.click({ button: 'right' });
	await page.getByRole('menuitemcheckbox', { name: 'Compact properties' }).click();
	await page.keyboard.press('Escape');
	const panel = page.locator('[data-module="page"]');
	await panel.locator('.page-properties--strip').waitFor(TIMEOUT).catch(() => assert.fail(`no compact strip; ${why()}`));
	await shot('page-panel-compact');
	await panelTab.click({ button: 'right' });
	await page.getByRole('menuitemcheckbox', { name: 'Compact properties' }).click();
	await page.keyboard.press('Escape');
	await panel.locator('.page-properties--strip').waitFor({ state: 'detached', ...TIMEOUT });
});

test("the Page panel's toolbar shows the note saved, and its full-screen button opens the member's Page tab", async () => {
	const panel = page.locator('[data-module="page"]');
	await panel.locator('[data-page-save-state]').getByText('Saved', { exact: true }).waitFor(TIMEOUT).catch(() => assert.fail(`no save state in the Page panel; ${why()}`));
	await panel.getByRole('button', { name: 'Open in Tab' }).click();
	await pageTab().locator('.page-title__name').getByText('brief.pdf').waitFor(TIMEOUT).catch(() => assert.fail(`no Page tab for brief; ${why()}`));
	await panel.getByText('Page open in tab').waitFor(TIMEOUT);
	const tab = page.locator('[data-center-tab]').filter({ hasText: /brief\.pdf/ }).first();
	await tab.click({ button: 'middle' });
	await tab.waitFor({ state: 'detached', ...TIMEOUT });
});

test("Configure view opens a property's own page, and Add Property opens the new one's", async () => {
	await page.locator('[data-center-tab]').filter({ hasText: 'Projects' }).first().click();
	await page.locator('[data-panel-command="core.view.configure"]').first().click();
	await page.getByRole('button', { name: 'Property visibility' }).click();
	await page.locator('[data-explorer-panel="configure-properties"]').waitFor(TIMEOUT);
	await page.locator('[data-property-row="prop_tags"]').getByRole('button', { name: 'Configure property' }).click();
	const own = page.locator('[data-explorer-panel="configure-property"]');
	await own.locator('.explorer-panel__title').getByText('Tags', { exact: true }).waitFor(TIMEOUT).catch(async () => { await shot('configure-property'); assert.fail(`no page for Tags; ${why()}`); });
	assert.equal(await own.getByRole('textbox', { name: 'Property name' }).inputValue(), 'Tags');
	await shot('configure-property-page');
	await own.getByRole('button', { name: 'Back' }).click();
	await page.getByRole('button', { name: 'Add Property' }).click();
	await page.getByRole('menuitem', { name: /^Text/ }).first().click();
	const created = page.locator('[data-explorer-panel="configure-property"] .explorer-panel__title').getByText('Text', { exact: true });
	await created.waitFor(TIMEOUT).catch(async () => { await shot('add-property'); assert.fail(`the new property's page did not open; ${why()}`); });
	const stored = (await callCore(page, 'get_properties_cmd', { workspacePath: root })).map((p) => p.displayName || p.name);
	assert.ok(stored.includes('Text'), `the new property is stored: ${stored.join(', ')}`);
	await page.keyboard.press('Escape');
});

test("a Workspaces panel folder's menu holds the Explorer path menu and Edit Workspace Folder", async () => {
	await page.locator('[data-module-tab-bar][data-position="left"] [data-module-type="workspace-list"]').first().click();
	const rootRow = page.locator(`[data-workspace-row="${root}"][data-workspace-kind="workspaceRoot"] .nav-row`);
	await rootRow.click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Pin to Favorites' }).waitFor(TIMEOUT).catch(async () => { await shot('workspace-menu'); assert.fail(`no Explorer items in the menu; ${why()}`); });
	await page.getByRole('menuitem', { name: 'Copy path' }).waitFor(TIMEOUT);
	await page.getByRole('menuitem', { name: 'Edit Workspace Folder' }).hover();
	await page.getByRole('group', { name: 'Workspace Folder identity' }).or(page.locator('[data-field-menu="edit-workspace-folder-editor"]')).first().waitFor(TIMEOUT);
	await shot('workspace-menu');
	await page.keyboard.press('Escape');
	await page.keyboard.press('Escape');
});

test("a markdown member's Page edits the file itself: the typed words reach the file and File mode shows them", async () => {
	const draft = path.join(root, 'draft.md');
	await writeFile(draft, '# Draft');
	await page.locator('[data-center-tab]').filter({ hasText: 'Projects' }).first().click();
	const row = page.locator(`[role="row"][data-path="${draft}"]`);
	await row.waitFor(TIMEOUT).catch(() => assert.fail(`no row for draft.md; ${why()}`));
	await row.click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Open Page' }).click();
	const heading = (name) => pageTab().locator('[data-page-note]').getByRole('heading', { level: 1, name });
	await heading('Draft').waitFor(SLOW).catch(async () => { await shot('markdown-page'); assert.fail(`the Page does not show the file's heading; ${why()}`); });
	await heading('Draft').click();
	await page.keyboard.press('End');
	await page.keyboard.type(' two', { delay: 70 });
	await waitUntil(() => readFileSync(draft, 'utf8') === '# Draft two', `draft.md holds ${JSON.stringify(readFileSync(draft, 'utf8'))}`);
	await pageTab().locator('[data-page-save-state]').getByText('Saved', { exact: true }).waitFor(TIMEOUT);
	await page.locator('[data-page-tab]').getByRole('button', { name: 'File', exact: true }).click();
	await page.locator('[data-page-tab][data-page-tab-mode="file"]').getByRole('heading', { level: 1, name: 'Draft two' }).waitFor(SLOW).catch(() => assert.fail(`File mode does not show the edit; ${why()}`));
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
	assert.deepEqual(readdirSync(root).sort(), ['brief.pdf', 'draft.md', 'plan.txt']);
	assert.equal(await callCore(page, 'is_workspace_cmd', { path: root }), false);
});
