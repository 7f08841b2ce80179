import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { sharedWorkbench } from '../lib/scrivet.mjs';
import { sharedBrowser, pageErrors } from '../lib/page.mjs';

const browser = sharedBrowser();

// The untouched blocks below the typing stay byte for byte.
const BLOCKS_TAIL = ['| a | b |', '| --- | --- |', '| 1 | 2 |', '', '> [!note] Callout', '> inside', '', '+++ Toggle', 'hidden', '+++', '', 'last words', ''].join('\n');
const BLOCKS_NOTE = ' \n\n' + BLOCKS_TAIL;

// Quotes, callouts and toggles edited in place; the last lines stay as written.
const CONTAINERS_TAIL = ['', 'closing  words', ''].join('\n');
const COLUMNS = (left, right) => ['<columns>', `\t<column width="${left}">`, '\tleft', '\t</column>', `\t<column width="${right}">`, '\tright', '\t</column>', '</columns>'];
const CONTAINERS_NOTE = ['> quoted', '', '| a | b |', '| --- | --- |', '| 1 | 2 |', '', '> [!INFO] Heads up', '> inside', '', '+++ Details', 'hidden', '+++', '', ...COLUMNS('0.5', '0.5'), CONTAINERS_TAIL].join('\n');

// A table whose cells hold a link, a picture and an escaped bar.
const CELLS_TABLE = ['| name | seen |', '| --- | :---: |', '| [site](https://example.com) | ![logo](logo.png) |', '| a \\| b | <https://auto.test> |'];
const CELLS_NOTE = ['Links in cells', '', ...CELLS_TABLE, '', 'after', ''].join('\n');

// A paragraph whose words get marks and a link from the selection toolbar.
const FORMAT_NOTE = ['Make this word bold and that one linked', '', 'untouched  line', ''].join('\n');

const EDIT_NOTE = ['intro', '', '# Goals', '', '- first', '- second', '', '> quoted words', ''].join('\r\n');

let notePath = '';
let editPath = '';
let blocksPath = '';
let containersPath = '';
let cellsPath = '';
let formatPath = '';
const openWorkbench = sharedWorkbench(browser, async (dirs) => {
	notePath = path.join(dirs.HOME, 'note.md');
	editPath = path.join(dirs.HOME, 'edit.md');
	await writeFile(notePath, NOTE);
	await writeFile(editPath, EDIT_NOTE);
	blocksPath = path.join(dirs.HOME, 'blocks.md');
	await writeFile(blocksPath, BLOCKS_NOTE);
	containersPath = path.join(dirs.HOME, 'containers.md');
	await writeFile(containersPath, CONTAINERS_NOTE);
	cellsPath = path.join(dirs.HOME, 'cells.md');
	await writeFile(cellsPath, CELLS_NOTE);
	formatPath = path.join(dirs.HOME, 'format.md');
	await writeFile(formatPath, FORMAT_NOTE);
});

const NOTE = [
	'---',
	'title: Demo',
	'---',
	'# Heading',
	'',
	'## Sub ##',
	'',
	'Some paragraph text',
	'',
	'- [ ] task one',
	'* star item',
	'- [x] done',
	'',
	'| a | b |',
	'| --- | --- |',
	'| 1 | 2 |',
	'',
	'> [!note] Callout',
	'> inside',
	'',
	'+++ Toggle',
	'hidden',
	'+++',
	'',
	'<columns>',
	'\t<column>',
	'\tleft',
	'\t</column>',
	'\t<column>',
	'\tright',
	'\t</column>',
	'</columns>',
	'',
	'````js',
	'```',
	'````',
	'',
	'Emoji 😀 line',
	'',
	'<div><img src="x.png" onerror="window.__scrivetFlag = 1"><script>window.__scrivetFlag = 2</script></div>',
	''
].join('\r\n');

test('the developer page reads a note into blocks, keeps ids while typing and writes back only what changed', async (t) => {
	const page = await openWorkbench(t);

	// A failed Open shows the core's message.
	await page.getByLabel('Path').fill(path.join(path.dirname(notePath), 'missing-note.md'));
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	await page.getByRole('alert').filter({ hasText: 'missing-note.md' }).waitFor({ timeout: 10_000 });
	// The failed read above logs its refused request; from here on the page logs nothing.
	const errors = pageErrors(page);

	await page.getByLabel('Path').fill(notePath);
	await page.getByLabel('Path').press('Enter');
	const outline = page.getByTestId('scrivet-outline');
	await outline.locator('tr[data-kind="htmlBlock"]').waitFor({ timeout: 15_000 });

	const kinds = await outline.locator('tbody tr').evaluateAll((rows) => rows.map((r) => r.dataset.kind));
	for (const k of ['frontmatter', 'heading', 'paragraph', 'listItem', 'table', 'callout', 'toggle', 'columns', 'column', 'codeFence', 'htmlBlock']) {
		assert.ok(kinds.includes(k), `shows a ${k} row`);
	}
	await page.getByTestId('scrivet-warnings').getByText('HTML block contains content removed by the sanitizer.').waitFor();
	const html = page.getByTestId('scrivet-html');
	assert.equal(await html.locator('img').count(), 1);
	assert.equal(await html.locator('img').getAttribute('onerror'), null);
	assert.equal(await page.locator('[data-testid="scrivet-html"] script').count(), 0);
	assert.equal(await page.evaluate(() => window.__scrivetFlag), undefined);

	const idsBefore = await outline.locator('tbody tr').evaluateAll((rows) => rows.map((r) => r.dataset.blockId));
	await page.locator('.cm-line', { hasText: 'Some paragraph text' }).click();
	await page.keyboard.press('End');
	await page.keyboard.type(' more');
	await outline.locator('tr[data-kind="paragraph"]', { hasText: 'more' }).waitFor();
	const idsAfter = await outline.locator('tbody tr').evaluateAll((rows) => rows.map((r) => r.dataset.blockId));
	assert.deepEqual(idsAfter, idsBefore);

	// Rewrite writes the block as the writer writes it: the heading's closing hashes go.
	await outline.locator('tr[data-kind="heading"]').nth(1).getByRole('button', { name: 'Rewrite' }).click();
	await page.locator('.cm-line', { hasText: /^## Sub$/ }).waitFor();
	assert.equal(await page.locator('.cm-line', { hasText: '## Sub ##' }).count(), 0);

	await page.getByRole('button', { name: 'Write back' }).click();
	await page.getByText(`Written to ${notePath}`).waitFor();
	const onDisk = await readFile(notePath, 'utf8');
	assert.equal(onDisk, NOTE.replace('Some paragraph text', 'Some paragraph text more').replace('## Sub ##', '## Sub'));
	assert.deepEqual(errors, []);
});


test('a person edits a note row by row with the keyboard, undoes, turns a quote into a callout and writes it back', async (t) => {
	const page = await openWorkbench(t);
	const errors = pageErrors(page);
	await page.getByLabel('Path').fill(editPath);
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	const outline = page.getByTestId('scrivet-outline');
	await outline.locator('tr[data-kind="blockquote"]').waitFor({ timeout: 15_000 });
	const rowOf = (kind, text) => outline.locator(`tr[data-kind="${kind}"][data-row-text="${text}"]`);

	// End, Enter and "## Plan" in the new row: a level-2 heading "Plan".
	await rowOf('paragraph', 'intro').locator('input').click();
	await page.keyboard.press('End');
	await page.keyboard.press('Enter');
	await page.keyboard.type('## Plan');
	const plan = rowOf('heading', 'Plan');
	await plan.waitFor();
	assert.equal(await plan.locator('input').inputValue(), 'Plan');
	assert.match(await plan.locator('td.data').textContent(), /"level":2/);

	// Tab on the second list item nests it under the first; Ctrl+Z brings it back.
	const depthOf = (text) => rowOf('listItem', text).locator('td.depth');
	await rowOf('listItem', 'second').locator('input').click();
	await page.keyboard.press('Tab');
	await depthOf('second').filter({ hasText: /^2$/ }).waitFor();
	await page.screenshot({ path: '/work/wt/scrivet2-nested.png' });
	await page.keyboard.press('Control+z');
	await depthOf('second').filter({ hasText: /^1$/ }).waitFor();

	// Turn into Callout on the quote: a callout row.
	await rowOf('blockquote', 'quoted words').getByLabel('Turn into').selectOption({ label: 'Callout' });
	await outline.locator('tr[data-kind="callout"]').waitFor();
	assert.equal(await outline.locator('tr[data-kind="blockquote"]').count(), 0);

	// Tab on "intro": refused, nothing changed.
	const rowsBefore = await outline.locator('tbody tr').evaluateAll((rows) => rows.map((r) => r.dataset.kind + ':' + r.dataset.blockId));
	await rowOf('paragraph', 'intro').locator('input').click();
	await page.keyboard.press('Tab');
	await page.getByTestId('scrivet-edit-error').getByText('Cannot nest.').waitFor();
	assert.deepEqual(await outline.locator('tbody tr').evaluateAll((rows) => rows.map((r) => r.dataset.kind + ':' + r.dataset.blockId)), rowsBefore);
	await page.screenshot({ path: '/work/wt/scrivet2-edited.png' });

	await page.getByRole('button', { name: 'Write back' }).click();
	await page.getByText(`Written to ${editPath}`).waitFor();
	assert.equal(await readFile(editPath, 'utf8'), ['intro', '', '## Plan', '', '# Goals', '', '- first', '- second', '', '> [!note] quoted words', ''].join('\r\n'));
	assert.deepEqual(errors, []);
});

test('a person writes a heading and a list in the block editor, undoes a line and saves with Ctrl+S', async (t) => {
	const page = await openWorkbench(t, 'blocks');
	const errors = pageErrors(page);
	await page.getByLabel('Path').fill(blocksPath);
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	const blocks = page.getByTestId('scrivet-blocks');
	await blocks.getByRole('textbox', { name: 'Paragraph' }).first().waitFor({ timeout: 15_000 });

	// "# " then "Plan" gives a level-1 heading.
	await blocks.getByRole('textbox', { name: 'Paragraph' }).first().click();
	await page.keyboard.type('# ');
	const heading = blocks.getByRole('textbox', { name: 'Heading' });
	await heading.waitFor();
	await page.keyboard.type('Plan');
	await blocks.getByRole('heading', { level: 1, name: 'Plan' }).waitFor();

	// Enter, "- " and two items; Backspace on the empty third leaves a paragraph.
	await page.keyboard.press('Enter');
	await page.keyboard.type('- ');
	await blocks.getByRole('textbox', { name: 'List item' }).first().waitFor();
	await page.keyboard.type('first');
	await page.keyboard.press('Enter');
	await page.keyboard.type('second');
	await page.keyboard.press('Enter');
	await blocks.getByRole('textbox', { name: 'List item' }).nth(2).waitFor();
	await page.keyboard.press('Backspace');
	await page.waitForFunction(() => document.querySelectorAll('[data-testid="scrivet-blocks"] [aria-label="List item"]').length === 2);
	assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Paragraph');

	// "- ", "[ ]" and Space make a task; clicking its box shows Done.
	await page.keyboard.type('- ');
	await blocks.getByRole('textbox', { name: 'List item' }).nth(2).waitFor();
	await page.keyboard.type('[ ] ');
	const box = blocks.getByRole('button', { name: 'Task: Todo' });
	await box.waitFor();
	await page.keyboard.type('ship it');
	await box.click();
	await blocks.getByRole('button', { name: 'Task: Done' }).waitFor();

	// Up carries the caret from the task through the list to the heading.
	await blocks.getByRole('textbox', { name: 'List item' }).nth(2).click();
	for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowUp');
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Heading');
	await page.keyboard.press('ArrowDown');
	await page.waitForFunction(() => document.activeElement?.textContent === 'first');

	// Ctrl+Z undoes the last block's typing, Ctrl+Y brings it back.
	await blocks.getByRole('textbox', { name: 'List item' }).nth(1).click();
	await page.keyboard.press('End');
	await page.keyboard.type(' more');
	await blocks.getByRole('textbox', { name: 'List item', exact: true }).filter({ hasText: 'second more' }).waitFor();
	await page.keyboard.press('Control+z');
	await page.waitForFunction(() => [...document.querySelectorAll('[aria-label="List item"]')].some((e) => e.textContent === 'second'));
	await page.keyboard.press('Control+y');
	await page.waitForFunction(() => [...document.querySelectorAll('[aria-label="List item"]')].some((e) => e.textContent === 'second more'));

	await page.keyboard.press('Control+s');
	await page.getByText(`Written to ${blocksPath}`).waitFor();
	const onDisk = await readFile(blocksPath, 'utf8');
	assert.ok(onDisk.startsWith('# Plan\n'), onDisk);
	assert.match(onDisk, /\n- first\n- second more\n/);
	assert.match(onDisk, /\n- \[x\] ship it\n/);
	assert.ok(onDisk.endsWith(BLOCKS_TAIL), onDisk);
	await page.screenshot({ path: path.join(process.env.SCRIVET_SHOTS ?? '/tmp', 'scrivet-blocks.png') });
	assert.deepEqual(errors, []);
});

test('a person types in a quote and a table, picks Warning in the callout chooser, folds the toggle, resizes the lanes and saves', async (t) => {
	const page = await openWorkbench(t, 'blocks');
	const errors = pageErrors(page);
	await page.getByLabel('Path').fill(containersPath);
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	const blocks = page.getByTestId('scrivet-blocks');
	const quote = blocks.getByRole('textbox', { name: 'Blockquote' });
	await quote.waitFor({ timeout: 15_000 });

	await quote.click();
	await page.keyboard.press('End');
	await page.keyboard.type(' words');
	await blocks.getByRole('textbox', { name: 'Blockquote' }).filter({ hasText: 'quoted words' }).waitFor();

	// Down carries the caret from the quote into the table's header, then its first row.
	const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
	await page.keyboard.press('ArrowDown');
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Table header column 1');
	await page.keyboard.press('ArrowDown');
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Table cell row 1 column 1');
	// Below the last row Down leaves the table for the callout's first row; Up comes back to the cell.
	await page.keyboard.press('ArrowDown');
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Paragraph' && document.activeElement.textContent === 'inside');
	await page.keyboard.press('ArrowUp');
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label')?.startsWith('Table cell row 1'));
	await blocks.getByRole('textbox', { name: 'Table cell row 1 column 1' }).click();
	// Typing, Tab to the next cell, and "+ Row" with its first cell focused.
	await page.keyboard.press('End');
	await page.keyboard.type('x');
	await page.keyboard.press('Tab');
	assert.equal(await focused(), 'Table cell row 1 column 2');
	// The caret is placed in the cell with the frame after the focus: End waits for it, as a person does.
	await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
	await page.keyboard.press('End');
	await page.keyboard.type('y');
	await blocks.getByRole('button', { name: '+ Row' }).click();
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Table cell row 2 column 1');
	await page.keyboard.type('new');
	await blocks.getByRole('textbox', { name: 'Table cell row 2 column 1' }).filter({ hasText: 'new' }).waitFor();

	// The chooser shows the seven types with Note marked for "INFO"; Warning replaces it.
	await blocks.getByRole('button', { name: 'Change callout type' }).click();
	const menu = page.getByRole('menu', { name: 'Callout type' });
	await menu.waitFor();
	assert.equal((await menu.getByRole('menuitemradio', { checked: true }).textContent()).trim(), 'Note');
	await menu.getByRole('menuitemradio', { name: 'Warning' }).click();
	await blocks.locator('[data-callout-type="warning"]').waitFor();
	await menu.waitFor({ state: 'detached' });

	// The toggle's title is typed in place; the chevron folds its body away.
	const title = blocks.getByRole('textbox', { name: 'Toggle title' });
	await title.click();
	await page.keyboard.press('End');
	await page.keyboard.type(' here');
	await blocks.getByRole('button', { name: 'Collapse' }).click();
	await blocks.getByRole('button', { name: 'Expand' }).waitFor();
	assert.equal(await blocks.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: 'hidden' }).isVisible(), false);

	// ArrowRight on the lanes' handle widens the left lane by a step.
	const handle = blocks.getByRole('separator', { name: 'Resize columns' });
	await handle.focus();
	await page.keyboard.press('ArrowRight');
	await page.waitForFunction(() => document.querySelector('[role="separator"][aria-label="Resize columns"]')?.getAttribute('aria-valuenow') === '52');
	await page.screenshot({ path: path.join(process.env.SCRIVET_SHOTS ?? '/tmp', 'scrivet-containers.png') });

	await page.keyboard.press('Control+s');
	await page.getByText(`Written to ${containersPath}`).waitFor();
	const onDisk = await readFile(containersPath, 'utf8');
	assert.equal(
		onDisk,
		['> quoted words', '', '| a | b |', '| --- | --- |', '| 1x | 2y |', '| new |  |', '', '> [!warning] Heads up', '> inside', '', '+++- Details here', 'hidden', '+++', '', ...COLUMNS('0.52', '0.48'), CONTAINERS_TAIL].join('\n')
	);
	assert.deepEqual(errors, []);
});

test('a table cell shows its link and its picture; typing extends the link and leaves the other cells as written', async (t) => {
	const page = await openWorkbench(t, 'blocks');
	const errors = pageErrors(page);
	await page.getByLabel('Path').fill(cellsPath);
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	const blocks = page.getByTestId('scrivet-blocks');
	const linkCell = blocks.getByRole('textbox', { name: 'Table cell row 1 column 1' });
	await linkCell.waitFor({ timeout: 15_000 });
	assert.equal(await linkCell.textContent(), 'site');
	const picture = blocks.getByRole('textbox', { name: 'Table cell row 1 column 2' }).getByRole('img', { name: 'logo' });
	assert.equal(await picture.getAttribute('src'), 'logo.png');
	// The escaped pipe shows as a pipe; the file keeps it escaped (checked after the save).
	assert.equal(await blocks.getByRole('textbox', { name: 'Table cell row 2 column 1' }).textContent(), 'a | b');
	assert.equal(await blocks.getByRole('textbox', { name: 'Table cell row 2 column 2' }).textContent(), 'https://auto.test');
	// Links in a surface are atoms, never anchors the page would follow.
	assert.equal(await blocks.locator('a').count(), 0);

	// Text typed right after the link joins its label; the header is typed in too.
	await linkCell.click();
	await page.keyboard.press('End');
	await page.keyboard.type(' home');
	await page.keyboard.press('Tab');
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Table cell row 1 column 2');
	await blocks.getByRole('textbox', { name: 'Table header column 1' }).click();
	await page.keyboard.press('End');
	await page.keyboard.type('s');
	await blocks.getByRole('textbox', { name: 'Table header column 1' }).filter({ hasText: 'names' }).waitFor();
	await page.screenshot({ path: path.join(process.env.SCRIVET_SHOTS ?? '/tmp', 'scrivet-cells.png') });
	await page.keyboard.press('Control+s');
	await page.getByText(`Written to ${cellsPath}`).waitFor();
	const onDisk = await readFile(cellsPath, 'utf8');
	const table = [...CELLS_TABLE];
	table[0] = '| names | seen |';
	table[2] = '| [site home](https://example.com) | ![logo](logo.png) |';
	assert.equal(onDisk, ['Links in cells', '', ...table, '', 'after', ''].join('\n'));
	assert.deepEqual(errors, []);
});

test('a person selects a word and makes it bold, links another from the toolbar, edits that link and saves', async (t) => {
	const page = await openWorkbench(t, 'blocks');
	const errors = pageErrors(page);
	await page.getByLabel('Path').fill(formatPath);
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	const blocks = page.getByTestId('scrivet-blocks');
	const para = blocks.getByRole('textbox', { name: 'Paragraph' }).first();
	await para.waitFor({ timeout: 15_000 });

	// Double-click the word where it is drawn.
	const at = await para.evaluate((el) => {
		const node = [...el.childNodes].find((n) => n.nodeType === 3 && n.textContent.includes('word'));
		const r = document.createRange();
		const i = node.textContent.indexOf('word');
		r.setStart(node, i);
		r.setEnd(node, i + 4);
		const box = r.getBoundingClientRect();
		return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
	});
	await page.mouse.dblclick(at.x, at.y);
	await page.waitForFunction(() => window.getSelection()?.toString() === 'word');
	const toolbar = page.getByRole('dialog', { name: 'Text formatting' });
	await toolbar.waitFor();
	await page.screenshot({ path: path.join(process.env.SCRIVET_SHOTS ?? '/tmp', 'scrivet-toolbar-open.png') });
	await toolbar.getByRole('button', { name: 'Bold' }).click();
	await para.locator('strong', { hasText: 'word' }).waitFor();
	assert.equal(await para.textContent(), 'Make this word bold and that one linked');

	// A collapsed caret puts the toolbar away; then "that" is selected with the keyboard and given an address.
	await page.keyboard.press('End');
	await toolbar.waitFor({ state: 'detached' });
	await page.keyboard.press('Home');
	for (let i = 0; i < 'Make this word bold and '.length; i++) await page.keyboard.press('ArrowRight');
	for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+ArrowRight');
	await toolbar.getByRole('button', { name: 'Link' }).click();
	const field = toolbar.getByRole('textbox', { name: 'Link address' });
	assert.equal(await field.inputValue(), 'https://');
	await field.fill('https://example.com/that');
	await toolbar.getByRole('button', { name: 'Apply' }).click();
	await para.locator('[data-md-plain-text="that"]').waitFor();
	await toolbar.waitFor({ state: 'detached' });

	// The link's own editor: new text and address.
	await para.locator('[data-md-plain-text="that"]').hover();
	await para.getByRole('button', { name: 'Edit link' }).click();
	const linkEditor = page.getByRole('dialog', { name: 'Edit link' });
	assert.equal(await linkEditor.getByPlaceholder('https://… or path/to/page').inputValue(), 'https://example.com/that');
	await linkEditor.getByPlaceholder('Visible label').fill('those');
	await linkEditor.getByPlaceholder('https://… or path/to/page').fill('https://example.com/those');
	await page.screenshot({ path: path.join(process.env.SCRIVET_SHOTS ?? '/tmp', 'scrivet-link-editor.png') });
	await linkEditor.getByRole('button', { name: 'Save' }).click();
	await para.locator('[data-md-plain-text="those"]').waitFor();
	await page.screenshot({ path: path.join(process.env.SCRIVET_SHOTS ?? '/tmp', 'scrivet-toolbar.png') });

	await page.keyboard.press('Control+s');
	await page.getByText(`Written to ${formatPath}`).waitFor();
	assert.equal(await readFile(formatPath, 'utf8'), ['Make this **word** bold and [those](https://example.com/those) one linked', '', 'untouched  line', ''].join('\n'));
	assert.deepEqual(errors, []);
});
