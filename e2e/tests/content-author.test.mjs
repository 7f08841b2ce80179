// The development program's Content Author window, on a temporary copy of the interface sources.
import assert from 'node:assert/strict';
import { cp, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { pageErrors, runCommand, sharedBrowser } from '../lib/page.mjs';
import { startQuorex } from '../lib/quorex.mjs';

const TIMEOUT = { timeout: 15_000 };
const devBin = process.env.QUOREX_DEV_BIN;
const uiSource = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui');
const NAVIGATOR = 'src/lib/explorer/navigator/NavigatorPanel.svelte';
const SPOTS = 'src/authoring/help-spots.json';
const FAVORITES_MARKUP = ` data-help-id="navigator.favorites" {@attach helpById('navigator.favorites')}`;

const browser = sharedBrowser();

/**
 * The author's project: the catalogues and the components they name, with the Navigator's
 * Favorites spot taken out of the catalogue and the component, so that picking Favorites makes a
 * new spot.
 */
async function authorProject(root) {
	await cp(path.join(uiSource, 'src/authoring'), path.join(root, 'src/authoring'), { recursive: true });
	const catalogue = JSON.parse(await readFile(path.join(uiSource, SPOTS), 'utf8'));
	for (const host of new Set(catalogue.spots.map((s) => s.hostFile))) {
		await mkdir(path.join(root, path.dirname(host)), { recursive: true });
		await cp(path.join(uiSource, host), path.join(root, host));
	}
	catalogue.spots = catalogue.spots.filter((s) => s.id !== 'navigator.favorites');
	await writeFile(path.join(root, SPOTS), `${JSON.stringify(catalogue, null, '\t')}\n`);
	const navigator = await readFile(path.join(uiSource, NAVIGATOR), 'utf8');
	assert.ok(navigator.includes(FAVORITES_MARKUP), 'the Navigator marks Favorites as a help spot');
	await writeFile(path.join(root, NAVIGATOR), navigator.replace(FAVORITES_MARKUP, ''));
}

test('Content Author makes a help spot from a pick on the main window, saves it into the sources, refuses a file changed outside and reloads the main window', { skip: devBin ? false : 'QUOREX_DEV_BIN (the development program, make dev-build) is not given' }, async (t) => {
	let project;
	const quorex = await startQuorex([], {
		bin: devBin,
		prepare: async (dirs) => {
			project = path.join(dirs.HOME, 'checkout', 'ui');
			await authorProject(project);
			dirs.QUOREX_AUTHOR_ROOT = project;
		}
	});
	t.after(quorex.stop);
	const context = await browser().newContext({ viewport: { width: 1400, height: 900 } });
	t.after(() => context.close());
	const main = await context.newPage();
	const errors = pageErrors(main);
	const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	await main.goto(quorex.url);
	await main.waitForSelector('[data-center-tab]', TIMEOUT);

	await runCommand(main, 'Open Content Author');
	// A browser context of its own: tabs of one context share cookies, and the core would take the
	// author tab for the main window's.
	const authorContext = await browser().newContext({ viewport: { width: 1200, height: 800 } });
	t.after(() => authorContext.close());
	const author = await authorContext.newPage();
	const authorErrors = pageErrors(author);
	await author.goto(await quorex.nextAddress());
	const message = author.getByTestId('author-message');
	await author.getByRole('button', { name: '+ Add spot' }).waitFor(TIMEOUT);
	assert.ok(await author.getByText('Contextual Help', { exact: true }).isVisible());

	await author.getByRole('button', { name: '+ Add spot' }).click();
	await main.getByTestId('element-pick-overlay').waitFor({ state: 'attached', ...TIMEOUT });
	await main.locator('[data-tour="navigator-favorites"]').getByText('Favorites', { exact: true }).click();
	await message
		.filter({ hasText: 'Created help spot draft "navigator.favorites". Edit copy, then Save help spots.' })
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`no spot from the pick; ${why()}\n${authorErrors.join('\n')}`));
	assert.equal(await main.getByTestId('element-pick-overlay').count(), 0, 'the main window is disarmed');
	const editor = author.getByTestId('help-spot-editor');
	assert.equal(await editor.getByLabel('Id').inputValue(), 'navigator.favorites');
	assert.equal(await editor.getByLabel('Host file').inputValue(), NAVIGATOR);
	await editor.getByLabel('Short description').fill('Folders you pinned.');
	if (process.env.QUOREX_SHOT_DIR) await author.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR, 'content-author.png') });

	await author.getByRole('button', { name: 'Save help spots' }).click();
	await message
		.filter({ hasText: 'Help spots saved. Reload the main Quorex window to see changes.' })
		.waitFor(TIMEOUT)
		.catch(async () => assert.fail(`not saved: ${await message.textContent()}`));
	const saved = JSON.parse(await readFile(path.join(project, SPOTS), 'utf8'));
	assert.deepEqual(saved.spots.at(-1), {
		id: 'navigator.favorites',
		hostFile: NAVIGATOR,
		content: { label: 'Favorites', shortDescription: 'Folders you pinned.', extendedDescription: '' },
		tourTargetId: 'navigator-favorites'
	});
	const navigator = await readFile(path.join(project, NAVIGATOR), 'utf8');
	assert.match(navigator, /<div data-tour="navigator-favorites"[^>]*data-help-id="navigator\.favorites" \{@attach helpById\('navigator\.favorites'\)\}/);

	const outside = `${await readFile(path.join(project, SPOTS), 'utf8')}\n`;
	await writeFile(path.join(project, SPOTS), outside);
	await editor.getByLabel('Short description').fill('Pinned folders.');
	await author.getByRole('button', { name: 'Save help spots' }).click();
	await message.filter({ hasText: `File changed on disk since edit started: ${path.join(project, SPOTS)}. Reload in the author window and try again.` }).waitFor(TIMEOUT);
	assert.equal(await readFile(path.join(project, SPOTS), 'utf8'), outside);

	// "Reload main window" reaches the browser-served main page by its event channel.
	await Promise.all([main.waitForEvent('load', TIMEOUT), author.getByRole('button', { name: 'Reload main window' }).click()]);
	await main.waitForSelector('[data-center-tab]', TIMEOUT);
	assert.deepEqual(authorErrors.filter((e) => !e.startsWith('Failed to load resource')), []);
});
