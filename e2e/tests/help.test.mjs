import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startQuorex } from '../lib/quorex.mjs';
import { callCore, pageErrors } from '../lib/page.mjs';

const TIMEOUT = { timeout: 15_000 };
// The home page's own sentence; the page's chunk gets test links after it, so they stay on 127.0.0.1.
const HOME_SENTENCE = 'one task to a page.';
const TEST_LINKS =
	' [Project site](https://example.org/quorex) [Call us](tel:+15550100) [Gone page](./no-such-page.md)' +
	' [Pattern limits](./reference/search-and-filter-syntax/search-pattern-syntax.md#limits)';

describe('the Help tab', () => {
	let browser;
	let quorex;
	let context;
	let page;
	let why;
	const opened = [];

	before(async () => {
		browser = await launchBrowser();
		quorex = await startQuorex([]);
		context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
		await context.route(
			(url) => decodeURIComponent(url.pathname) === '/ipc/plugin:opener|open_url',
			(route) => {
				opened.push(JSON.parse(route.request().postData() ?? '{}').url);
				route.fulfill({ status: 200, contentType: 'application/json', body: 'null' });
			}
		);
		await context.route('**/_app/immutable/**/*.js', async (route) => {
			const response = await route.fetch();
			const body = await response.text();
			route.fulfill({ response, body: body.includes(HOME_SENTENCE) ? body.replace(HOME_SENTENCE, HOME_SENTENCE + TEST_LINKS) : body });
		});
		page = await context.newPage();
		const errors = pageErrors(page);
		why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
	});

	after(async () => {
		// A chunk still passing through the route as the browser closed would fail the file after its tests.
		await context?.unrouteAll({ behavior: 'wait' });
		await browser?.close();
		await quorex?.stop();
	});

	const article = () => page.locator('[data-help-article]');
	const heading = (name) => article().getByRole('heading', { level: 1, name, exact: true });
	const sidebar = () => page.getByRole('navigation', { name: 'Help topics' });
	const sets = () => page.getByRole('group', { name: 'Documentation set' });
	const shows = (name) => heading(name).waitFor(TIMEOUT).catch(() => assert.fail(`no page "${name}"; ${why()}`));

	async function storedHelpState() {
		const { activeLayoutId } = await callCore(page, 'list_work_environment_catalog_cmd');
		const snapshot = JSON.parse(await callCore(page, 'get_layout_snapshot_cmd', { layoutId: activeLayoutId }));
		return snapshot.tabs.find((tab) => tab.module?.type === 'quorex.module.help')?.module.state;
	}

	test('F1 opens Quorex Help at its home page', async () => {
		await page.keyboard.press('F1');
		await shows('Quorex Help');
		await page.locator('[data-center-tab]', { hasText: 'Help' }).waitFor(TIMEOUT);
		assert.match(await article().textContent(), /AI Disclosure:/);
		const crumbs = page.getByRole('navigation', { name: 'Help location' });
		assert.deepEqual(await crumbs.getByRole('listitem').filter({ hasNotText: '>' }).allTextContents(), ['Quorex Help', 'User Documentation']);
	});

	test('the sidebar opens a section index page and a link in a page opens its target', async () => {
		await sidebar().getByRole('button', { name: 'Get started', exact: true }).click();
		await shows('Get started');
		// The section's own page leaves it collapsed until it is opened.
		await sidebar().getByRole('button', { name: 'Expand Get started' }).waitFor(TIMEOUT);

		await page.getByRole('navigation', { name: 'Help location' }).getByRole('button', { name: 'Quorex Help' }).click();
		await shows('Quorex Help');
		const address = page.url();
		await article().getByRole('link', { name: /^Reference/ }).click();
		await shows('Reference');
		// The window itself never follows a page's link.
		assert.equal(page.url(), address);
		assert.equal((await storedHelpStateSoon('reference')).slug, 'reference');
	});

	test('Developer and back to User returns to the same page, and so does F1', async () => {
		await sets().getByRole('button', { name: 'Developer', exact: true }).click();
		await shows('Quorex plugin documentation');
		await sets().getByRole('button', { name: 'User', exact: true }).click();
		await shows('Reference');
		await sets().getByRole('button', { name: 'Developer', exact: true }).click();
		await shows('Quorex plugin documentation');
		await page.keyboard.press('F1');
		await shows('Reference');
		assert.equal(await page.locator('[data-center-tab]', { hasText: 'Help' }).count(), 1);
	});

	test('an https link reaches the opener; tel: and dead links do nothing', async () => {
		await page.getByRole('navigation', { name: 'Help location' }).getByRole('button', { name: 'Quorex Help' }).click();
		await shows('Quorex Help');
		const link = (text) => article().getByText(text, { exact: true });
		await link('Project site').click();
		const deadline = Date.now() + 10_000;
		while (opened.length === 0 && Date.now() < deadline) await page.waitForTimeout(50);
		assert.deepEqual(opened, ['https://example.org/quorex'], why());
		await link('Call us').click();
		await link('Gone page').click();
		// The presses are taken at once; give a wrong navigation the time to show.
		await page.waitForTimeout(500);
		await shows('Quorex Help');
		assert.deepEqual(opened, ['https://example.org/quorex']);
		assert.equal(new URL(page.url()).origin, quorex.origin);
	});

	test('a link to a section of another page opens that page at the section', async () => {
		await page.getByRole('navigation', { name: 'Help location' }).getByRole('button', { name: 'Quorex Help' }).click();
		await shows('Quorex Help');
		await article().getByText('Pattern limits', { exact: true }).click();
		await shows('Search pattern syntax');
		const section = article().locator('h2#limits');
		await section.waitFor(TIMEOUT).catch(() => assert.fail(`the section heading has no anchor; ${why()}`));
		// The page scrolls to the section's heading: at its top, or in view where the page ends first.
		await page
			.waitForFunction(
				(el) => {
					let scroller = el.parentElement;
					while (scroller && !(scroller.scrollHeight > scroller.clientHeight && getComputedStyle(scroller).overflowY !== 'visible')) scroller = scroller.parentElement;
					if (!scroller || scroller.scrollTop === 0) return false;
					const top = el.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
					const atEnd = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2;
					return top >= -2 && (top < 120 || (atEnd && top < scroller.clientHeight - el.offsetHeight));
				},
				await section.elementHandle(),
				TIMEOUT
			)
			.catch(() => assert.fail(`the page did not open at its section; ${why()}`));
	});

	test('after a reload the tab shows the user page it showed', async () => {
		await sidebar().getByRole('button', { name: 'Reference', exact: true }).click();
		await shows('Reference');
		await sets().getByRole('button', { name: 'Developer', exact: true }).click();
		await shows('Quorex plugin documentation');
		await storedHelpStateSoon('', 'developer');
		await page.reload();
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		await shows('Reference');
		assert.equal(await sets().getByRole('button', { name: 'User', exact: true }).getAttribute('aria-pressed'), 'true');
	});

	test('in a narrow tab the topics sit above the article, which keeps the width of the tab', async () => {
		const boxes = async () => ({ tab: await page.locator('[data-help-module]').boundingBox(), topics: await sidebar().boundingBox(), text: await article().boundingBox() });
		await page.setViewportSize({ width: 900, height: 900 });
		try {
			await shows('Reference');
			let seen;
			const deadline = Date.now() + 10_000;
			while (Date.now() < deadline) {
				seen = await boxes();
				if (seen.tab.width < 640 && seen.topics.y + seen.topics.height <= seen.text.y + 1) break;
				await page.waitForTimeout(100);
			}
			assert.ok(seen.tab.width < 640, `the tab is ${seen.tab.width} px wide`);
			assert.ok(seen.topics.y + seen.topics.height <= seen.text.y + 1, `topics ${JSON.stringify(seen.topics)}, article ${JSON.stringify(seen.text)}`);
			assert.ok(seen.text.width >= seen.tab.width - 2, `the article is ${seen.text.width} of ${seen.tab.width} px`);
			await sidebar().getByRole('button', { name: 'Get started', exact: true }).click();
			await shows('Get started');
		} finally {
			await page.setViewportSize({ width: 1400, height: 900 });
		}
	});

	async function storedHelpStateSoon(slug, docSet = 'user') {
		const deadline = Date.now() + 10_000;
		let state;
		while (Date.now() < deadline) {
			state = await storedHelpState().catch(() => undefined);
			if (state?.slug === slug && state?.docSet === docSet) return state;
			await page.waitForTimeout(100);
		}
		assert.fail(`stored ${JSON.stringify(state)}, wanted ${docSet}:${slug}; ${why()}`);
	}
});
