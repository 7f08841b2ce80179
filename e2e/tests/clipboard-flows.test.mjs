import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { beforeEach, test } from 'node:test';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { centerTabCount, openTwoPanes } from '../lib/explorer.mjs';

const TIMEOUT = { timeout: 15_000 };
// Each test pastes between folders of its own, opened in place of the panes the last one left.
const mainPage = sharedMainPage(sharedBrowser(), { inPlace: true });
let quorex, page, errors;
const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;

beforeEach(async () => {
	({ quorex, page, errors } = await mainPage());
});

async function folders(t, left = [], right = []) {
	const root = await mkdtemp(path.join(tmpdir(), 'quorex-clipboard-'));
	t.after(() => rm(root, { recursive: true, force: true }));
	const a = path.join(root, 'a');
	const b = path.join(root, 'b');
	await mkdir(a);
	await mkdir(b);
	for (const name of left) await writeFile(path.join(a, name), name);
	for (const name of right) name.endsWith('/') ? await mkdir(path.join(b, name)) : await writeFile(path.join(b, name), name);
	return { a, b };
}

const row = (file) => page.locator(`[role="row"][data-path="${file}"]`);
const shown = (file) => row(file).waitFor(TIMEOUT).catch(() => assert.fail(`${file} is not listed; ${why()}`));
const gone = (file) => row(file).waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail(`${file} is still listed; ${why()}`));
const toast = (text) => page.getByRole('alert').filter({ hasText: text });

/** Clicks the empty space below the rows of the pane at `index`, which makes it the active pane. */
async function focusPane(index) {
	const region = page.getByRole('region', { name: 'Files' }).nth(index);
	const box = await region.boundingBox();
	await page.mouse.click(box.x + box.width / 2, box.y + box.height - 20);
}

async function dismissToasts() {
	for (const button of await page.getByRole('alert').getByRole('button', { name: 'Dismiss' }).all()) await button.click().catch(() => {});
	await page.getByRole('alert').first().waitFor({ state: 'detached', ...TIMEOUT }).catch(() => {});
}

test('a file copied by Ctrl+C in one pane and pasted by Ctrl+V in the other is listed in both', async (t) => {
	const { a, b } = await folders(t, ['report.txt']);
	await openTwoPanes(page, a, b);
	await row(path.join(a, 'report.txt')).click();
	await page.keyboard.press('Control+C');
	await toast('Copied to clipboard').waitFor(TIMEOUT).catch(() => assert.fail(`no copy toast; ${why()}`));
	await focusPane(1);
	await page.keyboard.press('Control+V');
	await toast('Pasted 1 item').waitFor(TIMEOUT).catch(() => assert.fail(`no paste toast; ${why()}`));
	await shown(path.join(b, 'report.txt'));
	await shown(path.join(a, 'report.txt'));
	assert.deepEqual(await readdir(b), ['report.txt']);
	await dismissToasts();
});

test('thousands of files pasted by Ctrl+A, Ctrl+C, Ctrl+V are all listed, whole, and the progress goes away', async (t) => {
	const count = 4_000;
	const { a, b } = await folders(t);
	for (let i = 0; i < count; i += 500)
		await Promise.all(Array.from({ length: 500 }, (_, k) => writeFile(path.join(a, `file-${i + k}.txt`), `content ${i + k}`)));
	const rows = (index) =>
		page.evaluate((index) => Number(document.querySelectorAll('[role="region"][aria-label="Files"]')[index]?.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') ?? -1), index);
	await openTwoPanes(page, a, b);
	await page.waitForFunction(
		(count) => document.querySelector('[role="region"][aria-label="Files"] [role="grid"]')?.getAttribute('aria-rowcount') === String(count),
		count,
		TIMEOUT
	);
	await row(path.join(a, 'file-0.txt')).click();
	await page.keyboard.press('Control+A');
	await page.keyboard.press('Control+C');
	await toast(`Copied ${count} items to clipboard`).waitFor(TIMEOUT).catch(() => assert.fail(`no copy toast; ${why()}`));
	await focusPane(1);
	await page.keyboard.press('Control+V');
	await toast(`Pasted ${count} items`).waitFor({ timeout: 60_000 }).catch(() => assert.fail(`no paste toast; ${why()}`));
	await page.waitForFunction(
		(count) => document.querySelectorAll('[role="region"][aria-label="Files"]')[1]?.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') === String(count),
		count,
		{ timeout: 60_000 }
	).catch(async () => assert.fail(`the target pane lists ${await rows(1)} rows; ${why()}`));
	await page.locator('[role="status"][aria-busy="true"]').waitFor({ state: 'detached', ...TIMEOUT });
	const names = await readdir(b);
	assert.equal(names.length, count);
	for (const i of [0, 1_999, count - 1]) assert.equal(await readFile(path.join(b, `file-${i}.txt`), 'utf8'), `content ${i}`);
	await dismissToasts();
});

test('a file with a Calendar value pasted into a Workspace Folder without Calendar asks, creates the Calendar and carries the value', async (t) => {
	const { a, b } = await folders(t, ['trip.md', 'plain.md']);
	await callCore(page, 'init_workspace_cmd', { path: a, name: 'Source' });
	await callCore(page, 'init_workspace_cmd', { path: b, name: 'Target' });
	const calendarIn = async (workspacePath) => (await callCore(page, 'get_properties_cmd', { workspacePath })).find((p) => p.type === 'calendar');
	const sourceCalendar = await calendarIn(a);
	let calendarId = sourceCalendar?.id;
	if (!calendarId) {
		calendarId = 'calendar';
		await callCore(page, 'create_property_cmd', { workspacePath: a, propertyId: calendarId, name: 'calendar', displayName: 'Calendar', propertyType: 'calendar', config: null });
	}
	const day = Date.UTC(2026, 4, 12);
	await callCore(page, 'set_file_property_value_cmd', {
		workspacePath: a,
		filePath: path.join(a, 'trip.md'),
		filename: 'trip.md',
		propertyId: calendarId,
		value: { valueDate: day, valueDateEnd: null, valueDateIncludeTime: false }
	});
	assert.equal(await calendarIn(b), undefined, 'the target starts without Calendar');

	await openTwoPanes(page, a, b);
	await row(path.join(a, 'trip.md')).click();
	await page.keyboard.press('Control+C');
	await toast('Copied to clipboard').waitFor(TIMEOUT);
	await focusPane(1);
	await page.keyboard.press('Control+V');
	const dialog = page.getByRole('dialog').filter({ hasText: 'Destination Has No Calendar' });
	await dialog.waitFor(TIMEOUT).catch(() => assert.fail(`no question about the Calendar; ${why()}`));
	await dialog.getByText('This item has Calendar values, but the destination Workspace Folder has no Calendar property.').waitFor(TIMEOUT);
	await dialog.getByRole('button', { name: 'Create Calendar & Copy' }).click();
	await shown(path.join(b, 'trip.md'));
	const target = await calendarIn(b);
	assert.ok(target, 'the target has a Calendar now');
	const deadline = Date.now() + 15_000;
	let carried;
	while (Date.now() < deadline) {
		carried = await callCore(page, 'get_file_property_value_cmd', { workspacePath: b, filePath: path.join(b, 'trip.md'), propertyId: target.id });
		if (carried?.valueDate != null) break;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.equal(carried?.valueDate, day, `the copy carries the date: ${JSON.stringify(carried)}; ${why()}`);
	await dismissToasts();
});

test('Ctrl+X then Ctrl+V moves the file, and a second Ctrl+V does nothing', async (t) => {
	const { a, b } = await folders(t, ['move-me.txt', 'stay.txt']);
	await openTwoPanes(page, a, b);
	await row(path.join(a, 'move-me.txt')).click();
	await page.keyboard.press('Control+X');
	await focusPane(1);
	await page.keyboard.press('Control+V');
	await toast('Pasted 1 item').waitFor(TIMEOUT).catch(() => assert.fail(`no paste toast; ${why()}`));
	await shown(path.join(b, 'move-me.txt'));
	await gone(path.join(a, 'move-me.txt'));
	await dismissToasts();

	await page.keyboard.press('Control+V');
	await page.waitForTimeout(1000);
	assert.equal(await page.getByRole('alert').count(), 0, 'the second paste showed a toast');
	assert.deepEqual((await readdir(b)).sort(), ['move-me.txt']);
	assert.deepEqual((await readdir(a)).sort(), ['stay.txt']);
});

test('Paste from a folder row’s menu pastes inside that folder', async (t) => {
	const { a, b } = await folders(t, ['note.txt'], ['inbox/']);
	await openTwoPanes(page, a, b);
	await row(path.join(a, 'note.txt')).click();
	await page.keyboard.press('Control+C');
	await row(path.join(b, 'inbox')).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Paste' }).click();
	await toast('Pasted 1 item').waitFor(TIMEOUT).catch(() => assert.fail(`no paste toast; ${why()}`));
	assert.ok(existsSync(path.join(b, 'inbox', 'note.txt')), 'note.txt is not in inbox');
	assert.ok(!existsSync(path.join(b, 'note.txt')), 'note.txt landed beside inbox');
	await page.screenshot({ path: process.env.QUOREX_SHOT_DIR ? path.join(process.env.QUOREX_SHOT_DIR, 'paste-toast.png') : path.join(tmpdir(), 'quorex-paste-toast.png') });
	await dismissToasts();
});

test('a paste whose file went away since the copy says "Paste failed" and why', async (t) => {
	const { a, b } = await folders(t, ['gone.txt']);
	await openTwoPanes(page, a, b);
	await row(path.join(a, 'gone.txt')).click();
	await page.keyboard.press('Control+C');
	await toast('Copied to clipboard').waitFor(TIMEOUT).catch(() => assert.fail(`no copy toast; ${why()}`));
	await dismissToasts();
	await rm(path.join(a, 'gone.txt'));
	await gone(path.join(a, 'gone.txt'));
	await focusPane(1);
	await page.keyboard.press('Control+V');
	const failed = toast('Paste failed');
	await failed.waitFor(TIMEOUT).catch(() => assert.fail(`no failure toast; ${why()}`));
	const text = (await failed.textContent()) ?? '';
	assert.match(text, /1 item could not be pasted\. Source does not exist/, `the toast gives no reason: ${text}`);
	assert.deepEqual(await readdir(b), []);
	await dismissToasts();
});

test('the command bar runs New Tab', async (t) => {
	const { a, b } = await folders(t);
	await openTwoPanes(page, a, b);
	const before = await centerTabCount(page);
	await page.keyboard.press('Control+P');
	const search = page.getByPlaceholder('Search commands...');
	await search.waitFor(TIMEOUT);
	await search.fill('New Tab');
	await page.screenshot({ path: process.env.QUOREX_SHOT_DIR ? path.join(process.env.QUOREX_SHOT_DIR, 'command-bar.png') : path.join(tmpdir(), 'quorex-command-bar.png') });
	await search.press('Enter');
	await page
		.waitForFunction((n) => document.querySelectorAll('[data-center-tab]').length === n + 1, before, TIMEOUT)
		.catch(() => assert.fail(`no tab was added; ${why()}`));
	assert.equal(await search.count(), 0);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});
