import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startQuorex } from '../lib/quorex.mjs';
import { sharedBrowser, pageErrors } from '../lib/page.mjs';

const browser = sharedBrowser();

const EDIT_NOTE = ['intro', '', '# Goals', '', '- first', '- second', '', '> quoted words', ''].join('\r\n');

let quorex;
let notePath = '';
let editPath = '';
before(async () => {
	quorex = await startQuorex([], {
		prepare: async (dirs) => {
			notePath = path.join(dirs.HOME, 'note.md');
			editPath = path.join(dirs.HOME, 'edit.md');
			await writeFile(notePath, NOTE);
			await writeFile(editPath, EDIT_NOTE);
		}
	});
});
after(async () => {
	await context?.close();
	await quorex?.stop();
});

// One browser context holds the session cookie of the program's one-time address for every test.
let context;
async function openWorkbench(t) {
	if (!context) {
		context = await browser().newContext({ viewport: { width: 1600, height: 1000 } });
		const first = await context.newPage();
		await first.goto(quorex.url);
		await first.close();
	}
	const page = await context.newPage();
	t.after(() => page.close());
	await page.goto(`${quorex.origin}/scrivet`);
	await page.getByTestId('scrivet-workbench').waitFor({ timeout: 15_000 });
	return page;
}

const NOTE = [
	'---',
	'title: Demo',
	'---',
	'# Heading',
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
	await page.getByRole('button', { name: 'Open' }).click();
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

	await outline.locator('tr[data-kind="listItem"]').nth(1).getByRole('button', { name: 'Rewrite' }).click();
	await page.locator('.cm-line', { hasText: /^- star item$/ }).waitFor();
	assert.equal(await page.locator('.cm-line', { hasText: '* star item' }).count(), 0);

	await page.getByRole('button', { name: 'Write back' }).click();
	await page.getByText(`Written to ${notePath}`).waitFor();
	const onDisk = await readFile(notePath, 'utf8');
	assert.equal(onDisk, NOTE.replace('Some paragraph text', 'Some paragraph text more').replace('* star item', '- star item'));
	assert.deepEqual(errors, []);
});


test('a person edits a note row by row with the keyboard, undoes, turns a quote into a callout and writes it back', async (t) => {
	const page = await openWorkbench(t);
	const errors = pageErrors(page);
	await page.getByLabel('Path').fill(editPath);
	await page.getByRole('button', { name: 'Open' }).click();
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
