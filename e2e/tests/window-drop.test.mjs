import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openMainPage, sharedBrowser, callCore } from '../lib/page.mjs';
import { waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();

const TIMEOUT = { timeout: 15_000 };

// Headless mode has no native window, so the test sends the window's drag events the way the shell does.
const shellEvent = (page, event, payload) => callCore(page, 'plugin:event|emit_to', { target: 'main', event, payload });

const ringShown = (page) =>
	page.evaluate(() => document.querySelector('[data-testid="main-shell"]')?.classList.contains('main-page--drop-target'));

test('files dropped from another program are copied into the active Explorer folder, renamed on a clash', async (t) => {
	const root = await mkdtemp(path.join(tmpdir(), 'quorex-window-drop-'));
	t.after(() => rm(root, { recursive: true, force: true }));
	const targetDir = await mkdtemp(path.join(root, 'target-'));
	const outsideDir = await mkdtemp(path.join(root, 'outside-'));
	await writeFile(path.join(targetDir, 'report.txt'), 'old');
	await writeFile(path.join(outsideDir, 'report.txt'), 'new');

	const { quorex, page, errors, why } = await openMainPage(t, browser(), { explorer: targetDir });
	await waitForNames(page, ['report.txt'], why);

	const source = path.join(outsideDir, 'report.txt');
	await shellEvent(page, 'window-drag-enter', { type: 'enter', paths: [source], position: { x: 300, y: 300 } });
	await page.waitForFunction(
		() => document.querySelector('[data-testid="main-shell"]')?.classList.contains('main-page--drop-target'),
		undefined,
		TIMEOUT
	);
	await shellEvent(page, 'window-drag-leave', { type: 'leave' });
	await page.waitForFunction(
		() => !document.querySelector('[data-testid="main-shell"]')?.classList.contains('main-page--drop-target'),
		undefined,
		TIMEOUT
	);

	await shellEvent(page, 'window-drag-over', { type: 'over', position: { x: 310, y: 300 } });
	await shellEvent(page, 'window-drag-drop', { type: 'drop', paths: [source], position: { x: 310, y: 300 } });
	await page.waitForFunction(() => document.querySelectorAll('[role="grid"] [role="row"][data-path]').length === 2, undefined, TIMEOUT)
		.catch(() => assert.fail(`the pane was not refreshed with the copy; ${why()}`));
	assert.equal(await ringShown(page), false);

	const names = (await readdir(targetDir)).sort();
	assert.equal(names.length, 2, `expected the original and a renamed copy, saw ${names}`);
	assert.equal(await readFile(path.join(targetDir, 'report.txt'), 'utf8'), 'old');
	const copy = names.find((n) => n !== 'report.txt');
	assert.equal(await readFile(path.join(targetDir, copy), 'utf8'), 'new');
	assert.equal(await readFile(source, 'utf8'), 'new');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});
