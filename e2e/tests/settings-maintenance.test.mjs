// The settings window's Open Behavior and Debug pages and the Known Workspaces inspector, used as
// a person does, with the main window beside it.
import assert from 'node:assert/strict';
import { mkdir, readFile, realpath, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { openSettingsWindow, show, waitForFile } from '../lib/settings.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

const SEEDED_CONFIG = `# Quorex preferences, edited by hand
schema_version = 4

[explorer]
# keep dot-files out of sight
show_hidden_files = false
`;

const dialog = (page, text) => page.locator('[role="dialog"]').filter({ hasText: text });

test('Open Behavior, Debug and Known Workspaces: overrides kept with the comments, a lower-case reset stops and a refused one is shown, a workspace opens and is cleaned up', async (t) => {
	let shelf;
	const { quorex, page: main, why: mainWhy } = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
			await writeFile(path.join(dirs.QUOREX_HOME, 'config.toml'), SEEDED_CONFIG);
			// A file of the user's in Quorex Home: the reset refuses to run there.
			await writeFile(path.join(dirs.QUOREX_HOME, 'my-notes.txt'), 'mine');
			shelf = path.join(dirs.HOME, 'Shelf');
			await mkdir(path.join(shelf, 'notes'), { recursive: true });
			await writeFile(path.join(shelf, 'a.txt'), 'a');
			await writeFile(path.join(shelf, 'notes', 'plan.md'), '# Plan');
		}
	});
	const root = await realpath(shelf);
	await callCore(main, 'init_workspace_cmd', { path: root, name: 'Shelf' });
	await callCore(main, 'reconcile_workspace_cmd', { path: root });
	await openInExplorerTab(main, quorex.dirs.HOME);
	await waitForNames(main, ['Shelf'], mainWhy);

	const { settings, errors } = await openSettingsWindow(main, quorex, 'openBehavior');
	const why = () => `settings errors:\n${errors.join('\n')}\n${mainWhy()}`;
	const configFile = path.join(quorex.dirs.QUOREX_HOME, 'config.toml');

	// Open Behavior: "md" opens in its page-tab preview until "System Default" is chosen.
	const md = settings.locator('[data-extension="md"] select');
	await md.waitFor(TIMEOUT);
	const preview = await md.inputValue();
	assert.match(preview, /^plugin:/, why());
	await md.selectOption({ label: 'System Default' });
	let config = await waitForFile(configFile, (text) => /md = "system"/.test(text), why);
	assert.ok(config.startsWith('# Quorex preferences, edited by hand\nschema_version = 4\n'), config);
	assert.match(config, /# keep dot-files out of sight\nshow_hidden_files = false\n/);
	await settings.reload();
	await md.waitFor(TIMEOUT);
	assert.equal(await md.inputValue(), 'system');
	// Choosing the default again removes the entry, the comments still in place.
	await md.selectOption(preview);
	config = await waitForFile(configFile, (text) => text.includes('show_hidden_files') && !/\bmd = /.test(text), why);
	assert.match(config, /# keep dot-files out of sight\nshow_hidden_files = false\n/);

	// Debug: the report, and a lower-case "reset" that stops at the first question.
	await show(settings, 'Debug');
	const report = settings.locator('[data-debug-info]');
	await report.getByText(/^Snapshot taken /).waitFor(TIMEOUT);
	assert.equal(await report.locator('[data-debug-row="State"] .debug-info__value').textContent(), 'ready');
	assert.match(await report.locator('[data-debug-row="WebKitGTK"] .debug-info__value').textContent(), /\d/);
	assert.equal(await report.locator('[data-debug-row="config.toml"] .debug-info__value').textContent(), configFile);
	await report.getByText(root, { exact: true }).waitFor(TIMEOUT);
	assert.equal(await settings.locator('[data-known-count]').textContent(), '1 known Workspace Folder');
	const resetButton = settings.getByRole('button', { name: 'Reset', exact: true });
	await resetButton.click();
	const prompt = dialog(settings, 'Type RESET to continue');
	await prompt.getByRole('textbox').fill('reset');
	await prompt.getByRole('button', { name: 'Continue' }).click();
	await prompt.waitFor({ state: 'detached', ...TIMEOUT });
	await settings.waitForFunction(() => !document.querySelector('.developer-page__box--danger button')?.disabled, undefined, TIMEOUT);
	assert.equal(await dialog(settings, 'Reset all user data?').count(), 0);
	// "RESET" and the second question go on to the core, whose refusal is shown and costs nothing.
	await resetButton.click();
	await prompt.getByRole('textbox').fill('RESET');
	await prompt.getByRole('button', { name: 'Continue' }).click();
	await dialog(settings, 'Reset all user data?').getByRole('button', { name: 'Reset and continue' }).click();
	const failed = dialog(settings, 'Reset failed');
	await failed.getByText(/^Refusing to reset .*: it holds my-notes\.txt, which is not part of a Quorex Home$/).waitFor(TIMEOUT);
	await failed.getByRole('button', { name: 'OK', exact: true }).click();
	assert.equal(await readFile(path.join(quorex.dirs.QUOREX_HOME, 'my-notes.txt'), 'utf8'), 'mine');
	assert.ok((await stat(configFile)).isFile());

	// Known Workspaces: the folder and its files; "Open" shows it in the main window.
	await settings.getByRole('button', { name: 'View All' }).click();
	const inspector = dialog(settings, 'Registry-backed storage, lifecycle, and indexed contents.');
	const entry = inspector.locator(`[data-workspace-entry="${root}"]`);
	await entry.locator('[data-tree-row="notes"]').waitFor(TIMEOUT);
	assert.deepEqual(await entry.locator('[data-tree-row]').allTextContents().then((rows) => rows.map((r) => r.trim())), ['a.txt', 'notes']);
	assert.match(await entry.textContent(), /2 files/);
	await entry.getByRole('button', { name: 'Open', exact: true }).click();
	await inspector.waitFor({ state: 'detached', ...TIMEOUT });
	await waitForNames(main, ['notes', 'a.txt'], why);

	// Its folder gone, the clean-up finds it and removes it.
	await rm(root, { recursive: true, force: true });
	await settings.getByRole('button', { name: 'Clean Up…' }).click();
	const confirm = dialog(settings, 'Clean Up Missing Workspaces?');
	await confirm.getByText(/Quorex found 1 workspace to clean up\./).waitFor(TIMEOUT);
	await confirm.getByRole('button', { name: 'Clean Up Workspaces' }).click();
	const done = dialog(settings, 'Workspaces cleanup complete');
	await done.waitFor(TIMEOUT);
	assert.match(await done.textContent(), /1 workspace removed: /);
	assert.deepEqual(await callCore(settings, 'list_workspace_folder_summaries_cmd'), []);
});
