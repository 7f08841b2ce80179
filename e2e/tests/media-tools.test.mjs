import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { rawCaller, startQuorex } from '../lib/quorex.mjs';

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
	const quorex = await startQuorex();
	t.after(quorex.stop);
	const post = await rawCaller(quorex);
	const answer = await post('get_ffmpeg_status_cmd', {});
	assert.equal(answer.ok, true, answer.text);
	const version = execFileSync(ffmpeg, ['-version'], { encoding: 'utf8' });
	// The keys in this order, the whole version output with its line ends.
	assert.equal(answer.text, JSON.stringify({ available: true, path: ffmpeg, version, bundled: false }));
	assert.equal((await post('ffmpeg_available_cmd', {})).text, 'true');
});
