import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();

/** Calls a command and answers its reply as compact JSON text (the order of its keys kept). */
async function post(page, name, args) {
	return JSON.stringify(await callCore(page, name, args));
}

const SELECT_ID = '5e1ec700-0000-4000-8000-000000000001';
const OPTION_ID = '5e1ec700-0000-4000-8000-0000000000a1';

test('a new Workspace Folder and a select property of it answer their exact JSON', async (t) => {
	const { quorex, page } = await openMainPage(t, browser());
	const folder = path.join(quorex.dirs.HOME, 'Reading list');
	await mkdir(folder);
	const root = await realpath(folder);

	const made = await post(page, 'init_workspace_cmd', { path: folder, name: 'Reading list' });
	const { workspaceId } = JSON.parse(made);
	assert.match(workspaceId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
	assert.equal(made, GOLDEN_SCHEMA.replace('{id}', workspaceId));

	const created = await post(page, 'create_property_cmd', {
		workspacePath: root,
		name: 'state',
		displayName: 'State',
		propertyType: 'select',
		config: { options: [] },
		propertyId: SELECT_ID
	});
	assert.equal(created, `{"id":"${SELECT_ID}","name":"state","displayName":"State","type":"select","sortOrder":0}`);

	const option = await post(page, 'add_property_option_cmd', {
		workspacePath: root,
		propertyId: SELECT_ID,
		value: 'Read',
		optionId: OPTION_ID
	});
	assert.equal(
		option,
		'{"id":"5e1ec700-0000-4000-8000-0000000000a1","value":"Read","color":{"kind":"theme","token":"gray"},"sortOrder":0}'
	);

	// The file takes the option; its values are that one cell.
	const file = path.join(root, 'Dune.md');
	await writeFile(file, '# Dune\n');
	const set = await post(page, 'set_file_property_value_cmd', {
		workspacePath: root,
		filePath: file,
		filename: 'Dune.md',
		propertyId: SELECT_ID,
		value: { selectedOptions: [OPTION_ID] }
	});
	const { cell } = JSON.parse(set);
	assert.match(cell.fileId, /^[0-9a-f-]{36}$/);
	assert.equal(
		set.replace(/"mutationVersion":\d+/, '"mutationVersion":0'),
		GOLDEN_SET.replaceAll('{id}', workspaceId).replaceAll('{root}', root).replaceAll('{file}', cell.fileId)
	);
	const values = await post(page, 'get_all_file_property_values_cmd', { workspacePath: root, filePath: file });
	assert.equal(values, `{"${SELECT_ID}":{"selectedOptions":["${OPTION_ID}"]}}`);

	// A second init of the same folder is refused, and the folder is now the navigation root.
	await assert.rejects(post(page, 'init_workspace_cmd', { path: folder }), /already a Structured Folder/);
	assert.equal(await post(page, 'resolve_workspace_nav_context_cmd', { path: folder }), JSON.stringify({ workspaceRoot: root }));
});

const GOLDEN_SCHEMA = '{"version":15,"workspaceId":"{id}","name":"Reading list","properties":[],"defaultView":{}}';
const GOLDEN_SET =
	'{"cell":{"workspaceId":"{id}","workspacePath":"{root}","fileId":"{file}","filePath":"{root}/Dune.md",' +
	`"propertyId":"${SELECT_ID}","operation":"set","value":{"selectedOptions":["${OPTION_ID}"]},"mutationVersion":0},` +
	'"dependentDeltas":[]}';
