import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, pageErrors, sharedBrowser } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();

const TIMEOUT = { timeout: 15_000 };

// Hand-edited: comments, a blank line and a key the program does not know, all to be kept.
const SEEDED_CONFIG = `# Quorex preferences, edited by hand
schema_version = 4

[explorer]
# dot-files stay out of sight for now
show_hidden_files = false
my_unknown_key = "keep me"
`;

/** The main window on a folder with one dot-file, and config.toml seeded by hand. */
async function mainWindowOnFolder(t) {
	let folder;
	const opened = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			await writeFile(path.join(dirs.QUOREX_HOME, 'config.toml'), SEEDED_CONFIG);
			folder = path.join(dirs.HOME, 'project');
			await mkdir(folder);
			await writeFile(path.join(folder, '.secret'), 'dot-file');
			await writeFile(path.join(folder, 'visible.txt'), 'text');
		}
	});
	await openInExplorerTab(opened.page, folder);
	await opened.page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	await waitForNames(opened.page, ['visible.txt'], opened.why);
	return { ...opened, folder };
}

/** Asks the core to open the settings window from the main page, and loads the address it prints. */
async function openSettingsWindow(main, quorex, category) {
	await callCore(main, 'open_settings_window_cmd', { initialCategory: category });
	const settings = await main.context().newPage();
	const errors = pageErrors(settings);
	await settings.goto(await quorex.nextAddress());
	await settings.locator(`[data-settings-page="${category}"]`).waitFor(TIMEOUT);
	return { settings, errors };
}

const activeCategory = (settings) => settings.locator('[aria-current="page"]').textContent();
const switchIn = (settings, name) => settings.getByRole('switch', { name, exact: true });

async function show(settings, label) {
	await settings.locator('nav').getByRole('button', { name: label, exact: true }).click();
	await settings.locator('main h2').first().waitFor(TIMEOUT);
}

async function waitForFile(file, test, why) {
	const deadline = Date.now() + 15_000;
	let text = '';
	while (Date.now() < deadline) {
		text = await readFile(file, 'utf8').catch(() => '');
		if (test(text)) return text;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.fail(`${path.basename(file)} never held the changes; it reads:\n${text}\n${why()}`);
}

test('changes on every preference page and the Context Menus page are written at once, kept, and reach the main window', async (t) => {
	const { quorex, page: main, why, folder } = await mainWindowOnFolder(t);
	const { settings, errors } = await openSettingsWindow(main, quorex, 'general');
	assert.equal(await activeCategory(settings), 'General');

	// General: the starting view mode.
	await settings.getByRole('button', { name: 'Explorer View Mode' }).click();
	await settings.getByRole('option', { name: 'Masonry' }).click();
	// Appearance: the colour scheme.
	await show(settings, 'Appearance');
	await settings.getByRole('radio', { name: 'Dark' }).click();
	// Markdown Editor: spellcheck.
	await show(settings, 'Markdown Editor');
	await switchIn(settings, 'Enable spellcheck').click();
	// Visibility: hidden files, which the main window then shows.
	await show(settings, 'Visibility');
	await switchIn(settings, 'Show Hidden Files').click();
	await waitForNames(main, ['.secret', 'visible.txt'], why);
	// Media: one step of the size slider.
	await show(settings, 'Media');
	await settings.getByRole('slider', { name: 'Size' }).focus();
	await settings.keyboard.press('ArrowRight');
	await settings.getByText('272px').waitFor(TIMEOUT);
	// Context Menus: hide Rename.
	await show(settings, 'Context Menus');
	await switchIn(settings, 'Rename').click();

	const configFile = path.join(quorex.dirs.QUOREX_HOME, 'config.toml');
	const config = await waitForFile(
		configFile,
		(text) =>
			/view_mode = "masonry"/.test(text) &&
			/color_scheme = "dark"/.test(text) &&
			/spellcheck = true/.test(text) &&
			/show_hidden_files = true/.test(text) &&
			/size = 272/.test(text),
		why
	);
	assert.ok(config.startsWith('# Quorex preferences, edited by hand\nschema_version = 4\n\n[explorer]\n'), config);
	assert.match(config, /# dot-files stay out of sight for now\nshow_hidden_files = true\n/);
	assert.match(config, /my_unknown_key = "keep me"/);
	const session = await waitForFile(
		path.join(quorex.dirs.QUOREX_HOME, 'state', 'session.json'),
		(text) => text.includes('command:core.file.rename'),
		why
	);
	assert.deepEqual(JSON.parse(session).state.hiddenContextMenuEntryKeys, ['command:core.file.rename']);

	// The main window's file menu leaves the hidden entry out.
	await main.locator(`[role="row"][data-path="${path.join(folder, 'visible.txt')}"]`).click({ button: 'right' });
	await main.getByRole('menuitem', { name: 'Move to Trash' }).waitFor(TIMEOUT);
	assert.equal(await main.getByRole('menuitem', { name: 'Rename File' }).count(), 0);
	await main.keyboard.press('Escape');

	// After a reload every page shows what was chosen.
	await settings.reload();
	await settings.locator('[data-settings-page="general"]').waitFor(TIMEOUT);
	assert.match(await settings.getByRole('button', { name: 'Explorer View Mode' }).textContent(), /Masonry/);
	await show(settings, 'Appearance');
	assert.equal(await settings.getByRole('radio', { name: 'Dark' }).getAttribute('aria-checked'), 'true');
	await show(settings, 'Markdown Editor');
	assert.equal(await switchIn(settings, 'Enable spellcheck').getAttribute('aria-checked'), 'true');
	await show(settings, 'Visibility');
	assert.equal(await switchIn(settings, 'Show Hidden Files').getAttribute('aria-checked'), 'true');
	await show(settings, 'Media');
	await settings.getByText('272px').waitFor(TIMEOUT);
	await show(settings, 'Context Menus');
	assert.equal(await switchIn(settings, 'Rename').getAttribute('aria-checked'), 'false');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

test('opening the settings window again for "updates" switches the open window without reloading it', async (t) => {
	const { quorex, page: main, why } = await mainWindowOnFolder(t);
	const { settings } = await openSettingsWindow(main, quorex, 'media');
	assert.equal(await activeCategory(settings), 'Media');
	await settings.evaluate(() => ((window).__stillTheSamePage = true));

	await callCore(main, 'open_settings_window_cmd', { initialCategory: 'updates' });
	await settings.locator('[data-settings-page="updates"]').waitFor(TIMEOUT).catch(() => assert.fail(`the window stayed on Media; ${why()}`));
	assert.equal(await activeCategory(settings), 'Updates');
	assert.equal(await settings.evaluate(() => (window).__stillTheSamePage), true);
});
