import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { makeBundle, register } from '../lib/bundles.mjs';

const browser = sharedBrowser();

test('a Workspace Folder is detected, observed, moved between storage modes and listed after a reload', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser());
	const home = quorex.dirs.QUOREX_HOME;
	const projects = path.join(home, 'projects');
	const folder = path.join(projects, 'atlas');
	const ids = makeBundle(folder, '{"documentVersion":1,"presentationRevision":0,"folderDisplay":{"name":"Atlas","iconColor":null}}\n');
	register(path.join(home, 'data', 'profile.db'), folder, ids);
	const call = (name, args) => callCore(page, name, args).catch((err) => assert.fail(`${name}: ${err}\n${why()}`));

	assert.equal(await call('is_workspace_cmd', { path: folder }), true);
	assert.equal(await call('is_workspace_cmd', { path: projects }), false);

	assert.equal((await call('observe_folder_cmd', { folderId: ids.folderId })).observeRefcount, 1);
	assert.equal((await call('observe_folder_cmd', { folderId: ids.folderId })).observeRefcount, 2);
	assert.equal(await call('release_folder_observe_cmd', { folderId: ids.folderId }), null);
	// One observer is left: the next observation is the second.
	assert.equal((await call('observe_folder_cmd', { folderId: ids.folderId })).observeRefcount, 2);

	const local = await call('store_workspace_in_home_cmd', { path: folder });
	assert.equal(local.storageMode, 'local');
	assert.equal(existsSync(path.join(folder, '.quorex')), false);
	assert.equal(existsSync(path.join(local.storageRoot, 'metadata.db')), true);
	const portable = await call('make_workspace_portable_cmd', { path: folder });
	assert.equal(portable.storageMode, 'portable');
	assert.equal(portable.workspaceId, ids.folderId);
	assert.equal(existsSync(path.join(folder, '.quorex', 'metadata.db')), true);
	assert.equal(existsSync(local.storageRoot), false);

	await page.reload();
	await page.waitForSelector('[data-center-tab]', { timeout: 15_000 });
	const summaries = await call('list_workspace_folder_summaries_cmd', {});
	assert.deepEqual(
		summaries.map((s) => [s.workspaceId, s.name, s.storageMode, s.iconColor]),
		[[ids.folderId, 'Atlas', 'portable', null]]
	);
});
