import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import { sharedWorkbench } from '../lib/scrivet.mjs';
import { sharedBrowser, pageErrors } from '../lib/page.mjs';

const browser = sharedBrowser();

// Front matter, an empty fence, a Python fence, two hostile HTML blocks and lines that must stay as written.
const HEAD = ['---', "title: 'It''s a note'", 'draft: false', 'tags: [a, "b, c"]', '---', 'Intro line', ''];
const TAIL = ['', '<div><img src=x onerror="window.__scrivetHit = 1"></div>', '', '<script>window.__scrivetHit = 2</script>', '', 'Last  words  ', 'kept', ''];
const NOTE = [...HEAD, '```', '', '```', '', '```python', 'print("hi")', '```', ...TAIL].join('\n');

// An empty paragraph to paste into, a bookmark card and a link whose address is refused.
const CARDS_NOTE = [' ', '', '<bookmark url="https://example.test/" title="Example site" description="A page about examples" />', '', 'A [bad](javascript:void0) link', ''].join('\n');

let notePath = '';
let cardsPath = '';
const openWorkbench = sharedWorkbench(browser, async (dirs) => {
	notePath = path.join(dirs.HOME, 'fences.md');
	await writeFile(notePath, NOTE);
	cardsPath = path.join(dirs.HOME, 'cards.md');
	await writeFile(cardsPath, CARDS_NOTE);
});
const openBlocks = (t) => openWorkbench(t, 'blocks');

test('a person writes a diagram and code in fences, ticks a front-matter box, sees HTML run nothing and saves', async (t) => {
	const page = await openBlocks(t);
	const errors = pageErrors(page);
	await page.getByLabel('Path').fill(notePath);
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	const blocks = page.getByTestId('scrivet-blocks');
	const codes = blocks.getByRole('textbox', { name: 'Code block content' });
	await codes.nth(1).waitFor({ timeout: 15_000 });

	// The HTML blocks show their sanitised picture only; nothing of theirs ran.
	await blocks.locator('.md-html-output img').waitFor();
	assert.equal(await blocks.locator('.md-html-output img').getAttribute('onerror'), null);
	assert.equal(await blocks.locator('.md-html-output script').count(), 0);

	// The empty fence: a diagram typed as its code and "mermaid" as its language draws once focus leaves.
	await codes.first().click();
	await page.keyboard.type('graph TD; A-->B');
	await blocks.getByRole('textbox', { name: 'Code block language' }).first().fill('mermaid');
	await blocks.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: 'Intro line' }).click();
	const diagram = blocks.getByRole('img', { name: 'Diagram' });
	await diagram.locator('svg').waitFor({ timeout: 15_000 });
	assert.equal(await diagram.count(), 1);

	// A line of three backticks typed at the end of the code closes it; what follows is a paragraph.
	await blocks.getByRole('textbox', { name: 'Code block content' }).first().click();
	await page.keyboard.press('Control+End');
	await page.keyboard.press('Enter');
	await page.keyboard.type('```');
	await page.keyboard.press('Enter');
	await page.keyboard.type('after');
	// Down goes through each HTML block's source, one line each, to the next text block.
	for (const source of ['<div><img', '<script>']) {
		await page.keyboard.press('ArrowDown');
		await page.waitForFunction((s) => document.activeElement?.getAttribute('aria-label') === 'HTML block source' && document.activeElement.textContent.startsWith(s), source);
	}
	await page.keyboard.press('ArrowDown');
	await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Paragraph' && document.activeElement.textContent.startsWith('Last'));

	// The front matter's box: draft becomes true.
	const draft = blocks.getByRole('checkbox', { name: 'draft' });
	await draft.click();
	await blocks.locator('[role="checkbox"][aria-label="draft"][aria-checked="true"]').waitFor();
	await page.evaluate(() => window.scrollTo(0, 0));
	await page.screenshot({ path: path.join(process.env.SCRIVET_SHOTS ?? '/tmp', 'scrivet-fences.png') });

	await blocks.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: 'Intro line' }).click();
	await page.keyboard.press('Control+s');
	await page.getByText(`Written to ${notePath}`).waitFor();
	const onDisk = await readFile(notePath, 'utf8');
	const want = [
		...HEAD.map((l) => (l === 'draft: false' ? 'draft: true' : l)),
		'```mermaid',
		'graph TD; A-->B',
		'```',
		'',
		'```python',
		'print("hi")',
		'```',
		'',
		'after',
		...TAIL
	].join('\n');
	assert.equal(onDisk, want);
	assert.equal(await page.evaluate(() => window.__scrivetHit), undefined);
	assert.deepEqual(errors, []);
});

test('a person pastes an address into an empty paragraph as a bookmark card, whose page on this machine is never fetched; a refused link address shows as text', async (t) => {
	const page = await openBlocks(t);
	const errors = pageErrors(page);
	await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
	await page.getByLabel('Path').fill(cardsPath);
	await page.getByRole('button', { name: 'Open', exact: true }).click();
	const blocks = page.getByTestId('scrivet-blocks');
	const card = blocks.getByRole('button', { name: /Example site/ });
	await card.waitFor({ timeout: 15_000 });
	assert.match(await card.textContent(), /A page about examples/);

	// The refused address leaves the label, with no address to follow.
	const bad = blocks.locator('.md-atom-link', { hasText: 'bad' });
	await bad.waitFor();
	assert.equal(await bad.getAttribute('data-md-href'), null);

	// A page on this machine: its preview is refused before any fetch, so the card stays a stub.
	const requests = [];
	const server = createServer((req, res) => {
		requests.push(req.url);
		res.setHeader('content-type', 'text/html');
		res.end('<html><head><meta property="og:title" content="Loopback title"></head></html>');
	});
	await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
	t.after(() => server.close());
	const address = `http://127.0.0.1:${server.address().port}/pasted`;
	await page.evaluate((text) => navigator.clipboard.writeText(text), `${address} `);
	await blocks.getByRole('textbox', { name: 'Paragraph' }).first().click();
	await page.keyboard.press('Control+v');
	await page.getByRole('button', { name: 'Paste as bookmark' }).click();
	const pasted = blocks.getByRole('button', { name: new RegExp(address.replace(/[.:/]/g, '\\$&')) });
	await pasted.waitFor();
	await page.waitForTimeout(500);
	assert.match(await pasted.textContent(), /No preview/);
	assert.equal(await blocks.getByText('Loopback title').count(), 0);
	assert.deepEqual(requests, [], 'no request reached the local page');
	await page.screenshot({ path: path.join(process.env.SCRIVET_SHOTS ?? '/tmp', 'scrivet-cards.png') });

	await blocks.locator('.md-atom-link', { hasText: 'bad' }).click();
	await page.keyboard.press('Control+s');
	await page.getByText(`Written to ${cardsPath}`).waitFor();
	assert.equal(await readFile(cardsPath, 'utf8'), CARDS_NOTE.replace(/^ \n/, `<bookmark url="${address}" />\n`));
	assert.deepEqual(errors, []);
});
