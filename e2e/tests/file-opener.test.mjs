// Opening files as a person does: started with a folder and a path that does not exist, then
// double-clicking files of that folder. The desktop's applications are only a recorder made the
// default for text in a temporary mimeapps.list, so what the program opens is known.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pageErrors } from '../lib/page.mjs';
import { launchBrowser, startQuorex } from '../lib/quorex.mjs';
import { waitForNames } from '../lib/explorer.mjs';

const TIMEOUT = { timeout: 15_000 };

let root;
let folder;
let opened;
let page;
let why;
let quorex;
let browser;

const openedLog = () => path.join(root, 'opened.log');
const openedPaths = () => (existsSync(openedLog()) ? readFileSync(openedLog(), 'utf8').split('\n').filter(Boolean) : []);

async function waitUntil(check, message) {
	const end = Date.now() + 15_000;
	while (Date.now() < end) {
		if (check()) return;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.fail(`${message}; ${why()}`);
}

before(async () => {
	root = await mkdtemp(path.join(tmpdir(), 'quorex-opener-'));
	folder = path.join(root, 'files');
	await mkdir(folder);
	await writeFile(path.join(folder, 'notes.txt'), 'hello\n');
	// Each would leave a marker if it were run.
	await writeFile(path.join(folder, 'run.sh'), `#!/bin/sh\ntouch '${root}/ran-script'\n`);
	await chmod(path.join(folder, 'run.sh'), 0o755);
	await writeFile(path.join(folder, 'launch.desktop'), `[Desktop Entry]\nType=Application\nName=Launch\nExec=touch ${root}/ran-desktop\n`);
	await chmod(path.join(folder, 'launch.desktop'), 0o755);
	await writeFile(path.join(folder, 'blob.qrxdata'), Buffer.from([0, 1, 2, 3, 255, 254, 0, 7]));
	// The recorder: the default application for text, writing down each file it is given.
	await writeFile(path.join(root, 'recorder.sh'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog()}'\n`);
	await chmod(path.join(root, 'recorder.sh'), 0o755);

	quorex = await startQuorex([folder, path.join(root, 'missing.txt')], {
		prepare: async (dirs) => {
			await writeFile(path.join(dirs.QUOREX_HOME, 'profile.json'), JSON.stringify({ documentVersion: 1, profileEpoch: 2 }));
			const apps = path.join(dirs.XDG_DATA_HOME, 'applications');
			await mkdir(apps, { recursive: true });
			await writeFile(
				path.join(apps, 'quorex-recorder.desktop'),
				`[Desktop Entry]\nType=Application\nName=Recorder\nExec=${path.join(root, 'recorder.sh')} %f\nMimeType=text/plain;\n`
			);
			await writeFile(path.join(dirs.XDG_CONFIG_HOME, 'mimeapps.list'), '[Default Applications]\ntext/plain=quorex-recorder.desktop\n');
			// The system's types, but none of its applications.
			const shared = path.join(root, 'shared');
			await mkdir(shared);
			await symlink('/usr/share/mime', path.join(shared, 'mime'));
			dirs.XDG_DATA_DIRS = shared;
		}
	});
	browser = await launchBrowser();
	const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
	page = await context.newPage();
	const errors = pageErrors(page);
	why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	await page.goto(quorex.url);
	opened = { context };
});

after(async () => {
	await opened?.context.close();
	await browser?.close();
	await quorex?.stop();
	await rm(root, { recursive: true, force: true });
});

const row = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);
// A file opened in a Page tab hides the Explorer: its tab is clicked first.
const showExplorer = () => page.locator('[data-center-tab][data-tab-kind="explorer"] [role="tab"]').first().click();

test('started with a folder and a missing path, the folder opens and no toast shows', async () => {
	await waitForNames(page, ['blob.qrxdata', 'launch.desktop', 'notes.txt', 'run.sh'], why);
	// The intake has reported by the time the folder shows; give a late toast a moment anyway.
	await page.waitForTimeout(1000);
	assert.deepEqual(await page.locator('.qrx-toast').allTextContents(), [], why());
});

const fileModeTab = () => page.locator('[data-page-tab][data-page-tab-mode="file"]');

// A double-click on a text file opens its Page tab in File mode, where the text preview shows it;
// no other program is given the file.
test('a double-click on a text file opens its Page tab in File mode with the file shown', async () => {
	await row('notes.txt').dblclick();
	await fileModeTab()
		.locator('.cm-content')
		.getByText('hello')
		.first()
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`no Page tab shows notes.txt; ${why()}`));
	const title = await page.locator('[data-center-tab][data-active="true"]').first().innerText().catch(() => '');
	assert.match(title, /notes/, `the active tab is titled ${JSON.stringify(title)}`);
	assert.equal(openedPaths().includes(path.join(folder, 'notes.txt')), false, 'the default application was given notes.txt');
});

test('text typed in the Page tab marks its tab "Unsaved changes" until it is saved', async () => {
	const tab = page.locator('[data-center-tab][data-active="true"]').first();
	const dot = tab.getByLabel('Unsaved changes');
	assert.equal(await dot.count(), 0, 'a clean tab shows no dot');
	await fileModeTab().locator('.cm-content').click();
	await page.keyboard.press('Control+End');
	await page.keyboard.type('more', { delay: 50 });
	await dot.waitFor(TIMEOUT).catch(async () => assert.fail(`no "Unsaved changes" dot on the tab ${await page.screenshot({ path: "/tmp/dot.png" }) && ""} ${await tab.innerHTML()}; ${why()}`));
	await page.keyboard.press('Control+s');
	await waitUntil(() => readFileSync(path.join(folder, 'notes.txt'), 'utf8') === 'hello\nmore', 'the file was not saved');
	await dot.waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail(`the dot stayed after the save; ${why()}`));
});

test('a double-click on an executable script or a desktop entry runs neither', async () => {
	await showExplorer();
	await row('run.sh').dblclick();
	// The script's Page tab hides the Explorer when it opens: it is waited for before the
	// Explorer's tab is clicked again.
	await fileModeTab()
		.locator('.cm-content')
		.getByText('ran-script')
		.first()
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`no Page tab shows run.sh; ${why()}`));
	await showExplorer();
	await row('launch.desktop').dblclick();
	// Both are text documents: the script shows in the text preview, the entry goes to the text
	// application; nothing runs either.
	await waitUntil(() => openedPaths().includes(path.join(folder, 'launch.desktop')), `the entry did not reach the text application (${openedPaths().join(', ')})`);
	await page.waitForTimeout(500);
	assert.equal(existsSync(path.join(root, 'ran-script')), false, 'the script was run');
	assert.equal(existsSync(path.join(root, 'ran-desktop')), false, 'the desktop entry was run');
});

test('a double-click on a file no application opens shows why in an error toast', async () => {
	await showExplorer();
	await row('blob.qrxdata').dblclick();
	const toast = page.locator('.qrx-toast--error');
	await toast.waitFor(TIMEOUT).catch(() => assert.fail(`no error toast after a failed open; ${why()}`));
	const message = (await toast.locator('.qrx-toast__message').textContent()).trim();
	// The shell's own message: which file, and the desktop's reason.
	assert.match(message, new RegExp(`^Failed to open ${path.join(folder, 'blob.qrxdata').replace(/[.]/g, '\\.')}: .+`));
	if (process.env.QUOREX_E2E_SCREENSHOT) {
		await page.waitForTimeout(800); // the toast slides in
		await page.screenshot({ path: process.env.QUOREX_E2E_SCREENSHOT });
	}
});
