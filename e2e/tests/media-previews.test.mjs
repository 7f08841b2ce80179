// The File panel's audio tag editor and the floating audio player, the video player with its
// sibling captions, and the folder statistics, on files made with ffmpeg.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };
const shots = process.env.QUOREX_SCREENSHOT_DIR ?? tmpdir();

let dir;
before(async () => {
	dir = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-media-'));
	const ffmpeg = (...args) => execFileSync('ffmpeg', ['-y', '-loglevel', 'error', ...args], { stdio: 'ignore' });
	// An ID3v1 tag beside the ID3v2 one, as many players write: a saved title must read back alone.
	ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100:duration=6', '-ac', '2', '-metadata', 'title=Before', '-write_id3v1', '1', path.join(dir, 'song.mp3'));
	ffmpeg(
		'-f', 'lavfi', '-i', 'testsrc=size=160x90:rate=25:duration=3',
		'-f', 'lavfi', '-i', 'sine=frequency=330:sample_rate=48000:duration=3',
		'-c:v', 'libvpx-vp9', '-b:v', '200k', '-c:a', 'libopus', '-shortest', path.join(dir, 'clip.webm')
	);
	await writeFile(path.join(dir, 'clip.vtt'), 'WEBVTT\n\n00:00.000 --> 00:03.000\nHello captions\n');
	await mkdir(path.join(dir, 'three'));
	for (const name of ['a.txt', 'b.txt', 'c.txt']) await writeFile(path.join(dir, 'three', name), name);
	await mkdir(path.join(dir, 'ogg'));
	ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=440:duration=1', '-c:a', 'libvorbis', '-metadata', 'title=Ogg Song', '-metadata', 'artist=The Sines', path.join(dir, 'ogg', 'song.ogg'));
	ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=160x90:rate=25:duration=1', '-c:v', 'libtheora', path.join(dir, 'ogg', 'film.ogg'));
	await mkdir(path.join(dir, 'tags'));
	for (const [name, title] of [['keep.mp3', 'Kept'], ['next.mp3', 'Next']]) {
		ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100:duration=1', '-metadata', `title=${title}`, path.join(dir, 'tags', name));
	}
});
after(() => rm(dir, { recursive: true, force: true }));

const select = (page, name) => page.locator(`[role="grid"] [role="row"][data-path="${path.join(dir, name)}"] .details__name-text`).click();

test('an MP3’s tags are edited and saved in the File panel, and Play starts the floating player with the new title', async (t) => {
	const { page, why } = await mainPage();
	await openInExplorerTab(page, dir, { viewMode: 'details' });
	await waitForNames(page, ['ogg', 'tags', 'three', 'clip.vtt', 'clip.webm', 'song.mp3'], why);
	const panel = page.locator('[data-module="preview"]');

	// The tag editor shows the file's title; typing a new one and saving writes it into the file.
	await select(page, 'song.mp3');
	const title = panel.locator('[data-audio-tag-editor] #audio-tag-title');
	await title.waitFor(TIMEOUT).catch(() => assert.fail(`no tag editor; ${why()}`));
	await page
		.waitForFunction(() => document.querySelector('[data-module="preview"] #audio-tag-title')?.value === 'Before', undefined, TIMEOUT)
		.catch(async () => assert.fail(`the Title field holds "${await title.inputValue()}"; ${why()}`));
	assert.equal(await panel.locator('[data-metadata-panel="panel"]').count(), 0, 'the tag editor stands in for the metadata panel');
	await title.fill('After');
	await page.screenshot({ path: path.join(shots, 'quorex-audio-tag-editor.png') });
	await panel.getByRole('button', { name: 'Save' }).click();
	let raw = {};
	for (let i = 0; i < 50 && raw.Title !== 'After'; i++) {
		await new Promise((r) => setTimeout(r, 100));
		raw = (await callCore(page, 'get_file_metadata_cmd', { path: path.join(dir, 'song.mp3') })) ?? {};
	}
	assert.equal(raw.Title, 'After', `${JSON.stringify(raw)}\n${why()}`);
	await page.waitForFunction(() => !document.querySelector('[data-module="preview"] [role="alert"]'), undefined, TIMEOUT);
	assert.equal(await panel.getByRole('button', { name: 'Save' }).isDisabled(), true, 'the saved document is clean');

	// Play hands the file to the one floating player, which shows the new title and moves its clock.
	await panel.getByRole('button', { name: 'Play', exact: true }).click();
	const widget = page.locator('[data-audio-widget]');
	await widget.locator('[data-audio-title]', { hasText: 'After' }).waitFor(TIMEOUT).catch(() => assert.fail(`no player showing "After"; ${why()}`));
	const time = widget.locator('[data-audio-time]');
	await page
		.waitForFunction(() => /^0:0[1-6] \/ 0:0[56]$/.test(document.querySelector('[data-audio-widget] [data-audio-time]')?.textContent.trim()), undefined, TIMEOUT)
		.catch(async () => assert.fail(`the elapsed time did not move: "${await time.textContent()}"; ${why()}`));
	assert.equal(await panel.getByRole('button', { name: 'Pause', exact: true }).count(), 1, 'the toolbar offers Pause for the playing file');
	await widget.screenshot({ path: path.join(shots, 'quorex-audio-player.png') });
	await widget.getByRole('button', { name: 'Expand player' }).click();
	await widget.getByRole('heading', { name: 'Now playing' }).waitFor(TIMEOUT);
	assert.deepEqual(await widget.locator('ol li').allTextContents().then((rows) => rows.map((r) => r.trim())), ['song.mp3']);
	await page.screenshot({ path: path.join(shots, 'quorex-audio-player-expanded.png') });
	await widget.getByRole('button', { name: 'Collapse player' }).click();
	await widget.getByRole('button', { name: 'Expand player' }).waitFor(TIMEOUT);
	// The floating player sits over the panel's foot; closing it empties the queue and hides it.
	await widget.getByRole('button', { name: 'Close player' }).click();
	await widget.waitFor({ state: 'detached', ...TIMEOUT });

	// A WebM with a caption file beside it offers the captions and shows its length.
	await select(page, 'clip.webm');
	const player = panel.getByRole('application', { name: 'Video player' });
	await player.waitFor(TIMEOUT).catch(() => assert.fail(`no video player; ${why()}`));
	const hide = player.getByRole('button', { name: 'Hide captions' });
	await hide.waitFor(TIMEOUT).catch(() => assert.fail(`no captions button; ${why()}`));
	// The control bar hides while the video plays; moving the pointer over the picture brings it back.
	await player.hover();
	await hide.click();
	await player.getByRole('button', { name: 'Show captions' }).waitFor(TIMEOUT);
	const videoTime = player.locator('[data-video-time]');
	await page
		.waitForFunction(() => /\/ 0:03$/.test(document.querySelector('[data-video-player] [data-video-time]')?.textContent.trim()), undefined, TIMEOUT)
		.catch(async () => assert.fail(`the total time is not 0:03: "${await videoTime.textContent()}"; ${why()}`));
	assert.equal(await player.getByText('This video cannot be played here').count(), 0, why());
	// In the File panel a video starts playing, muted.
	await player.getByRole('button', { name: 'Unmute' }).waitFor(TIMEOUT).catch(() => assert.fail(`the video did not start muted; ${why()}`));
	await player.getByRole('button', { name: 'Pause', exact: true }).waitFor({ state: 'attached', ...TIMEOUT });
	await page.screenshot({ path: path.join(shots, 'quorex-video-preview.png') });

	// A folder of three files shows its counts.
	await select(page, 'three');
	const files = panel.locator('[data-folder-stats] [data-stat="files"]');
	await page
		.waitForFunction(() => document.querySelector('[data-folder-stats] [data-stat="files"]')?.textContent.trim() === '3', undefined, TIMEOUT)
		.catch(async () => {
			await page.screenshot({ path: path.join(shots, 'quorex-folder-preview-failed.png') });
			assert.fail(`no Files count "3" in the panel: ${await panel.innerText()}; ${why()}`);
		});
	assert.equal((await panel.locator('[data-stat="folders"]').textContent())?.trim(), '0');
	await page.screenshot({ path: path.join(shots, 'quorex-folder-preview.png') });
});

test('choosing another file with unsaved tag edits asks to discard them; refusing selects the edited file again', async (t) => {
	const { page, why } = await mainPage();
	const folder = path.join(dir, 'tags');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['keep.mp3', 'next.mp3'], why);
	const panel = page.locator('[data-module="preview"]');
	const row = (name) => page.locator(`[role="grid"] [role="row"][data-path="${path.join(folder, name)}"]`);
	const titleIs = (text) =>
		page
			.waitForFunction((v) => document.querySelector('[data-module="preview"] #audio-tag-title')?.value === v, text, TIMEOUT)
			.catch(async () => assert.fail(`the Title field does not hold "${text}": "${await panel.locator('#audio-tag-title').inputValue().catch(() => '')}"; ${why()}`));

	await row('keep.mp3').locator('.details__name-text').click();
	await titleIs('Kept');
	await panel.locator('#audio-tag-title').fill('Changed');

	// Refused: the edited file comes back with its edits.
	await row('next.mp3').locator('.details__name-text').click();
	const dialog = page.getByRole('dialog');
	await dialog.getByText('You have unsaved changes. Discard them?').waitFor(TIMEOUT).catch(() => assert.fail(`no discard prompt; ${why()}`));
	await page.screenshot({ path: path.join(shots, 'quorex-audio-tags-discard-prompt.png') });
	await dialog.getByRole('button', { name: 'Cancel' }).click();
	await dialog.waitFor({ state: 'detached', ...TIMEOUT });
	await page
		.waitForFunction((p) => document.querySelector(`[role="row"][data-path="${p}"]`)?.getAttribute('aria-selected') === 'true', path.join(folder, 'keep.mp3'), TIMEOUT)
		.catch(() => assert.fail(`keep.mp3 is not selected again; ${why()}`));
	await titleIs('Changed');
	assert.equal(await panel.getByRole('button', { name: 'Save' }).isDisabled(), false, 'the edits are still unsaved');

	// Agreed: the other file shows, and the edits are gone.
	await row('next.mp3').locator('.details__name-text').click();
	await dialog.getByRole('button', { name: 'Discard' }).click();
	await dialog.waitFor({ state: 'detached', ...TIMEOUT });
	await titleIs('Next');
	await row('keep.mp3').locator('.details__name-text').click();
	await titleIs('Kept');
	assert.equal(await page.getByRole('dialog').count(), 0, 'a clean document is left without a prompt');
	const raw = (await callCore(page, 'get_file_metadata_cmd', { path: path.join(folder, 'keep.mp3') })) ?? {};
	assert.equal(raw.Title, 'Kept', 'nothing was written');
});

test('an audio-only .ogg opens the tag editor with its title, and a Theora .ogg the video player in the File panel and the Page tab', async (t) => {
	const { page, why, errors } = await mainPage();
	const folder = path.join(dir, 'ogg');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['film.ogg', 'song.ogg'], why);
	const panel = page.locator('[data-module="preview"]');
	const row = (name) => page.locator(`[role="grid"] [role="row"][data-path="${path.join(folder, name)}"] .details__name-text`);

	await row('song.ogg').click();
	await panel.locator('[data-audio-tag-editor] #audio-tag-title').waitFor(TIMEOUT).catch(() => assert.fail(`no tag editor for song.ogg; ${why()}`));
	await page
		.waitForFunction(() => document.querySelector('[data-module="preview"] #audio-tag-title')?.value === 'Ogg Song', undefined, TIMEOUT)
		.catch(async () => assert.fail(`the Title field holds "${await panel.locator('#audio-tag-title').inputValue()}"; ${why()}`));
	assert.equal(await panel.locator('#audio-tag-artist').inputValue(), 'The Sines');
	assert.equal(await panel.getByRole('application', { name: 'Video player' }).count(), 0, 'no video player for a song');

	await row('film.ogg').click();
	const small = panel.getByRole('application', { name: 'Video player' });
	await small.waitFor(TIMEOUT).catch(() => assert.fail(`no video player for film.ogg; ${why()}`));
	assert.equal(await panel.locator('[data-audio-tag-editor]').count(), 0);
	await small.hover();
	await small.getByRole('button', { name: 'Open in file tab' }).click();
	await page
		.locator('[data-module="page-tab"]')
		.getByRole('application', { name: 'Video player' })
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`no video player in the Page tab; ${why()}`));
	assert.deepEqual(errors.filter((e) => /metadata/i.test(e)), [], 'every metadata provider read the files');
});

test('a video’s full screen in the Page tab is entered and left with its button, and leaving asks after the window’s own full screen', async (t) => {
	const { page, why } = await mainPage();
	await openInExplorerTab(page, dir, { viewMode: 'details' });
	await select(page, 'clip.webm');
	const small = page.locator('[data-module="preview"]').getByRole('application', { name: 'Video player' });
	await small.waitFor(TIMEOUT).catch(() => assert.fail(`no video player; ${why()}`));
	await small.hover();
	await small.getByRole('button', { name: 'Open in file tab' }).click();
	const player = page.locator('[data-module="page-tab"]').getByRole('application', { name: 'Video player' });
	await player.waitFor(TIMEOUT).catch(() => assert.fail(`no player in the Page tab; ${why()}`));
	const windowCalls = [];
	page.on('request', (r) => r.url().includes('plugin%3Awindow') && windowCalls.push(decodeURIComponent(r.url().split('/ipc/')[1])));

	await player.hover();
	await player.getByRole('button', { name: 'Fullscreen', exact: true }).click();
	await player.getByRole('button', { name: 'Exit fullscreen' }).waitFor(TIMEOUT).catch(() => assert.fail(`the button still offers Fullscreen; ${why()}`));
	assert.equal(await page.evaluate(() => document.fullscreenElement?.getAttribute('aria-label')), 'Video player');
	await player.hover();
	await player.getByRole('button', { name: 'Exit fullscreen' }).click();
	await player.getByRole('button', { name: 'Fullscreen', exact: true }).waitFor(TIMEOUT);
	assert.equal(await page.evaluate(() => document.fullscreenElement), null);
	// Entering noted the window's state; leaving looked at it again (a headless window never is full screen).
	assert.deepEqual(windowCalls, ['plugin:window|is_fullscreen', 'plugin:window|is_fullscreen'], why());
});
