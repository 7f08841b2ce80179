// The right dock's File panel follows the selection of the Explorer pane: its empty state without a
// selection, the selected file's metadata block above its preview, the no-preview state, and a folder's preview.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openMainPage, sharedBrowser } from '../lib/page.mjs';
import { selectedNames, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

let folder;
before(async () => {
	folder = await mkdtemp(path.join(tmpdir(), 'quorex-file-panel-'));
	await writeFile(path.join(folder, 'notes.qrxdata'), Buffer.from([0, 1, 2, 3, 255, 254, 0, 7]));
	await mkdir(path.join(folder, 'archive'));
});
after(() => rm(folder, { recursive: true, force: true }));

test('the File panel shows the selected file, the default preview where no other provider draws the entry, and a folder preview', async (t) => {
	const { page, why } = await openMainPage(t, browser(), {
		prepare: (dirs) => writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 })),
		explorer: folder
	});
	await waitForNames(page, ['archive', 'notes.qrxdata'], why);
	const panel = page.locator('[data-module="preview"]');
	const row = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"] [data-column-id="size"]`);

	await panel.getByText('No file selected').waitFor(TIMEOUT);
	assert.equal(await panel.getByText('Select a file to view details').count(), 1, why());
	assert.equal(await page.getByText('This module is not available yet.').count(), 0, 'the File panel still shows its placeholder');

	await row('notes.qrxdata').click();
	assert.deepEqual(await selectedNames(page), ['notes.qrxdata']);
	await panel.locator('[data-metadata-panel="panel"]').waitFor({ state: 'attached', ...TIMEOUT });
	// No other provider draws this kind of file, so the default preview shows its icon with its text.
	const none = panel.getByText('Preview not available for this file type');
	await none.waitFor(TIMEOUT);
	const icon = await panel.locator('[data-default-preview] [data-icon]').getAttribute('data-icon');
	assert.ok(icon && !/folder/i.test(icon), `the file shows its file-type icon, saw ${icon}`);
	await page.screenshot({ path: path.join(tmpdir(), 'quorex-file-panel-text.png') });
	assert.equal(await panel.getByText('No file selected').count(), 0, why());

	// A folder is drawn by the folder preview: its name and its (empty) counts.
	await row('archive').click();
	const folderPreview = panel.locator('[data-folder-preview]');
	await folderPreview.getByRole('heading', { name: 'archive' }).waitFor(TIMEOUT);
	await page.waitForFunction(
		() => document.querySelector('[data-folder-preview] [data-stat="files"]')?.textContent.trim() === '0',
		undefined,
		TIMEOUT
	);
	assert.equal(await panel.getByText('No preview available').count(), 0, why());

	await page.keyboard.press('Escape');
	await panel.getByText('No file selected').waitFor(TIMEOUT);
});
