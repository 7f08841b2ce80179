import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, utimes, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });

const TIMEOUT = { timeout: 15_000 };

const isLayoutRead = (res) => new URL(res.url()).pathname === '/ipc/get_directory_column_layout_cmd';

/** Drags the column's resize handle by `dx` pixels, as a person would. */
async function dragResizeHandle(page, id, dx) {
	const handle = await page.locator(`[data-resize-handle="${id}"]`).boundingBox();
	await page.mouse.move(handle.x + 2, handle.y + handle.height / 2);
	await page.mouse.down();
	await page.mouse.move(handle.x + 2 + dx, handle.y + handle.height / 2, { steps: 4 });
	await page.mouse.up();
}

async function waitForWidth(page, id, width, why) {
	await page
		.waitForFunction(
			([id, width]) => {
				const header = document.querySelector(`[role="columnheader"][data-column-id="${id}"]`);
				return header && Math.abs(header.getBoundingClientRect().width - width) <= 1;
			},
			[id, width],
			TIMEOUT
		)
		.catch(async () => {
			const seen = (await page.locator(`[role="columnheader"][data-column-id="${id}"]`).boundingBox())?.width;
			assert.fail(`expected the ${id} column ${width}px wide, saw ${seen}; ${why()}`);
		});
}

test('a resized Details column of a plain folder is shown again after a reload, and only in that folder', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-columns-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'alpha.txt'), 'x'.repeat(300));
	await writeFile(path.join(folder, 'bravo.txt'), 'x'.repeat(10));
	await mkdir(path.join(folder, 'docs'));
	await writeFile(path.join(folder, 'docs', 'notes.txt'), 'n');

	const { page, errors, why } = await mainPage();
	// The folder's stored layout is read once it opens; a drag before that would be undone.
	const layoutRead = page.waitForResponse(isLayoutRead, TIMEOUT);
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['docs', 'alpha.txt', 'bravo.txt'], why);
	await layoutRead;

	const size = page.locator('[role="columnheader"][data-column-id="size"]');
	const factory = (await size.boundingBox()).width;
	await dragResizeHandle(page, 'size', 70);
	await waitForWidth(page, 'size', factory + 70, why);

	// The width reaches the core (the resize is stored after a short pause).
	const storedWidth = async () => {
		const text = await callCore(page, 'get_directory_column_layout_cmd', { directoryPath: folder });
		return text ? JSON.parse(text).columns?.find((c) => c.id === 'size')?.width : undefined;
	};
	const until = Date.now() + TIMEOUT.timeout;
	while ((await storedWidth()) === undefined && Date.now() < until) await new Promise((r) => setTimeout(r, 100));
	const stored = await storedWidth();
	assert.ok(stored !== undefined && Math.abs(stored - (factory + 70)) <= 1, `stored width ${stored}; ${why()}`);

	// After a reload the folder shows the width again.
	const readAgain = page.waitForResponse(isLayoutRead, TIMEOUT);
	await page.reload();
	await waitForNames(page, ['docs', 'alpha.txt', 'bravo.txt'], why);
	await readAgain;
	await waitForWidth(page, 'size', factory + 70, why);

	// Another folder keeps the usual width; going back shows the stored one again.
	await page.locator(`[role="row"][data-path="${path.join(folder, 'docs')}"]`).dblclick();
	await waitForNames(page, ['notes.txt'], why);
	await waitForWidth(page, 'size', factory, why);
	await page.keyboard.press('Alt+ArrowLeft');
	await waitForNames(page, ['docs', 'alpha.txt', 'bravo.txt'], why);
	await waitForWidth(page, 'size', factory + 70, why);

	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('a saved view made in the bar keeps its sort and column width after a reload', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-views-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'alpha.txt'), 'x'.repeat(300));
	await writeFile(path.join(folder, 'bravo.txt'), 'x'.repeat(10));
	await mkdir(path.join(folder, 'docs'));

	const { page, errors, why } = await mainPage();
	const layoutRead = page.waitForResponse(isLayoutRead, TIMEOUT);
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['docs', 'alpha.txt', 'bravo.txt'], why);
	await layoutRead;

	const bar = page.getByRole('toolbar', { name: 'Saved views and explorer controls' });
	await bar.getByRole('button', { name: 'Create saved view' }).click();
	const dialog = page.locator('.standard-modal', { hasText: 'Create View' });
	const name = dialog.getByPlaceholder('My view...');
	assert.equal(await name.inputValue(), 'Details', why());
	await name.fill('By size');
	await name.press('Enter');
	const pill = bar.locator('[data-saved-view]', { hasText: 'By size' });
	await pill.waitFor(TIMEOUT);
	assert.equal(await pill.getAttribute('aria-pressed'), 'true');

	// A column width goes into the active view at once; a new sort waits for "Save view".
	const size = page.locator('[role="columnheader"][data-column-id="size"]');
	const factory = (await size.boundingBox()).width;
	await dragResizeHandle(page, 'size', 60);
	await waitForWidth(page, 'size', factory + 60, why);
	await size.click({ modifiers: ['Control'] });
	await waitForNames(page, ['docs', 'bravo.txt', 'alpha.txt'], why);
	await bar.getByRole('button', { name: 'Save view' }).click();
	await bar.getByRole('button', { name: 'Saved', exact: true }).waitFor(TIMEOUT);

	const stored = JSON.parse(await callCore(page, 'get_scope_saved_views_cmd', { scopePath: folder }));
	assert.deepEqual(stored.map((v) => v.name), ['By size'], why());

	await page.reload();
	await waitForNames(page, ['docs', 'bravo.txt', 'alpha.txt'], why);
	await waitForWidth(page, 'size', factory + 60, why);
	const again = page.getByRole('toolbar', { name: 'Saved views and explorer controls' }).locator('[data-saved-view]', { hasText: 'By size' });
	assert.equal(await again.getAttribute('aria-pressed'), 'true');
	assert.equal(await page.getByRole('button', { name: 'Save view' }).count(), 0, 'nothing is left unsaved');

	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('the Modified column of a new Details view shows its whole date at its default width', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-columns-date-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	// A long date and time: a two-digit day and hour.
	const file = path.join(folder, 'report.txt');
	await writeFile(file, 'x');
	const when = new Date(2024, 11, 28, 23, 59);
	await utimes(file, when, when);
	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['report.txt'], why);
	const cell = page.locator(`[role="row"][data-path="${file}"] [role="gridcell"][data-column-id="modified"]`);
	await page.waitForFunction((el) => /\d/.test(el.textContent), await cell.elementHandle(), TIMEOUT);
	const fit = await cell.evaluate((el) => {
		const text = el.querySelector('span');
		const cellBox = el.getBoundingClientRect();
		const textBox = text.getBoundingClientRect();
		return { text: text.textContent, overflow: text.scrollWidth - text.clientWidth, right: textBox.right - cellBox.right, width: cellBox.width };
	});
	assert.ok(fit.overflow <= 0 && fit.right <= 0, `"${fit.text}" does not fit its ${fit.width}px cell: ${JSON.stringify(fit)}`);
});
