import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens a folder of its own, in place.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };

async function explorerOn(folder) {
	const { page, errors, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	const row = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);
	return { page, errors, why, row };
}

async function dismissAlert(page, title, text) {
	// The alert named by its title: one dismissed just before may still be fading out.
	const alert = page.getByRole('dialog').filter({ has: page.getByText(title, { exact: true }) });
	await alert.waitFor(TIMEOUT);
	if (text) await alert.getByText(text).waitFor(TIMEOUT);
	await alert.getByRole('button', { name: 'OK', exact: true }).click();
	await alert.waitFor({ state: 'detached', ...TIMEOUT });
}

async function typePassword(page, password) {
	const dialog = page.getByRole('dialog').filter({ has: page.getByText('Password Required', { exact: true }) });
	await dialog.waitFor(TIMEOUT);
	await dialog.getByPlaceholder('Password').fill(password);
	await dialog.getByRole('button', { name: 'Extract' }).click();
	// Gone before the next step, so a dialog asked again is never confused with this one fading out.
	await dialog.waitFor({ state: 'detached', ...TIMEOUT });
}

test('a password ZIP expands from the context menu after a wrong password is asked again', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-archive-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await mkdir(path.join(folder, 'src', 'docs'), { recursive: true });
	await writeFile(path.join(folder, 'src', 'docs', 'a.txt'), 'alpha');
	await writeFile(path.join(folder, 'src', 'docs', 'b.txt'), 'beta');
	execFileSync('zip', ['-qr', '-P', 'right one', path.join(folder, 'secret.zip'), 'docs'], { cwd: path.join(folder, 'src') });

	const { page, errors, why, row } = await explorerOn(folder);
	await waitForNames(page, ['src', 'secret.zip'], why);
	await row('secret.zip').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Expand Archive' }).click();
	await typePassword(page, 'wrong');
	await dismissAlert(page, 'Invalid Password', 'The password is incorrect. Please try again.');
	await typePassword(page, 'right one');
	await dismissAlert(page, 'Extraction Complete', 'Extracted 2 files to:');
	await waitForNames(page, ['secret', 'src', 'secret.zip'], why);
	assert.equal(readFileSync(path.join(folder, 'secret', 'docs', 'b.txt'), 'utf8'), 'beta');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('two files compressed with a password expand again', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-compress-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'one.txt'), 'first');
	await writeFile(path.join(folder, 'two.txt'), 'second');

	const { page, errors, why, row } = await explorerOn(folder);
	await waitForNames(page, ['one.txt', 'two.txt'], why);
	await row('one.txt').click();
	await row('two.txt').click({ modifiers: ['Control'] });
	await row('two.txt').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Compress' }).click();
	await page.getByRole('banner').getByText('2 items selected').waitFor(TIMEOUT);
	const name = page.getByPlaceholder('Archive name');
	assert.equal(await name.inputValue(), path.basename(folder));
	await name.fill('pack');
	await page.getByText('Protect with password').click();
	await page.getByPlaceholder('Password', { exact: true }).fill('s3cret');
	await page.getByPlaceholder('Confirm password').fill('s3cre');
	await page.getByText('Passwords do not match').waitFor(TIMEOUT);
	await page.getByPlaceholder('Confirm password').fill('s3cret');
	await page.getByRole('button', { name: 'Compress', exact: true }).click();
	await dismissAlert(page, 'Compression Complete', path.join(folder, 'pack.zip'));
	await waitForNames(page, ['one.txt', 'pack.zip', 'two.txt'], why);

	await row('pack.zip').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Expand Archive' }).click();
	await typePassword(page, 's3cret');
	await dismissAlert(page, 'Extraction Complete', 'Extracted 2 files to:');
	await waitForNames(page, ['pack', 'one.txt', 'pack.zip', 'two.txt'], why);
	assert.equal(readFileSync(path.join(folder, 'pack', 'two.txt'), 'utf8'), 'second');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('the channel previews a 7z archive', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-preview-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await mkdir(path.join(folder, 'docs'));
	await writeFile(path.join(folder, 'docs', 'a.txt'), 'a'.repeat(1000));
	execFileSync('7zz', ['a', path.join(folder, 'set.7z'), 'docs'], { cwd: folder, stdio: 'ignore' });
	assert.ok(existsSync(path.join(folder, 'set.7z')));

	const { page } = await explorerOn(folder);
	const preview = await callCore(page, 'get_archive_preview_cmd', { archivePath: path.join(folder, 'set.7z') });
	assert.equal(preview.format, '7-Zip');
	assert.equal(preview.fileCount, 1);
	assert.equal(preview.dirCount, 1);
	assert.equal(preview.totalUncompressed, 1000);
	assert.ok(preview.totalCompressed > 0 && preview.totalCompressed < 1000, JSON.stringify(preview));
	assert.deepEqual(
		preview.entries.map((e) => [e.path, e.isDir]).sort(),
		[
			['docs', true],
			['docs/a.txt', false]
		]
	);
	assert.equal(preview.loadError, null);
});

test('compressing onto an existing name proposes the next free one, and expanding beside a folder takes "name (2)"', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-free-name-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'one.txt'), 'first');
	await writeFile(path.join(folder, 'one.txt.zip'), 'an older archive');
	await mkdir(path.join(folder, 'src'));
	await writeFile(path.join(folder, 'src', 'a.txt'), 'from the archive');
	await writeFile(path.join(folder, 'src', 'new.txt'), 'new');
	execFileSync('zip', ['-qr', path.join(folder, 'photos.zip'), 'a.txt', 'new.txt'], { cwd: path.join(folder, 'src') });
	await rm(path.join(folder, 'src'), { recursive: true });
	await mkdir(path.join(folder, 'photos'));
	await writeFile(path.join(folder, 'photos', 'a.txt'), 'edited by hand');

	const { page, errors, why, row } = await explorerOn(folder);
	await waitForNames(page, ['photos', 'one.txt', 'one.txt.zip', 'photos.zip'], why);
	await row('one.txt').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Compress' }).click();
	await page.getByText('1 item selected').waitFor(TIMEOUT);
	assert.equal(await page.getByPlaceholder('Archive name').inputValue(), 'one.txt (2)');
	await page.getByRole('button', { name: 'Compress', exact: true }).click();
	await dismissAlert(page, 'Compression Complete', path.join(folder, 'one.txt (2).zip'));
	await row('one.txt (2).zip').waitFor(TIMEOUT);
	assert.equal(readFileSync(path.join(folder, 'one.txt.zip'), 'utf8'), 'an older archive');

	await row('photos.zip').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Expand Archive' }).click();
	await dismissAlert(page, 'Extraction Complete', path.join(folder, 'photos (2)'));
	await row('photos (2)').waitFor(TIMEOUT);
	assert.equal(readFileSync(path.join(folder, 'photos', 'a.txt'), 'utf8'), 'edited by hand');
	assert.equal(existsSync(path.join(folder, 'photos', 'new.txt')), false);
	assert.equal(readFileSync(path.join(folder, 'photos (2)', 'a.txt'), 'utf8'), 'from the archive');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});
