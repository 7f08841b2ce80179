import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { beforeEach, test } from 'node:test';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openTwoPanes } from '../lib/explorer.mjs';

const TIMEOUT = { timeout: 15_000 };
// Each test drags in folders of its own, opened in place of the panes the last one left.
const mainPage = sharedMainPage(sharedBrowser(), { inPlace: true });
let quorex, page, errors;
const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
const shot = (name) => path.join(process.env.QUOREX_SHOT_DIR ?? tmpdir(), `quorex-${name}.png`);

beforeEach(async () => {
	({ quorex, page, errors } = await mainPage());
});

/** Folders a and b under a fresh root; names ending in "/" are folders. */
async function folders(t, left = [], right = []) {
	const root = await mkdtemp(path.join(tmpdir(), 'quorex-drag-'));
	t.after(() => rm(root, { recursive: true, force: true }));
	const a = path.join(root, 'a');
	const b = path.join(root, 'b');
	for (const [dir, names] of [
		[a, left],
		[b, right]
	]) {
		await mkdir(dir);
		for (const name of names) name.endsWith('/') ? await mkdir(path.join(dir, name)) : await writeFile(path.join(dir, name), name);
	}
	return { a, b };
}

const row = (file) => page.locator(`[role="row"][data-path="${file}"]`);
const shown = (file) => row(file).waitFor(TIMEOUT).catch(() => assert.fail(`${file} is not listed; ${why()}`));
const gone = (file) => row(file).waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail(`${file} is still listed; ${why()}`));

async function until(check, message) {
	for (const end = Date.now() + TIMEOUT.timeout; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) if (check()) return;
	assert.fail(message);
}

const centre = async (locator) => {
	const box = await locator.boundingBox();
	assert.ok(box, 'the element is not drawn');
	return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

/** Presses on `from`, moves the pointer in steps onto `to` (or a point), and waits there; `beforeRelease` runs over the target. */
async function dragTo(from, to, { hold = 100, beforeRelease } = {}) {
	// The pointer goes onto the item once it lies still with nothing over it ("Loading folder…" of its pane).
	await from.hover(TIMEOUT);
	const start = await centre(from);
	const end = typeof to.boundingBox === 'function' ? await centre(to) : to;
	await page.mouse.down();
	await page.mouse.move(start.x + 12, start.y + 3, { steps: 3 });
	await page.mouse.move(end.x, end.y, { steps: 12 });
	await page.waitForTimeout(hold);
	await beforeRelease?.();
	await page.mouse.up();
}

test('a file dragged onto a folder row of the other pane moves into it', async (t) => {
	const { a, b } = await folders(t, ['report.txt', 'stay.txt'], ['inbox/']);
	await openTwoPanes(page, a, b);
	await shown(path.join(a, 'report.txt'));
	await dragTo(row(path.join(a, 'report.txt')), row(path.join(b, 'inbox')), {
		beforeRelease: async () => {
			const ghost = page.locator('[data-file-drag-ghost]');
			await ghost.waitFor(TIMEOUT).catch(() => assert.fail(`no drag ghost; ${why()}`));
			assert.equal((await ghost.textContent()).trim(), 'report.txt');
			await row(path.join(b, 'inbox')).locator('[data-drop-indicator="folder"]').waitFor(TIMEOUT)
				.catch(() => assert.fail(`the folder row shows no drop highlight; ${why()}`));
			await page.screenshot({ path: shot('file-drag') });
		}
	});
	await gone(path.join(a, 'report.txt'));
	await page.locator('[data-file-drag-ghost]').waitFor({ state: 'detached', ...TIMEOUT });
	assert.ok(existsSync(path.join(b, 'inbox', 'report.txt')), 'report.txt is not inside inbox');
	assert.deepEqual((await readdir(a)).sort(), ['stay.txt']);
	// The click that follows the release is eaten: the folder row under it is not selected.
	assert.notEqual(await row(path.join(b, 'inbox')).getAttribute('aria-selected'), 'true');
});

test('files dragged onto the other pane showing an empty folder move into it', async (t) => {
	const { a, b } = await folders(t, ['one.txt', 'two.txt', 'stay.txt'], []);
	await openTwoPanes(page, a, b);
	const pane = page.getByRole('region', { name: 'Files' }).nth(1);
	await pane.getByText('No files found').waitFor(TIMEOUT);
	await row(path.join(a, 'one.txt')).click();
	await row(path.join(a, 'two.txt')).click({ modifiers: ['Control'] });
	await dragTo(row(path.join(a, 'two.txt')), await centre(pane), {
		beforeRelease: () =>
			pane.locator('[data-drop-indicator="pane"]').waitFor(TIMEOUT).catch(() => assert.fail(`the empty pane shows no drop highlight; ${why()}`))
	});
	await shown(path.join(b, 'one.txt'));
	await shown(path.join(b, 'two.txt'));
	assert.deepEqual((await readdir(b)).sort(), ['one.txt', 'two.txt']);
	assert.deepEqual((await readdir(a)).sort(), ['stay.txt']);
});

test('with Ctrl held the dragged file is copied and the ghost shows "+"', async (t) => {
	const { a, b } = await folders(t, ['photo.txt'], ['inbox/']);
	await openTwoPanes(page, a, b);
	await shown(path.join(a, 'photo.txt'));
	await page.keyboard.down('Control');
	try {
		await dragTo(row(path.join(a, 'photo.txt')), row(path.join(b, 'inbox')), {
			beforeRelease: () => page.locator('[data-drag-copy]').waitFor(TIMEOUT).catch(() => assert.fail(`no copy badge; ${why()}`))
		});
	} finally {
		await page.keyboard.up('Control');
	}
	await until(() => existsSync(path.join(b, 'inbox', 'photo.txt')), `no copy inside inbox; ${why()}`);
	assert.ok(existsSync(path.join(a, 'photo.txt')), 'the original is gone');
	await shown(path.join(a, 'photo.txt'));
});

test('a clash opens "File Conflict" and "Keep both (auto-rename)" gives "a (1).txt"', async (t) => {
	const { a, b } = await folders(t, ['a.txt'], ['a.txt']);
	await openTwoPanes(page, a, b);
	await shown(path.join(b, 'a.txt'));
	const pane = page.getByRole('region', { name: 'Files' }).nth(1);
	const box = await pane.boundingBox();
	await dragTo(row(path.join(a, 'a.txt')), { x: box.x + box.width / 2, y: box.y + box.height - 40 });
	const dialog = page.getByRole('dialog').filter({ hasText: 'File Conflict' });
	await dialog.waitFor(TIMEOUT).catch(() => assert.fail(`no conflict dialog; ${why()}`));
	assert.match(await dialog.textContent(), /a\.txt already exists in the destination\./);
	await dialog.getByText('Keep both (auto-rename)').click();
	await shown(path.join(b, 'a (1).txt'));
	await gone(path.join(a, 'a.txt'));
	assert.deepEqual((await readdir(b)).sort(), ['a (1).txt', 'a.txt']);
});

test('a file held over a tab for 500 ms switches to it and drops into its folder', async (t) => {
	const { a, b } = await folders(t, ['note.txt'], ['old.txt']);
	const id = `drag-tabs-${Date.now()}`;
	const tab = (name, folder) => ({
		kind: 'explorer',
		id: `${id}-${name}`,
		pinned: false,
		pane: { id: `${id}-${name}-p`, path: folder, historyStack: [folder], historyIndex: 0 }
	});
	const snapshot = {
		version: 1,
		root: { kind: 'group', id: `${id}-g`, tabIds: [`${id}-a`, `${id}-b`], activeTabId: `${id}-a` },
		activeGroupId: `${id}-g`,
		tabs: [tab('a', a), tab('b', b)]
	};
	const now = Date.now();
	await callCore(page, 'commit_layout_cmd', {
		commit: {
			upsert: { id, name: 'Tabs', icon: null, colorJson: null, createdAtUnixMs: now, updatedAtUnixMs: now, snapshotJson: JSON.stringify(snapshot) },
			activeLayoutId: id
		}
	});
	await page.reload();
	await shown(path.join(a, 'note.txt'));
	const target = page.locator(`[data-center-tab="${id}-b"]`);
	await dragTo(row(path.join(a, 'note.txt')), target, {
		hold: 700,
		beforeRelease: async () => {
			await page.waitForFunction((tabId) => document.querySelector(`[data-center-tab="${tabId}"]`)?.getAttribute('data-active') === 'true', `${id}-b`, TIMEOUT)
				.catch(() => assert.fail(`the hovered tab did not become active; ${why()}`));
			assert.ok(await target.evaluate((el) => el.classList.contains('center-tab--file-drop')), 'the tab shows no drop highlight');
		}
	});
	await shown(path.join(b, 'note.txt'));
	assert.deepEqual((await readdir(b)).sort(), ['note.txt', 'old.txt']);
	assert.deepEqual(await readdir(a), []);
});

// Each view's items, as a person finds them: the tile, card or column row of a path.
const VIEWS = [
	{ mode: 'thumbnails', name: 'Grid', item: (p) => `[data-file-tile][data-path="${p}"]`, folders: true },
	{ mode: 'masonry', name: 'Masonry', item: (p) => `[data-file-tile][data-path="${p}"]`, folders: true },
	{ mode: 'gallery', name: 'Gallery', item: (p) => `[data-gallery-path="${p}"]`, folders: false },
	{ mode: 'column', name: 'Columns', item: (p) => `[data-column-item][data-path="${p}"]`, folders: true }
];

for (const view of VIEWS) {
	test(`in the ${view.name} view a file is dragged onto a folder and into the other pane, each target highlighted`, async (t) => {
		// Sorted after the folder and before note.txt, so even Masonry's tall cards show both at once.
		const { a, b } = await folders(t, ['inbox/', 'first.txt', 'note.txt'], ['old.txt']);
		await openTwoPanes(page, a, b, { l: { viewMode: view.mode } });
		const item = (name) => page.locator(view.item(path.join(a, name))).first();
		await item('note.txt').waitFor(TIMEOUT).catch(() => assert.fail(`no ${view.name} item for note.txt; ${why()}`));
		await shown(path.join(b, 'old.txt'));

		if (view.folders) {
			await dragTo(item('first.txt'), item('inbox'), {
				beforeRelease: async () => {
					await page.locator('[data-file-drag-ghost]').waitFor(TIMEOUT).catch(() => assert.fail(`no drag ghost; ${why()}`));
					await item('inbox').locator('[data-drop-indicator="folder"]').waitFor(TIMEOUT)
						.catch(() => assert.fail(`the folder shows no drop highlight; ${why()}`));
					await page.screenshot({ path: shot(`file-drag-${view.mode}`) });
				}
			});
			await until(() => existsSync(path.join(a, 'inbox', 'first.txt')), `first.txt is not inside inbox; ${why()}`);
			await item('first.txt').waitFor({ state: 'detached', ...TIMEOUT });
		}

		const other = page.getByRole('region', { name: 'Files' }).nth(1);
		const box = await other.boundingBox();
		await dragTo(item('note.txt'), { x: box.x + box.width / 2, y: box.y + box.height - 40 }, {
			beforeRelease: () => other.locator('[data-drop-indicator="pane"]').waitFor(TIMEOUT)
				.catch(() => assert.fail(`the other pane shows no drop highlight; ${why()}`))
		});
		await shown(path.join(b, 'note.txt'));
		await item('note.txt').waitFor({ state: 'detached', ...TIMEOUT });
		assert.deepEqual((await readdir(b)).sort(), ['note.txt', 'old.txt']);
	});
}

test('in the Columns view a file dragged over a column highlights only that column and drops into its folder', async (t) => {
	const { a, b } = await folders(t, ['inner/', 'top.txt'], []);
	await writeFile(path.join(a, 'inner', 'deep.txt'), 'deep');
	await openTwoPanes(page, a, b, { l: { viewMode: 'column' } });
	const item = (p) => page.locator(`[data-column-item][data-path="${p}"]`);
	await item(path.join(a, 'inner')).click();
	await item(path.join(a, 'inner', 'deep.txt')).waitFor(TIMEOUT).catch(() => assert.fail(`the inner column is not shown; ${why()}`));
	const column = (p) => page.locator(`.column-list[data-column-path="${p}"]`);
	// The strip scrolls the last column into view: the pointer goes to the first column's visible part.
	const first = await column(a).boundingBox();
	const strip = await page.locator('.column-view').boundingBox();
	const left = Math.max(first.x, strip.x);
	const right = Math.min(first.x + first.width, strip.x + strip.width);
	assert.ok(right - left > 20, 'the first column is scrolled out of sight');
	await dragTo(item(path.join(a, 'inner', 'deep.txt')), { x: (left + right) / 2, y: first.y + first.height - 30 }, {
		beforeRelease: async () => {
			await column(a).locator('[data-drop-indicator="pane"]').waitFor(TIMEOUT)
				.catch(() => assert.fail(`the first column shows no drop highlight; ${why()}`));
			assert.equal(await column(path.join(a, 'inner')).locator('[data-drop-indicator]').count(), 0, 'the column the file came from is highlighted too');
		}
	});
	await until(() => existsSync(path.join(a, 'deep.txt')), `deep.txt did not move up; ${why()}`);
	assert.deepEqual(await readdir(path.join(a, 'inner')), []);
});

test('in the Columns view a press held while a file appears in its folder still drags with the ghost', async (t) => {
	const { a, b } = await folders(t, ['held.txt'], ['old.txt']);
	await openTwoPanes(page, a, b, { l: { viewMode: 'column' } });
	const item = (name) => page.locator(`[data-column-item][data-path="${path.join(a, name)}"]`);
	await item('held.txt').hover(TIMEOUT);
	const start = await centre(item('held.txt'));
	await page.mouse.down();
	// The folder changes under the held button: its column reads it again and draws its items anew.
	await writeFile(path.join(a, 'arrived.txt'), 'new');
	await item('arrived.txt').waitFor(TIMEOUT).catch(() => assert.fail(`arrived.txt is not listed; ${why()}`));
	await page.mouse.move(start.x + 40, start.y + 10, { steps: 8 });
	await page.locator('[data-file-drag-ghost]').waitFor(TIMEOUT).catch(() => assert.fail(`no drag ghost; ${why()}`));
	assert.equal((await page.locator('[data-file-drag-ghost]').textContent()).trim(), 'held.txt');
	await page.keyboard.press('Escape');
	await page.mouse.up();
	await page.locator('[data-file-drag-ghost]').waitFor({ state: 'detached', ...TIMEOUT });
	assert.ok(existsSync(path.join(a, 'held.txt')), 'the cancelled drag moved held.txt');
});

test('a file dragged from the list onto a Calendar pane highlights it and moves into its folder', async (t) => {
	const { a, b } = await folders(t, ['dated.txt'], ['old.txt']);
	await openTwoPanes(page, a, b, { r: { viewMode: 'calendar' } });
	await shown(path.join(a, 'dated.txt'));
	const calendar = page.locator('.calendar-view');
	await calendar.waitFor(TIMEOUT).catch(() => assert.fail(`no Calendar; ${why()}`));
	const box = await calendar.boundingBox();
	await dragTo(row(path.join(a, 'dated.txt')), { x: box.x + box.width / 2, y: box.y + box.height / 2 }, {
		beforeRelease: () => calendar.locator('[data-drop-indicator="pane"]').waitFor(TIMEOUT)
			.catch(() => assert.fail(`the Calendar shows no drop highlight; ${why()}`))
	});
	await gone(path.join(a, 'dated.txt'));
	await until(() => existsSync(path.join(b, 'dated.txt')), `dated.txt did not move; ${why()}`);
});
