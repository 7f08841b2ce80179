// Saved views and pane search as a person uses them: the bar's pills and panels, Ctrl+F, saved searches.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdir, mkdtemp, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, startQuorex } from '../lib/quorex.mjs';
import { openInExplorerTab, openTwoPanes, waitForNames } from '../lib/explorer.mjs';
import { callCore, pageErrors } from '../lib/page.mjs';

const TIMEOUT = { timeout: 15_000 };
const SUBFOLDERS = ['alpha', 'bravo', 'charlie'];

let quorex;
let browser;
let page;
let folder;
let errors;
const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;

// One program and one window for the file: 500 files (one of them "needle") and three subfolders.
before(async () => {
	folder = await realpath(await mkdtemp(path.join(tmpdir(), 'quorex-views-')));
	for (let i = 0; i < 499; i++) await writeFile(path.join(folder, `file-${String(i).padStart(3, '0')}.txt`), 'x'.repeat(i % 50));
	await writeFile(path.join(folder, 'needle.txt'), 'x'.repeat(5000));
	for (const name of SUBFOLDERS) {
		await mkdir(path.join(folder, name));
		await writeFile(path.join(folder, name, `${name}.txt`), name);
	}
	quorex = await startQuorex();
	browser = await launchBrowser();
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	page = await context.newPage();
	errors = pageErrors(page);
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await openInExplorerTab(page, folder);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
});

after(async () => {
	await browser?.close();
	await quorex?.stop();
	if (folder) await rm(folder, { recursive: true, force: true });
});

const bar = () => page.getByRole('toolbar', { name: 'Saved views and explorer controls' });
const pillNames = () => bar().locator('[data-saved-view] .saved-views__name').allTextContents();
const firstRowName = () =>
	page.evaluate(() => {
		const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].sort(
			(a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex'))
		);
		return rows.map((r) => r.getAttribute('data-path').split('/').pop()).join(', ');
	});

async function waitForPills(expected) {
	await page
		.waitForFunction(
			(names) => JSON.stringify([...document.querySelectorAll('[data-saved-view] .saved-views__name')].map((e) => e.textContent)) === JSON.stringify(names),
			expected,
			TIMEOUT
		)
		.catch(async () => assert.fail(`expected pills ${JSON.stringify(expected)}, saw ${JSON.stringify(await pillNames())}; ${why()}`));
}

/** Waits for `name` to be the first file row (folders stay in front of files). */
async function waitForFirstRow(name) {
	await page
		.waitForFunction(
			({ name, folders }) => {
				const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].sort(
					(a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex'))
				);
				const files = rows.map((r) => r.getAttribute('data-path').split('/').pop()).filter((n) => !folders.includes(n));
				return files[0] === name;
			},
			{ name, folders: SUBFOLDERS },
			TIMEOUT
		)
		.catch(async () => assert.fail(`expected ${name} first, saw ${await firstRowName()}; ${why()}`));
}

/** The open modal dialog that shows `title`. */
const dialog = (title) => page.locator('[role="dialog"][aria-modal="true"]').filter({ has: page.getByText(title, { exact: true }) }).last();

/** Chooses an option of a kit select drop-down, found by its accessible label. */
async function choose(scope, label, option) {
	await scope.getByRole('button', { name: label }).first().click();
	await page.getByRole('option', { name: option, exact: true }).click();
}

async function createView(name) {
	await bar().getByRole('button', { name: 'Create saved view' }).first().click();
	const form = dialog('Create View');
	await form.waitFor(TIMEOUT);
	await form.getByPlaceholder('My view...').fill(name);
	await form.getByRole('button', { name: 'Create', exact: true }).click();
	await form.waitFor({ state: 'detached', ...TIMEOUT });
}

async function openFolder(target) {
	await page.locator(`[role="row"][data-path="${target}"]`).dblclick();
	await page.waitForFunction((p) => document.querySelector('[data-pane-path]')?.getAttribute('data-pane-path') === p, target, TIMEOUT);
}

test('a saved view keeps its sort, survives a reload with its new order and name, and is copied into the subfolders', async () => {
	await createView('By size');
	await waitForPills(['By size']);

	// Sort & filter: size, descending, then "Save view" and its "Saved" confirmation.
	await bar().getByRole('button', { name: 'Sort & filter' }).click();
	const panel = page.locator('[data-explorer-panel="sort-filter"]');
	await panel.waitFor(TIMEOUT);
	await choose(panel, 'Sort field', 'Size');
	await choose(panel, 'Sort order', 'Descending');
	await waitForFirstRow('needle.txt');
	await page.screenshot({ path: path.join(tmpdir(), 'quorex-saved-view-sort.png') });
	await page.keyboard.press('Escape');
	await panel.waitFor({ state: 'detached', ...TIMEOUT });
	await bar().getByRole('button', { name: 'Save view' }).click();
	await bar().getByRole('button', { name: 'Saved', exact: true }).waitFor(TIMEOUT);

	// Away and back: the view's sort holds.
	await openFolder(path.join(folder, 'alpha'));
	await waitForNames(page, ['alpha.txt'], why);
	await page.keyboard.press('Alt+ArrowLeft');
	await waitForFirstRow('needle.txt');

	// A second view, dragged in front of the first, then renamed: both survive a reload.
	await createView('Second');
	await waitForPills(['By size', 'Second']);
	const second = bar().locator('[data-saved-view]').nth(1);
	const first = bar().locator('[data-saved-view]').nth(0);
	const from = await second.boundingBox();
	const to = await first.boundingBox();
	await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
	await page.mouse.down();
	await page.mouse.move(from.x + from.width / 2 - 10, from.y + from.height / 2, { steps: 3 });
	await page.mouse.move(to.x + 4, to.y + to.height / 2, { steps: 8 });
	await page.mouse.up();
	await waitForPills(['Second', 'By size']);
	await bar().locator('[data-saved-view]').nth(0).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Rename view' }).click();
	const rename = dialog('Rename View');
	await rename.locator('input').fill('Largest first');
	await rename.getByRole('button', { name: /OK|Rename|Save/ }).click();
	await waitForPills(['Largest first', 'By size']);
	await page.reload();
	await waitForPills(['Largest first', 'By size']);

	// Copy "By size" into the three subfolders.
	await bar().locator('[data-saved-view]').nth(1).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Add view to subdirectories' }).click();
	const confirm = dialog('Add view to subdirectories');
	await confirm.getByText('3 folders will receive this view.').waitFor(TIMEOUT);
	await confirm.getByRole('button', { name: 'Continue' }).click();
	const finished = dialog('Finished');
	await finished.getByText('Added: 3').waitFor(TIMEOUT);
	await page.screenshot({ path: path.join(tmpdir(), 'quorex-copy-down.png') });
	await finished.getByRole('button', { name: 'Close' }).click();
	await openFolder(path.join(folder, 'bravo'));
	await waitForPills(['By size']);
	// The toolbar's Back button: the key would go to the pill that the closed dialog gives focus back to.
	await page.getByRole('button', { name: 'Go Back' }).first().click();
	await waitForPills(['Largest first', 'By size']);
});

test('Ctrl+F finds a file by name, a saved search reapplies from the Navigator, and a bad pattern shows the core message', async () => {
	await page.locator('.file-browser').first().click({ position: { x: 600, y: 400 } });
	await page.keyboard.press('Control+f');
	const query = page.getByRole('textbox', { name: 'Search query' });
	await query.waitFor(TIMEOUT);
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Search query', undefined, TIMEOUT);
	await page.keyboard.type('needle');
	await waitForNames(page, ['needle.txt'], why);
	await page.locator('[data-explorer-panel="search"]').getByText('1 match', { exact: true }).waitFor(TIMEOUT);
	await page.screenshot({ path: path.join(tmpdir(), 'quorex-search.png') });
	await query.press('Escape');
	await page.waitForFunction(() => document.querySelectorAll('[role="grid"] [role="row"][data-path]').length > 5, undefined, TIMEOUT);

	// Save the search, then apply it from the Navigator in a new tab.
	await query.fill('needle');
	await waitForNames(page, ['needle.txt'], why);
	await page.getByRole('button', { name: 'Save search…' }).click();
	const prompt = dialog('Save search');
	await prompt.locator('input').fill('Needles');
	await prompt.getByRole('button', { name: /OK|Save/ }).click();
	const row = page.getByTestId('navigator').getByRole('button', { name: 'Needles' });
	await row.waitFor(TIMEOUT);
	await prompt.waitFor({ state: 'detached', ...TIMEOUT });
	await page.screenshot({ path: path.join(tmpdir(), 'quorex-saved-search.png') });
	await page.getByRole('button', { name: 'Close Search' }).click();
	await page.waitForFunction(() => document.querySelectorAll('[role="grid"] [role="row"][data-path]').length > 5, undefined, TIMEOUT);
	await row.click();
	await waitForNames(page, ['needle.txt'], why);

	// An invalid regular expression: the core's message, not "0 matches".
	await query.fill('');
	await page.locator('[data-explorer-panel="search"]').getByRole('button', { name: 'Regex' }).click();
	await query.fill('needle(');
	const status = page.locator('[data-explorer-panel="search"] [role="status"]');
	await page.waitForFunction(() => {
		const text = document.querySelector('[data-explorer-panel="search"] [role="status"]')?.textContent ?? '';
		return text !== '' && text !== 'Searching…' && !/match/.test(text);
	}, undefined, TIMEOUT).catch(async () => assert.fail(`status: ${await status.textContent()}; ${why()}`));
	assert.match(await status.textContent(), /regex|regular|missing|paren/i);
});

test('the search panel offers the profile’s tags in its Tags filter, and a chosen tag narrows the hits', async () => {
	await callCore(page, 'upsert_global_tag_cmd', { request: { tagId: randomUUID(), label: 'Urgent' } });
	await page.reload();
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await page.locator('.file-browser').first().click({ position: { x: 600, y: 400 } });
	await page.keyboard.press('Control+f');
	const panel = page.locator('[data-explorer-panel="search"]');
	await panel.waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Filter', exact: true }).click();
	await choose(panel, 'Filter field', 'Tags');
	await choose(panel, 'Filter value', 'Urgent');
	assert.match(await panel.getByRole('button', { name: 'Filter value' }).textContent(), /Urgent/);
	// No file of a plain folder carries the tag.
	await panel.getByText('0 matches', { exact: true }).waitFor(TIMEOUT);
	assert.equal(await page.locator('[role="grid"] [role="row"][data-path]').count(), 0, why());
});

test('in a pane narrower than the search panel the panel stays whole inside the pane', async () => {
	await openTwoPanes(page, folder, folder);
	const pane = page.locator('.file-browser').first();
	await pane.click({ position: { x: 100, y: 400 } });
	await page.keyboard.press('Control+f');
	const panel = page.locator('[data-explorer-panel="search"]').first();
	await panel.waitFor(TIMEOUT);
	await page.waitForTimeout(300);
	const [p, b] = [await pane.boundingBox(), await panel.boundingBox()];
	assert.ok(b.x >= p.x && b.x + b.width <= p.x + p.width, `panel ${JSON.stringify(b)} outside pane ${JSON.stringify(p)}; ${why()}`);
	await page.getByRole('textbox', { name: 'Search query' }).press('Escape');
});
