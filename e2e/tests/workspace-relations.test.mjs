// Relation and Rollup columns of a Workspace Folder: the target's name and a count.
import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { allColumnsView } from '../lib/workspace.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

const cellText = (page, file, columnId) =>
	page.locator(`[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${columnId}"]`).innerText();

async function waitForCell(page, file, columnId, expected, why) {
	await page
		.waitForFunction(
			([file, columnId, expected]) =>
				document.querySelector(`[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${columnId}"]`)?.textContent?.trim() === expected,
			[file, columnId, expected],
			TIMEOUT
		)
		.catch(async () => assert.fail(`${file} ${columnId}: expected ${expected}, saw ${await cellText(page, file, columnId).catch(() => '(none)')}; ${why()}`));
}

test('a Relation cell names its target and a Count Rollup reads 1', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser());
	const folder = path.join(quorex.dirs.HOME, 'Shelf');
	await mkdir(folder);
	for (const name of ['a.txt', 'b.pdf', 'c.md']) await writeFile(path.join(folder, name), name);
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Shelf' });
	const created = await callCore(page, 'create_relation_property_cmd', {
		workspacePath: root,
		targetWorkspacePath: root,
		displayName: 'Related to',
		counterpartDisplayName: null,
		direction: 'one-way'
	});
	const relationId = created.property.id;
	const workspaceId = await callCore(page, 'get_workspace_id_cmd', { path: root });
	// Setting a value registers each file as a member.
	const noteId = '7b000000-0000-4000-8000-000000000002';
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: noteId, name: noteId, displayName: 'Note', propertyType: 'text', config: null });
	for (const file of ['a.txt', 'b.pdf', 'c.md'])
		await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, file), filename: file, propertyId: noteId, value: { valueText: file } });
	const snapshot = await callCore(page, 'get_workspace_open_snapshot_cmd', { selector: { path: root } });
	const b = snapshot.files.find((f) => f.filename === 'b.pdf');
	assert.ok(b, `b.pdf among ${JSON.stringify(snapshot.files)}`);
	const relate = (file, target) =>
		callCore(page, 'set_file_relations_cmd', { workspacePath: root, filePath: path.join(root, file), filename: file, propertyId: relationId, targets: [target] });
	const toB = { workspacePath: root, targetWorkspaceId: workspaceId, fileId: b.id, filePath: path.join(root, 'b.pdf'), filename: 'b.pdf', isDir: false };
	await relate('a.txt', toB);
	const rollupId = '7b000000-0000-4000-8000-000000000001';
	await callCore(page, 'create_property_cmd', {
		workspacePath: root,
		propertyId: rollupId,
		name: rollupId,
		displayName: 'Related to count',
		propertyType: 'rollup',
		config: { rollupRelationPropertyId: relationId, rollupSourcePropertyId: 'name', rollupCalculation: 'count-related', rollupOutputType: 'number' }
	});
	await callCore(page, 'save_workspace_view_cmd', {
		path: root,
		view: allColumnsView(['name', `prop_${relationId}`, `prop_${rollupId}`], { width: 160 })
	});

	await openInExplorerTab(page, root);
	await waitForNames(page, ['a.txt', 'b.pdf', 'c.md'], why);
	await waitForCell(page, 'a.txt', `prop_${relationId}`, 'b.pdf', why);
	await waitForCell(page, 'a.txt', `prop_${rollupId}`, '1', why);
	if (process.env.WORKSPACE_SCREENSHOT) await page.screenshot({ path: process.env.WORKSPACE_SCREENSHOT });
});
