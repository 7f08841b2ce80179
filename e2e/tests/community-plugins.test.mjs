import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openSettings, routeBases, serveRegistry } from '../lib/community.mjs';
import { callCore, openMainPage, runCommand, sharedBrowser } from '../lib/page.mjs';
import { closedPort } from '../lib/quorex.mjs';
import { openInExplorerTab } from '../lib/explorer.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 20_000 };
const FIXTURE = path.join(import.meta.dirname, '..', 'fixtures', 'plugins', 'acme.hello');

/** A registry listing acme.hello and the plug-in's release, served on 127.0.0.1. */
async function serveHello(t) {
	const files = [
		{ name: 'manifest.json', content: await readFile(path.join(FIXTURE, 'manifest.json'), 'utf8') },
		{ name: 'main.js', content: await readFile(path.join(FIXTURE, 'main.js'), 'utf8') }
	];
	return serveRegistry(t, [{ id: 'acme.hello', name: 'Hello', author: 'Acme', description: 'Lists drives and the home folder.', repo: 'acme/hello', files }]);
}

test('a community plug-in installed from the registry runs confined in its frame', async (t) => {
	const base = await serveHello(t);
	const { quorex, page, why } = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			await writeFile(path.join(dirs.HOME, 'hello-marker.txt'), 'marker');
			await writeFile(path.join(dirs.HOME, 'greeting.hello'), 'Hi from a file');
		}
	});
	await routeBases(page.context(), base);
	const { settings, errors: settingsErrors } = await openSettings(page, quorex);
	const whyBoth = async () => `${why()}\nsettings errors:\n${settingsErrors.join('\n')}\nsettings page:\n${await settings.locator('main').innerText().catch(() => '')}`;

	// Safe mode off, after the warning.
	await settings.getByRole('switch', { name: 'Community plugins safe mode', exact: true }).click();
	await settings.getByRole('button', { name: 'I understand, turn off safe mode' }).click();
	await settings.getByRole('tab', { name: 'Community' }).click();
	const card = settings.locator('[data-plugin-card="Hello"]');
	await card.getByRole('button', { name: 'Install' }).click();
	await card
		.getByText('Installed', { exact: true })
		.waitFor(TIMEOUT)
		.catch(async () => assert.fail(`not installed; ${await whyBoth()}`));

	// A sheet added after install is not among the checked files, so it never applies.
	const pluginsDir = await callCore(page, 'get_plugins_dir_cmd', {});
	await writeFile(path.join(pluginsDir, 'acme.hello', 'styles.css'), '.plugin-surface { outline: 7px solid red; }');

	await settings.getByRole('tab', { name: /^Installed/ }).click();
	await card.getByRole('button', { name: 'Enable' }).click();
	await settings.getByText('Read files from your filesystem').waitFor(TIMEOUT);
	await settings.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', 'community-permission-prompt.png') });
	await settings.getByRole('button', { name: 'Allow & Enable' }).click();
	// The badges show from the start; Disable is offered once the enable went through.
	await card
		.getByRole('button', { name: 'Disable' })
		.waitFor(TIMEOUT)
		.catch(async () => assert.fail(`not enabled; ${await whyBoth()}`));
	await card
		.locator('.qrx-badge, [class*="badge"]', { hasText: 'Activated' })
		.first()
		.waitFor(TIMEOUT);
	await settings
		.waitForFunction(() => {
			const card = document.querySelector('[data-plugin-card="Hello"]');
			return card && !card.querySelector('.plugin-card__error') && card.textContent.includes('Activated');
		}, undefined, TIMEOUT)
		.catch(async () => assert.fail(`not activated; ${await whyBoth()}`));

	// The plug-in pages list it by what it adds; its Settings button lands on the first of them (Previews) with it selected.
	await settings.locator('[data-settings-category="pluginCommands"]').click();
	const commandsList = settings.getByRole('list', { name: 'Plugins' });
	const helloRow = commandsList.locator('[data-plugin-row="acme.hello"]');
	await helloRow.waitFor(TIMEOUT).catch(async () => assert.fail(`Commands lists no Hello; ${await whyBoth()}`));
	assert.match(await helloRow.innerText(), /Hello\s*Community/);
	assert.ok((await commandsList.locator('[data-plugin-row]').count()) > 1, 'the built-in command plug-ins are listed beside it');
	await settings.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', 'community-category-commands.png') });
	await settings.locator('[data-settings-category="pluginCommunity"]').click();
	await card.getByRole('button', { name: 'Settings' }).click();
	await settings.locator('[data-settings-page="pluginPreviews"]').waitFor(TIMEOUT);
	await settings.locator('[data-plugin-row="acme.hello"][aria-current="true"]').waitFor(TIMEOUT);
	await settings.getByText('Contributions: Command, Metadata, Module, Preview').waitFor(TIMEOUT);
	await settings.getByText('This plugin does not expose settings on this screen.').waitFor(TIMEOUT);
	await settings.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', 'community-category-previews.png') });
	await settings.locator('[data-settings-category="pluginCommunity"]').click();
	await settings.getByRole('tab', { name: /^Installed/ }).click();

	// The main window picks the enable up and offers the plug-in's commands.
	await page.bringToFront();
	const toast = (text) => page.getByText(text, { exact: false }).first();
	await page
		.waitForFunction(() => !!document.querySelector('iframe.plugin-realm-frame'), undefined, TIMEOUT)
		.catch(() => assert.fail(`no frame in the main window; ${why()}`));
	await runCommand(page, 'Hello: list drives');
	await page
		.getByText(/^Hello: \d+ drives$/)
		.first()
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`no drive toast; ${why()}`));

	// Its own table and stored values: each run adds a row in one transaction and counts up.
	for (const n of [1, 2]) {
		await runCommand(page, 'Hello: keep a note');
		await toast(`Hello: ${n} notes, kept ${n} times; refused: SQL references undeclared plugin table "sqlite_master"`)
			.waitFor(TIMEOUT)
			.catch(() => assert.fail(`no note toast ${n}; ${why()}`));
		await toast(`Hello: heard note ${n}`).waitFor(TIMEOUT);
	}
	await page.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', 'community-notes.png') });
	// The test looks at the store as the interface's own layer does, with its host token.
	const hostToken = await callCore(page, 'plugin_database_host_token_cmd', {});
	const tables = () =>
		callCore(page, 'plugin_database_select_cmd', {
			sql: "SELECT name FROM sqlite_master WHERE name LIKE 'p_acme_hello_%' ORDER BY name",
			params: [],
			hostToken
		});
	assert.deepEqual(await tables(), [{ name: 'p_acme_hello_notes' }]);

	await runCommand(page, 'Hello: run a shell');
	await toast('Permission denied: command "spawn_terminal_cmd" is not allowed. This plugin may need additional permissions.').waitFor(TIMEOUT);

	// Its prompt keeps the dialog open with the plug-in's own check; Escape cancels, Enter confirms.
	const shot = (name) => page.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', name) });
	await runCommand(page, 'Hello: name a note');
	const field = page.getByRole('textbox', { name: 'Name the note' });
	await field.waitFor(TIMEOUT).catch(() => assert.fail(`no prompt; ${why()}`));
	assert.equal(await page.getByText('Three letters or more.').count(), 1);
	await field.fill('ab');
	await page.getByRole('button', { name: 'Name it' }).click();
	await page.getByRole('alert').filter({ hasText: 'At least 3 characters' }).waitFor(TIMEOUT);
	await shot('community-prompt-validation.png');
	// A click outside leaves it open.
	await page.mouse.click(5, 5);
	assert.equal(await field.isVisible(), true, 'the prompt closed on a click outside');
	await page.keyboard.press('Escape');
	await toast('Hello: naming cancelled').waitFor(TIMEOUT);
	await runCommand(page, 'Hello: name a note');
	await field.fill('Groceries');
	await field.press('Enter');
	await toast('Hello: named Groceries').waitFor(TIMEOUT);
	await field.waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail('the prompt stayed open after a valid name'));

	// Its choice list: one button per choice with its description.
	await runCommand(page, 'Hello: pick a colour');
	const choice = (label) => page.getByRole('button', { name: new RegExp(`^${label}`) });
	await choice('Green').waitFor(TIMEOUT).catch(() => assert.fail(`no choice dialog; ${why()}`));
	for (const text of ['Pick a colour', 'The note takes this colour.', 'Calm and quiet', 'Grey', 'Loud', 'Cancel'])
		assert.equal(await page.getByText(text, { exact: true }).count(), 1, `the choice dialog shows "${text}"`);
	await shot('community-choose.png');
	await choice('Red').click();
	await toast('Hello: picked red').waitFor(TIMEOUT);

	// Its preview draws a .hello file in the File panel, in a frame of its own.
	const home = (await callCore(page, 'get_system_paths_cmd', {})).home;
	await openInExplorerTab(page, home);
	await page.waitForFunction(() => !!document.querySelector('iframe.plugin-realm-frame'), undefined, TIMEOUT);
	await page.locator(`[role="row"][data-path="${path.join(home, 'greeting.hello')}"]`).click();
	const preview = page.frameLocator('[data-module="preview"] iframe.plugin-frame-surface[data-provider="acme.hello.preview"][data-slot="surface"]');
	await preview
		.getByText('Hello preview: greeting.hello')
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`the plug-in draws no preview; ${why()}`));
	await preview.getByText('Hi from a file').waitFor(TIMEOUT);
	// The preferences a plug-in reads at once are values, not calls.
	await preview.getByText(/^Thumbnail size: \d+$/).waitFor(TIMEOUT);
	// Its metadata provider counts the words, reading the file being extracted.
	const words = page.locator('[data-module="preview"] [data-metadata-panel="panel"]');
	await words.getByText('Words').waitFor(TIMEOUT).catch(() => assert.fail(`no word count; ${why()}`));
	await page
		.waitForFunction(() => /Words\s*4/.test(document.querySelector('[data-module="preview"] [data-metadata-panel="panel"]')?.textContent ?? ''), undefined, TIMEOUT)
		.catch(async () => assert.fail(`the word count is not 4: ${await words.innerText()}`));
	await shot('community-preview.png');
	// Its toolbar button draws in a frame of its own; the file's session, kept in the plug-in's frame, counts the presses.
	const toolbar = page.frameLocator('[data-module="preview"] iframe.plugin-frame-surface[data-slot="toolbar"]');
	const press = toolbar.getByRole('button', { name: 'Hello: press' });
	await press.waitFor(TIMEOUT).catch(() => assert.fail(`the plug-in draws no toolbar; ${why()}`));
	await press.click();
	await toast('Hello: pressed 1 times on greeting.hello').waitFor(TIMEOUT);
	await press.click();
	await toast('Hello: pressed 2 times on greeting.hello').waitFor(TIMEOUT);
	// The session's unsaved presses reach the host's own toolbar; its Save runs in the plug-in's frame.
	const panelToolbar = page.locator('[data-module="preview"] [data-editor-cluster]');
	const unsaved = panelToolbar.getByText('Unsaved presses');
	await unsaved.waitFor(TIMEOUT).catch(() => assert.fail(`the host toolbar shows no unsaved state; ${why()}`));
	const save = panelToolbar.getByRole('button', { name: 'Save' });
	assert.equal(await save.isEnabled(), true, 'Save is enabled while the session is dirty');
	await shot('community-preview-toolbar.png');
	await save.click();
	await unsaved.waitFor({ state: 'hidden', ...TIMEOUT });
	assert.equal(await save.isDisabled(), true, 'Save is disabled once saved');
	// Another file goes back to the built-in previews.
	await page.locator(`[role="row"][data-path="${path.join(home, 'hello-marker.txt')}"]`).click();
	await page.waitForFunction(() => !document.querySelector('[data-module="preview"] iframe.plugin-frame-surface'), undefined, TIMEOUT);

	// In a Grid its tile shows the plug-in's own picture, drawn in a frame.
	await page.getByRole('button', { name: 'Configure view' }).click();
	await page.getByRole('button', { name: 'Grid', exact: true }).click();
	await page.getByRole('button', { name: 'Close Configure view' }).click();
	await page
		.frameLocator(`[data-file-tile][data-path="${path.join(home, 'greeting.hello')}"] iframe.plugin-frame-surface[data-slot="thumbnail"]`)
		.getByText('HELLO tile')
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`the plug-in draws no tile picture; ${why()}`));
	await shot('community-thumbnail.png');

	// The plug-in opens its panel as a centre tab beside the pane it read from its frame; the panel lists the home folder.
	await runCommand(page, 'Hello: open the panel');
	await page
		.getByText(/^Hello: panel created beside \//)
		.first()
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`no centre tab toast; ${why()}`));
	const panel = page.frameLocator('iframe.plugin-frame-surface[data-slot="component"]');
	await panel.getByText('hello-marker.txt').waitFor(TIMEOUT).catch(() => assert.fail(`the panel lists no home folder; ${why()}`));
	await page.getByRole('tab', { name: /Hello Panel/ }).first().waitFor(TIMEOUT);
	await page.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', 'community-panel.png') });
	// The new-tab menu finds the same tab: one panel, still listing.
	await page.getByRole('button', { name: 'New tab options' }).first().click();
	await page.getByRole('menuitem', { name: 'Hello Panel' }).click();
	await panel.getByText('hello-marker.txt').waitFor(TIMEOUT);
	assert.equal(await page.locator('iframe.plugin-frame-surface[data-slot="component"]').count(), 1);

	// The frame holds no secret and cannot reach the command route.
	const frame = page.frames().find((f) => f.url().includes('/__quorex/plugin-realm'));
	assert.ok(frame, 'no plug-in frame');
	const confined = await frame.evaluate(async () => {
		let cookie = '';
		try {
			cookie = document.cookie;
		} catch {
			cookie = '';
		}
		let reached = false;
		try {
			await fetch('/ipc/get_drives_cmd', { method: 'POST', body: '{}' });
			reached = true;
		} catch {
			reached = false;
		}
		return { quorex: typeof window.__QUOREX__, cookie, reached, origin: window.origin, sheets: document.querySelectorAll('link[rel="stylesheet"]').length };
	});
	assert.deepEqual(confined, { quorex: 'undefined', cookie: '', reached: false, origin: 'null', sheets: 0 });

	// The plug-in's files are not served by the local-file route, and its frame page carries its policy.
	const mainJs = path.join(pluginsDir, 'acme.hello', 'main.js');
	const served = await page.evaluate(async (file) => {
		const asset = await fetch(`/__quorex/asset/${sessionStorage.getItem('quorex-assets')}${file}`);
		const realm = await fetch('/__quorex/plugin-realm', { credentials: 'omit' });
		// The frames ask for the page under the interface's version, which the browser may keep.
		const framed = document.querySelector('iframe.plugin-realm-frame')?.getAttribute('src') ?? '';
		const kept = await fetch(framed, { credentials: 'omit' });
		return {
			asset: asset.status,
			realm: realm.status,
			policy: realm.headers.get('content-security-policy'),
			caching: [realm.headers.get('cache-control'), framed.replace(/=[0-9a-f]{16}$/, '=<version>'), kept.headers.get('cache-control')]
		};
	}, mainJs);
	assert.equal(served.asset, 404);
	assert.equal(served.realm, 200);
	assert.deepEqual(served.caching, ['no-store', '/__quorex/plugin-realm?v=<version>', 'private, max-age=31536000, immutable']);
	assert.match(served.policy, /script-src 'sha256-[^']+' blob:; .*connect-src 'none'; frame-src 'none'.*form-action 'none'.*sandbox allow-scripts/);

	// A reload hands the state the old frame kept to the new one, whole.
	await settings.bringToFront();
	await card.getByRole('button', { name: 'Reload' }).click();
	await settings
		.getByText('Hello: reloaded, running since a kept date')
		.first()
		.waitFor(TIMEOUT)
		.catch(async () => assert.fail(`the reload kept no state; ${await whyBoth()}`));

	// A changed byte in main.js stops the next activation until the person approves the plug-in again.
	await writeFile(mainJs, (await readFile(mainJs, 'utf8')).replace('Hello: ', 'Hullo: '));
	await settings.bringToFront();
	await card.getByRole('button', { name: 'Reload' }).click();
	await card.getByText('Permissions need review').waitFor(TIMEOUT);
	await card.getByText('PLUGIN_PERMISSION_REVIEW_REQUIRED', { exact: false }).first().waitFor(TIMEOUT);

	// Uninstall and delete data: the folder and the trust entries go.
	await card.getByRole('button', { name: 'Uninstall' }).click();
	await settings.getByRole('button', { name: 'Uninstall and delete data' }).click();
	await card.waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(existsSync(path.join(pluginsDir, 'acme.hello')), false);
	const trust = await callCore(page, 'get_plugin_trust_state_cmd', {});
	assert.equal(trust.approvedPermissions?.['acme.hello'], undefined);
	assert.equal(trust.installMeta?.['acme.hello'], undefined);
	// Its table, its records and its stored values go with its data.
	assert.deepEqual(await tables(), []);
	const records = await callCore(page, 'plugin_database_select_cmd', {
		sql: "SELECT plugin_id FROM __quorex_plugin_objects WHERE plugin_id = 'acme.hello' UNION ALL SELECT plugin_id FROM __quorex_plugin_schema_versions WHERE plugin_id = 'acme.hello'",
		params: [],
		hostToken
	});
	assert.deepEqual(records, []);
	const stateFile = await callCore(page, 'get_state_file_path_cmd', { name: 'plugin-data' });
	const stored = existsSync(stateFile) ? await readFile(stateFile, 'utf8') : '';
	assert.doesNotMatch(stored, /acme\.hello:/);
});

test('offline, the Installed tab shows no store error and a plug-in that fails to activate says so once', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			// Copied in by hand: a plug-in whose start throws.
			const dir = path.join(dirs.QUOREX_HOME, 'plugins', 'acme.broken');
			await mkdir(dir, { recursive: true });
			await writeFile(
				path.join(dir, 'manifest.json'),
				JSON.stringify({ id: 'acme.broken', name: 'Broken', version: '1.0.0', minAppVersion: '0.0.1', pluginApiVersion: '1.0.0', author: 'Acme', description: 'Fails to start.', permissions: [] })
			);
			await writeFile(
				path.join(dir, 'main.js'),
				`export default { id: 'acme.broken', name: 'Broken', version: '1.0.0', providers: [], onActivate() { throw new Error('Broken on purpose: no settings file'); } };`
			);
		}
	});
	// The store's addresses lead to a loopback port nothing listens on.
	const closed = await closedPort();
	for (const host of ['https://raw.githubusercontent.com/**', 'https://api.github.com/**', 'https://github.com/**'])
		await page.context().route(host, (route) =>
			route.fetch({ url: `http://127.0.0.1:${closed}${new URL(route.request().url()).pathname}` }).then(
				(answer) => route.fulfill({ response: answer }),
				() => route.abort('connectionrefused')
			)
		);
	const { settings } = await openSettings(page, quorex);
	await settings.getByRole('switch', { name: 'Community plugins safe mode', exact: true }).click();
	await settings.getByRole('button', { name: 'I understand, turn off safe mode' }).click();

	const card = settings.locator('[data-plugin-card="Broken"]');
	await card.getByRole('button', { name: 'Enable' }).click();
	await card.getByText('PLUGIN_ACTIVATION_FAILED · Activation failed').waitFor(TIMEOUT).catch(() => assert.fail(`no activation error; ${why()}`));
	// The enable has ended: its button is usable again.
	await card.getByRole('button', { name: 'Enable' }).and(settings.locator(':enabled')).waitFor(TIMEOUT);
	await settings.screenshot({ path: path.join(process.env.QUOREX_SHOT_DIR ?? '/tmp', 'community-offline-installed.png') });
	assert.equal(await card.getByText('Broken on purpose: no settings file').count(), 1, await card.innerText());
	const banner = settings.locator('.community-page__banner');
	assert.equal(await banner.count(), 0, await settings.locator('main').innerText());

	// The Community tab is where the failed fetch is told.
	await settings.getByRole('tab', { name: 'Community' }).click();
	await banner.getByText(/Failed to fetch/).waitFor(TIMEOUT);
	await settings.getByRole('tab', { name: /^Installed/ }).click();
	await card.waitFor(TIMEOUT);
	assert.equal(await banner.count(), 0);
});
