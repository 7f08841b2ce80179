// Records the Workspace Folder tests and benchmarks store through the channel.
import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { callCore } from './page.mjs';

/**
 * The saved view "All" of a Workspace Folder: Details sorted by name, every column of
 * `columnIds` shown in that order, the name column `nameWidth` wide and the others `width`.
 */
export function allColumnsView(columnIds, { id = '7b000000-0000-4000-8000-0000000000f1', nameWidth = 200, width = 140 } = {}) {
	return {
		id,
		name: 'All',
		viewMode: 'details',
		sortCriteria: [{ property: 'name', order: 'asc' }],
		filterGroup: { logic: 'and', children: [] },
		groupBy: null,
		groupDirection: 'asc',
		filterScope: 'current',
		showFiles: true,
		collapsedGroups: [],
		columnConfig: columnIds.map((columnId, order) => ({
			id: columnId,
			visible: true,
			width: columnId === 'name' ? nameWidth : width,
			order,
			frozen: false
		}))
	};
}

/** Waits until a Details cell of the file reads `expected`; a failure says what the cell read. */
export async function waitForCell(page, file, columnId, expected, why) {
	const selector = `[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${columnId}"]`;
	await page
		.waitForFunction(([selector, expected]) => document.querySelector(selector)?.textContent?.trim() === expected, [selector, expected], { timeout: 15_000 })
		.catch(async () => assert.fail(`${file} ${columnId}: expected ${expected}, saw ${await page.locator(selector).innerText().catch(() => '(none)')}; ${why()}`));
}

/**
 * The folder "Desk" under `home` holding `files`, made a Workspace Folder with `properties`
 * ({id, name, type}) and the saved view "All" showing name and their columns; answers its path.
 */
export async function makeWorkspaceFolder(page, home, files, properties) {
	const folder = path.join(home, 'Desk');
	await mkdir(folder);
	for (const name of files) await writeFile(path.join(folder, name), name);
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Desk' });
	for (const { id, name, type } of properties)
		await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: id, name: id, displayName: name, propertyType: type, config: null });
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', ...properties.map((p) => `prop_${p.id}`)]) });
	return root;
}
