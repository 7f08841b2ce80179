import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { makeBundle, register, sqlite } from '../lib/bundles.mjs';
import { coreCaller, startQuorex } from '../lib/quorex.mjs';

test('deleting a folder that holds two Workspace Folders, one with a damaged presentation, forgets both', async (t) => {
	const quorex = await startQuorex();
	t.after(quorex.stop);
	const call = await coreCaller(quorex);
	const why = () => `stderr:\n${quorex.stderr()}`;
	const home = quorex.dirs.QUOREX_HOME;
	const profile = path.join(home, 'data', 'profile.db');
	const projects = path.join(home, 'projects');
	const alpha = path.join(projects, 'alpha');
	const beta = path.join(projects, 'beta');
	register(profile, alpha, makeBundle(alpha, '{"documentVersion":1,"presentationRevision":0,"folderDisplay":{"name":"Alpha"}}\n'));
	register(profile, beta, makeBundle(beta, '{ "documentVersion": 1, damaged'));

	await call('delete_file_cmd', { path: projects }).catch((err) => assert.fail(`${err}\n${why()}`));

	assert.equal(existsSync(projects), false, 'the folder went to the trash');
	const lifecycles = sqlite(profile, 'SELECT lifecycle FROM folders ORDER BY lifecycle;').trim().split('\n');
	assert.deepEqual(lifecycles, ['retired', 'retired'], why());
	const current = sqlite(profile, "SELECT COUNT(*) FROM folder_locations WHERE location_state = 'current';").trim();
	assert.equal(current, '0');
});
