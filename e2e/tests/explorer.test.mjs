import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, symlink, writeFile } from 'node:fs/promises';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openMainPage, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, selectedNames, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left; the one that replaces the page's sockets has a page of its own.
const mainPage = sharedMainPage(browser, { inPlace: true });

const TIMEOUT = { timeout: 15_000 };

test('an Explorer tab lists, sorts, selects, renames, follows and deletes', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-explorer-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'alpha.txt'), 'x'.repeat(300));
	await writeFile(path.join(folder, 'bravo.txt'), 'x'.repeat(10));
	await writeFile(path.join(folder, 'charlie.txt'), 'x'.repeat(2000));
	await mkdir(path.join(folder, 'docs'));

	const { quorex, page, errors, why } = await mainPage();
	await openInExplorerTab(page, folder);
	const files = page.getByRole('region', { name: 'Files' });
	await files.waitFor(TIMEOUT);

	// Folders first, then names.
	await waitForNames(page, ['docs', 'alpha.txt', 'bravo.txt', 'charlie.txt'], why);
	const headers = await page.locator('[role="columnheader"]').allTextContents();
	assert.deepEqual(headers.map((h) => h.replace(/[▲▼]/g, '').trim()), ['Name', 'Kind', 'Modified', 'Size']);

	// Ctrl-click on Size sorts by size; a second one reverses.
	const size = page.locator('[role="columnheader"][data-column-id="size"]');
	await size.click({ modifiers: ['Control'] });
	await waitForNames(page, ['docs', 'bravo.txt', 'alpha.txt', 'charlie.txt'], why);
	await size.click({ modifiers: ['Control'] });
	await waitForNames(page, ['docs', 'charlie.txt', 'alpha.txt', 'bravo.txt'], why);

	// Dragging the Size handle widens the column and the release opens no menu.
	const before = (await size.boundingBox()).width;
	const handle = (await page.locator('[data-resize-handle="size"]').boundingBox());
	await page.mouse.move(handle.x + 2, handle.y + handle.height / 2);
	await page.mouse.down();
	await page.mouse.move(handle.x + 62, handle.y + handle.height / 2, { steps: 4 });
	await page.mouse.up();
	assert.ok(Math.abs((await size.boundingBox()).width - (before + 60)) <= 1, why());
	assert.equal(await page.getByRole('menu').count(), 0);

	// Shift-click selects the range in display order.
	const row = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);
	await row('charlie.txt').locator('[data-column-id="size"]').click();
	await row('bravo.txt').locator('[data-column-id="size"]').click({ modifiers: ['Shift'] });
	assert.deepEqual((await selectedNames(page)).sort(), ['alpha.txt', 'bravo.txt', 'charlie.txt']);

	// A plain click off the name of a selected row narrows the selection to it; a click on empty space clears it.
	await row('alpha.txt').locator('[data-column-id="size"]').click();
	assert.deepEqual(await selectedNames(page), ['alpha.txt']);
	const grid = await page.locator('[role="grid"]').boundingBox();
	await page.mouse.click(grid.x + grid.width / 2, grid.y + grid.height - 10);
	assert.deepEqual(await selectedNames(page), []);

	// F2 renames the selected row in place.
	await row('alpha.txt').locator('[data-column-id="size"]').click();
	await page.keyboard.press('F2');
	const input = page.getByRole('textbox', { name: 'New name' });
	await input.fill('apple.txt');
	await input.press('Enter');
	await waitForNames(page, ['docs', 'charlie.txt', 'apple.txt', 'bravo.txt'], why);
	assert.ok(existsSync(path.join(folder, 'apple.txt')));

	// A file written from outside appears.
	await writeFile(path.join(folder, 'delta.txt'), 'x'.repeat(1000));
	await waitForNames(page, ['docs', 'charlie.txt', 'delta.txt', 'apple.txt', 'bravo.txt'], why);

	// Delete sends the selected row to the trash once confirmed.
	await row('bravo.txt').locator('[data-column-id="size"]').click();
	await page.keyboard.press('Delete');
	await page.getByRole('button', { name: 'Move to Trash' }).click();
	await waitForNames(page, ['docs', 'charlie.txt', 'delta.txt', 'apple.txt'], why);
	assert.ok(!existsSync(path.join(folder, 'bravo.txt')));

	// The keyboard moves the selection.
	await row('charlie.txt').locator('[data-column-id="size"]').click();
	await page.keyboard.press('ArrowUp');
	assert.deepEqual(await selectedNames(page), ['docs']);

	// Double-click opens a folder; its empty state shows.
	await row('docs').dblclick();
	await page.getByText('No files found').waitFor(TIMEOUT).catch(() => assert.fail(`the empty folder did not show; ${why()}`));
	// Commands other parts of the program have not bound yet answer 404; nothing else may fail.
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('an open folder keeps updating after the event socket drops and comes back', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-reconnect-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'alpha.txt'), 'a');

	const { page, why } = await openMainPage(t, browser());
	// Keeps every socket the page opens, so the test can drop the event channel from the page.
	await page.context().addInitScript(() => {
		const Native = window.WebSocket;
		window.__sockets = [];
		window.WebSocket = class extends Native {
			constructor(...args) {
				super(...args);
				window.__sockets.push(this);
			}
		};
	});
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['alpha.txt'], why);
	await page.waitForFunction(() => window.__sockets.length === 1 && window.__sockets[0].readyState === WebSocket.OPEN, undefined, TIMEOUT);

	await page.evaluate(() => window.__sockets[0].close());
	await page.waitForFunction(() => window.__sockets.at(-1).readyState === WebSocket.OPEN && window.__sockets.length > 1, undefined, TIMEOUT);

	await writeFile(path.join(folder, 'bravo.txt'), 'b');
	await waitForNames(page, ['alpha.txt', 'bravo.txt'], why);
	// Made once the folder is open again: only the watcher can bring it.
	await writeFile(path.join(folder, 'charlie.txt'), 'c');
	await waitForNames(page, ['alpha.txt', 'bravo.txt', 'charlie.txt'], why);
});

test('a link shows its badge on the file icon, with its target as tooltip', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-link-badge-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'alpha.txt'), 'a');
	await symlink(path.join(folder, 'alpha.txt'), path.join(folder, 'link.txt'));
	await symlink(path.join(folder, 'gone.txt'), path.join(folder, 'loose.txt'));

	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['alpha.txt', 'link.txt', 'loose.txt'], why);
	const badge = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"] [data-link-badge]`);
	await badge('link.txt').waitFor(TIMEOUT);
	assert.equal(await badge('link.txt').getAttribute('title'), `Link to: ${path.join(folder, 'alpha.txt')}`);
	assert.equal(await badge('loose.txt').getAttribute('title'), `Broken link: ${path.join(folder, 'gone.txt')}`);
	assert.equal(await badge('alpha.txt').count(), 0);
});

test('a file whose name is not UTF-8 is previewed, copied with the same name bytes, renamed and trashed', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-latin1-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	// "café.txt" as an old archive or a USB stick leaves it: the é as the one Latin-1 byte 0xE9.
	const latin1 = Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x2e, 0x74, 0x78, 0x74]);
	const bytesIn = (dir) => Buffer.concat([Buffer.from(dir + '/'), latin1]);
	await writeFile(bytesIn(folder), 'Latin-1 name, plain words');
	await mkdir(path.join(folder, 'dest'));
	await writeFile(path.join(folder, 'dest', 'keep.txt'), 'k');

	const { quorex, page, why } = await mainPage();
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['dest', 'caf\uFFFD.txt'], why);
	const row = page.locator(`[role="row"][data-path="${path.join(folder, 'caf\uFFFD.txt')}"]`);

	// Previewed: the File panel shows the file's words, not "No such file".
	await row.locator('[data-column-id="size"]').click();
	await page
		.locator('[data-module="preview"]')
		.getByText('Latin-1 name, plain words')
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`the preview never showed the file; ${why()}`));

	// Copied into dest: the copy has the same name bytes and the same content.
	await page.keyboard.press('Control+c');
	await page.locator(`[role="row"][data-path="${path.join(folder, 'dest')}"]`).dblclick();
	await waitForNames(page, ['keep.txt'], why);
	await page.keyboard.press('Control+v');
	await waitForNames(page, ['caf\uFFFD.txt', 'keep.txt'], why);
	assert.deepEqual(readFileSync(bytesIn(path.join(folder, 'dest'))).toString(), 'Latin-1 name, plain words');
	assert.ok(readdirSync(path.join(folder, 'dest'), { encoding: 'buffer' }).some((name) => name.equals(latin1)), 'the copy keeps the name bytes');

	// Renamed in place with F2, then the renamed file trashed.
	const copy = page.locator(`[role="row"][data-path="${path.join(folder, 'dest', 'caf\uFFFD.txt')}"]`);
	await copy.locator('[data-column-id="size"]').click();
	await page.keyboard.press('F2');
	const input = page.getByRole('textbox', { name: 'New name' });
	await input.fill('cafe.txt');
	await input.press('Enter');
	await waitForNames(page, ['cafe.txt', 'keep.txt'], why);
	assert.equal(readFileSync(path.join(folder, 'dest', 'cafe.txt'), 'utf8'), 'Latin-1 name, plain words');
	await page.getByRole('button', { name: 'Back' }).click().catch(() => {});
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['dest', 'caf\uFFFD.txt'], why);
	await row.locator('[data-column-id="size"]').click();
	await page.keyboard.press('Delete');
	await page.getByRole('button', { name: 'Move to Trash' }).click();
	await waitForNames(page, ['dest'], why);
	assert.ok(!existsSync(bytesIn(folder)), 'the original is gone');
	const trashed = readdirSync(path.join(quorex.dirs.XDG_DATA_HOME, 'Trash', 'files'), { encoding: 'buffer' });
	assert.ok(trashed.some((name) => name.equals(latin1)), `the Trash holds the file under its own name bytes; ${why()}`);
});
