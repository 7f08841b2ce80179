// Driving an Explorer tab of the main window.
import assert from 'node:assert/strict';
import { callCore, explorerSnapshot, inPlaceOpener, layoutRecord } from './page.mjs';

const TIMEOUT = { timeout: 15_000 };

let layouts = 0;

/**
 * A stored Layout of one Explorer tab on `folder` (with any further `pane` fields), made the active one,
 * and the page loaded again onto it; answers the Layout's id. Each call stores a Layout of its own: the
 * page that goes saves its center into its own active Layout as it unloads. A shared page that opens
 * folders in place (`sharedMainPage`) switches to the tab without loading again, and answers nothing.
 */
export async function openInExplorerTab(page, folder, pane = {}) {
	const id = `explorer-${process.pid}-${++layouts}`;
	const snapshot = explorerSnapshot(id, folder, pane);
	const inPlace = inPlaceOpener(page);
	if (inPlace) return void (await inPlace(snapshot));
	await callCore(page, 'commit_layout_cmd', { commit: { upsert: layoutRecord(id, snapshot), activeLayoutId: id } });
	await page.reload();
	return id;
}

/** The centre tabs shown, counted once the tab bar is drawn: it may come after the first rows. */
export async function centerTabCount(page) {
	const tabs = page.locator('[data-center-tab]');
	await tabs.first().waitFor(TIMEOUT);
	return tabs.count();
}

export const rowNames = (page) =>
	page.evaluate(() =>
		[...document.querySelectorAll('[role="grid"] [role="row"][data-path]')]
			.sort((a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex')))
			.map((r) => r.querySelector('.details__name-text, input')?.textContent || r.querySelector('input')?.value)
	);
export const selectedNames = (page) =>
	page.evaluate(() =>
		[...document.querySelectorAll('[role="row"][aria-selected="true"]')].map((r) => r.getAttribute('data-path').split('/').pop())
	);

/** Waits until the selected rows are `expected`: a new or renamed item is selected once it is listed. */
export async function waitForSelected(page, expected, why = () => '') {
	await page
		.waitForFunction(
			(names) =>
				JSON.stringify(
					[...document.querySelectorAll('[role="row"][aria-selected="true"]')].map((r) => r.getAttribute('data-path').split('/').pop())
				) === JSON.stringify(names),
			expected,
			TIMEOUT
		)
		.catch(async () => assert.fail(`expected selected ${JSON.stringify(expected)}, saw ${JSON.stringify(await selectedNames(page))}; ${why()}`));
}

export async function waitForNames(page, expected, why) {
	await page
		.waitForFunction(
			(names) => {
				const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].sort(
					(a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex'))
				);
				return JSON.stringify(rows.map((r) => r.getAttribute('data-path').split('/').pop())) === JSON.stringify(names);
			},
			expected,
			TIMEOUT
		)
		.catch(async () => assert.fail(`expected rows ${JSON.stringify(expected)}, saw ${JSON.stringify(await rowNames(page))}; ${why()}`));
}

/**
 * Makes the active Layout two Explorer panes side by side, on `left` and `right`, the left one
 * active, and reloads the page onto it; `panes.l` and `panes.r` add fields to either pane. A shared
 * page that opens folders in place (`sharedMainPage`) switches to the panes without loading again.
 */
export async function openTwoPanes(page, left, right, panes = {}) {
	const id = `panes-${Date.now()}`;
	const tab = (side, folder) => ({
		kind: 'explorer',
		id: `${id}-${side}-t`,
		pinned: false,
		pane: { id: `${id}-${side}-p`, path: folder, historyStack: [folder], historyIndex: 0, ...panes[side] }
	});
	const group = (side) => ({ kind: 'group', id: `${id}-${side}-g`, tabIds: [`${id}-${side}-t`], activeTabId: `${id}-${side}-t` });
	const snapshot = {
		version: 1,
		root: { kind: 'branch', direction: 'horizontal', ratio: 0.5, first: group('l'), second: group('r') },
		activeGroupId: `${id}-l-g`,
		tabs: [tab('l', left), tab('r', right)]
	};
	const inPlace = inPlaceOpener(page);
	if (inPlace) await inPlace(snapshot);
	else {
		const now = Date.now();
		await callCore(page, 'commit_layout_cmd', {
			commit: {
				upsert: { id, name: 'Panes', icon: null, colorJson: null, createdAtUnixMs: now, updatedAtUnixMs: now, snapshotJson: JSON.stringify(snapshot) },
				activeLayoutId: id
			}
		});
		await page.reload();
	}
	await page.getByRole('region', { name: 'Files' }).nth(1).waitFor(TIMEOUT);
	// The tab bars come in a task after the first rows: both groups' tabs shown.
	await page.locator('[data-center-tab]').nth(1).waitFor(TIMEOUT);
}
