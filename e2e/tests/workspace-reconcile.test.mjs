import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { channelCaller, startQuorex } from '../lib/quorex.mjs';

let quorex;
let post;
before(async () => {
	quorex = await startQuorex();
	post = await channelCaller(quorex);
});
after(async () => {
	await quorex?.stop();
});


test('both reconcile commands answer their texts for a folder that is no Workspace Folder', async () => {
	const folder = path.join(quorex.dirs.HOME, 'plain folder');
	await mkdir(folder);
	const reconcile = { path: folder, allowHashRecovery: false };

	// The program registers its stores in the background as it starts: the first call may come before
	// or after, and is refused either way.
	const early = await post('reconcile_workspace_cmd', reconcile);
	assert.equal(early.ok, false);
	assert.match(early.value, /^(state not managed for field `folderStore` on command `reconcile_workspace_cmd`|Not a Quorex Workspace Folder \(descriptor not found\)$)/);

	const started = await post('run_startup_updates_cmd', {});
	assert.equal(started.ok, true, started.value);

	assert.deepEqual(await post('reconcile_workspace_cmd', reconcile), {
		ok: false,
		value: 'Not a Quorex Workspace Folder (descriptor not found)'
	});
	assert.deepEqual(await post('queue_workspace_reconcile_cmd', { path: folder }), { ok: true, value: null });
	// The background run failed as the waited one did, and its retries leave the next answer alone.
	assert.deepEqual(await post('reconcile_workspace_cmd', { path: folder }), {
		ok: false,
		value: 'Not a Quorex Workspace Folder (descriptor not found)'
	});
	const refused = await post('reconcile_workspace_cmd', { path: folder, allowHashRecovery: 'yes' });
	assert.equal(refused.ok, false);
	assert.match(refused.value, /^invalid args `allowHashRecovery` for command `reconcile_workspace_cmd`/);
});
