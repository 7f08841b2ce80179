import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, realpathSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, openMainPage, pageErrors, sharedBrowser } from '../lib/page.mjs';
import { quorexBin, startQuorex } from '../lib/quorex.mjs';
import { allColumnsView, waitForCell } from '../lib/workspace.mjs';

const browser = sharedBrowser();
const tool = path.join(path.dirname(quorexBin), 'quorex_transition_tool');
const RECONCILED = 'workspace-catalog-reconciled';

function sqlite(file, sql) {
	return execFileSync('sqlite3', [file], { input: sql, encoding: 'utf8' }).trim();
}

/**
 * A home whose folder `alpha` (holding `files`) is a local Workspace Folder, the program started
 * on it and its page loaded; `reconciled` collects the payloads of the catalog event as they
 * arrive on the page's channel.
 */
async function workspaceHome(t, files) {
	// A first start makes the home; the folder is promoted while no program runs.
	const first = await startQuorex([]);
	t.after(first.stop);
	await first.halt();
	const dirs = first.dirs;
	const folder = path.join(dirs.HOME, 'alpha');
	for (const [name, text] of Object.entries(files)) {
		mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
		writeFileSync(path.join(folder, name), text);
	}
	execFileSync(tool, ['promote', folder], { env: { ...process.env, ...dirs } });
	const [bundle] = readdirSync(path.join(dirs.QUOREX_HOME, 'workspaces'));
	const metadata = path.join(dirs.QUOREX_HOME, 'workspaces', bundle, 'metadata.db');

	const quorex = await startQuorex([], { dirs });
	t.after(quorex.halt);
	const context = await browser().newContext({ viewport: { width: 1400, height: 900 } });
	t.after(() => context.close());
	const page = await context.newPage();
	const errors = pageErrors(page);
	const reconciled = [];
	page.on('websocket', (socket) =>
		socket.on('framereceived', ({ payload }) => {
			if (typeof payload !== 'string' || !payload.includes(RECONCILED)) return;
			const message = JSON.parse(payload);
			reconciled.push(message.payload ?? message);
		})
	);
	const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', { timeout: 15_000 });
	return { folder, metadata, page, reconciled, why };
}

const members = (metadata) =>
	sqlite(metadata, "SELECT relative_path, member_id, lifecycle FROM members ORDER BY relative_path;")
		.split('\n')
		.filter(Boolean)
		.map((line) => line.split('|'));

test('renaming a folder of a Workspace Folder keeps its members, their values and their notes', async (t) => {
	const { folder, metadata, page, why } = await workspaceHome(t, { 'docs/a.txt': 'a', 'top.txt': 'top' });
	const counts = await callCore(page, 'reconcile_workspace_cmd', { path: folder });
	assert.deepEqual(counts, { active: 0, indexed: 2, missing: 0, recovered: 0 }, why());
	const before = Object.fromEntries(members(metadata).map(([relative, id]) => [relative, id]));
	assert.deepEqual(Object.keys(before), ['docs', 'top.txt'], why());
	// A value and a note on the folder's member, as the value and note writers leave them.
	sqlite(
		metadata,
		`INSERT INTO member_scalar_values (member_id, global_slot, value_kind, integer_value, value_revision) VALUES ('${before.docs}', 'rating', 'integer', 4, 1);\n` +
			`INSERT INTO member_note_observations (member_id, presence, observed_hash, updated_at_unix_ms) VALUES ('${before.docs}', 'present', 'hash-of-note', 1);`
	);

	await openInExplorerTab(page, folder);
	await waitForNames(page, ['docs', 'top.txt'], why);
	const renamed = await callCore(page, 'rename_path_cmd', { path: path.join(folder, 'docs'), newName: 'papers' });
	assert.equal(renamed, path.join(folder, 'papers'));
	await waitForNames(page, ['papers', 'top.txt'], why);

	// A reconcile that runs between the rename on disk and the members' update may have indexed
	// `papers` on its own; the update hands the path back to the folder's member and leaves that
	// row missing.
	assert.deepEqual(
		members(metadata).filter(([, , lifecycle]) => lifecycle === 'active'),
		[
			['papers', before.docs, 'active'],
			['top.txt', before['top.txt'], 'active']
		],
		why()
	);
	assert.equal(sqlite(metadata, `SELECT integer_value FROM member_scalar_values WHERE member_id = '${before.docs}';`), '4');
	assert.equal(
		sqlite(metadata, `SELECT presence, observed_hash FROM member_note_observations WHERE member_id = '${before.docs}';`),
		'present|hash-of-note'
	);

});

test('a file created in an opened Workspace Folder becomes a member and the catalog event arrives', async (t) => {
	const { folder, metadata, page, reconciled, why } = await workspaceHome(t, { 'plan.txt': 'plan' });
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['plan.txt'], why);

	writeFileSync(path.join(folder, 'notes.md'), '# notes');
	await waitForNames(page, ['notes.md', 'plan.txt'], why);
	const deadline = Date.now() + 15_000;
	const hasNewMember = () => members(metadata).some(([relative, , lifecycle]) => relative === 'notes.md' && lifecycle === 'active');
	while (!(hasNewMember() && reconciled.some((event) => event.result?.active + event.result?.indexed === 2))) {
		assert.ok(Date.now() < deadline, `no reconcile with the new file; events: ${JSON.stringify(reconciled)}\n${why()}`);
		await new Promise((resolve) => setTimeout(resolve, 100));
	}
	const event = reconciled.at(-1);
	assert.equal(event.rootPath, folder, why());
	assert.match(event.workspaceId, /^[0-9a-f-]{36}$/);
	// Later runs that only refresh members commit without an event, so the bundle may be ahead.
	const committed = Number(sqlite(metadata, 'SELECT commit_revision FROM workspace_state;'));
	assert.ok(event.catalogRevision > 1 && event.catalogRevision <= committed, `${event.catalogRevision} of ${committed}`);

	const counts = await callCore(page, 'reconcile_workspace_cmd', { path: folder });
	assert.deepEqual(counts, { active: 2, indexed: 0, missing: 0, recovered: 0 }, why());
	assert.deepEqual(
		members(metadata).map(([relative, , lifecycle]) => [relative, lifecycle]),
		[
			['notes.md', 'active'],
			['plan.txt', 'active']
		]
	);
});

test('a file renamed by another program keeps its value and note in its row under the new name', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser());
	const folder = path.join(quorex.dirs.HOME, 'Shelf');
	mkdirSync(path.join(folder, 'sub'), { recursive: true });
	writeFileSync(path.join(folder, 'draft.txt'), 'draft');
	writeFileSync(path.join(folder, 'other.txt'), 'other');
	const root = realpathSync(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Shelf' });
	const price = '7c000000-0000-4000-8000-000000000001';
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: price, name: 'price', displayName: 'Price', propertyType: 'number', config: null });
	const set = (file, value) =>
		callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, file), filename: file, propertyId: price, value: { valueNumber: value } });
	await set('draft.txt', 41);
	await set('other.txt', 7);
	await callCore(page, 'set_file_note_cmd', { workspacePath: root, filePath: path.join(root, 'draft.txt'), content: 'kept note' });
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', `prop_${price}`]) });
	await openInExplorerTab(page, root);
	await waitForNames(page, ['sub', 'draft.txt', 'other.txt'], why);
	await waitForCell(page, 'draft.txt', `prop_${price}`, '41', why);

	// Another program renames one file in place and moves the other into a folder.
	renameSync(path.join(root, 'draft.txt'), path.join(root, 'final.txt'));
	renameSync(path.join(root, 'other.txt'), path.join(root, 'sub', 'other.txt'));
	await waitForNames(page, ['sub', 'final.txt'], why);
	await waitForCell(page, 'final.txt', `prop_${price}`, '41', why);

	// The same pass found the moved file, and the note kept to the renamed one.
	const stored = await callCore(page, 'get_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, 'sub', 'other.txt'), propertyId: price });
	assert.equal(stored?.valueNumber, 7, JSON.stringify(stored));
	assert.equal(await callCore(page, 'get_file_note_cmd', { workspacePath: root, filePath: path.join(root, 'final.txt') }), 'kept note');
});
