import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { startQuorex } from '../lib/quorex.mjs';
import { sharedBrowser, pageErrors } from '../lib/page.mjs';

const browser = sharedBrowser();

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
	let notePath = '';
	const quorex = await startQuorex([], {
		prepare: async (dirs) => {
			notePath = path.join(dirs.HOME, 'note.md');
			await writeFile(notePath, NOTE);
		}
	});
	t.after(quorex.stop);
	const context = await browser().newContext({ viewport: { width: 1600, height: 1000 } });
	t.after(() => context.close());
	const page = await context.newPage();
	await page.goto(quorex.url);
	await page.goto(`${quorex.origin}/scrivet`);
	await page.getByTestId('scrivet-workbench').waitFor({ timeout: 15_000 });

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

