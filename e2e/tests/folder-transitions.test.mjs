import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, sharedBrowser } from '../lib/page.mjs';
import { quorexBin, startQuorex } from '../lib/quorex.mjs';

const browser = sharedBrowser();
const tool = path.join(path.dirname(quorexBin), 'quorex_transition_tool');

function sqlite(file, sql) {
	return execFileSync('sqlite3', [file], { input: sql, encoding: 'utf8' });
}

test('a home left with a conversion stopped after its switch starts with the row completed and the bundle in place', async (t) => {
	// A first start sets the home up; then the transitions run on it with the program ended.
	const first = await startQuorex([]);
	t.after(first.stop);
	await first.halt();
	const dirs = first.dirs;
	const home = dirs.QUOREX_HOME;
	const folder = path.join(dirs.HOME, 'projects', 'alpha');
	mkdirSync(folder, { recursive: true });
	writeFileSync(path.join(folder, 'plan.txt'), 'plan');
	const env = { ...process.env, ...dirs };
	execFileSync(tool, ['promote', folder], { env });
	// The conversion back into the folder ends the process right after its profile switch.
	const stopped = spawnSync(tool, ['portable', folder], {
		env: { ...env, QUOREX_TEST_STOP_FOLDER_TRANSITION: 'convert-storage:switched' },
		encoding: 'utf8'
	});
	assert.equal(stopped.status, 86, stopped.stderr);
	const retired = readdirSync(path.join(home, 'workspaces')).filter((name) => name.includes('.retired-'));
	assert.equal(retired.length, 1, 'the retired bundle is still in the home folder');

	const quorex = await startQuorex([], { dirs });
	t.after(quorex.halt);
	const context = await browser().newContext({ viewport: { width: 1400, height: 900 } });
	t.after(() => context.close());
	const page = await context.newPage();
	const why = () => `stderr:\n${quorex.stderr()}`;
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', { timeout: 15_000 });

	const profile = path.join(home, 'data', 'profile.db');
	const rows = sqlite(profile, 'SELECT kind, phase, terminal_state FROM folder_operations ORDER BY created_at_unix_ms, rowid;');
	assert.equal(rows.trim(), 'promote-structured-local|completed|completed\nconvert-storage|completed|completed', why());
	assert.deepEqual(readdirSync(path.join(home, 'workspaces')), [], 'the retired bundle was deleted at start-up');
	assert.ok(existsSync(path.join(folder, '.quorex', 'metadata.db')), 'the bundle is in the folder');
	assert.equal(sqlite(profile, 'SELECT authority_kind, bundle_locator FROM folder_bindings;').trim(), 'structured-portable|.quorex');

	const inspection = await callCore(page, 'inspect_portable_workspace_cmd', { path: folder });
	assert.equal(inspection.hasPortableBundle, true, why());
	assert.equal(inspection.alreadyRegistered, true, why());

	await openInExplorerTab(page, folder);
	await waitForNames(page, ['plan.txt'], why);
	// Ended here, before the first start's clean-up removes the folders both share.
	await context.close();
	await quorex.halt();
});
