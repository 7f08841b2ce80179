import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { sharedWorkbench } from '../lib/scrivet.mjs';
import { sharedBrowser, pageErrors } from '../lib/page.mjs';

const browser = sharedBrowser();
const shots = process.env.SCRIVET_SHOTS ?? '/tmp';

// The lines below the table are never touched and stay byte for byte.
const TAIL = ['', 'keep  these   spaces', ''].join('\n');
const NOTE = ['drag me', '', 'Intro words', '', 'last one', TAIL].join('\n');

let notePath = '';
const openWorkbench = sharedWorkbench(browser, async (dirs) => {
	notePath = path.join(dirs.HOME, 'chrome.md');
	await writeFile(notePath, NOTE);
});
async function openBlocks(t, file) {
	const page = await openWorkbench(t, 'blocks');
	await page.getByLabel('Path').fill(file);
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	return page;
}

test('a person makes a table from the slash menu, drags a block below it by its grip, moves it up and deletes one from its menu, inserts an icon and saves', async (t) => {
	const page = await openBlocks(t, notePath);
	const errors = pageErrors(page);
	const blocks = page.getByTestId('scrivet-blocks');
	const paragraph = (text) => blocks.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${text}$`) });
	await paragraph('Intro words').waitFor({ timeout: 15_000 });

	// End of the second paragraph, Enter, "/", "tab": the block menu lists Table; Enter makes it.
	await paragraph('Intro words').click();
	await page.keyboard.press('End');
	await page.keyboard.press('Enter');
	await page.keyboard.type('/');
	const slash = page.getByRole('listbox', { name: 'Insert block' });
	await slash.waitFor();
	await page.keyboard.type('tab');
	await slash.getByRole('option', { name: /Table/ }).first().waitFor();
	await page.screenshot({ path: path.join(shots, 'scrivet-slash.png') });
	await page.keyboard.press('Enter');
	await slash.waitFor({ state: 'detached' });
	const header = blocks.getByRole('textbox', { name: 'Table header column 1' });
	await header.waitFor();
	// The table takes typing in its first header cell.
	await header.click();
	await page.keyboard.press('End');
	await page.keyboard.type('Name');
	await blocks.getByRole('textbox', { name: 'Table header column 1' }).filter({ hasText: 'Name' }).waitFor();

	// "drag me", above the table, is dragged by its grip to below the table's middle.
	const rowOf = (text) => blocks.locator('.md-block-row', { has: page.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${text}$`) }) });
	const drag = rowOf('drag me');
	await drag.hover();
	const grip = drag.getByRole('button', { name: 'Block actions' });
	const g = await grip.boundingBox();
	const table = await blocks.locator('.md-block-row[data-block-type="table"]').boundingBox();
	const upTo = async (x, y) => {
		await page.mouse.move(x, y, { steps: 8 });
	};
	await page.mouse.move(g.x + g.width / 2, g.y + g.height / 2);
	await page.mouse.down();
	await upTo(g.x + g.width / 2, g.y + 20);
	// Just right of the content edge (44 in), below the table's middle and nearer it than the next row's: after the table.
	await upTo(table.x + 50, table.y + table.height * 0.6);
	await page.locator('.dnd-tree-indicator[data-placement="after"]').waitFor();
	await page.screenshot({ path: path.join(shots, 'scrivet-drag.png') });
	await page.mouse.up();
	const order = () => blocks.locator('.md-block-row[data-block-type]').evaluateAll((rows) => rows.map((r) => r.dataset.blockType + ':' + (r.querySelector('[role="textbox"]')?.textContent ?? '')));
	await page.waitForFunction(() => {
		const kinds = [...document.querySelectorAll('[data-testid="scrivet-blocks"] .md-block-row[data-block-type]')].map((r) => r.dataset.blockType + ':' + (r.querySelector('[role="textbox"]')?.textContent ?? ''));
		return kinds.indexOf('paragraph:drag me') === kinds.findIndex((k) => k.startsWith('table:')) + 1;
	});

	// Its menu: "Move up" puts it back above the table; the menu closes.
	await rowOf('drag me').hover();
	await rowOf('drag me').getByRole('button', { name: 'Block actions' }).click();
	const menu = page.getByRole('menu', { name: 'Block actions' });
	await menu.waitFor();
	await page.screenshot({ path: path.join(shots, 'scrivet-block-menu.png') });
	await menu.getByRole('menuitem', { name: 'Move up' }).click();
	await menu.waitFor({ state: 'detached' });
	await page.waitForFunction(() => {
		const kinds = [...document.querySelectorAll('[data-testid="scrivet-blocks"] .md-block-row[data-block-type]')].map((r) => r.dataset.blockType + ':' + (r.querySelector('[role="textbox"]')?.textContent ?? ''));
		return kinds.indexOf('paragraph:drag me') + 1 === kinds.findIndex((k) => k.startsWith('table:'));
	});

	// "Delete" from the menu of "last one" removes it.
	await rowOf('last one').hover();
	await rowOf('last one').getByRole('button', { name: 'Block actions' }).click();
	await menu.getByRole('menuitem', { name: 'Delete' }).click();
	await paragraph('last one').waitFor({ state: 'detached' });
	const shown = await order();
	assert.deepEqual(shown.filter((k) => !k.startsWith('table')), ['paragraph:Intro words', 'paragraph:drag me', 'paragraph:keep  these   spaces']);

	// " :" and a word open the icon picker; the chosen icon goes into the text and typing goes on after it.
	await paragraph('Intro words').click();
	await page.keyboard.press('End');
	await page.keyboard.type(' :s');
	const picker = page.getByRole('dialog', { name: 'Insert inline icon' });
	await picker.waitFor();
	await page.keyboard.type('tar');
	await picker.locator('[data-icon-id="brenmoor-mono:star"]').click();
	await picker.waitFor({ state: 'detached' });
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Paragraph');
	await page.keyboard.type('!');
	await blocks.locator('.md-atom-icon').waitFor();
	// The icon's own button opens the picker on it; another choice replaces it in place.
	await blocks.getByRole('button', { name: 'Change icon: brenmoor-mono:star' }).click();
	const change = page.getByRole('dialog', { name: 'Change inline icon' });
	await change.waitFor();
	await change.getByRole('textbox').first().fill('moon');
	await change.locator('[data-icon-id="brenmoor-mono:moon"]').click();
	await change.waitFor({ state: 'detached' });
	await blocks.getByRole('button', { name: 'Change icon: brenmoor-mono:moon' }).waitFor();

	await page.keyboard.press('Control+s');
	await page.getByText(`Written to ${notePath}`).waitFor();
	const onDisk = await readFile(notePath, 'utf8');
	assert.match(onDisk, /^Intro words :brenmoor-mono:moon:!\n\ndrag me\n\n\| Name +\| .*\|\n\| -+ \| -+ \|\n/);
	assert.ok(!onDisk.includes('last one'), onDisk);
	assert.ok(onDisk.endsWith(TAIL), onDisk);
	assert.deepEqual(errors, []);
});
