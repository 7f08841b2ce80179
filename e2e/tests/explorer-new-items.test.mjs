import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, startQuorex } from '../lib/quorex.mjs';
import { pageErrors } from '../lib/page.mjs';

let browser;
before(async () => {
	browser = await launchBrowser();
});
after(async () => {
	await browser?.close();
});

const TIMEOUT = { timeout: 15_000 };

function callCore(page, name, args) {
	return page.evaluate(
		async ([name, args]) => {
			const res = await fetch('/ipc/' + name, {
				method: 'POST',
				headers: { 'Content-Type': 'application/json' },
				body: JSON.stringify(args ?? {}),
				credentials: 'same-origin'
			});
			const text = await res.text();
			if (!res.ok) throw new Error(text);
			return text === '' ? null : JSON.parse(text);
		},
		[name, args]
	);
}

/** A stored Layout of one Explorer tab on `folder`, made the active one. */
async function openInExplorerTab(page, folder) {
	const id = 'explorer-e2e';
	const snapshot = {
		version: 1,
		root: { kind: 'group', id: `${id}-g`, tabIds: [`${id}-t`], activeTabId: `${id}-t` },
		activeGroupId: `${id}-g`,
		tabs: [{ kind: 'explorer', id: `${id}-t`, pinned: false, pane: { id: `${id}-p`, path: folder, historyStack: [folder], historyIndex: 0 } }]
	};
	const now = Date.now();
	await callCore(page, 'commit_layout_cmd', {
		commit: {
			upsert: { id, name: 'Explorer', icon: null, colorJson: null, createdAtUnixMs: now, updatedAtUnixMs: now, snapshotJson: JSON.stringify(snapshot) },
			activeLayoutId: id
		}
	});
	await page.reload();
}

const rowNames = (page) =>
	page.evaluate(() =>
		[...document.querySelectorAll('[role="grid"] [role="row"][data-path]')]
			.sort((a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex')))
			.map((r) => r.querySelector('.details__name-text, input')?.textContent || r.querySelector('input')?.value)
	);
const selectedNames = (page) =>
	page.evaluate(() =>
		[...document.querySelectorAll('[role="row"][aria-selected="true"]')].map((r) => r.getAttribute('data-path').split('/').pop())
	);

async function waitForNames(page, expected, why) {
	await page
		.waitForFunction(
			(names) => {
				const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].sort(
					(a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex'))
				);
				return JSON.stringify(rows.map((r) => r.getAttribute('data-path').split('/').pop())) === JSON.stringify(names);
			},
			expected,
			TIMEOUT
		)
		.catch(async () => assert.fail(`expected rows ${JSON.stringify(expected)}, saw ${JSON.stringify(await rowNames(page))}; ${why()}`));
}


test('the New menu of empty space creates a folder and never replaces an existing file', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-new-items-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'notes.txt'), 'keep me');

	const quorex = await startQuorex([]);
	t.after(quorex.stop);
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	t.after(() => context.close());
	const page = await context.newPage();
	const errors = pageErrors(page);
	const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;

	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await openInExplorerTab(page, folder);
	const files = page.getByRole('region', { name: 'Files' });
	await files.waitFor(TIMEOUT);
	await waitForNames(page, ['notes.txt'], why);

	async function openNew(label) {
		const box = await files.boundingBox();
		await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
		await page.getByRole('menuitem', { name: 'New' }).click();
		await page.getByRole('menuitem', { name: label, exact: true }).click();
	}

	await openNew('Folder');
	const folderName = page.getByPlaceholder('Enter folder name');
	await folderName.fill('reports');
	await page.getByRole('button', { name: 'Create' }).click();
	await waitForNames(page, ['reports', 'notes.txt'], why);
	assert.ok((await stat(path.join(folder, 'reports'))).isDirectory());
	assert.deepEqual(await selectedNames(page), ['reports']);

	await openNew('File');
	const fileName = page.getByPlaceholder('Enter file name');
	await fileName.fill('notes.txt');
	await fileName.press('Enter');
	await page.getByRole('alert').filter({ hasText: 'Path already exists' }).waitFor(TIMEOUT);
	assert.equal(await page.getByRole('alert').filter({ hasText: 'Path already exists' }).textContent(), `Path already exists: ${path.join(folder, 'notes.txt')}`);
	assert.equal(await fileName.inputValue(), 'notes.txt');
	assert.equal(await readFile(path.join(folder, 'notes.txt'), 'utf8'), 'keep me');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});
