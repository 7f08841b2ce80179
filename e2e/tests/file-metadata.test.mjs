import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// One program for the file: the first test reads the lane's counts before any other test asks it.
const mainPage = sharedMainPage(browser);

async function folder(t) {
	const dir = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-meta-'));
	t.after(() => rm(dir, { recursive: true, force: true }));
	return dir;
}

const tool = (name) => {
	try {
		execFileSync(name, name === 'exiftool' ? ['-ver'] : ['-version'], { stdio: 'ignore' });
		return true;
	} catch {
		return false;
	}
};

test('after start-up the page reads a source file’s line count, then the same answer from the disk cache', async (t) => {
	const { page, why } = await mainPage();
	const dir = await folder(t);
	const file = path.join(dir, 'main.rs');
	await writeFile(file, 'fn main() {\n    println!("hi");\n}\n');

	const first = await callCore(page, 'get_file_metadata_cmd', { path: file });
	assert.deepEqual(first, { LineCount: '3' }, why());
	const second = await callCore(page, 'get_file_metadata_cmd', { path: file });
	assert.deepEqual(second, first);
	const metrics = await callCore(page, 'get_metadata_lane_metrics_cmd', {});
	assert.equal(metrics.cacheHits, 1);
	assert.equal(metrics.native.completed, 1);
	await assert.rejects(callCore(page, 'get_file_metadata_cmd', { path: file, expectedSize: 1 }), /Metadata request content identity changed/);
});

/** A small JPEG whose EXIF names the camera, made with ffmpeg and exiftool. */
function photo(file) {
	execFileSync('ffmpeg', ['-y', '-f', 'lavfi', '-i', 'testsrc=size=64x48:duration=1', '-frames:v', '1', file], { stdio: 'ignore' });
	execFileSync('exiftool', ['-overwrite_original', '-Make=Canon', '-Model=Canon EOS 5D', file], { stdio: 'ignore' });
}

test('the page reads a JPEG’s EXIF camera model from the core', async (t) => {
	if (!tool('ffmpeg') || !tool('exiftool')) return t.skip('needs ffmpeg and exiftool to make the photo');
	const dir = await folder(t);
	const file = path.join(dir, 'photo.jpg');
	photo(file);
	const { page, why } = await mainPage();
	const fields = await callCore(page, 'get_file_metadata_cmd', { path: file });
	assert.equal(fields?.Model, 'Canon EOS 5D', `${JSON.stringify(fields)}\n${why()}`);
});

test('a Details metadata column shows a JPEG’s EXIF camera model', async (t) => {
	if (!tool('ffmpeg') || !tool('exiftool')) return t.skip('needs ffmpeg and exiftool to make the photos');
	const dir = await folder(t);
	const first = path.join(dir, 'photo-1.jpg');
	photo(first);
	for (let i = 2; i <= 6; i++) execFileSync('cp', [first, path.join(dir, `photo-${i}.jpg`)]);

	const { page, why } = await mainPage();
	await openInExplorerTab(page, dir, { viewMode: 'details' });
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', { timeout: 15_000 });
	// A folder of photos makes the image provider dominant, so its camera column shows by itself.
	await page
		.waitForFunction(
			() => [...document.querySelectorAll('[role="grid"] [role="columnheader"]')].some((h) => h.textContent?.trim() === 'Camera'),
			undefined,
			{ timeout: 15_000 }
		)
		.catch(() => assert.fail(`no Camera column header in the Details view\n${why()}`));
	await page.waitForFunction(
		() =>
			[...document.querySelectorAll('[role="grid"] [role="row"][data-path$="photo-1.jpg"] [role="gridcell"]')].some((cell) =>
				cell.textContent?.includes('Canon EOS 5D')
			),
		undefined,
		{ timeout: 15_000 }
	).catch(() => assert.fail(`no cell of photo-1.jpg shows the camera model\n${why()}`));
});
