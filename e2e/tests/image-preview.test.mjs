// The image preview in the real program: a 6000 × 4000 photo drawn in the File panel, opened in
// the Page tab at its own proportions, cropped square in the editor and saved as a copy.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFile, mkdtemp, readdir, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 30_000 };
const SHOTS = process.env.E2E_SCREENSHOTS ?? tmpdir();

let folder;
before(async () => {
	folder = await mkdtemp(path.join(tmpdir(), 'quorex-image-preview-'));
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=6000x4000', '-frames:v', '1', '-q:v', '4', path.join(folder, 'photo.jpg')]);
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x200', '-frames:v', '1', path.join(folder, 'small.png')]);
});
after(() => rm(folder, { recursive: true, force: true }));

/** A pen stroke across the middle of the picture, from a tenth of its width to nine tenths. */
async function drawStroke(page, tab) {
	const layer = tab.locator('[data-testid="annotation-layer"]');
	await layer.waitFor(TIMEOUT);
	const box = await layer.boundingBox();
	await page.mouse.move(box.x + box.width * 0.1, box.y + box.height * 0.5);
	await page.mouse.down();
	for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + box.width * (0.1 + 0.08 * i), box.y + box.height * 0.5);
	await page.mouse.up();
}

const vipsSize = (file) =>
	['width', 'height'].map((field) => Number(execFileSync('vipsheader', ['-f', field, file], { encoding: 'utf8' }).trim()));

test('a photo is drawn in the File panel, opens at 3:2 in the Page tab, and a square crop saves as photo_edited.jpg', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1600, height: 1000 } });
	// A folder of its own: the other tests add files to the shared one.
	const own = await mkdtemp(path.join(tmpdir(), 'quorex-image-crop-'));
	t.after(() => rm(own, { recursive: true, force: true }));
	for (const name of ['photo.jpg', 'small.png']) await copyFile(path.join(folder, name), path.join(own, name));
	await openInExplorerTab(page, own, { viewMode: 'details' });
	await waitForNames(page, ['photo.jpg', 'small.png'], why);
	const photo = path.join(own, 'photo.jpg');
	await page.locator(`[role="row"][data-path="${photo}"] .details__name-text`).click();

	const panel = page.locator('[data-module="preview"]');
	const shown = panel.locator('[data-provider="quorex.image.preview"] [data-testid="image-preview-image"]');
	await shown.waitFor(TIMEOUT);
	await page.waitForFunction((img) => img.complete && img.naturalWidth === 6000, await shown.elementHandle(), TIMEOUT);
	const panelBox = await shown.boundingBox();
	assert.ok(panelBox && panelBox.width > 50 && Math.abs(panelBox.width / panelBox.height - 1.5) < 0.02, `fitted in the panel: ${JSON.stringify(panelBox)}; ${why()}`);
	await page.screenshot({ path: path.join(SHOTS, 'quorex-image-file-panel.png') });

	await panel.getByRole('button', { name: 'Open in Tab' }).click();
	const tab = page.locator('[data-module="page-tab"] [data-provider="quorex.image.preview"]');
	const big = tab.locator('[data-testid="image-preview-image"]');
	await big.waitFor(TIMEOUT);
	await page.waitForFunction((img) => img.complete && img.naturalWidth === 6000 && img.naturalHeight === 4000, await big.elementHandle(), TIMEOUT);
	const tabBox = await big.boundingBox();
	assert.ok(tabBox && tabBox.width > panelBox.width && Math.abs(tabBox.width / tabBox.height - 1.5) < 0.01, `the Page tab shows 3:2: ${JSON.stringify(tabBox)}`);

	await page.locator('[data-module="page-tab"]').getByRole('button', { name: 'Edit', exact: true }).click();
	const canvas = tab.locator('[data-testid="image-working-canvas"]');
	await canvas.waitFor(TIMEOUT);
	assert.deepEqual([await canvas.getAttribute('data-width'), await canvas.getAttribute('data-height')], ['6000', '4000']);
	const pixels = tab.locator('[data-testid="image-working-pixels"]');
	assert.deepEqual(await pixels.evaluate((c) => [c.width, c.height]), [6000, 4000], 'the working canvas holds every pixel');

	const tools = tab.getByRole('toolbar', { name: 'Image edit tools' });
	await tools.getByRole('button', { name: 'Crop' }).click();
	await tab.getByRole('group', { name: 'Aspect Ratio' }).getByRole('button', { name: '1:1' }).click();
	await tab.getByTestId('crop-size').filter({ hasText: '4000 × 4000' }).waitFor(TIMEOUT);
	await page.screenshot({ path: path.join(SHOTS, 'quorex-image-editor-crop.png') });
	await tab.getByRole('button', { name: 'Apply' }).click();
	await page.waitForFunction(() => document.querySelector('[data-testid="image-working-canvas"]')?.getAttribute('data-width') === '4000', undefined, TIMEOUT);
	assert.equal(await canvas.getAttribute('data-height'), '4000');
	await page.screenshot({ path: path.join(SHOTS, 'quorex-image-editor.png') });

	await page.locator('[data-module="page-tab"]').getByRole('button', { name: 'Save as Copy' }).click();
	const copy = path.join(own, 'photo_edited.jpg');
	await page.locator('[data-module="page-tab"] [data-testid="image-working-canvas"]').waitFor({ state: 'detached', ...TIMEOUT });
	// The toast says where the copy went. It is read first: it shows for four seconds, and the size
	// checks below run a program that blocks this process for seconds on a busy machine.
	const saved = page.getByRole('alert').filter({ hasText: 'Saved a copy as photo_edited.jpg' });
	await saved.waitFor(TIMEOUT).catch(() => assert.fail(`no toast names the copy; ${why()}`));
	assert.ok(((await saved.textContent()) ?? '').includes(`In ${own}`), await saved.textContent());
	assert.equal((await stat(copy)).isFile(), true, why());
	assert.deepEqual(vipsSize(copy), [4000, 4000]);
	assert.deepEqual(vipsSize(photo), [6000, 4000], 'the original stays');
	await page.locator('[data-module="page-tab"] [role="alert"]').waitFor({ state: 'detached', timeout: 1000 }).catch(() => {});
	assert.equal(await tab.locator('[role="alert"]').count(), 0, 'no error overlay');

	// The Explorer tab lists the copy.
	await page.locator('[data-center-tab]').filter({ hasText: path.basename(own) }).first().click();
	await waitForNames(page, ['photo_edited.jpg', 'photo.jpg', 'small.png'], why);
});

test('a resize saved in the Page tab shows the new size in its metadata and the new picture in the File panel, without a reselect', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1600, height: 1000 } });
	const file = path.join(folder, 'shrink.png');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x200', '-frames:v', '1', file]);
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).click();
	const panelImage = page.locator('[data-module="preview"] [data-testid="image-preview-image"]');
	await panelImage.waitFor(TIMEOUT);
	await page.locator('[data-module="preview"]').getByRole('button', { name: 'Edit', exact: true }).click();
	const tab = page.locator('[data-module="page-tab"]');
	const dimensions = tab.locator('[data-metadata-panel="tab"] [data-page-property-id="dimensions"] .metadata-block__value');
	await dimensions.filter({ hasText: '320 × 200' }).waitFor(TIMEOUT).catch(() => assert.fail(`no size in the Page tab; ${why()}`));
	await tab.locator('[data-testid="image-working-canvas"]').waitFor(TIMEOUT);
	await tab.getByRole('toolbar', { name: 'Image edit tools' }).getByRole('button', { name: 'Resize' }).click();
	const width = tab.getByLabel('W', { exact: true });
	await width.click();
	await page.keyboard.press('Control+A');
	await page.keyboard.type('160', { delay: 30 });
	await page.keyboard.press('Tab');
	// The height follows the width (the field's value, which no attribute carries).
	const height = tab.getByLabel('H', { exact: true });
	await page.waitForFunction((input) => input.value === '100', await height.elementHandle(), TIMEOUT)
		.catch(async () => assert.fail(`H shows ${await height.inputValue()} for a width of 160; ${why()}`));
	const panelSize = page.locator('[data-module="preview"] [data-metadata-panel="panel"] [data-page-property-id="sizeFormatted"] .metadata-block__value');
	const sizeBefore = (await panelSize.textContent(TIMEOUT)).trim();
	await tab.getByRole('button', { name: 'Save', exact: true }).click();
	await tab.locator('[data-testid="image-working-canvas"]').waitFor({ state: 'detached', ...TIMEOUT });
	assert.deepEqual(vipsSize(file), [160, 100], why());

	// The File panel reads the saved file's size without a reselect, and the Page tab keeps its Created row.
	await page.waitForFunction(([selector, before]) => {
		const text = document.querySelector(selector)?.textContent?.trim();
		return text && text !== before;
	}, ['[data-module="preview"] [data-metadata-panel="panel"] [data-page-property-id="sizeFormatted"] .metadata-block__value', sizeBefore], TIMEOUT)
		.catch(() => assert.fail(`the File panel still says ${sizeBefore}; ${why()}`));
	const bytes = (await stat(file)).size;
	const sizeAfter = (await panelSize.textContent()).trim();
	assert.ok(bytes < 1024 ? sizeAfter.includes(String(bytes)) : !sizeAfter.includes(sizeBefore), `the File panel says ${sizeAfter} for ${bytes} bytes`);
	await tab.locator('[data-metadata-panel="tab"] [data-page-property-id="created"]').waitFor(TIMEOUT)
		.catch(() => assert.fail(`the Page tab shows no Created row after the save; ${why()}`));

	await dimensions.filter({ hasText: '160 × 100' }).waitFor(TIMEOUT)
		.catch(async () => assert.fail(`the Page tab still shows ${await dimensions.textContent().catch(() => '?')}; ${why()}`));
	await page.waitForFunction(() => {
		const img = document.querySelector('[data-module="preview"] [data-testid="image-preview-image"]');
		return img?.complete && img.naturalWidth === 160;
	}, undefined, TIMEOUT).catch(async () => assert.fail(`the File panel still shows ${await panelImage.evaluate((i) => i.naturalWidth).catch(() => '?')} pixels wide; ${why()}`));
	// After a reload the Page tab still has its Created row.
	await page.reload();
	await page.locator('[data-module="page-tab"] [data-metadata-panel="tab"] [data-page-property-id="created"]').waitFor(TIMEOUT)
		.catch(() => assert.fail(`the Page tab shows no Created row after a reload; ${why()}`));
});

test('converting small.png to JPEG over an existing small.jpg asks first, and refusing writes nothing', async (t) => {
	const { page, why } = await mainPage();
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'color=red:size=64x64', '-frames:v', '1', path.join(folder, 'small.jpg')]);
	const before = await stat(path.join(folder, 'small.jpg'));
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	const small = path.join(folder, 'small.png');
	await page.locator(`[role="row"][data-path="${small}"] .details__name-text`).click();
	const panel = page.locator('[data-module="preview"]');
	await panel.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Edit', exact: true }).click();
	const tab = page.locator('[data-module="page-tab"]');
	await tab.locator('[data-testid="image-working-canvas"]').waitFor(TIMEOUT);
	await tab.getByRole('toolbar', { name: 'Image edit tools' }).getByRole('button', { name: 'Convert' }).click();
	await tab.getByLabel('Format').selectOption('jpg');
	await tab.getByRole('button', { name: 'Save', exact: true }).click();
	const dialog = page.getByRole('dialog');
	await dialog.getByText('Replace small.jpg?').waitFor(TIMEOUT);
	await dialog.getByRole('button', { name: 'Cancel' }).click();
	await dialog.waitFor({ state: 'detached', ...TIMEOUT });
	const after = await stat(path.join(folder, 'small.jpg'));
	assert.equal(after.mtimeMs, before.mtimeMs, 'small.jpg is untouched');
	assert.deepEqual(vipsSize(path.join(folder, 'small.jpg')), [64, 64], why());
	assert.equal(await tab.locator('[data-testid="image-working-canvas"]').count(), 1, 'the editor stays open with its edits');

	// Closing the tab over those unsaved edits asks first: keeping them leaves the tab and its editor, discarding closes it.
	const pageTab = page.locator('[data-center-tab]').filter({ hasText: 'small.png' });
	for (const answer of ['Cancel', 'Discard']) {
		await pageTab.hover();
		await pageTab.getByRole('button', { name: 'Close tab' }).click();
		await dialog.getByText('You have unsaved changes. Discard them?').waitFor(TIMEOUT).catch(() => assert.fail(`no question on closing; ${why()}`));
		await dialog.getByRole('button', { name: answer }).click();
		await dialog.waitFor({ state: 'detached', ...TIMEOUT });
		if (answer === 'Cancel') assert.equal(await tab.locator('[data-testid="image-working-canvas"]').count(), 1, `kept edits close nothing; ${why()}`);
	}
	await pageTab.waitFor({ state: 'detached', ...TIMEOUT });
	assert.deepEqual(vipsSize(small), [320, 200], 'small.png is untouched');
});

test('a broken image shows "Failed to load image" with Dismiss, a RAW file nothing can decode shows "No preview available", and a picture over 6000 pixels a side offers no Edit', async (t) => {
	const { writeFile } = await import('node:fs/promises');
	await writeFile(path.join(folder, 'broken.png'), 'not a picture at all');
	await writeFile(path.join(folder, 'shot.dng'), 'not a raw file either');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'color=blue:size=6400x64', '-frames:v', '1', path.join(folder, 'wide.png')]);
	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	const panel = page.locator('[data-module="preview"]');
	const select = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"] .details__name-text`).click();

	await select('broken.png');
	const overlay = panel.getByRole('alert').filter({ hasText: 'Failed to load image' });
	await overlay.waitFor(TIMEOUT);
	await overlay.getByRole('button', { name: 'Dismiss' }).click();
	await overlay.waitFor({ state: 'detached', ...TIMEOUT });

	await select('shot.dng');
	await panel.locator('[data-provider="quorex.camera-raw.preview"]').getByText('No preview available').waitFor(TIMEOUT);

	await select('wide.png');
	const wide = panel.locator('[data-testid="image-preview-image"]');
	await wide.waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Zoom in' }).waitFor(TIMEOUT);
	assert.equal(await panel.getByRole('button', { name: 'Edit', exact: true }).count(), 0, why());
	await page.keyboard.press('e');
	await page.waitForTimeout(300);
	assert.equal(await page.locator('[data-module="page-tab"]').count(), 0, 'the key "e" opens no editor');
});

test('a pen stroke saved over small.png writes the composited pixels through the core', async (t) => {
	const small = path.join(folder, 'small.png');
	const before = await stat(small);
	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await page.locator(`[role="row"][data-path="${small}"] .details__name-text`).click();
	const panel = page.locator('[data-module="preview"]');
	await panel.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Edit', exact: true }).click();
	const tab = page.locator('[data-module="page-tab"]');
	await drawStroke(page, tab);
	await page.screenshot({ path: path.join(SHOTS, 'quorex-image-editor-pen.png') });
	await tab.getByRole('button', { name: 'Save', exact: true }).click();
	await tab.locator('[data-testid="image-working-canvas"]').waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await tab.getByRole('alert').count(), 0, why());
	const after = await stat(small);
	assert.ok(after.mtimeMs > before.mtimeMs, 'small.png was written');
	assert.deepEqual(vipsSize(small), [320, 200]);
	// The stroke is red across the middle row.
	const [r, g, b] = execFileSync('vips', ['getpoint', small, '160', '100'], { encoding: 'utf8' }).trim().split(/\s+/).map(Number);
	assert.ok(r > 200 && g < 60 && b < 60, `the middle pixel is red, saw ${r} ${g} ${b}`);
});

/** A copy of small.png named `name` in a folder of its own, opened for editing from the File panel, a stroke drawn on it. */
async function strokeOnOwnPicture(t, name) {
	const own = await mkdtemp(path.join(tmpdir(), 'quorex-image-stroke-'));
	t.after(() => rm(own, { recursive: true, force: true }));
	const file = path.join(own, name);
	await copyFile(path.join(folder, 'small.png'), file);
	const { page, why } = await mainPage();
	await openInExplorerTab(page, own, { viewMode: 'details' });
	await waitForNames(page, [name], why);
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).click();
	const panel = page.locator('[data-module="preview"]');
	await panel.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Edit', exact: true }).click();
	const tab = page.locator('[data-module="page-tab"]');
	await drawStroke(page, tab);
	return { own, file, page, why, tab };
}

test('a pen stroke under way follows its picture renamed from the tab\'s title, and Save writes it at the new name', async (t) => {
	const { own, file, page, why, tab } = await strokeOnOwnPicture(t, 'pen.png');
	const moved = path.join(own, 'renamed.png');
	// Renamed from the tab's title while the stroke is unsaved.
	await tab.locator('.page-file-title__name').dblclick();
	const name = tab.getByRole('textbox', { name: 'File name' });
	await name.waitFor(TIMEOUT);
	await page.keyboard.press('Control+a');
	await page.keyboard.type('renamed.png', { delay: 40 });
	await page.keyboard.press('Enter');
	await page.locator('[data-center-tab]').filter({ hasText: 'renamed.png' }).waitFor(TIMEOUT);
	// The stroke is still there to save: the editor was not started afresh.
	assert.equal(await tab.locator('[data-testid="image-working-canvas"]').count(), 1, `still editing after the rename; ${why()}`);
	await tab.getByRole('button', { name: 'Save', exact: true }).click();
	await tab.locator('[data-testid="image-working-canvas"]').waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await tab.getByRole('alert').count(), 0, why());
	assert.deepEqual(await readdir(own), ['renamed.png'], 'nothing is written at the old name');
	const [r, g, b] = execFileSync('vips', ['getpoint', moved, '160', '100'], { encoding: 'utf8' }).trim().split(/\s+/).map(Number);
	assert.ok(r > 200 && g < 60 && b < 60, `the middle pixel of renamed.png is red, saw ${r} ${g} ${b}`);
});

test('a pen stroke under way stays through a switch to the folder\'s tab and back, and Save writes it', async (t) => {
	const { own, file, page, why, tab } = await strokeOnOwnPicture(t, 'kept.png');
	// To the folder's tab and back: the stroke is still there to save.
	await page.locator('[data-center-tab]').filter({ hasText: path.basename(own) }).click();
	await page.locator(`[role="row"][data-path="${file}"]`).waitFor(TIMEOUT);
	await page.locator('[data-center-tab]').filter({ hasText: 'kept.png' }).click();
	await tab.getByRole('button', { name: 'Save', exact: true }).click();
	await tab.locator('[data-testid="image-working-canvas"]').waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await tab.getByRole('alert').count(), 0, why());
	const [r, g, b] = execFileSync('vips', ['getpoint', file, '160', '100'], { encoding: 'utf8' }).trim().split(/\s+/).map(Number);
	assert.ok(r > 200 && g < 60 && b < 60, `the middle pixel of kept.png is red, saw ${r} ${g} ${b}`);
});

test('a stroke on a large photo sends only its own area; a focus box that dims the whole photo goes through the streamed call', async (t) => {
	const own = await mkdtemp(path.join(tmpdir(), 'quorex-image-large-save-'));
	t.after(() => rm(own, { recursive: true, force: true }));
	const noise = path.join(own, 'noise.jpg');
	// Noise does not compress: its PNG is about 20 MiB, past the 16 MiB of a JSON call once in base64.
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'nullsrc=s=2600x2000,geq=random(1)*255:random(1)*255:random(1)*255', '-frames:v', '1', '-q:v', '2', noise]);
	const { page, why } = await mainPage({ viewport: { width: 1400, height: 900 } });
	await openInExplorerTab(page, own, { viewMode: 'details' });
	await waitForNames(page, ['noise.jpg'], why);
	const calls = [];
	page.on('request', (r) => /save_edited_image_cmd|transform_image_cmd/.test(r.url()) && calls.push([r.url().split('/').pop(), r.headers()['content-type'], r.postDataBuffer()?.length ?? 0]));
	const panel = page.locator('[data-module="preview"]');
	const tab = page.locator('[data-module="page-tab"]');
	const saveAndWait = async () => {
		const before = await stat(noise);
		await tab.getByRole('button', { name: 'Save', exact: true }).click();
		await tab.locator('[data-testid="image-working-canvas"]').waitFor({ state: 'detached', timeout: 90_000 }).catch(async () => {
			await page.screenshot({ path: path.join(SHOTS, 'quorex-image-large-save-failed.png') });
			assert.fail(`the save did not finish: ${await tab.getByRole('alert').allTextContents()}; ${why()}`);
		});
		assert.equal(await tab.getByRole('alert').count(), 0, why());
		assert.ok((await stat(noise)).mtimeMs > before.mtimeMs, 'noise.jpg was written');
		assert.deepEqual(vipsSize(noise), [2600, 2000]);
	};

	await page.locator(`[role="row"][data-path="${noise}"] .details__name-text`).click();
	await panel.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Edit', exact: true }).click();
	await drawStroke(page, tab);
	await saveAndWait();
	const [r, g, b] = execFileSync('vips', ['getpoint', noise, '1300', '1000'], { encoding: 'utf8' }).trim().split(/\s+/).map(Number);
	assert.ok(r > 180 && g < 90 && b < 90, `the middle pixel is red, saw ${r} ${g} ${b}`);
	assert.equal(calls.length, 1, JSON.stringify(calls));
	assert.deepEqual(calls[0].slice(0, 2), ['transform_image_cmd', 'application/json']);
	assert.ok(calls[0][2] < 4 * 1024 * 1024, `only the stroke's area was sent, not ${calls[0][2]} bytes`);

	// A focus box dims all around it: every pixel changed, so the whole picture goes, streamed.
	// The saved picture is loaded again before it can be edited again.
	await tab.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
	await tab.getByRole('button', { name: 'Edit', exact: true }).click();
	await tab.getByRole('button', { name: 'Focus (dim around)' }).click().catch(async (error) => {
		await page.screenshot({ path: path.join(SHOTS, 'quorex-image-focus-missing.png') });
		throw error;
	});
	const layer = tab.locator('[data-testid="annotation-layer"]');
	await layer.waitFor(TIMEOUT);
	const box = await layer.boundingBox();
	await page.mouse.move(box.x + box.width * 0.4, box.y + box.height * 0.4);
	await page.mouse.down();
	for (let i = 1; i <= 5; i++) await page.mouse.move(box.x + box.width * (0.4 + 0.04 * i), box.y + box.height * (0.4 + 0.04 * i));
	await page.mouse.up();
	await saveAndWait();
	assert.deepEqual(calls.slice(1).map((c) => c.slice(0, 2)), [['save_edited_image_cmd', 'application/octet-stream']], 'the whole picture went as a raw body');
	assert.deepEqual(await readdir(own), ['noise.jpg'], 'no temporary file is left beside it');
});

test('a camera photo turned right is saved by the core from the file itself: its size swapped, its camera facts and GPS kept, upright', async (t) => {
	const own = await mkdtemp(path.join(tmpdir(), 'quorex-image-turn-'));
	t.after(() => rm(own, { recursive: true, force: true }));
	const photo = path.join(own, 'turn.jpg');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=3000x2000', '-frames:v', '1', '-q:v', '3', photo]);
	execFileSync('exiftool', ['-q', '-overwrite_original', '-Make=Canon', '-Model=Canon EOS R5', '-DateTimeOriginal=2024:05:06 07:08:09',
		'-GPSLatitude=48.8584', '-GPSLatitudeRef=N', '-GPSLongitude=2.2945', '-GPSLongitudeRef=E', photo]);
	const facts = () => execFileSync('exiftool', ['-s', '-s', '-Make', '-Model', '-DateTimeOriginal', '-GPSPosition', '-Orientation#', photo], { encoding: 'utf8' });
	const camera = 'Make: Canon\nModel: Canon EOS R5\nDateTimeOriginal: 2024:05:06 07:08:09\nGPSPosition: 48 deg 51\' 30.24" N, 2 deg 17\' 40.20" E\n';
	assert.equal(facts(), camera);
	const { page, why } = await mainPage({ viewport: { width: 1400, height: 900 } });
	await openInExplorerTab(page, own, { viewMode: 'details' });
	await waitForNames(page, ['turn.jpg'], why);
	const calls = [];
	page.on('request', (r) => r.url().includes('/ipc/') && /image_cmd/.test(r.url()) && calls.push(r.url().split('/').pop()));
	await page.locator(`[role="row"][data-path="${photo}"] .details__name-text`).click();
	const panel = page.locator('[data-module="preview"]');
	await panel.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Edit', exact: true }).click();
	const tab = page.locator('[data-module="page-tab"]');
	await tab.getByRole('toolbar', { name: 'Image edit tools' }).getByRole('button', { name: 'Crop' }).click();
	await tab.getByRole('button', { name: 'Rotate right 90°' }).click();
	await tab.locator('[data-testid="image-working-canvas"][data-width="2000"][data-height="3000"]').waitFor(TIMEOUT);
	// The top-left corner of the turned picture is the bottom-left one of the photo.
	const corner = (file, x, y) => execFileSync('vips', ['getpoint', file, String(x), String(y)], { encoding: 'utf8' }).trim().split(/\s+/).map(Number);
	const bottomLeft = corner(photo, 5, 1994);
	await tab.getByRole('button', { name: 'Save', exact: true }).click();
	await tab.locator('[data-testid="image-working-canvas"]').waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await tab.getByRole('alert').count(), 0, why());
	assert.deepEqual(calls, ['transform_image_cmd'], 'the page sent no pixels');
	assert.equal(execFileSync('identify', ['-format', '%wx%h', photo], { encoding: 'utf8' }), '2000x3000');
	assert.equal(facts(), camera + 'Orientation: 1\n');
	const turned = corner(photo, 5, 5);
	assert.ok(turned.every((v, i) => Math.abs(v - bottomLeft[i]) < 40), `the turned corner ${turned} is the photo's bottom left ${bottomLeft}`);
});

test('on an odd-sized picture the crop selection is rounded once through aspect changes, a rotation and a revert', async (t) => {
	const own = await mkdtemp(path.join(tmpdir(), 'quorex-image-ratio-'));
	t.after(() => rm(own, { recursive: true, force: true }));
	const odd = path.join(own, 'odd.png');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=253x143', '-frames:v', '1', odd]);
	const { page, why } = await mainPage({ viewport: { width: 1400, height: 900 } });
	await openInExplorerTab(page, own, { viewMode: 'details' });
	await waitForNames(page, ['odd.png'], why);
	await page.locator(`[role="row"][data-path="${odd}"] .details__name-text`).click();
	const panel = page.locator('[data-module="preview"]');
	await panel.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Edit', exact: true }).click();
	const tab = page.locator('[data-module="page-tab"]');
	await tab.getByRole('toolbar', { name: 'Image edit tools' }).getByRole('button', { name: 'Crop' }).click();
	const size = tab.getByTestId('crop-size');
	const sizeReads = (text, when) =>
		size.filter({ hasText: text }).waitFor(TIMEOUT).catch(async () => assert.fail(`${when} the selection reads ${await size.textContent()}, not ${text}`));
	const aspects = tab.getByRole('group', { name: 'Aspect Ratio' });
	await aspects.getByRole('button', { name: '21:9' }).click();
	await sizeReads('253 × 108', 'at 21:9');
	// 16:9 keeps the unrounded height 108.43: 192.76 wide.
	await aspects.getByRole('button', { name: '16:9' }).click();
	await sizeReads('193 × 108', 'at 16:9');
	await tab.getByRole('group', { name: 'Crop orientation' }).getByRole('button', { name: 'Portrait' }).click();
	await sizeReads('61 × 108', 'in portrait');
	// The turned picture's selection is the whole 143 × 253 at 9:16 (142.3 wide), the reverted one 80.4 × 143.
	await tab.getByRole('button', { name: 'Rotate right 90°' }).click();
	await tab.locator('[data-testid="image-working-canvas"][data-width="143"][data-height="253"]').waitFor(TIMEOUT);
	await sizeReads('142 × 253', 'after the rotation');
	await tab.getByRole('button', { name: 'Revert' }).click();
	await tab.locator('[data-testid="image-working-canvas"][data-width="253"][data-height="143"]').waitFor(TIMEOUT);
	await sizeReads('80 × 143', 'after the revert');
	// The crop is left unsaved: the tab's Close asks first, and Discard closes it.
	const pageTab = page.locator('[data-center-tab]').filter({ hasText: 'odd.png' });
	await pageTab.hover();
	await pageTab.getByRole('button', { name: 'Close tab' }).click();
	await page.getByRole('dialog').filter({ hasText: 'You have unsaved changes' }).getByRole('button', { name: 'Discard' }).click();
	await pageTab.waitFor({ state: 'detached', ...TIMEOUT });
});

test('a stroke survives a change of tool, the saved camera photo keeps its camera and date, and a 16-bit PNG stays 16-bit', async (t) => {
	const own = await mkdtemp(path.join(tmpdir(), 'quorex-image-keep-'));
	t.after(() => rm(own, { recursive: true, force: true }));
	const photo = path.join(own, 'camera.jpg');
	const deep = path.join(own, 'deep.png');
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x200', '-frames:v', '1', photo]);
	execFileSync('exiftool', ['-q', '-overwrite_original', '-Make=Canon', '-Model=Canon EOS R5', '-DateTimeOriginal=2024:05:06 07:08:09', photo]);
	execFileSync('ffmpeg', ['-y', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x200', '-frames:v', '1', '-pix_fmt', 'rgb48be', deep]);
	for (const file of [photo, deep]) {
		const { page, why } = await mainPage();
		await openInExplorerTab(page, own, { viewMode: 'details' });
		await waitForNames(page, ['camera.jpg', 'deep.png'], why);
		const panel = page.locator('[data-module="preview"]');
		const tab = page.locator('[data-module="page-tab"]');
		const before = await stat(file);
		await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).click();
		await panel.locator('[data-testid="image-preview-image"]').waitFor(TIMEOUT);
		await panel.getByRole('button', { name: 'Edit', exact: true }).click();
		// Another tool: the stroke is drawn into the picture before its layer goes.
		await drawStroke(page, tab);
		await tab.getByRole('toolbar', { name: 'Image edit tools' }).getByRole('button', { name: 'Resize' }).click();
		await tab.locator('[data-testid="annotation-layer"]').waitFor({ state: 'detached', ...TIMEOUT });
		await tab.getByRole('button', { name: 'Save', exact: true }).click();
		await tab.locator('[data-testid="image-working-canvas"]').waitFor({ state: 'detached', ...TIMEOUT });
		assert.equal(await tab.getByRole('alert').count(), 0, why());
		assert.ok((await stat(file)).mtimeMs > before.mtimeMs, `${file} was written`);
		assert.deepEqual(vipsSize(file), [320, 200]);
		const [r, g, b] = execFileSync('vips', ['getpoint', file, '160', '100'], { encoding: 'utf8' }).trim().split(/\s+/).map(Number);
		const top = file === deep ? 65535 : 255;
		assert.ok(r > 0.8 * top && g < 0.25 * top && b < 0.25 * top, `the stroke is in ${file}'s middle pixel, saw ${r} ${g} ${b}`);
	}
	const camera = execFileSync('exiftool', ['-s', '-s', '-Make', '-Model', '-DateTimeOriginal', photo], { encoding: 'utf8' });
	assert.equal(camera, 'Make: Canon\nModel: Canon EOS R5\nDateTimeOriginal: 2024:05:06 07:08:09\n');
	assert.match(execFileSync('vipsheader', ['-f', 'format', deep], { encoding: 'utf8' }), /USHORT/, 'deep.png stays 16-bit');
});
