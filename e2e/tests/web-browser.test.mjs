import assert from 'node:assert/strict';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

/** Emits an event to every window through the core, as the core's own browser events arrive. */
function emitFromPage(page, event, payload) {
	return page.evaluate(
		async ([event, payload]) => {
			const res = await fetch('/ipc/' + encodeURIComponent('plugin:event|emit'), {
				method: 'POST',
				headers: { 'Content-Type': 'application/json' },
				body: JSON.stringify({ event, payload }),
				credentials: 'same-origin'
			});
			if (!res.ok) throw new Error(await res.text());
		},
		[event, payload]
	);
}

async function storedBrowserState(page) {
	const { activeLayoutId } = await callCore(page, 'list_work_environment_catalog_cmd');
	const snapshot = JSON.parse(await callCore(page, 'get_layout_snapshot_cmd', { layoutId: activeLayoutId }));
	return snapshot.tabs.find((tab) => tab.module?.type === 'quorex.module.browser')?.module.state;
}

async function waitForStored(page, expected, why) {
	const deadline = Date.now() + 10_000;
	let seen;
	while (Date.now() < deadline) {
		seen = await storedBrowserState(page).catch(() => undefined);
		if (seen?.url === expected.url && seen?.title === expected.title) return;
		await page.waitForTimeout(100);
	}
	assert.fail(`stored ${JSON.stringify(seen)}, wanted ${JSON.stringify(expected)}; ${why()}`);
}

test('a Web Browser tab opened from the command bar follows the pages its view reports and keeps its address', async (t) => {
	const { page, errors, why } = await openMainPage(t, browser());

	await page.keyboard.press('Control+P');
	const search = page.getByPlaceholder('Search commands...');
	await search.waitFor(TIMEOUT);
	await search.fill('Web Browser');
	await search.press('Enter');
	await page.getByText('Enter an address to visit a page').waitFor(TIMEOUT).catch(() => assert.fail(`no empty browser; ${why()}`));
	const opened = page.locator('[data-center-tab]').filter({ has: page.locator('.center-tab__label', { hasText: /^Web Browser$/ }) });
	await opened.waitFor(TIMEOUT);
	const tab = page.locator(`[data-center-tab="${await opened.getAttribute('data-center-tab')}"]`);

	const field = page.getByPlaceholder('Enter URL');
	// A new browser tab takes the typing at once.
	assert.ok(await field.evaluate((el) => el === document.activeElement), 'the address field has no focus');
	const back = page.getByRole('button', { name: 'Back', exact: true });
	const forward = page.getByRole('button', { name: 'Forward', exact: true });
	assert.ok(await back.isDisabled());
	assert.ok(await page.getByRole('button', { name: 'Reload' }).isDisabled());

	// A web address typed without a scheme; a mail address is not taken.
	await field.fill('mailto:someone@example.test');
	await field.press('Enter');
	await page.getByText('Enter an address to visit a page').waitFor(TIMEOUT);
	await field.fill('127.0.0.1:9/first');
	await field.press('Enter');
	const first = 'http://127.0.0.1:9/first';
	await page.waitForFunction(() => !document.querySelector('[data-web-browser-host="empty"]'), undefined, TIMEOUT);
	assert.equal(await field.inputValue(), first);
	assert.ok(!(await page.getByRole('button', { name: 'Reload' }).isDisabled()));
	// This run draws no child views: the pane says so instead of staying blank.
	await page.getByText('This page cannot be shown here').waitFor(TIMEOUT).catch(() => assert.fail(`a blank pane; ${why()}`));

	const instanceId = await page.locator('[data-web-browser]').getAttribute('data-web-browser');
	const label = `wb-${instanceId}`;
	const navigated = (url, title) => emitFromPage(page, 'web-browser-navigated', { label, url, title });

	// The view reports its first page: the tab takes its title.
	await navigated(first, 'First page');
	await tab.filter({ hasText: 'First page' }).waitFor(TIMEOUT).catch(() => assert.fail(`no reported title; ${why()}`));
	assert.ok(await back.isDisabled());

	// A second address, as the view reports it: Back comes; a report without a title keeps the known one.
	const second = 'http://127.0.0.1:9/second';
	await navigated(second, '');
	await page.waitForFunction((url) => document.querySelector('[data-web-browser] input')?.value === url, second, TIMEOUT);
	assert.ok(await tab.filter({ hasText: 'First page' }).isVisible());
	await navigated(second, 'Second page');
	await tab.filter({ hasText: 'Second page' }).waitFor(TIMEOUT);
	assert.ok(!(await back.isDisabled()), why());
	assert.ok(await forward.isDisabled());

	// The page's own Back lands on the previous address: Forward comes, Back goes.
	await navigated(first, 'First page');
	await page.waitForFunction(
		() => document.querySelector('[data-web-browser] button[aria-label="Forward"]')?.disabled === false,
		undefined,
		TIMEOUT
	).catch(() => assert.fail(`Forward stayed disabled; ${why()}`));
	assert.ok(await back.isDisabled());
	assert.equal(await field.inputValue(), first);

	// Another window's view is not this browser's.
	await emitFromPage(page, 'web-browser-navigated', { label: 'main', url: 'http://127.0.0.1:9/other', title: 'Other' });
	await emitFromPage(page, 'web-browser-navigated', { label: 'wb-someone-else', url: 'http://127.0.0.1:9/other', title: 'Other' });
	await page.waitForTimeout(300);
	assert.equal(await field.inputValue(), first);
	assert.equal(await tab.filter({ hasText: 'Other' }).count(), 0);

	await waitForStored(page, { url: first, title: 'First page' }, why);
	await page.reload();
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await page.locator('[data-web-browser]').waitFor(TIMEOUT).catch(() => assert.fail(`the browser tab was not restored; ${why()}`));
	assert.equal(await page.getByPlaceholder('Enter URL').inputValue(), first);
	assert.ok(await page.locator('[data-center-tab]').filter({ hasText: 'First page' }).isVisible());
	// The history is not kept: after a reload it starts again at the stored address.
	assert.ok(await page.getByRole('button', { name: 'Back', exact: true }).isDisabled());
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});
