// First start: the welcome tour, the Workspaces demo on real folders, What's New after an upgrade,
// and help mode on the Alt key.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 20_000 };

const WELCOME_CARDS = [
	'Explorer tabs',
	'New',
	'View mode',
	'Sort & filter',
	'Configure view',
	'Search',
	'Favorites',
	'The right dock',
	'Tab groups',
	'Split into groups',
	'Dock toggles',
	'Settings'
];

const stepDialog = (page) => page.getByTestId('tutorial-step-dialog');
const card = (page, title) => page.getByRole('dialog', { name: title, exact: true });

/** Presses a card's forward button and waits for the card to give way. */
async function forward(page, title, label = 'Next') {
	const shown = card(page, title);
	await shown.waitFor(TIMEOUT);
	await shown.getByRole('button', { name: label, exact: true }).click();
	await shown.waitFor({ state: 'detached', ...TIMEOUT });
}

async function waitForPath(file, present, why) {
	const started = Date.now();
	while (existsSync(file) !== present) {
		if (Date.now() - started > 15_000) assert.fail(`${file} ${present ? 'never appeared' : 'never went away'}\n${why()}`);
		await new Promise((r) => setTimeout(r, 100));
	}
}

/** From the open intro dialog of the demo to the card after "Add Tags Property". */
async function buildDemo(page) {
	await stepDialog(page).getByRole('heading', { name: 'Meet Workspaces' }).waitFor(TIMEOUT);
	await stepDialog(page).getByRole('button', { name: 'Next', exact: true }).click();
	await forward(page, 'Your Workspaces live here');
	await forward(page, 'Workspace features set up folders automatically', 'Add Tags Property');
	await card(page, 'Saved views').waitFor(TIMEOUT);
}

const row = (page, name) => page.locator(`[role="row"][data-path$="/${name}"]`);

test('a fresh home takes the welcome tour into the Workspaces demo, which builds and then trashes ~/Quorex Demo', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser(), { welcome: true });
	const home = quorex.dirs.HOME;
	const demo = path.join(home, 'Quorex Demo');

	await stepDialog(page).getByRole('heading', { name: 'Welcome to Quorex' }).waitFor(TIMEOUT);
	await stepDialog(page).getByRole('button', { name: 'Next', exact: true }).click();
	for (const [i, title] of WELCOME_CARDS.entries()) await forward(page, title, i === WELCOME_CARDS.length - 1 ? 'Finish' : 'Next');
	await stepDialog(page).getByRole('heading', { name: "That's the Quorex window" }).waitFor(TIMEOUT);
	// The last dialog names the follow-on tutorial, which starts at once.
	await stepDialog(page).getByRole('button', { name: 'Workspaces', exact: true }).click();
	await buildDemo(page);

	// A real folder: two files tagged in the Details view, a note and the saved view "Details".
	assert.deepEqual((await readdir(demo)).sort(), ['.quorex-demo', 'Getting Started.md', 'Reading List.csv'], why());
	await row(page, 'Getting Started.md').getByText('Favorite', { exact: true }).waitFor(TIMEOUT);
	await row(page, 'Reading List.csv').getByText('To Review', { exact: true }).waitFor(TIMEOUT);
	await page.getByRole('toolbar', { name: 'Saved views and explorer controls' }).getByRole('button', { name: 'Details', exact: true }).waitFor(TIMEOUT);
	const note = await callCore(page, 'get_file_note_cmd', { workspacePath: demo, filePath: path.join(demo, 'Reading List.csv') });
	assert.match(note, /Even a spreadsheet can carry a note/);

	// Closing the tour with the demo present asks what to do with it.
	await card(page, 'Saved views').getByRole('button', { name: 'Close tour' }).click();
	const teardown = page.getByTestId('tutorial-teardown');
	await teardown.getByRole('heading', { name: 'Delete the demo Workspace Folder?' }).waitFor(TIMEOUT);
	await teardown.getByRole('button', { name: 'Delete demo Workspace Folder' }).click();
	await waitForPath(demo, false, why);
	await waitForPath(path.join(quorex.dirs.XDG_DATA_HOME, 'Trash', 'files', 'Quorex Demo', 'Getting Started.md'), true, why);
	await teardown.waitFor({ state: 'detached', ...TIMEOUT });

	// The completion is written without waiting: the file catches up.
	const completed = async () =>
		Object.keys(JSON.parse(await readFile(path.join(quorex.dirs.QUOREX_HOME, 'state', 'plugin-data.json'), 'utf8'))['quorex.tutorials:completion'] ?? {}).sort();
	const started = Date.now();
	while ((await completed()).length < 2 && Date.now() - started < 10_000) await new Promise((r) => setTimeout(r, 100));
	assert.deepEqual(await completed(), ['welcome', 'workspaces']);
	await page.reload();
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	// The Learning panel shows both tutorials completed; by then the welcome gate has had its turn.
	await page.locator('[data-module-tab-bar] button[aria-label="Module options"]').first().click();
	await page.getByRole('menuitem', { name: 'Add module' }).hover();
	await page.getByRole('menuitem', { name: 'Learning' }).click();
	const learning = page.getByTestId('learning-module');
	await learning.getByText('Hold Alt for help view').waitFor(TIMEOUT);
	for (const title of ['Welcome to Quorex', 'Workspaces'])
		await learning.getByRole('button', { name: title }).getByLabel('Completed').waitFor(TIMEOUT);
	assert.equal(await stepDialog(page).count(), 0, why());
});

/** The tutorial as its file gives it. */
const tutorialFile = async (id) => JSON.parse(await readFile(new URL(`../../ui/src/authoring/tutorials/${id}.json`, import.meta.url), 'utf8'));

/** Waits until the card's spotlight is cut around a visible element carrying the step's target id. */
async function spotlightOn(page, step, why) {
	await page
		.waitForFunction(
			(id) => {
				const target = [...document.querySelectorAll(`[data-tour="${id}"]`)].find((el) => {
					const r = el.getBoundingClientRect();
					return el.checkVisibility({ visibilityProperty: true, opacityProperty: true }) && r.width > 0 && r.height > 0;
				});
				const cut = document.querySelector('.tour__cutout');
				if (!target || !cut) return false;
				const r = target.getBoundingClientRect();
				const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((k) => Number(cut.getAttribute(k)));
				return x <= r.left + 1 && y <= r.top + 1 && x + w >= r.right - 1 && y + h >= r.bottom - 1 && w - r.width < 40;
			},
			step.tourTargetId,
			TIMEOUT
		)
		.catch(() => assert.fail(`card "${step.title}" points at nothing visible ("${step.tourTargetId}"); ${why()}`));
}

test('every card of the welcome tour and the Workspaces demo lights up what it names, and Finish shows the closing text', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser(), { welcome: true });
	const welcome = await tutorialFile('welcome');
	const workspaces = await tutorialFile('workspaces');

	await stepDialog(page).getByRole('heading', { name: 'Welcome to Quorex' }).waitFor(TIMEOUT);
	await stepDialog(page).getByRole('button', { name: 'Next', exact: true }).click();
	for (const tutorial of [welcome, workspaces]) {
		const tourSteps = tutorial.steps.filter((s) => s.surface === 'tour');
		for (const [i, step] of tourSteps.entries()) {
			await card(page, step.title).waitFor(TIMEOUT);
			await spotlightOn(page, step, why);
			await forward(page, step.title, step.primaryLabel ?? (i === tourSteps.length - 1 ? 'Finish' : 'Next'));
		}
		if (tutorial === welcome) {
			await stepDialog(page).getByRole('heading', { name: "That's the Quorex window" }).waitFor(TIMEOUT);
			await stepDialog(page).getByRole('button', { name: 'Workspaces', exact: true }).click();
			await stepDialog(page).getByRole('heading', { name: 'Meet Workspaces' }).waitFor(TIMEOUT);
			await stepDialog(page).getByRole('button', { name: 'Next', exact: true }).click();
		}
	}

	// Finish on the last card leads to the closing step, which also asks about the demo folder.
	const outro = workspaces.steps.at(-1);
	const teardown = page.getByTestId('tutorial-teardown');
	await teardown.getByRole('heading', { name: outro.title }).waitFor(TIMEOUT).catch(() => assert.fail(`no closing text; ${why()}`));
	await teardown.getByText(outro.description).waitFor(TIMEOUT);
	await page.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', 'workspaces-finish.png') });
	await teardown.getByRole('button', { name: 'Keep it' }).click();
	await teardown.waitFor({ state: 'detached', ...TIMEOUT });
	const demo = path.join(quorex.dirs.HOME, 'Quorex Demo');
	await waitForPath(path.join(demo, '.quorex-demo'), false, why);
	assert.deepEqual((await readdir(demo)).sort(), ['Getting Started.md', 'Reading List.csv'], why());
});

test("with the user's own \"Quorex Demo\" the demo makes \"Quorex Demo 2\" and leaves the user's bytes alone", async (t) => {
	const mine = 'my own notes\n';
	const { quorex, page, why } = await openMainPage(t, browser(), {
		welcome: true,
		prepare: async (dirs) => {
			await mkdir(path.join(dirs.HOME, 'Quorex Demo'));
			await writeFile(path.join(dirs.HOME, 'Quorex Demo', 'notes.txt'), mine);
		}
	});
	const home = quorex.dirs.HOME;
	// The welcome checklist starts another tutorial in place of the tour.
	await stepDialog(page).getByRole('heading', { name: 'Welcome to Quorex' }).waitFor(TIMEOUT);
	await stepDialog(page).getByText('Workspaces', { exact: true }).click();
	await buildDemo(page);
	assert.deepEqual((await readdir(path.join(home, 'Quorex Demo 2'))).sort(), ['.quorex-demo', 'Getting Started.md', 'Reading List.csv'], why());
	assert.deepEqual(await readdir(path.join(home, 'Quorex Demo')), ['notes.txt']);
	assert.equal(await readFile(path.join(home, 'Quorex Demo', 'notes.txt'), 'utf8'), mine);
});

test("What's New opens once after an upgrade, and holding Alt explains the tab bar without pressing its buttons", async (t) => {
	const configText = '# my preferences\n\n[updates]\n# the notes I saw\nlast_dismissed_release_notes_version = "0.0.1"\n';
	const { quorex, page, why } = await openMainPage(t, browser(), {
		ready: false,
		prepare: async (dirs) => {
			await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
			await writeFile(path.join(dirs.QUOREX_HOME, 'config.toml'), configText);
		}
	});
	// The notes are answered here, never by the maker's service.
	const releaseNotesBase = JSON.parse(await readFile(new URL('../../config/app.json', import.meta.url), 'utf8')).releaseNotes.baseUrl;
	const asked = [];
	await page.context().route(`${releaseNotesBase}/**`, (route) => {
		const version = decodeURIComponent(new URL(route.request().url()).pathname.split('/').pop());
		asked.push(version);
		route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ version, release_notes: '### Fixed\n- Everything', release_date: '2026-01-02' }) });
	});
	await page.reload();
	const version = await callCore(page, 'get_app_version_cmd');
	const dialog = page.getByRole('dialog').filter({ hasText: `What's new in v${version}` });
	await dialog.getByRole('heading', { name: 'Fixed' }).waitFor(TIMEOUT);
	await dialog.getByRole('button', { name: 'Got it' }).click();
	await dialog.waitFor({ state: 'detached', ...TIMEOUT });
	const configFile = path.join(quorex.dirs.QUOREX_HOME, 'config.toml');
	const started = Date.now();
	let saved = await readFile(configFile, 'utf8');
	while (!saved.includes(`last_dismissed_release_notes_version = "${version}"`) && Date.now() - started < 10_000) {
		await new Promise((r) => setTimeout(r, 100));
		saved = await readFile(configFile, 'utf8');
	}
	// The whole record is written back; the user's comments stay where they were.
	assert.ok(saved.startsWith('# my preferences\n'), saved);
	assert.ok(saved.includes(`[updates]\n# the notes I saw\nlast_dismissed_release_notes_version = "${version}"\n`), saved);

	await page.reload();
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	const tabs = await page.locator('[data-center-tab]').count();

	// Holding Alt outlines the centre tab bar.
	await page.keyboard.down('Alt');
	const outline = page.locator('[data-help-outline="Tab group"]');
	await outline.waitFor(TIMEOUT);
	const bar = await page.locator('[data-center-tab-bar]').first().boundingBox();
	const drawn = await outline.boundingBox();
	assert.ok(Math.abs(drawn.x - (bar.x + 2)) < 1 && Math.abs(drawn.width - (bar.width - 4)) < 1, `${JSON.stringify(drawn)} vs ${JSON.stringify(bar)}`);
	// An Alt-click on the new-tab button explains it and opens no tab.
	const plus = await page.locator('[data-center-new-tab]').first().boundingBox();
	await page.mouse.move(plus.x + plus.width / 2, plus.y + plus.height / 2);
	await page.mouse.down();
	await page.mouse.up();
	const panel = page.getByTestId('help-panel');
	await panel.getByText('New tab', { exact: true }).waitFor(TIMEOUT);
	await panel.getByText('The plus button opens an Explorer tab in this group.', { exact: false }).waitFor(TIMEOUT);
	assert.equal(await page.locator('[data-center-tab]').count(), tabs);
	// Its native tooltip is held back while help mode is on and is back unchanged after it.
	assert.equal(await page.locator('[data-center-new-tab]').first().getAttribute('title'), null);
	await page.keyboard.up('Alt');
	await page.getByTestId('help-overlay').waitFor({ state: 'detached', ...TIMEOUT });
	await page.waitForTimeout(300);
	assert.equal(await page.locator('[data-center-new-tab]').first().getAttribute('title'), 'New Tab (Ctrl+T)');
	// The notes were asked for once: the second start had nothing new to show.
	assert.deepEqual(asked, [version]);
});
