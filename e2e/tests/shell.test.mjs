import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { channelCaller, startQuorex } from '../lib/quorex.mjs';
import { sharedBrowser, pageErrors, readShellState } from '../lib/page.mjs';

const browser = sharedBrowser();

async function openMain(t, args = [], options = {}) {
	const quorex = await startQuorex(args, options);
	t.after(quorex.stop);
	const context = await browser().newContext();
	t.after(() => context.close());
	const page = await context.newPage();
	const errors = pageErrors(page);
	await page.goto(quorex.url);
	return { quorex, page, errors };
}

/** Seeds Quorex Home with a current profile (so start-up keeps it) and the given session text. */
async function seedSession(dirs, text) {
	const stateDir = path.join(dirs.QUOREX_HOME, 'state');
	await mkdir(stateDir, { recursive: true });
	await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
	await writeFile(path.join(stateDir, 'session.json'), text);
	return stateDir;
}

const toastTexts = (page) => page.locator('.qrx-toast').allTextContents();

async function waitForToast(page, text) {
	await page
		.locator('.qrx-toast', { hasText: text })
		.first()
		.waitFor({ timeout: 15_000 })
		.catch(() => {});
}

test('the main window starts its shell', async (t) => {
	const { quorex, page, errors } = await openMain(t);
	assert.deepEqual(await readShellState(page), { ready: true }, `page errors: ${errors.join('\n')}`);
	assert.equal(page.url(), quorex.origin + '/');
	assert.equal(await page.title(), 'Quorex');
});

test('calls made the moment the address is printed all find their stores', async (t) => {
	const quorex = await startQuorex();
	t.after(quorex.stop);
	const call = await channelCaller(quorex);
	// One command for each store and service start-up registers; arguments are left out, so each
	// answers with its reply or its argument error once its state is found.
	const names = [
		'reconcile_workspace_cmd',
		'get_dock_arrangement_cmd',
		'get_metadata_lane_metrics_cmd',
		'plugin_database_host_token_cmd',
		'list_work_environment_catalog_cmd'
	];
	const answers = await Promise.all(names.flatMap((name) => [1, 2, 3].map(() => call(name, {}))));
	for (const [i, answer] of answers.entries()) {
		assert.doesNotMatch(JSON.stringify(answer.value), /state not managed/, names[Math.floor(i / 3)]);
	}
});

test('a start whose runtime folder is missing still owns its home, and a start that cannot reach it is refused', async (t) => {
	const { quorex, page, errors } = await openMain(t, [], {
		prepare: (dirs) => rm(dirs.XDG_RUNTIME_DIR, { recursive: true, force: true })
	});
	assert.deepEqual(await readShellState(page), { ready: true }, `page errors: ${errors.join('\n')}`);
	assert.match(quorex.stderr(), /XDG_RUNTIME_DIR .* cannot be used/);

	// Another runtime folder hides the running instance's socket; the lock in the home does not.
	const otherRuntime = path.join(path.dirname(quorex.dirs.QUOREX_HOME), 'other-runtime');
	await mkdir(otherRuntime);
	await assert.rejects(
		startQuorex([], { dirs: { ...quorex.dirs, XDG_RUNTIME_DIR: otherRuntime } }),
		/exited \(code 1[\s\S]*another instance is using/
	);
	assert.deepEqual(await readShellState(page), { ready: true });
});

test('a fresh home keeps its lock through the first start and a reset: a start from another runtime folder is refused', async (t) => {
	const quorex = await startQuorex([], { welcome: true });
	t.after(quorex.stop);
	const otherRuntime = path.join(path.dirname(quorex.dirs.QUOREX_HOME), 'other-runtime');
	await mkdir(otherRuntime);
	const secondStart = () =>
		assert.rejects(
			startQuorex([], { dirs: { ...quorex.dirs, XDG_RUNTIME_DIR: otherRuntime } }),
			/exited \(code 1[\s\S]*another instance is using/
		);
	await secondStart();
	const call = await channelCaller(quorex);
	const reset = await call('reset_user_data_cmd', {});
	assert.ok(reset.ok, JSON.stringify(reset.value));
	assert.ok((await readdir(path.join(quorex.dirs.QUOREX_HOME, 'state'))).includes('instance.lock'));
	await secondStart();
});

test('paths given on the command line are taken once the window is ready', async (t) => {
	const { page, errors } = await openMain(t, ['/nonexistent/x', '/nonexistent/y']);
	await readShellState(page);
	// Neither path exists, so the intake reports that it could open none of them.
	await waitForToast(page, 'Could not open those files');
	assert.ok(
		(await toastTexts(page)).some((t) => t.includes('Could not open those files')),
		`page errors: ${errors.join('\n')}`
	);
});

test('a session file with a malformed member still starts the window, is backed up and repaired', async (t) => {
	const bad = {
		state: {
			sessionVersion: 5,
			lastExplorerPath: '/kept',
			savedViewActiveByPaneScope: {},
			favoritesItems: [
				{ id: 'f1', kind: 'location', label: 'Work', path: '/work', parentId: null, order: 0, iconColor: 'crimson' }
			]
		}
	};
	let stateDir;
	const { page, errors } = await openMain(t, [], {
		prepare: async (dirs) => {
			stateDir = await seedSession(dirs, JSON.stringify(bad));
		}
	});
	assert.deepEqual(await readShellState(page), { ready: true }, `page errors: ${errors.join('\n')}`);
	await waitForToast(page, 'Some session data could not be read');
	assert.ok((await toastTexts(page)).some((t) => t.includes('Some session data could not be read')));

	const files = await readdir(stateDir);
	const backup = files.find((f) => f.startsWith('session-layout-recovery-'));
	assert.ok(backup, `a backup beside session.json: ${files.join(', ')}`);
	assert.deepEqual(JSON.parse(await readFile(path.join(stateDir, backup), 'utf8')), bad);

	const repaired = JSON.parse(await readFile(path.join(stateDir, 'session.json'), 'utf8')).state;
	assert.equal(repaired.lastExplorerPath, '/kept');
	assert.equal(repaired.favoritesItems[0].label, 'Work');
	assert.equal('iconColor' in repaired.favoritesItems[0], false);
});

test('an unreadable session file never leaves the window loading and is kept byte for byte', async (t) => {
	let stateDir;
	const { page } = await openMain(t, [], {
		prepare: async (dirs) => {
			stateDir = await seedSession(dirs, '{ "state": ');
		}
	});
	const state = await readShellState(page);
	// The core's start-up reads the file first and reports it; the window offers Retry instead of hanging.
	if (!state.ready) assert.match(state.error, /session\.json/);
	assert.equal(await page.getByTestId('loading').count(), 0);
	assert.equal(await readFile(path.join(stateDir, 'session.json'), 'utf8'), '{ "state": ');
});

test('a dock arrangement that cannot be parsed is reset and the window still starts', async (t) => {
	const { page, errors } = await openMain(t);
	assert.deepEqual(await readShellState(page), { ready: true }, `page errors: ${errors.join('\n')}`);
	const status = await page.evaluate(async () => {
		const res = await fetch('/ipc/set_dock_arrangement_cmd', {
			method: 'POST',
			headers: { 'Content-Type': 'application/json' },
			body: JSON.stringify({ snapshotJson: '{"version": 9, "config": ' })
		});
		return res.status;
	});
	assert.equal(status, 200);
	await page.reload();
	assert.deepEqual(await readShellState(page), { ready: true }, `page errors: ${errors.join('\n')}`);
	await waitForToast(page, 'The dock arrangement could not be read');
	assert.ok((await toastTexts(page)).some((t) => t.includes('The dock arrangement could not be read')));
});
