import assert from 'node:assert/strict';
import { mkdtemp, open, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { startQuorex } from '../lib/quorex.mjs';
import { sharedBrowser, pageErrors } from '../lib/page.mjs';
import { openInExplorerTab, rowNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();

const TIMEOUT = { timeout: 20_000 };

test('a folder too large to sort on the page sorts on the worker, both ways', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-large-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const names = Array.from({ length: 6_000 }, (_, i) => `${['Report ', 'note-', 'IMG_'][i % 3]}${(i * 7919) % 10_007}.txt`);
	for (let i = 0; i < names.length; i += 200) {
		await Promise.all(names.slice(i, i + 200).map(async (name) => (await open(path.join(folder, name), 'w')).close()));
	}
	const sorted = [...names].sort(new Intl.Collator('en', { numeric: false }).compare);

	const quorex = await startQuorex([]);
	t.after(quorex.stop);
	const context = await browser().newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-US' });
	t.after(() => context.close());
	const page = await context.newPage();
	const errors = pageErrors(page);
	const warnings = [];
	page.on('console', (msg) => msg.type() === 'warning' && warnings.push(msg.text()));
	const why = () => `page errors:\n${errors.join('\n')}\nwarnings:\n${warnings.join('\n')}\nstderr:\n${quorex.stderr()}`;

	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await openInExplorerTab(page, folder);
	const firstRow = (name) =>
		page
			.waitForFunction(
				(p) => document.querySelector('[role="grid"] [role="row"][data-path][aria-rowindex="1"]')?.getAttribute('data-path') === p,
				path.join(folder, name),
				TIMEOUT
			)
			.catch(async () => assert.fail(`expected ${name} first, saw ${(await rowNames(page)).slice(0, 3)}; ${why()}`));

	await firstRow(sorted[0]);
	await page.locator('[role="columnheader"][data-column-id="name"]').click({ modifiers: ['Control'] });
	await firstRow(sorted.at(-1));
	assert.deepEqual((await rowNames(page)).slice(0, 5), sorted.slice(-5).reverse(), why());
	assert.equal(await page.getByRole('grid').getAttribute('aria-rowcount'), String(names.length));
	assert.ok(!warnings.some((w) => w.includes('worker')), why());
	assert.deepEqual(errors.filter((e) => !e.includes('404')), [], why());
});
