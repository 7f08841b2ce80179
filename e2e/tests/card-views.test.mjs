// The card views as a person uses them: Grid tiles with thumbnails, Masonry, the Gallery's filmstrip
// and a Workspace Folder's board, whose cards are dragged between columns.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, readdir, readFile, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openInExplorerTab } from '../lib/explorer.mjs';
import { interfaceModule } from '../lib/interface.mjs';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { pdfWithLines } from '../lib/pdf-writer.mjs';
import { allColumnsView } from '../lib/workspace.mjs';

const TIMEOUT = { timeout: 20_000 };
const STATUS = '7c000000-0000-4000-8000-000000000001';

const browser = sharedBrowser();
// Each test works in a folder of its own and opens it in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const { parseFormula } = await interfaceModule('src/lib/workspace/formula/formula-parser.logic.ts');
let root;
let page;
let why;

before(async () => {
	root = await realpath(await mkdtemp(path.join(tmpdir(), 'quorex-cards-')));
	const pictures = path.join(root, 'pictures');
	await mkdir(pictures);
	// Twelve real JPEGs of different shapes, and one that is not a picture at all.
	for (let i = 1; i <= 12; i++) {
		const size = `${200 + ((i * 53) % 400)}x${200 + ((i * 97) % 400)}`;
		execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `testsrc=size=${size}:rate=1`, '-frames:v', '1', path.join(pictures, `pic-${String(i).padStart(2, '0')}.jpg`)]);
	}
	await writeFile(path.join(pictures, 'broken.jpg'), 'not a picture');
});

after(async () => {
	if (root) await rm(root, { recursive: true, force: true });
});

/** A folder of three texts and two notes under `name`, for one test. */
async function mixedFolder(name) {
	const mixed = path.join(root, name);
	await mkdir(mixed);
	for (const file of ['a.txt', 'b.txt', 'c.txt', 'd.md', 'e.md']) await writeFile(path.join(mixed, file), file);
	return mixed;
}

const panel = () => page.locator('[data-explorer-panel]');
async function chooseView(name) {
	if (!(await panel().isVisible().catch(() => false))) await page.getByRole('button', { name: 'Configure view' }).click();
	await panel().getByRole('button', { name, exact: true }).click();
	await page.getByRole('button', { name: 'Close Configure view' }).click();
}
const selectedTiles = () => page.locator('[data-file-tile][aria-selected="true"]').evaluateAll((els) => els.map((e) => e.dataset.path.split('/').pop()));

test('a folder of pictures shows as Grid tiles with thumbnails, in Masonry and in the Gallery', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	const pictures = path.join(root, 'pictures');
	await openInExplorerTab(page, pictures);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView('Grid');

	// Tiles draw the thumbnails the core wrote into the Artifact Cache (from the file, or from the bytes the
	// answer brought), never the pictures themselves; the undecodable file draws its type icon.
	await page
		.waitForFunction(() => document.querySelectorAll('[data-grid-column-count] [data-file-tile] img').length >= 6 && [...document.querySelectorAll('[data-file-tile] img')].slice(0, 6).every((i) => i.complete && i.naturalWidth > 0), null, TIMEOUT)
		.catch(() => assert.fail(`no thumbnails drawn; ${why()}`));
	const sources = await page.locator('[data-file-tile] img').evaluateAll((imgs) =>
		imgs.map((i) => ({ src: decodeURIComponent(i.getAttribute('src')), longer: Math.max(i.naturalWidth, i.naturalHeight) }))
	);
	const thumbnail = ({ src }) => (src.includes('artifact-cache') && src.includes('thumbnails')) || src.startsWith('data:image/jpeg;base64,');
	assert.ok(sources.every(thumbnail), sources.map((s) => s.src.slice(0, 120)).join('\n'));
	assert.ok(sources.every(({ longer }) => longer <= 256), JSON.stringify(sources.map((s) => s.longer)));
	await page.waitForSelector('[data-file-tile][data-path$="/broken.jpg"] [data-type-icon]', TIMEOUT);

	// Arrows move the selection by one tile and by a row of tiles.
	const columns = Number(await page.locator('[data-grid-column-count]').getAttribute('data-grid-column-count'));
	assert.ok(columns >= 2, `columns ${columns}`);
	const names = await page.locator('[data-file-tile]').evaluateAll((els) => els.map((e) => e.dataset.path.split('/').pop()));
	await page.locator('[data-file-tile]').first().click();
	await page.keyboard.press('ArrowRight');
	assert.deepEqual(await selectedTiles(), [names[1]]);
	await page.keyboard.press('ArrowDown');
	assert.deepEqual(await selectedTiles(), [names[1 + columns]]);

	// Masonry: cards follow each picture's shape.
	await chooseView('Masonry');
	await page.waitForFunction(() => {
		const heights = [...document.querySelectorAll('[data-masonry-column-count] [data-file-tile]')].map((c) => c.style.height);
		return heights.length >= 6 && new Set(heights).size >= 3;
	}, null, TIMEOUT).catch(() => assert.fail(`masonry cards keep one height; ${why()}`));
	assert.ok((await page.locator('[data-masonry-column-count] [data-file-tile] img').count()) > 0);

	// Gallery: a filmstrip click puts that picture on the stage.
	await chooseView('Gallery');
	await page.waitForSelector('[data-gallery-filmstrip] [data-gallery-path]', TIMEOUT);
	await page.locator('[data-gallery-path$="/pic-05.jpg"]').click();
	await page.waitForSelector('[data-destination="gallery"][data-provider]', TIMEOUT);
	await page.waitForFunction(() => [...document.querySelectorAll('[data-destination="gallery"] img')].some((i) => decodeURIComponent(i.src).includes('pic-05.jpg') || i.alt === 'pic-05.jpg'), null, TIMEOUT)
		.catch(() => assert.fail(`the stage does not show pic-05.jpg; ${why()}`));
	await page.keyboard.press('ArrowRight');
	assert.deepEqual(await selectedTiles(), ['pic-06.jpg']);
});

test('grouped Grid and Masonry show each group under a header with its count; a click on it folds its tiles away and back', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	await openInExplorerTab(page, await mixedFolder('grouped'), { viewMode: 'thumbnails', groupBy: 'extension', groupDirection: 'asc', collapsedGroups: [] });
	for (const [view, scroller] of [['Grid', '[data-grid-column-count]'], ['Masonry', '[data-masonry-column-count]']]) {
		if (view === 'Masonry') await chooseView('Masonry');
		const headers = page.locator(`${scroller} button[data-group-id]`);
		await headers.nth(1).waitFor(TIMEOUT).catch(() => assert.fail(`${view}: no group headers; ${why()}`));
		const counts = await headers.evaluateAll((hs) => hs.map((h) => Number(h.lastElementChild.textContent)));
		assert.deepEqual([...counts].sort(), [2, 3], `${view}: group counts ${counts}`);
		await page.waitForFunction((s) => document.querySelectorAll(`${s} [data-file-tile]`).length === 5, scroller, TIMEOUT).catch(() => assert.fail(`${view}: ${why()}`));

		const three = headers.nth(counts.indexOf(3));
		await three.click();
		await page.waitForFunction((s) => document.querySelectorAll(`${s} [data-file-tile]`).length === 2, scroller, TIMEOUT).catch(() => assert.fail(`${view}: the group did not fold; ${why()}`));
		assert.equal(await three.getAttribute('aria-expanded'), 'false');
		await three.click();
		await page.waitForFunction((s) => document.querySelectorAll(`${s} [data-file-tile]`).length === 5, scroller, TIMEOUT).catch(() => assert.fail(`${view}: the group did not unfold; ${why()}`));
		assert.equal(await three.getAttribute('aria-expanded'), 'true');
	}
});

test('a PDF shows its first page in its Grid tile', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	const folder = path.join(root, 'papers');
	await mkdir(folder);
	await writeFile(path.join(folder, 'report.pdf'), pdfWithLines(['FIRST PAGE FIRST PAGE', 'second']));
	await writeFile(path.join(folder, 'notes.txt'), 'notes');
	await openInExplorerTab(page, folder);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView('Grid');
	const picture = page.locator('[data-file-tile][data-path$="/report.pdf"] img.pdf-thumb');
	await picture.waitFor(TIMEOUT).catch(() => assert.fail(`the PDF tile shows no picture; ${why()}`));
	await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await picture.elementHandle(), TIMEOUT);
	// The picture is the first page: white paper with the dark line of text near its top.
	const ink = await picture.evaluate((img) => {
		const canvas = document.createElement('canvas');
		canvas.width = img.naturalWidth;
		canvas.height = img.naturalHeight;
		const context = canvas.getContext('2d');
		context.drawImage(img, 0, 0);
		const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
		let dark = 0;
		let darkInTopQuarter = 0;
		for (let i = 0; i < data.length; i += 4) {
			if (data[i] + data[i + 1] + data[i + 2] < 200) {
				dark++;
				if (i / 4 / canvas.width < canvas.height / 4) darkInTopQuarter++;
			}
		}
		return { dark, darkInTopQuarter, corner: [...data.slice(0, 3)], tall: canvas.height > canvas.width };
	});
	assert.ok(ink.tall && ink.corner.every((c) => c > 240), JSON.stringify(ink));
	assert.ok(ink.dark > 20 && ink.darkInTopQuarter === ink.dark, JSON.stringify(ink));
	// The text file beside it keeps its own provider's picture, not the PDF's.
	assert.equal(await page.locator('[data-file-tile][data-path$="/notes.txt"] img.pdf-thumb').count(), 0);
});

test('video tiles in Masonry take the shape of each video', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	const folder = path.join(root, 'videos');
	await mkdir(folder);
	for (const [name, size] of [['wide', '640x240'], ['square', '320x320'], ['tall', '240x480']])
		execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `testsrc=size=${size}:rate=5`, '-t', '1', '-c:v', 'mpeg4', path.join(folder, `${name}.mp4`)]);
	await openInExplorerTab(page, folder);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView('Masonry');
	await page
		.waitForFunction(() => {
			const heights = [...document.querySelectorAll('[data-masonry-column-count] [data-file-tile]')].map((c) => c.style.height);
			return heights.length === 3 && new Set(heights).size === 3;
		}, null, TIMEOUT)
		.catch(() => assert.fail(`video cards keep one height; ${why()}`));
	assert.equal(await page.locator('[data-masonry-column-count] [data-file-tile] img').count(), 3);
});

test('the Gallery stage goes inactive while a page tab beside it shows the same file', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1400, height: 850 } }));
	const pictures = path.join(root, 'pictures');
	const shown = path.join(pictures, 'pic-03.jpg');
	// Two groups side by side: the pictures in a Gallery, and a page tab on pic-03.jpg in file mode.
	const id = 'gallery-e2e';
	const snapshot = {
		version: 1,
		root: {
			kind: 'branch',
			direction: 'horizontal',
			ratio: 0.6,
			first: { kind: 'group', id: `${id}-l-g`, tabIds: [`${id}-l-t`], activeTabId: `${id}-l-t` },
			second: { kind: 'group', id: `${id}-r-g`, tabIds: [`${id}-r-t`], activeTabId: `${id}-r-t` }
		},
		activeGroupId: `${id}-l-g`,
		tabs: [
			{ kind: 'explorer', id: `${id}-l-t`, pinned: false, pane: { id: `${id}-p`, path: pictures, historyStack: [pictures], historyIndex: 0, viewMode: 'gallery' } },
			{ kind: 'module', id: `${id}-r-t`, pinned: false, module: { id: `${id}-m`, type: 'quorex.module.page-tab', state: { subjectPath: shown, contentMode: 'file' } } }
		]
	};
	const now = Date.now();
	await callCore(page, 'commit_layout_cmd', {
		commit: { upsert: { id, name: 'Gallery', icon: null, colorJson: null, createdAtUnixMs: now, updatedAtUnixMs: now, snapshotJson: JSON.stringify(snapshot) }, activeLayoutId: id }
	});
	await page.reload();
	await page.waitForSelector('[data-gallery-filmstrip] [data-gallery-path]', TIMEOUT).catch(() => assert.fail(`no Gallery; ${why()}`));
	const stage = page.locator('.gallery__stage [data-destination="gallery"]');
	const toolbar = page.locator('.gallery__stage .gallery__toolbar');

	await page.locator('[data-gallery-path$="/pic-02.jpg"]').click();
	await page.waitForFunction(() => document.querySelector('.gallery__stage [data-destination="gallery"]')?.getAttribute('aria-hidden') === null, null, TIMEOUT);
	assert.equal(await toolbar.count(), 1, 'a file no tab shows keeps its toolbar');

	await page.locator('[data-gallery-path$="/pic-03.jpg"]').click();
	await page.waitForFunction(() => document.querySelector('.gallery__stage [data-destination="gallery"]')?.getAttribute('aria-hidden') === 'true', null, TIMEOUT)
		.catch(() => assert.fail(`the stage stays active beside the page tab; ${why()}`));
	assert.equal(await toolbar.count(), 0);
	assert.equal(await stage.evaluate((el) => el.inert), true);
	// The stage still paints the picture.
	await page.waitForFunction(() => [...document.querySelectorAll('.gallery__stage img')].some((i) => i.complete && i.naturalWidth > 0), null, TIMEOUT);
	await page.screenshot({ path: process.env.GALLERY_SCREENSHOT ?? path.join(root, 'gallery-inactive.png') });

	await page.locator('[data-gallery-path$="/pic-04.jpg"]').click();
	await page.waitForFunction(() => document.querySelector('.gallery__stage [data-destination="gallery"]')?.getAttribute('aria-hidden') === null, null, TIMEOUT);
	await toolbar.waitFor(TIMEOUT);
});

test('a board in a Workspace Folder moves a card to Done by mouse, keeps it after a reload, and makes a new page in a column that opens to be written in', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	const folder = path.join(root, 'Tasks');
	await mkdir(folder);
	for (const name of ['alpha.txt', 'beta.txt', 'gamma.txt']) await writeFile(path.join(folder, name), name);
	await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Tasks' });
	await callCore(page, 'create_property_cmd', { workspacePath: folder, propertyId: STATUS, name: STATUS, displayName: 'Status', propertyType: 'status', config: { options: [] } });
	await openInExplorerTab(page, folder);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView('Boards');

	const columnTitles = () => page.locator('[data-board-column]').evaluateAll((cols) => cols.map((c) => c.getAttribute('aria-label')));
	await page.waitForFunction(() => document.querySelectorAll('[data-board-column]').length === 4, null, TIMEOUT).catch(() => assert.fail(`no board; ${why()}`));
	// A new Status property comes with its three options.
	assert.deepEqual(await columnTitles(), ['Not Started', 'In Progress', 'Done', 'No Status']);
	const keys = await page.locator('[data-board-column]').evaluateAll((cols) => cols.map((c) => c.dataset.boardColumn));
	const option = { 'In Progress': keys[1], Done: keys[2] };
	const cardsIn = (key) => page.locator(`[data-board-column="${key}"] [data-file-tile]`).evaluateAll((els) => els.map((e) => e.dataset.path.split('/').pop()));
	assert.deepEqual(await cardsIn('__novalue__'), ['alpha.txt', 'beta.txt', 'gamma.txt']);

	// Drag alpha.txt from "No Status" into "Done" with the mouse.
	const cardLocator = page.locator('[data-board-column="__novalue__"] [data-file-tile][data-path$="/alpha.txt"]');
	await cardLocator.scrollIntoViewIfNeeded();
	const card = await cardLocator.boundingBox();
	await page.locator(`[data-board-column="${option.Done}"]`).scrollIntoViewIfNeeded();
	const target = await page.locator(`[data-board-column="${option.Done}"] [data-dnd-list]`).boundingBox();
	await page.mouse.move(card.x + card.width / 2, card.y + card.height / 2);
	await page.mouse.down();
	await page.mouse.move(card.x + card.width / 2 + 10, card.y + card.height / 2 + 10, { steps: 4 });
	// No hint before the drag; "Drop files here" while the card is over the empty column.
	assert.equal(await page.getByText('Drop files here').count(), 0);
	await page.mouse.move(target.x + target.width / 2, target.y + 30, { steps: 12 });
	await page.locator(`[data-board-column="${option.Done}"]`).getByText('Drop files here').waitFor(TIMEOUT).catch(() => assert.fail(`no drop hint in Done; ${why()}`));
	assert.equal(await page.getByText('Drop files here').count(), 1);
	await page.mouse.up();
	await page.waitForFunction((key) => [...document.querySelectorAll(`[data-board-column="${key}"] [data-file-tile]`)].some((e) => e.dataset.path.endsWith('/alpha.txt')), option.Done, TIMEOUT)
		.catch(() => assert.fail(`alpha.txt did not land in Done; ${why()}`));
	const stored = await callCore(page, 'get_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, 'alpha.txt'), propertyId: STATUS });
	assert.equal(stored?.valueText ?? stored?.selectedOptions?.[0], option.Done, JSON.stringify(stored));

	// A card's "Edit properties" panel edits its visible Workspace properties.
	const beta = page.locator('[data-board-column="__novalue__"] [data-file-tile][data-path$="/beta.txt"]');
	await beta.hover();
	await page.getByRole('button', { name: 'Edit properties for beta.txt' }).click();
	const editor = page.getByRole('dialog', { name: 'Edit properties' });
	await editor.waitFor(TIMEOUT);
	await page.screenshot({ path: process.env.CARDS_SCREENSHOT ?? path.join(root, 'board.png') });
	assert.match(await editor.textContent(), /Status|Show Workspace properties in Configure view to edit them here\./);
	await editor.getByRole('button', { name: 'Close' }).click();

	// After a reload the card is still in Done.
	await page.reload();
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	// The pane comes back on its folder's view; Boards is chosen again if it came back as Details.
	await page.waitForSelector('[data-board-column], [role="grid"] [role="row"][data-path]', TIMEOUT);
	if ((await page.locator('[data-board-column]').count()) === 0) await chooseView('Boards');
	await page.waitForFunction((key) => [...document.querySelectorAll(`[data-board-column="${key}"] [data-file-tile]`)].some((e) => e.dataset.path.endsWith('/alpha.txt')), option.Done, TIMEOUT)
		.catch(() => assert.fail(`alpha.txt left Done after the reload; ${why()}`));

	// "New page" in "In Progress" makes a markdown page there.
	const before = new Set(await readdir(folder));
	await page.getByRole('button', { name: 'New page in In Progress' }).click();
	const dialog = page.getByRole('dialog');
	await dialog.waitFor(TIMEOUT);
	await page.keyboard.type('Plan');
	await page.keyboard.press('Enter');
	let made;
	for (let i = 0; i < 100 && !made; i++) {
		made = (await readdir(folder)).find((n) => n.endsWith('.md') && !before.has(n));
		if (!made) await new Promise((r) => setTimeout(r, 100));
	}
	assert.equal(made, 'Plan.md', `no page was made; ${why()}`);
	let value;
	for (let i = 0; i < 100; i++) {
		value = await callCore(page, 'get_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, made), propertyId: STATUS });
		if ((value?.valueText ?? value?.selectedOptions?.[0]) === option['In Progress']) break;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.equal(value?.valueText ?? value?.selectedOptions?.[0], option['In Progress'], JSON.stringify(value));

	// The page opens in a tab of its own with its editor taking the keys: typed text is saved in it.
	await page.locator('[data-center-tab]').filter({ hasText: 'Plan.md' }).waitFor(TIMEOUT).catch(() => assert.fail(`no tab for the new page; ${why()}`));
	await page
		.waitForFunction(() => !!document.activeElement?.closest('[data-markdown-preview]') && document.activeElement.isContentEditable, undefined, TIMEOUT)
		.catch(async () => assert.fail(`the focus is on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 120))}; ${why()}`));
	await page.keyboard.type('Groceries', { delay: 60 });
	await page.keyboard.press('Control+s');
	let text = '';
	for (let i = 0; i < 100 && !text.includes('Groceries'); i++) {
		text = await readFile(path.join(folder, made), 'utf8');
		if (!text.includes('Groceries')) await new Promise((r) => setTimeout(r, 100));
	}
	assert.match(text, /Groceries/, `Plan.md holds ${JSON.stringify(text)}; ${why()}`);
});

test('a grouped board takes a card dragged into another row and column, writing both values', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1800, height: 900 } }));
	const folder = path.join(root, 'Chores');
	await mkdir(folder);
	for (const name of ['dishes.txt', 'laundry.txt']) await writeFile(path.join(folder, name), name);
	await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Chores' });
	const status = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'status', displayName: 'Status', propertyType: 'status', config: { options: [] } });
	const urgent = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'urgent', displayName: 'Urgent', propertyType: 'boolean', config: {} });
	const view = { ...allColumnsView(['name']), viewMode: 'boards', groupBy: null, groupByProperty: `prop_${urgent.id}` };
	await callCore(page, 'save_workspace_view_cmd', { path: folder, view });
	await openInExplorerTab(page, folder);

	const cell = (row, key) => `[data-dnd-list$=":row:${row}:column:${key}"]`;
	await page.waitForSelector(`${cell('__none__', '__novalue__')} [data-file-tile]`, TIMEOUT).catch(async () =>
		assert.fail(`no grouped board; saw ${await page.locator('[data-dnd-list]').evaluateAll((els) => els.map((e) => e.dataset.dndList))}; ${why()}`)
	);
	// The columns run Not Started, In Progress, Done, No Status in every row.
	const keys = await page.locator('[data-dnd-list*=":row:__true__:column:"]').evaluateAll((els) => els.map((e) => e.dataset.dndList.split(':column:')[1]));
	assert.equal(keys.length, 4, JSON.stringify(keys));
	const done = keys[2];
	assert.deepEqual(await page.locator('.board__row-header').evaluateAll((els) => els.map((e) => e.textContent.replace(/\d+$/, '').trim())), ['Checked', 'Unchecked', 'No Urgent']);

	// Drag dishes.txt from "No Urgent" / "No Status" into "Checked" / "Done" with the mouse.
	const from = await page.locator(`${cell('__none__', '__novalue__')} [data-file-tile][data-path$="/dishes.txt"]`).boundingBox();
	const to = await page.locator(cell('__true__', done)).boundingBox();
	await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
	await page.mouse.down();
	await page.mouse.move(from.x + from.width / 2 + 10, from.y + from.height / 2 + 10, { steps: 4 });
	await page.mouse.move(to.x + to.width / 2, to.y + 20, { steps: 12 });
	await page.mouse.up();
	await page.waitForSelector(`${cell('__true__', done)} [data-file-tile][data-path$="/dishes.txt"]`, TIMEOUT).catch(() => assert.fail(`dishes.txt did not land; ${why()}`));
	const filePath = path.join(folder, 'dishes.txt');
	const read = (propertyId) => callCore(page, 'get_file_property_value_cmd', { workspacePath: folder, filePath, propertyId });
	let statusValue;
	let urgentValue;
	for (let i = 0; i < 50; i++) {
		[statusValue, urgentValue] = await Promise.all([read(status.id), read(urgent.id)]);
		if (urgentValue?.valueBoolean === true) break;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.equal(statusValue?.valueText ?? statusValue?.selectedOptions?.[0], done, JSON.stringify(statusValue));
	assert.equal(urgentValue?.valueBoolean, true, JSON.stringify(urgentValue));
	// laundry.txt stayed where it was.
	assert.equal(await page.locator(`${cell('__none__', '__novalue__')} [data-file-tile][data-path$="/laundry.txt"]`).count(), 1);
});

test('a board card dragged while another program renames its file lands on the file under its new name, in a column and in a grouped board\'s cell', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1800, height: 900 } }));
	for (const grouped of [false, true]) {
		const folder = path.join(root, grouped ? 'Errands-grouped' : 'Errands');
		await mkdir(folder);
		for (const name of ['post.txt', 'shop.txt']) await writeFile(path.join(folder, name), name);
		await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Errands' });
		const status = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'status', displayName: 'Status', propertyType: 'status', config: { options: [] } });
		const urgent = grouped ? await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'urgent', displayName: 'Urgent', propertyType: 'boolean', config: {} }) : null;
		await callCore(page, 'save_workspace_view_cmd', { path: folder, view: { ...allColumnsView(['name']), viewMode: 'boards', ...(urgent ? { groupByProperty: `prop_${urgent.id}` } : {}) } });
		await openInExplorerTab(page, folder);
		const lists = grouped ? '[data-dnd-list*=":row:__true__:column:"]' : '[data-board-column]';
		await page.waitForSelector('[data-file-tile][data-path$="/post.txt"]', TIMEOUT).catch(() => assert.fail(`no card for post.txt; ${why()}`));
		const keys = await page.locator(lists).evaluateAll((els, grouped) => els.map((e) => (grouped ? e.dataset.dndList.split(':column:')[1] : e.dataset.boardColumn)), grouped);
		const done = keys[2];
		const target = grouped ? `[data-dnd-list$=":row:__true__:column:${done}"]` : `[data-board-column="${done}"] [data-dnd-list]`;
		const from = await page.locator('[data-file-tile][data-path$="/post.txt"]').boundingBox();
		const to = await page.locator(target).boundingBox();
		await page.mouse.move(from.x + 30, from.y + from.height / 2);
		await page.mouse.down();
		await page.mouse.move(from.x + 40, from.y + from.height / 2 + 10, { steps: 4 });
		// Renamed by another program while the card is held: its card is drawn again at the new name.
		execFileSync('mv', [path.join(folder, 'post.txt'), path.join(folder, 'posted.txt')]);
		await page.waitForSelector('[data-file-tile][data-path$="/posted.txt"]', TIMEOUT).catch(() => assert.fail(`no card at the new name; ${why()}`));
		await page.mouse.move(to.x + to.width / 2, to.y + 30, { steps: 12 });
		await page.mouse.up();
		await page
			.waitForSelector(`${target.replace(/ \[data-dnd-list\]$/, '')} [data-file-tile][data-path$="/posted.txt"]`, TIMEOUT)
			.catch(async () => assert.fail(`grouped ${grouped}: the card did not land in Done; the board holds ${await page.locator('[data-file-tile]').evaluateAll((els) => els.map((e) => `${e.dataset.path.split('/').pop()} in ${e.closest('[data-dnd-list]')?.dataset.dndList}`))}; ${why()}`));
		const read = (property) => callCore(page, 'get_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, 'posted.txt'), propertyId: property.id });
		let stored;
		for (let i = 0; i < 50 && !(stored && (!urgent || stored.urgent?.valueBoolean)); i++) {
			stored = { status: await read(status), urgent: urgent ? await read(urgent) : null };
			await new Promise((r) => setTimeout(r, 100));
		}
		assert.equal(stored.status?.valueText ?? stored.status?.selectedOptions?.[0], done, JSON.stringify(stored));
		if (urgent) assert.equal(stored.urgent?.valueBoolean, true, JSON.stringify(stored));
	}
});

test('formula results show on Grid tiles and in the card editor as they do in Details cells', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	const folder = path.join(root, 'Prices');
	await mkdir(folder);
	await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Prices' });
	const price = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'price', displayName: 'Price', propertyType: 'number', config: {} });
	const properties = await callCore(page, 'get_properties_cmd', { workspacePath: folder });
	const formula = async (name, source, config = {}) => {
		const parsed = parseFormula(source, properties);
		assert.ok(parsed.ok, source);
		const definition = { version: 1, source: parsed.canonicalSource, ast: parsed.ast, outputType: parsed.outputType, dependencies: parsed.dependencies, layout: {}, viewport: { x: 0, y: 0, zoom: 1 } };
		return callCore(page, 'create_property_cmd', { workspacePath: folder, name: name.toLowerCase(), displayName: name, propertyType: 'formula', config: { ...config, formula: definition } });
	};
	const double = await formula('Double', 'prop("Price") * 2', { displayAs: 'number-currency-usd' });
	const items = await formula('Items', '[prop("Price"), 1, 2, 3, 4]');
	for (const [name, value] of [['cheap.txt', 3], ['dear.txt', 12.5]]) {
		const filePath = path.join(folder, name);
		await writeFile(filePath, name);
		await callCore(page, 'set_file_property_value_cmd', { workspacePath: folder, filePath, filename: name, propertyId: price.id, value: { valueNumber: value } });
	}
	const view = { ...allColumnsView(['name', `prop_${double.id}`, `prop_${items.id}`]), viewMode: 'thumbnails' };
	await callCore(page, 'save_workspace_view_cmd', { path: folder, view });
	await openInExplorerTab(page, folder);

	const caption = (file, property) => `[data-file-tile][data-path$="/${file}"] .captions__value[data-column-id="prop_${property.id}"] .formula-result`;
	const read = (selector) =>
		page.evaluate((s) => {
			const el = document.querySelector(s);
			if (!el) return null;
			const chips = [...el.querySelectorAll('.fr-chip')].map((c) => c.textContent.trim());
			const more = el.querySelector(':scope > .fr-chips > .fr-more')?.textContent.trim();
			return chips.length ? [chips.join(', '), more].filter(Boolean).join(' ') : el.textContent.trim();
		}, selector);
	const expect = async (selector, expected) => {
		await page.waitForFunction(([s, e]) => {
			const el = document.querySelector(s);
			return el && el.getAttribute('data-state') !== 'pending' && (el.querySelector('.fr-chip') ? true : el.textContent.trim() === e);
		}, [selector, expected], TIMEOUT).catch(async () => assert.fail(`${selector}: expected ${expected}, saw ${await read(selector)}; ${why()}`));
		assert.equal(await read(selector), expected);
	};
	// The number keeps the property's dollar prefix; a list shows three chips and the hidden count on a tile.
	await expect(caption('dear.txt', double), '$25');
	await expect(caption('cheap.txt', double), '$6');
	await expect(caption('dear.txt', items), '12.5, 1, 2 +2');

	// The card editor shows the same result at full size: every chip of the list.
	const tile = page.locator('[data-file-tile][data-path$="/dear.txt"]');
	await tile.hover();
	await page.getByRole('button', { name: 'Edit properties for dear.txt' }).click();
	const editor = page.getByRole('dialog', { name: 'Edit properties' });
	await editor.waitFor(TIMEOUT);
	await editor.locator('.formula-result[data-state="list"] .fr-chip').nth(4).waitFor(TIMEOUT).catch(() => assert.fail(`the card editor shows no list result; ${why()}`));
	assert.equal(await editor.locator('.formula-result[data-state="number"]').first().textContent().then((s) => s.trim()), '$25');
	await page.screenshot({ path: process.env.CARDS_FORMULA_SCREENSHOT ?? path.join(root, 'formula-cards.png') });
	await editor.getByRole('button', { name: 'Close' }).click();
});

// A card's "Edit properties" panel with text typed into its Title, in each card view, while another
// program moves the card's file, or a plug-in's rename command the window is not told of renames it;
// and the panel on a card renamed with F2 after its text was entered.
const panelRounds = [
	['Grid', 'thumbnails', 'mv'],
	['Masonry', 'masonry', 'mv'],
	['Board', 'boards', 'mv'],
	['Grid', 'thumbnails', 'F2'],
	['Board', 'boards', 'command']
];
test('text typed into a card\'s Edit properties panel stays in it while another program renames the file, and is saved at the new name, in Grid, Masonry and Board', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	for (const [name, viewMode, mover] of panelRounds) {
		const folder = path.join(root, `Notes-${name}-${mover}`);
		const round = `${name}, renamed by ${mover}`;
		await mkdir(folder);
		for (const file of ['first.txt', 'second.txt']) await writeFile(path.join(folder, file), file);
		await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Notes' });
		const title = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'title', displayName: 'Title', propertyType: 'text', config: {} });
		const status = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'status', displayName: 'Status', propertyType: 'status', config: { options: [] } });
		const view = { ...allColumnsView(['name', `prop_${title.id}`]), viewMode, ...(viewMode === 'boards' ? { groupByProperty: `prop_${status.id}` } : {}) };
		await callCore(page, 'save_workspace_view_cmd', { path: folder, view });
		await openInExplorerTab(page, folder);

		const tile = page.locator('[data-file-tile][data-path$="/first.txt"]');
		await tile.waitFor(TIMEOUT).catch(() => assert.fail(`${round}: no card for first.txt; ${why()}`));
		await tile.hover();
		await page.getByRole('button', { name: 'Edit properties for first.txt' }).click();
		const editor = page.getByRole('dialog', { name: 'Edit properties' });
		await editor.waitFor(TIMEOUT);
		// An empty cell draws no text to click: it is focused and opened with Enter.
		const cell = editor.locator('.inline-cell[aria-label="Title"]');
		await cell.focus();
		await page.keyboard.press('Enter');
		const field = editor.getByRole('textbox', { name: 'Title' });
		await field.waitFor(TIMEOUT).catch(() => assert.fail(`${round}: Enter opened no Title field; ${why()}`));
		await page.keyboard.type('Half', { delay: 40 });

		if (mover === 'mv' || mover === 'command') {
			// The rename command as a plug-in or a flow calls it: the window is told of no rename.
			if (mover === 'mv') execFileSync('mv', [path.join(folder, 'first.txt'), path.join(folder, 'renamed.txt')]);
			else await callCore(page, 'rename_path_cmd', { path: path.join(folder, 'first.txt'), newName: 'renamed.txt' });
			await page.locator('[data-file-tile][data-path$="/renamed.txt"]').waitFor(TIMEOUT).catch(() => assert.fail(`${round}: no card at the new name; ${why()}`));
			await page
				.waitForFunction(() => {
					const input = document.querySelector('[role="dialog"][aria-label="Edit properties"] input[aria-label="Title"]');
					return input?.value === 'Half' && document.activeElement === input;
				}, null, TIMEOUT)
				.catch(async () => assert.fail(`${round}: the panel lost the text typed, it reads ${JSON.stringify(await field.inputValue({ timeout: 1000 }).catch(() => null))} in ${await editor.count()} panel(s); ${why()}`));
		} else {
			// Entered, then the card renamed with F2: the panel stays open on it with the text.
			await page.keyboard.press('Enter');
			await cell.filter({ hasText: 'Half' }).waitFor(TIMEOUT).catch(() => assert.fail(`${round}: Enter left no Half in the cell; ${why()}`));
			await tile.locator('img, [data-type-icon]').first().click();
			await page.keyboard.press('F2');
			await page.getByRole('textbox', { name: 'New name' }).waitFor(TIMEOUT).catch(() => assert.fail(`${round}: F2 opened no name editor; ${why()}`));
			await page.keyboard.type('renamed', { delay: 40 });
			await page.keyboard.press('Enter');
			await page.locator('[data-file-tile][data-path$="/renamed.txt"]').waitFor(TIMEOUT).catch(() => assert.fail(`${round}: no card at the new name; ${why()}`));
			await cell.filter({ hasText: 'Half' }).waitFor(TIMEOUT).catch(async () => assert.fail(`${round}: the panel left the renamed card, ${await editor.count()} panel(s); ${why()}`));
			await cell.focus();
			await page.keyboard.press('Enter');
			await field.waitFor(TIMEOUT);
			await page.keyboard.press('End');
		}
		await page.keyboard.type(' and rest', { delay: 40 });
		await page.keyboard.press('Enter');

		let stored;
		for (let i = 0; i < 100; i++) {
			stored = await callCore(page, 'get_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, 'renamed.txt'), propertyId: title.id }).catch(() => null);
			if (stored?.valueText === 'Half and rest') break;
			await new Promise((r) => setTimeout(r, 100));
		}
		assert.equal(stored?.valueText, 'Half and rest', `${round}: ${JSON.stringify(stored)}; ${why()}`);
		await editor.getByRole('button', { name: 'Close' }).click();

		// After a reload the card's panel shows the text at the new name.
		await page.reload();
		const renamed = page.locator('[data-file-tile][data-path$="/renamed.txt"]');
		await renamed.waitFor(TIMEOUT).catch(() => assert.fail(`${round}: no card for renamed.txt after the reload; ${why()}`));
		await renamed.hover();
		await page.getByRole('button', { name: 'Edit properties for renamed.txt' }).click();
		await cell.filter({ hasText: 'Half and rest' }).waitFor(TIMEOUT)
			.catch(async () => assert.fail(`${round}: after the reload the panel reads ${JSON.stringify(await editor.textContent().catch(() => null))}; ${why()}`));
		await editor.getByRole('button', { name: 'Close' }).click();
	}
});

test('the search typed into a card\'s Status picker stays in it while another program renames the file, and the option it names is chosen at the new name', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	const folder = path.join(root, 'Picked');
	await mkdir(folder);
	for (const file of ['first.txt', 'second.txt']) await writeFile(path.join(folder, file), file);
	await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Picked' });
	const status = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'status', displayName: 'Status', propertyType: 'status', config: { options: [] } });
	await callCore(page, 'save_workspace_view_cmd', { path: folder, view: { ...allColumnsView(['name', `prop_${status.id}`]), viewMode: 'thumbnails' } });
	await openInExplorerTab(page, folder);

	const tile = page.locator('[data-file-tile][data-path$="/first.txt"]');
	await tile.waitFor(TIMEOUT).catch(() => assert.fail(`no card for first.txt; ${why()}`));
	await tile.hover();
	await page.getByRole('button', { name: 'Edit properties for first.txt' }).click();
	const editor = page.getByRole('dialog', { name: 'Edit properties' });
	await editor.waitFor(TIMEOUT);
	const cell = editor.locator('.popover-cell[aria-label="Status"]');
	await cell.focus();
	await page.keyboard.press('Enter');
	const search = page.getByRole('dialog', { name: 'Status' }).getByRole('textbox', { name: 'Search or create...' });
	await search.waitFor(TIMEOUT).catch(() => assert.fail(`Enter opened no Status picker; ${why()}`));
	await page.keyboard.type('Do', { delay: 40 });

	execFileSync('mv', [path.join(folder, 'first.txt'), path.join(folder, 'renamed.txt')]);
	await page.locator('[data-file-tile][data-path$="/renamed.txt"]').waitFor(TIMEOUT).catch(() => assert.fail(`no card at the new name; ${why()}`));
	await page
		.waitForFunction(() => {
			const input = document.querySelector('[role="dialog"][aria-label="Status"] input[aria-label="Search or create..."]');
			return input?.value === 'Do' && document.activeElement === input;
		}, null, TIMEOUT)
		.catch(async () => assert.fail(`the picker lost its search, it reads ${JSON.stringify(await search.inputValue({ timeout: 1000 }).catch(() => null))}; ${why()}`));
	await page.keyboard.type('ne', { delay: 40 });
	await page.keyboard.press('Enter');
	await cell.filter({ hasText: 'Done' }).waitFor(TIMEOUT).catch(async () => assert.fail(`the panel reads ${JSON.stringify(await editor.textContent().catch(() => null))}; ${why()}`));

	let stored;
	for (let i = 0; i < 100; i++) {
		stored = await callCore(page, 'get_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, 'renamed.txt'), propertyId: status.id }).catch(() => null);
		if (stored?.valueText) break;
		await new Promise((r) => setTimeout(r, 100));
	}
	const { options } = (await callCore(page, 'get_properties_cmd', { workspacePath: folder })).find((p) => p.id === status.id).config;
	assert.equal(stored?.valueText, options.find((o) => o.value === 'Done')?.id, `${JSON.stringify(stored)}; ${why()}`);
	await editor.getByRole('button', { name: 'Close' }).click();
});

test('a Grid option flipped in a folder without saved views is kept, with no error, after the panel closes and after a reload', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	await openInExplorerTab(page, await mixedFolder('grid-option'));
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
	await chooseView('Grid');
	const readChrome = async () => {
		if (!(await panel().isVisible().catch(() => false))) await page.getByRole('button', { name: 'Configure view' }).click();
		const state = await panel().getByRole('switch', { name: 'Show card chrome' }).getAttribute('aria-checked');
		await page.getByRole('button', { name: 'Close Configure view' }).click();
		return state;
	};
	assert.equal(await readChrome(), 'true');
	await page.getByRole('button', { name: 'Configure view' }).click();
	await panel().getByRole('switch', { name: 'Show card chrome' }).click();
	await page.waitForTimeout(300);
	assert.deepEqual(await page.locator('.qrx-toast').allInnerTexts(), [], why());
	await page.getByRole('button', { name: 'Close Configure view' }).click();
	assert.equal(await readChrome(), 'false', why());
	await page.reload();
	await page.waitForSelector('[data-file-tile]', TIMEOUT);
	assert.equal(await readChrome(), 'false', why());
});

test('Gallery tiles keep three caption lines, blank ones too, and centre a lone name; Grid tiles show every filled line with option chips', async (t) => {
	({ page, why } = await mainPage({ viewport: { width: 1300, height: 850 } }));
	const folder = path.join(root, 'Captions');
	await mkdir(folder);
	for (const name of ['a.txt', 'b.txt']) await writeFile(path.join(folder, name), name);
	await callCore(page, 'init_workspace_cmd', { path: folder, name: 'Captions' });
	const status = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'status', displayName: 'Status', propertyType: 'select', config: { options: [] } });
	const price = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'price', displayName: 'Price', propertyType: 'number', config: {} });
	const memo = await callCore(page, 'create_property_cmd', { workspacePath: folder, name: 'memo', displayName: 'Memo', propertyType: 'text', config: {} });
	const done = await callCore(page, 'add_property_option_cmd', { workspacePath: folder, propertyId: status.id, value: 'Done' });
	const set = (propertyId, value) => callCore(page, 'set_file_property_value_cmd', { workspacePath: folder, filePath: path.join(folder, 'a.txt'), filename: 'a.txt', propertyId, value });
	await set(status.id, { valueText: done.id });
	await set(price.id, { valueNumber: 3 });
	const columns = ['name', `prop_${status.id}`, `prop_${price.id}`, `prop_${memo.id}`, 'size'];
	const view = (viewMode, ids) => callCore(page, 'save_workspace_view_cmd', { path: folder, view: { ...allColumnsView(ids), viewMode } });
	// Each tile's caption: its alignment and its lines, a blank line read as its column's tooltip.
	const captions = (scope) =>
		page.locator(`${scope} .captions`).evaluateAll((blocks) =>
			blocks.map((b) => ({
				file: ((tile) => tile.dataset.galleryPath ?? tile.dataset.path)(b.closest('[data-gallery-path]') ?? b.closest('[data-path]')),
				align: b.dataset.captionAlign,
				lines: [...b.querySelectorAll('.captions__value')].map((v) => v.querySelector('[data-option-chip]')?.dataset.optionChip ?? (v.textContent.trim() || `(${v.title})`))
			})).map((c) => ({ ...c, file: c.file.split('/').pop() })).sort((x, y) => x.file.localeCompare(y.file))
		);
	const waitFor = async (scope, expected) => {
		const end = Date.now() + 20_000;
		let seen;
		while (Date.now() < end) {
			seen = await captions(scope);
			if (JSON.stringify(seen) === JSON.stringify(expected)) return;
			await page.waitForTimeout(150);
		}
		assert.deepEqual(seen, expected, why());
	};

	await view('gallery', columns);
	await openInExplorerTab(page, folder);
	await waitFor('[data-gallery-filmstrip]', [
		{ file: 'a.txt', align: 'left', lines: ['Done', '3', '(Memo)'] },
		{ file: 'b.txt', align: 'left', lines: ['(Status)', '(Price)', '(Memo)'] }
	]);
	await view('thumbnails', columns);
	await page.reload();
	await waitFor('[data-grid-column-count]', [
		{ file: 'a.txt', align: 'left', lines: ['Done', '3', '5 B'] },
		{ file: 'b.txt', align: 'left', lines: ['5 B'] }
	]);
	await view('gallery', ['name']);
	await page.reload();
	await waitFor('[data-gallery-filmstrip]', [
		{ file: 'a.txt', align: 'center', lines: [] },
		{ file: 'b.txt', align: 'center', lines: [] }
	]);
});
