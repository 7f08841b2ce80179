import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchBrowser, startQuorex } from '../lib/quorex.mjs';
import { GREETING, pageErrors, readGreeting } from '../lib/page.mjs';

let browser;
before(async () => {
	browser = await launchBrowser();
});
after(async () => {
	await browser?.close();
});

async function openMain(t, args) {
	const quorex = await startQuorex(args);
	t.after(quorex.stop);
	const context = await browser.newContext();
	t.after(() => context.close());
	const page = await context.newPage();
	const errors = pageErrors(page);
	await page.goto(quorex.url);
	return { quorex, page, errors };
}

test('the main page greets from the core', async (t) => {
	const { quorex, page, errors } = await openMain(t, []);
	const greeting = await readGreeting(page);
	assert.deepEqual(greeting, { text: GREETING }, `page errors: ${errors.join('\n')}`);
	assert.equal(page.url(), quorex.origin + '/');
});

test('paths given on the command line are listed as pending opens', async (t) => {
	const { page, errors } = await openMain(t, ['/tmp/x', '/tmp/y']);
	const items = page.getByTestId('pending-opens').locator('li');
	await page
		.waitForFunction(() => document.querySelectorAll('[data-testid="pending-opens"] li').length >= 2, undefined, {
			timeout: 15_000
		})
		.catch(() => {});
	assert.deepEqual(await items.allTextContents(), ['/tmp/x', '/tmp/y'], `page errors: ${errors.join('\n')}`);
});
