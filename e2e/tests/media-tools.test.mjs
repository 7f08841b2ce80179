import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();

/** The ffmpeg a search of PATH finds, as the core searches it: absolute folders only. */
function ffmpegOnPath() {
	for (const folder of (process.env.PATH ?? '').split(':')) {
		if (!folder.startsWith('/')) continue;
		try {
			execFileSync('test', ['-x', `${folder}/ffmpeg`, '-a', '-f', `${folder}/ffmpeg`]);
			return `${folder}/ffmpeg`;
		} catch {
			// not here
		}
	}
	return null;
}

test('POST /ipc/get_ffmpeg_status_cmd answers the status record of the ffmpeg on PATH', async (t) => {
	const ffmpeg = ffmpegOnPath();
	if (!ffmpeg) return t.skip('no ffmpeg on PATH');
	const { page } = await openMainPage(t, browser(), { ready: false });

	const text = await page.evaluate(async () => {
		const res = await fetch('/ipc/get_ffmpeg_status_cmd', {
			method: 'POST',
			headers: { 'Content-Type': 'application/json' },
			body: '{}',
			credentials: 'same-origin'
		});
		return { ok: res.ok, body: await res.text() };
	});
	assert.equal(text.ok, true, text.body);
	const version = execFileSync(ffmpeg, ['-version'], { encoding: 'utf8' });
	// The keys in this order, the whole version output with its line ends.
	assert.equal(text.body, JSON.stringify({ available: true, path: ffmpeg, version, bundled: false }));
	assert.equal(await callCore(page, 'ffmpeg_available_cmd', {}), true);
});
