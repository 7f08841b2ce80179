import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { closedPort } from '../lib/quorex.mjs';
import { waitForNames } from '../lib/explorer.mjs';
import { openSettingsWindow, show, waitForFile } from '../lib/settings.mjs';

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
			// A current profile, so start-up keeps Quorex Home as it is.
			await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
			await writeFile(path.join(dirs.QUOREX_HOME, 'config.toml'), SEEDED_CONFIG);
			folder = path.join(dirs.HOME, 'project');
			await mkdir(folder);
			await writeFile(path.join(folder, '.secret'), 'dot-file');
			await writeFile(path.join(folder, 'visible.txt'), 'text');
		},
		explorer: () => folder
	});
	await opened.page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	await waitForNames(opened.page, ['visible.txt'], opened.why);
	return { ...opened, folder };
}

const activeCategory = async (settings) => (await settings.locator('[aria-current="page"]').textContent())?.trim();
const switchIn = (settings, name) => settings.getByRole('switch', { name, exact: true });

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
	// Every dark theme is listed; the main window, which never listed them, paints the one chosen.
	await settings.getByRole('button', { name: 'Dark Theme' }).click();
	await settings.getByRole('option', { name: 'Dracula' }).waitFor(TIMEOUT);
	assert.equal(await settings.getByRole('option').count(), 23);
	await settings.getByRole('option', { name: 'Dracula' }).click();
	await main.locator('html[data-theme="qrx.dracula"]').waitFor({ state: 'attached', ...TIMEOUT });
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
			/dark_theme = "qrx.dracula"/.test(text) &&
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

	// The main window's file menu leaves the hidden entry out, once the session change has reached
	// that window (an event after the settings window's write).
	const row = main.locator(`[role="row"][data-path="${path.join(folder, 'visible.txt')}"]`);
	let renameShown = 1;
	for (const deadline = Date.now() + 10_000; renameShown && Date.now() < deadline; ) {
		await row.click({ button: 'right' });
		await main.getByRole('menuitem', { name: 'Move to Trash' }).waitFor(TIMEOUT);
		renameShown = await main.getByRole('menuitem', { name: 'Rename File' }).count();
		await main.keyboard.press('Escape');
		await main.getByRole('menuitem', { name: 'Move to Trash' }).waitFor({ state: 'detached', ...TIMEOUT });
	}
	assert.equal(renameShown, 0);

	// After a reload, on the page it was on, every page shows what was chosen.
	await settings.reload();
	await settings.locator('[data-settings-page="contextMenus"]').waitFor(TIMEOUT);
	await show(settings, 'General');
	assert.match(await settings.getByRole('button', { name: 'Explorer View Mode' }).textContent(), /Masonry/);
	await show(settings, 'Appearance');
	assert.equal(await settings.getByRole('radio', { name: 'Dark' }).getAttribute('aria-checked'), 'true');
	assert.match(await settings.getByRole('button', { name: 'Dark Theme' }).textContent(), /Dracula/);
	await show(settings, 'Markdown Editor');
	assert.equal(await switchIn(settings, 'Enable spellcheck').getAttribute('aria-checked'), 'true');
	await show(settings, 'Visibility');
	assert.equal(await switchIn(settings, 'Show Hidden Files').getAttribute('aria-checked'), 'true');
	await show(settings, 'Media');
	await settings.getByText('272px').waitFor(TIMEOUT);
	await show(settings, 'Context Menus');
	// The page shows the stored choice once the window's session has been read.
	const renameSwitch = switchIn(settings, 'Rename');
	for (const end = Date.now() + 15_000; Date.now() < end && (await renameSwitch.getAttribute('aria-checked')) !== 'false'; ) await settings.waitForTimeout(100);
	assert.equal(await renameSwitch.getAttribute('aria-checked'), 'false');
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

test('the settings window has the window menu in its title bar, with what needs a folder, a tab or the docks disabled', async (t) => {
	const { quorex, page: main, why } = await mainWindowOnFolder(t);
	const { settings, errors } = await openSettingsWindow(main, quorex, 'general');
	await settings.getByRole('button', { name: 'Window menu' }).click();
	const rootMenu = settings.getByRole('menu', { name: 'Window menu' });
	await rootMenu.waitFor(TIMEOUT).catch(() => assert.fail(`no window menu; ${why()}`));
	const item = (name) => settings.getByRole('menuitem', { name: new RegExp(`^${name}( |$)`) });
	await item('File').click();
	for (const [name, off] of [['New Folder', 'true'], ['New File', 'true'], ['Close Tab', 'true'], ['Close Window', null], ['Quit', null]])
		assert.equal(await item(name).getAttribute('aria-disabled'), off, name);
	await item('View').hover();
	const dock = settings.getByRole('menuitemcheckbox', { name: 'Left Dock', exact: true });
	await dock.waitFor(TIMEOUT);
	assert.equal(await dock.getAttribute('aria-disabled'), 'true', 'a settings window has no docks');
	await settings.keyboard.press('Escape');
	await settings.keyboard.press('Escape');
	await rootMenu.waitFor({ state: 'detached', ...TIMEOUT });
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

test('the page a person picks stays in the address and comes back after a reload, in the window and in a tab opened at /settings', async (t) => {
	const { quorex, page: main, why } = await mainWindowOnFolder(t);
	const { settings } = await openSettingsWindow(main, quorex, 'general');
	const category = (page) => new URL(page.url()).searchParams.get('category');
	const reloadsOn = async (page, label, id, heading) => {
		await show(page, label);
		await page.getByRole('heading', { name: heading, exact: true }).waitFor(TIMEOUT);
		assert.equal(category(page), id);
		await page.reload();
		await page.locator(`[data-settings-page="${id}"]`).waitFor(TIMEOUT).catch(() => assert.fail(`the reload left ${label}; ${why()}`));
		await page.getByRole('heading', { name: heading, exact: true }).waitFor(TIMEOUT);
		assert.equal(await activeCategory(page), label);
	};
	await reloadsOn(settings, 'Updates', 'updates', 'Software updates');
	await reloadsOn(settings, 'Community plugins', 'pluginCommunity', 'Community plugins');

	// A tab a person opens at /settings starts on General and keeps the next page the same way.
	const tab = await main.context().newPage();
	await tab.goto(`${quorex.origin}/settings`);
	await tab.locator('[data-settings-page="general"]').waitFor(TIMEOUT);
	assert.equal(await activeCategory(tab), 'General');
	await reloadsOn(tab, 'Media', 'media', 'Thumbnails');
});

test('while config.toml does not load, the window shows its error and a change is refused aloud, the file left as it was', async (t) => {
	const broken = '# mine\n[explorer]\nview_mode = 42\n';
	const { quorex, page: main, why } = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
			await writeFile(path.join(dirs.QUOREX_HOME, 'config.toml'), broken);
		}
	});
	const { settings } = await openSettingsWindow(main, quorex, 'visibility');
	const banner = settings.getByRole('alert').filter({ hasText: 'config.toml could not be loaded' });
	await banner.waitFor(TIMEOUT).catch((err) => assert.fail(`no load-error banner (${err.message}); ${why()}`));
	assert.match(await banner.textContent(), /view_mode/);
	assert.ok(await banner.getByRole('button', { name: 'Open config.toml' }).isVisible());

	await switchIn(settings, 'Show Hidden Files').click();
	const toast = settings.locator('.qrx-toast', { hasText: 'Could not save the preferences' });
	await toast.waitFor(TIMEOUT).catch(() => assert.fail(`the refused save was silent; ${why()}`));
	assert.match(await toast.textContent(), /config\.toml/);
	assert.equal(await readFile(path.join(quorex.dirs.QUOREX_HOME, 'config.toml'), 'utf8'), broken);
});

/** A loopback server for the update check and the release notes; `requests` lists what it was asked. */
async function serveUpdates(version) {
	const requests = [];
	const server = http.createServer((req, res) => {
		requests.push(req.url);
		if (req.url === '/update') {
			res.writeHead(200, { 'Content-Type': 'application/json' });
			res.end(JSON.stringify({ available: true, currentVersion: '0.0.1', version, date: null, body: 'Faster', rawJson: {}, rid: 7 }));
			return;
		}
		const asked = decodeURIComponent(req.url.replace(/^\/notes\//, ''));
		res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
		res.end(
			JSON.stringify({
				version: asked,
				release_notes: '### Fixed\n- Thumbnails [load faster](https://quorex.example/notes)\n<img src=x onerror="window.__pwned = true">',
				release_date: '2026-03-04T12:00:00Z'
			})
		);
	});
	await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
	return { origin: `http://127.0.0.1:${server.address().port}`, requests, close: () => new Promise((r) => server.close(r)) };
}

test('a recorded shortcut is kept in state/shortcuts.json and shown after a reload', async (t) => {
	const { quorex, page: main, why } = await mainWindowOnFolder(t);
	const { settings, errors } = await openSettingsWindow(main, quorex, 'shortcuts');
	const row = settings.locator('[data-shortcut-action]').filter({ hasText: 'Refresh' }).first();
	await row.waitFor(TIMEOUT);
	await row.getByRole('button', { name: 'Add shortcut' }).click();
	const field = settings.getByRole('textbox', { name: 'Record shortcut' });
	await field.press('Alt+Tab');
	assert.equal(await field.inputValue(), 'Alt+Tab is reserved');
	await field.press('Control+Alt+J');
	await row.locator('[data-shortcut-binding="Ctrl+Alt+J"]').waitFor(TIMEOUT);

	const actionId = await row.getAttribute('data-shortcut-action');
	const stored = await waitForFile(
		path.join(quorex.dirs.QUOREX_HOME, 'state', 'shortcuts.json'),
		(text) => text.includes('Ctrl+Alt+J'),
		why
	);
	assert.ok(JSON.parse(stored).shortcutOverrides[actionId].includes('Ctrl+Alt+J'), stored);

	await settings.reload();
	await settings.locator('[data-settings-page="shortcuts"]').waitFor(TIMEOUT);
	const again = settings.locator(`[data-shortcut-action="${actionId}"]`);
	await again.locator('[data-shortcut-binding="Ctrl+Alt+J"]').waitFor(TIMEOUT);
	await again.getByRole('button', { name: 'Reset to default' }).waitFor(TIMEOUT);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

test('an item dragged into the Path Bar is kept in config.toml with its comments and shown after a reload', async (t) => {
	const { quorex, page: main, why } = await mainWindowOnFolder(t);
	const { settings, errors } = await openSettingsWindow(main, quorex, 'toolbar');
	await settings.getByText('Drop items here').waitFor(TIMEOUT);

	const source = await settings.locator('[data-palette-item="separator"]').boundingBox();
	const zone = await settings.getByTestId('pathbar-zone').boundingBox();
	await settings.mouse.move(source.x + source.width / 2, source.y + source.height / 2);
	await settings.mouse.down();
	await settings.mouse.move(source.x + 20, source.y + 10, { steps: 4 });
	await settings.mouse.move(zone.x + zone.width - 40, zone.y + zone.height / 2, { steps: 10 });
	await settings.mouse.up();
	await settings.locator('[data-pathbar-item="separator"]').waitFor(TIMEOUT);
	await settings.getByTestId('pathbar-detail').getByText('This item has no configurable options.').waitFor(TIMEOUT);

	const configFile = path.join(quorex.dirs.QUOREX_HOME, 'config.toml');
	const config = await waitForFile(configFile, (text) => /\[pathbar\]/.test(text) && /"separator"/.test(text), why);
	assert.ok(config.startsWith('# Quorex preferences, edited by hand\nschema_version = 4\n\n[explorer]\n'), config);
	assert.match(config, /my_unknown_key = "keep me"/);
	assert.doesNotMatch(config, /null/);

	await settings.reload();
	await settings.locator('[data-settings-page="toolbar"]').waitFor(TIMEOUT);
	await settings.locator('[data-pathbar-item="separator"]').waitFor(TIMEOUT);
	assert.equal(await settings.getByText('Drop items here').count(), 0);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

test('updates and release notes are answered by a loopback server: offer, refused install, notes dialog and tool sources', async (t) => {
	const { quorex, page: main, why } = await mainWindowOnFolder(t);
	const updates = await serveUpdates('9.9.9');
	t.after(updates.close);
	const context = main.context();
	// The page's own requests are answered on 127.0.0.1: the check through the core's channel, the
	// notes from the build's release-notes address.
	await context.route(
		(url) => decodeURIComponent(url.pathname) === '/ipc/plugin:updater|check',
		async (route) => route.fulfill({ response: await route.fetch({ url: `${updates.origin}/update`, method: 'GET' }) })
	);
	const releaseNotesBase = JSON.parse(await readFile(new URL('../../config/app.json', import.meta.url), 'utf8')).releaseNotes.baseUrl;
	await context.route(`${releaseNotesBase}/**`, async (route) => {
		const version = new URL(route.request().url()).pathname.split('/').pop();
		route.fulfill({ response: await route.fetch({ url: `${updates.origin}/notes/${version}`, method: 'GET' }) });
	});
	const opened = [];
	await context.route(
		(url) => decodeURIComponent(url.pathname) === '/ipc/plugin:opener|open_url',
		(route) => {
			opened.push(JSON.parse(route.request().postData() ?? '{}').url);
			route.fulfill({ status: 200, contentType: 'application/json', body: 'null' });
		}
	);

	const { settings, errors } = await openSettingsWindow(main, quorex, 'updates');
	const version = await callCore(settings, 'get_app_version_cmd');
	await settings.getByText(`v${version}`, { exact: true }).waitFor(TIMEOUT);
	// The window's own check comes 5 s after it starts; a manual one answers the same.
	await settings.getByText('Version 9.9.9 is ready to install.').waitFor(TIMEOUT);
	await settings.getByRole('button', { name: 'Check for updates' }).click();
	await settings.getByText('Version 9.9.9 is ready to install.').waitFor(TIMEOUT);

	// The core itself found no update (the test answered the check), so it refuses to install; the page says so under its note.
	await settings.getByRole('button', { name: 'Install & restart' }).click();
	await settings.getByText("Couldn't check for updates right now. Try again shortly.").waitFor(TIMEOUT);
	const refusal = await settings.getByTestId('update-install-error').textContent();
	assert.ok(refusal.trim().length > 0, why());
	await settings.getByRole('button', { name: 'Install & restart' }).waitFor(TIMEOUT);

	// The first start recorded the running version as seen; opening the notes on demand leaves that be.
	const configFile = path.join(quorex.dirs.QUOREX_HOME, 'config.toml');
	const before = await waitForFile(configFile, (text) => text.includes(`last_dismissed_release_notes_version = "${version}"`), why);
	await settings.getByRole('button', { name: "What's new" }).click();
	const dialog = settings.getByRole('dialog');
	await dialog.getByText(`What's new in v${version}`).waitFor(TIMEOUT);
	await dialog.getByRole('heading', { name: 'Fixed' }).waitFor(TIMEOUT);
	assert.ok(updates.requests.includes(`/notes/${encodeURIComponent(version)}`), updates.requests.join(', '));
	assert.equal(await settings.evaluate(() => (window).__pwned ?? false), false);
	await dialog.getByRole('link', { name: 'load faster' }).click();
	assert.deepEqual(opened, ['https://quorex.example/notes']);
	await dialog.getByRole('button', { name: 'Got it' }).click();
	await dialog.waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await readFile(configFile, 'utf8'), before);

	// Debian's FFmpeg and ExifTool are found on PATH.
	await show(settings, 'About');
	for (const tool of ['ffmpeg', 'exiftool']) {
		const source = settings.getByTestId(`${tool}-source`);
		await source.waitFor(TIMEOUT);
		assert.equal(await source.textContent(), 'Using system install (PATH)');
		assert.match(await source.getAttribute('title'), /^\//);
	}
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

// A refused connection, and a host whose name does not resolve (a machine without a name server).
const OFFLINE_ENDPOINTS = [
	['a closed port', async () => `http://127.0.0.1:${await closedPort()}/{{target}}/{{arch}}?current_version={{current_version}}`],
	['a host that does not resolve', async () => 'http://quorex-no-such-host.invalid/{{target}}/{{arch}}?current_version={{current_version}}']
];

for (const [offline, endpoint] of OFFLINE_ENDPOINTS) {
	test(`offline (${offline}), the update check fails quietly: a plain note on the Updates page, no failed call, nothing on the console`, async (t) => {
		const address = await endpoint();
		const { quorex, page: main, errors: mainErrors, why } = await openMainPage(t, browser(), {
			prepare: async (dirs) => {
				dirs.QUOREX_UPDATE_ENDPOINT = address;
			}
		});
		// The checks go to the core as they do for a person, not to the test's stand-in answer.
		const context = main.context();
		await context.unrouteAll();
		const checks = [];
		context.on('response', (response) => {
			if (decodeURIComponent(new URL(response.url()).pathname) === '/ipc/plugin:updater|check') checks.push(response.status());
		});

		const { settings, errors } = await openSettingsWindow(main, quorex, 'updates');
		const note = settings.getByText("Couldn't check for updates right now. Try again shortly.");
		// The window's own check comes 5 s after it starts; a check by hand ends the same way.
		await note.waitFor(TIMEOUT).catch(() => assert.fail(`no offline note; ${why()}`));
		const before = checks.length;
		await settings.getByRole('button', { name: 'Check for updates' }).click();
		for (const started = Date.now(); checks.length === before && Date.now() - started < 15_000; ) await new Promise((r) => setTimeout(r, 50));
		await settings.waitForFunction(
			(text) => document.body.innerText.includes(text) && ![...document.querySelectorAll('button')].some((b) => b.getAttribute('aria-busy') === 'true'),
			"Couldn't check for updates right now. Try again shortly.",
			TIMEOUT
		);
		await settings.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', 'updates-offline.png') });
		assert.equal(await settings.getByText("You're on the latest version.").count(), 0);
		assert.equal(await settings.getByText('Update available').count(), 0);
		assert.ok(checks.length > before, `checks answered: ${checks.join(', ')}`);
		assert.deepEqual([...new Set(checks)], [200]);
		assert.deepEqual([...mainErrors, ...errors], [], why());
		assert.doesNotMatch(quorex.stderr(), /Update check/);
	});
}

test("the path bar's Edit Path Bar opens the settings window on the Path Bar page", async (t) => {
	const { quorex, page: main } = await mainWindowOnFolder(t);
	await main.getByRole('toolbar', { name: 'Path bar' }).getByRole('button', { name: 'Go Up' }).click({ button: 'right' });
	await main.getByRole('menuitem', { name: 'Edit Path Bar' }).click();
	const settings = await main.context().newPage();
	await settings.goto(await quorex.nextAddress());
	await settings.locator('[data-settings-page="toolbar"]').waitFor(TIMEOUT);
	assert.equal(await activeCategory(settings), 'Path Bar');
});

test('after Settings was opened in the same browser, a reload of the main tab comes back as the main window', async (t) => {
	const { quorex, page: main, why } = await mainWindowOnFolder(t);
	const { settings } = await openSettingsWindow(main, quorex, 'general');
	assert.equal(new URL(settings.url()).hash, '', 'the label is taken off the settings tab’s address');

	await main.reload();
	await main.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT).catch(() => assert.fail(`the main tab did not come back as the main window; ${why()}`));
	await waitForNames(main, ['visible.txt'], why);
	assert.equal(await main.locator('[data-settings-page]').count(), 0, 'the main tab shows no settings page');

	// The settings tab keeps its own page across a reload too.
	await settings.reload();
	await settings.locator('[data-settings-page]').waitFor(TIMEOUT);
	assert.equal(await settings.getByRole('region', { name: 'Files' }).count(), 0);
});

test("the Terminal's settings page offers each installed font once, and the font chosen is kept after a reload", async (t) => {
	const { quorex, page: main } = await mainWindowOnFolder(t);
	const { settings, errors } = await openSettingsWindow(main, quorex, 'pluginPanels');
	// The system may name a family twice; the core passes the list on as it is.
	await settings.route(
		(url) => url.pathname === '/ipc/get_system_fonts_cmd',
		(route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify(['DejaVu Sans Mono', 'Fira Code', 'Fira Code']) })
	);
	const openTerminal = async () => {
		await settings.getByRole('button', { name: /^Terminal/ }).first().click();
		await settings.locator('[data-plugin-inspector="quorex.module.terminal"]').waitFor(TIMEOUT);
	};
	await openTerminal();
	const inspector = settings.locator('[data-plugin-inspector="quorex.module.terminal"]');
	await inspector.getByText('Monospace font for the terminal. (2 fonts available)').waitFor(TIMEOUT).catch(async () => assert.fail(`no font list: ${await inspector.innerText()} ${errors.join('\n')}`));
	assert.equal(await inspector.getByText('The custom settings interface could not be rendered.').count(), 0);
	const choice = inspector.getByLabel('Font Family');
	assert.deepEqual(await choice.locator('option').allTextContents(), ['DejaVu Sans Mono', 'Fira Code']);
	await choice.selectOption({ label: 'Fira Code' });
	await settings.reload();
	await openTerminal();
	await inspector.getByText('(2 fonts available)', { exact: false }).waitFor(TIMEOUT);
	assert.equal(await inspector.getByLabel('Font Family').inputValue(), '"Fira Code", monospace');
});
