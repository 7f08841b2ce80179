// The settings window as the end-to-end tests open and read it.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { callCore, pageErrors } from './page.mjs';

const TIMEOUT = { timeout: 15_000 };

/** Asks the core to open the settings window from the main page, and loads the address it prints. */
export async function openSettingsWindow(main, quorex, category) {
	await callCore(main, 'open_settings_window_cmd', { initialCategory: category });
	const settings = await main.context().newPage();
	const errors = pageErrors(settings);
	await settings.goto(await quorex.nextAddress());
	await settings.locator(`[data-settings-page="${category}"]`).waitFor(TIMEOUT);
	return { settings, errors };
}

/** Shows a page from the sidebar. */
export async function show(settings, label) {
	await settings.locator('nav').getByRole('button', { name: label, exact: true }).click();
	await settings.locator('main h2').first().waitFor(TIMEOUT);
}

/** The file's text once `accept` takes it, within 15 s. */
export async function waitForFile(file, accept, why) {
	const deadline = Date.now() + 15_000;
	let text = '';
	while (Date.now() < deadline) {
		text = await readFile(file, 'utf8').catch(() => '');
		if (accept(text)) return text;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.fail(`${path.basename(file)} never held the change; it reads:\n${text}\n${why()}`);
}
