import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, ownFileAddress, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { interfaceModule } from '../lib/interface.mjs';

const browser = sharedBrowser();
// Each test asks for its own files.
const mainPage = sharedMainPage(browser);
const { encodeHeaderPath } = await interfaceModule('src/lib/core/bridge.ts');
const { localFileUrl } = await interfaceModule('src/lib/app/local-files.ts');

/** Draws the file in an <img> on the page, as a tile would, and answers its natural size. */
async function drawnSize(page, file) {
	return page.evaluate(
		(src) =>
			new Promise((resolve, reject) => {
				const img = document.createElement('img');
				img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
				img.onerror = () => reject(new Error(`the page could not draw ${src}`));
				img.src = src;
				document.body.append(img);
			}),
		await ownFileAddress(page, localFileUrl(file))
	);
}

/** Waits for the start-up run of the page to register the Artifact Cache. */
async function cacheActive(page) {
	for (let i = 0; i < 100; i++) {
		try {
			await callCore(page, 'try_resolve_pdf_thumbnail_cmd', { path: '/', size: 1, quality: 1 });
		} catch (error) {
			if (!String(error.message).includes('Artifact Cache is not active')) return;
		}
		await new Promise((resolve) => setTimeout(resolve, 100));
	}
	throw new Error('the Artifact Cache never became active');
}

/** A picture made by vips, the same library the core links. */
function makePicture(file, width, height) {
	execFileSync('vips', ['black', file, String(width), String(height), '--bands', '3']);
}

test('an image thumbnail is made once and the second request is answered from the cache', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-thumbs-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const { page } = await mainPage();
	await cacheActive(page);

	const photo = path.join(folder, 'photo ü.jpg');
	makePicture(photo, 640, 320);
	const request = { path: photo, size: 128, format: 'jpg', quality: 80 };
	const first = await callCore(page, 'get_image_thumbnail_cmd', request);
	assert.match(first, /\/thumbnails\/image-thumb\/1\/[0-9a-f]{64}\.jpg$/);
	const written = (await stat(first)).mtimeMs;

	await new Promise((resolve) => setTimeout(resolve, 50));
	const second = await callCore(page, 'get_image_thumbnail_cmd', request);
	assert.equal(second, first);
	assert.equal((await stat(second)).mtimeMs, written, 'the second answer made no new file');

	assert.deepEqual(await drawnSize(page, second), { width: 128, height: 64 });
});

test('a stored PDF first page is found again by its path, size and quality', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-pdf-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const { page } = await mainPage();
	await cacheActive(page);

	const pdf = path.join(folder, 'paper.pdf');
	execFileSync('sh', ['-c', `printf '%%PDF-1.4\\n' > "$1"`, 'sh', pdf]);
	const lookup = (size, quality) => callCore(page, 'try_resolve_pdf_thumbnail_cmd', { path: pdf, size, quality });
	assert.equal(await lookup(256, 80), null);

	// The page renders the first page itself and stores the JPEG as the interface does.
	const jpeg = path.join(folder, 'page.jpg');
	makePicture(jpeg, 200, 256);
	const stored = await page.evaluate(
		async ([pathHeader, jpegUrl]) => {
			const bytes = new Uint8Array(await (await fetch(jpegUrl)).arrayBuffer());
			const res = await fetch('/ipc/save_pdf_thumbnail_cmd', {
				method: 'POST',
				headers: {
					'Content-Type': 'application/octet-stream',
					'X-Quorex-Path': pathHeader,
					'X-Quorex-Size': '256',
					'X-Quorex-Quality': '80'
				},
				body: bytes,
				credentials: 'same-origin'
			});
			return { status: res.status, text: await res.text() };
		},
		[encodeHeaderPath(pdf), await ownFileAddress(page, localFileUrl(jpeg))]
	);
	assert.equal(stored.status, 200, stored.text);
	const storedPath = JSON.parse(stored.text);
	assert.match(storedPath, /\/thumbnails\/pdf-thumb\/1\/[0-9a-f]{64}\.jpg$/);

	assert.equal(await lookup(256, 80), storedPath);
	assert.equal(await lookup(256, 90), null);
	assert.deepEqual(await drawnSize(page, await lookup(256, 80)), { width: 200, height: 256 });
});
