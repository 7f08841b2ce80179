// Records the Workspace Folder tests and benchmarks store through the channel.
import assert from 'node:assert/strict';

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
