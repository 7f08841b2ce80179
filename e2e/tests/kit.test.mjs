import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startQuorex } from '../lib/quorex.mjs';
import { sharedBrowser, pageErrors } from '../lib/page.mjs';

const browser = sharedBrowser();

async function openKit(t) {
	const quorex = await startQuorex();
	t.after(quorex.stop);
	const context = await browser().newContext();
	t.after(() => context.close());
	const page = await context.newPage();
	const errors = pageErrors(page);
	await page.goto(quorex.url);
	await page.goto(`${quorex.origin}/kit`);
	await page.getByTestId('kit-gallery').waitFor({ timeout: 15_000 });
	return { page, errors };
}

const surfaceColour = (page) =>
	page.getByTestId('kit-surface').evaluate((el) => getComputedStyle(el).backgroundColor);
// Controls ease between colours, so read them once they have settled.
const settledColour = (locator, expected) =>
	locator.evaluate(
		(el, want) =>
			new Promise((resolve) => {
				const deadline = Date.now() + 10_000;
				const poll = () => {
					const now = getComputedStyle(el).backgroundColor;
					if (now === want || Date.now() > deadline) resolve(now);
					else requestAnimationFrame(poll);
				};
				poll();
			}),
		expected
	);
const rootToken = (page, name) =>
	page.evaluate((token) => getComputedStyle(document.documentElement).getPropertyValue(token).trim(), name);

async function switchTheme(page, id, surface) {
	await page.getByTestId(`theme-${id}`).click();
	await page.waitForFunction(
		([themeId, expected]) => {
			const el = document.querySelector('[data-testid="kit-surface"]');
			return document.documentElement.dataset.theme === themeId && el && getComputedStyle(el).backgroundColor === expected;
		},
		[id, surface],
		{ timeout: 10_000 }
	);
}

test('switching the theme restyles a kit surface through its tokens', async (t) => {
	const { page, errors } = await openKit(t);
	await page.waitForFunction(() => document.documentElement.dataset.theme === 'qrx.default-dark', undefined, { timeout: 10_000 });
	assert.equal(await surfaceColour(page), 'rgb(28, 28, 28)', `page errors: ${errors.join('\n')}`);
	const button = page.getByTestId('kit-primary-button');
	assert.equal(await settledColour(button, 'rgb(59, 130, 246)'), 'rgb(59, 130, 246)');

	await switchTheme(page, 'qrx.default-light', 'rgb(250, 250, 250)');
	assert.equal(await settledColour(button, 'rgb(37, 99, 235)'), 'rgb(37, 99, 235)');
	assert.equal(await page.locator('link#qrx-active-theme').count(), 1);

	await switchTheme(page, 'qrx.dracula', 'rgb(40, 42, 54)');
	assert.equal(await page.getByTestId('active-theme').textContent(), 'qrx.dracula');
	assert.deepEqual(errors, []);
});

test('a theme without the light option variants keeps the Default Dark values for them', async (t) => {
	const { page } = await openKit(t);
	await switchTheme(page, 'qrx.gruvbox-light', 'rgb(251, 241, 199)');
	assert.equal(await rootToken(page, '--option-orange-light'), '#fb923c');
	assert.equal(await rootToken(page, '--shadow-panel'), '0 0 20px 0px #0003');
	assert.equal(await rootToken(page, '--option-orange'), '#d65d0e');
});
