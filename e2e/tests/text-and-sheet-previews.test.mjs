// The File panel's text, spreadsheet and HTML previews on files the test makes: a text file saved
// with Ctrl+S keeps its CR LF, a workbook written by exceljs shows its cells and saves an edit,
// CSV and TSV keep their separators, and an HTML page's script never runs in its frame. An edit in a
// workbook recalculates the sum that depends on it, on screen and in the saved file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { deflateSync } from 'node:zlib';
import { sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const ExcelJS = createRequire(path.join(here, '../../ui/package.json'))('exceljs');
const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };
const shots = process.env.QUOREX_SCREENSHOT_DIR ?? tmpdir();

/** A plain red PNG of the size. */
function redPng(width, height) {
	const crcTable = Array.from({ length: 256 }, (_, n) => {
		let c = n;
		for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
		return c >>> 0;
	});
	const crc = (bytes) => {
		let c = 0xffffffff;
		for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
		return (c ^ 0xffffffff) >>> 0;
	};
	const chunk = (type, data) => {
		const head = Buffer.alloc(8);
		head.writeUInt32BE(data.length, 0);
		head.write(type, 4, 'ascii');
		const sum = Buffer.alloc(4);
		sum.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
		return Buffer.concat([head, data, sum]);
	};
	const header = Buffer.alloc(13);
	header.writeUInt32BE(width, 0);
	header.writeUInt32BE(height, 4);
	header.set([8, 2, 0, 0, 0], 8);
	const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, Buffer.from([255, 0, 0]))]);
	const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
	return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}

const NAMES = ['book.xlsx', 'budget.xlsx', 'data.csv', 'data.tsv', 'note.txt', 'page.html', 'red.png'];
let dir;
before(async () => {
	dir = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-previews-'));
	await writeFile(path.join(dir, 'note.txt'), 'hello\r\nworld\r\n');
	const workbook = new ExcelJS.Workbook();
	const sheet = workbook.addWorksheet('Prices');
	sheet.addRow(['Item', 'Price']);
	sheet.addRow(['Pen', 3]);
	sheet.addRow(['Ink', 7]);
	workbook.addWorksheet('Notes').addRow(['Keep me']);
	await workbook.xlsx.writeFile(path.join(dir, 'book.xlsx'));
	const budget = new ExcelJS.Workbook();
	const amounts = budget.addWorksheet('Budget');
	amounts.addRow(['Item', 'Amount']);
	amounts.addRow(['Rent', 1200]);
	amounts.addRow(['Food', 350]);
	amounts.addRow(['Total', { formula: 'SUM(B2:B3)', result: 1550 }]);
	amounts.addRow(['Unknown', { formula: 'NOSUCHFUNCTION(B2)', result: 7 }]);
	await budget.xlsx.writeFile(path.join(dir, 'budget.xlsx'));
	await writeFile(path.join(dir, 'data.csv'), 'name,count\nfirst,1\n');
	await writeFile(path.join(dir, 'data.tsv'), 'name\tcount\nfirst\t1\n');
	await writeFile(path.join(dir, 'red.png'), redPng(24, 12));
	await writeFile(
		path.join(dir, 'page.html'),
		'<!doctype html><html><head><title>t</title></head><body><p id="p">Original text</p><img id="pic" src="red.png">' +
			'<script>document.getElementById("p").textContent = "Rewritten by script";</script></body></html>'
	);
});
after(() => rm(dir, { recursive: true, force: true }));

/** A part of a saved XLSX, read by the unzip program rather than by the code under test. */
const xlsxPart = (file, part) => execFileSync('unzip', ['-p', file, part], { encoding: 'utf8' });

const select = (page, name) => page.locator(`[role="grid"] [role="row"][data-path="${path.join(dir, name)}"] .details__name-text`).click();

async function waitForFile(file, check, what) {
	let text = '';
	for (let i = 0; i < 100; i++) {
		text = await readFile(file, 'utf8');
		if (check(text)) return text;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.fail(`${what}: the file holds ${JSON.stringify(text)}`);
}

test('text, workbook, CSV, TSV and HTML previews in the File panel', async (t) => {
	const { page, why } = await mainPage();
	await openInExplorerTab(page, dir, { viewMode: 'details' });
	await waitForNames(page, NAMES, why);
	const panel = page.locator('[data-module="preview"]');

	// A text file: typed text reaches the disk with Ctrl+S, its CR LF kept.
	await select(page, 'note.txt');
	const editor = panel.locator('[data-text-preview] .cm-content');
	await editor.waitFor(TIMEOUT).catch(() => assert.fail(`no text editor; ${why()}`));
	await page.waitForFunction(() => document.querySelector('[data-module="preview"] .cm-content')?.textContent.includes('world'), undefined, TIMEOUT);
	await editor.click();
	await page.keyboard.press('Control+End');
	await page.keyboard.type('typed');
	await page.keyboard.press('Control+s');
	await waitForFile(path.join(dir, 'note.txt'), (text) => text === 'hello\r\nworld\r\ntyped', 'the typed text with CR LF');
	// Ctrl+S saves from anywhere in the window, here with the focus on the file's row.
	await page.keyboard.type(' more');
	await panel.getByText('Unsaved').waitFor(TIMEOUT).catch(() => assert.fail(`no unsaved mark; ${why()}`));
	await page.locator(`[role="row"][data-path="${path.join(dir, 'note.txt')}"] .details__name-text`).click();
	await page.keyboard.press('Control+s');
	await waitForFile(path.join(dir, 'note.txt'), (text) => text === 'hello\r\nworld\r\ntyped more', 'the text saved from the row');
	await panel.getByText('Unsaved').waitFor({ state: 'detached', ...TIMEOUT });
	await page.screenshot({ path: path.join(shots, 'quorex-text-preview.png') });

	// A workbook made by exceljs shows its cells; B2 edited and saved reads back, the other sheet kept.
	await select(page, 'book.xlsx');
	const b2 = panel.getByLabel('Row 1, Price');
	await b2.waitFor(TIMEOUT).catch(() => assert.fail(`no workbook grid; ${why()}`));
	assert.equal(await b2.inputValue(), '3');
	assert.equal(await panel.getByLabel('Row 2, Item').inputValue(), 'Ink');
	assert.deepEqual(await panel.getByRole('tablist', { name: 'Workbook sheets' }).getByRole('tab').allTextContents(), ['Prices', 'Notes']);
	await b2.fill('99');
	await page.keyboard.press('Control+s');
	// The first save of a workbook says what a rewrite drops.
	const dialog = page.getByRole('dialog').filter({ hasText: 'charts, pivot tables and macros' });
	await dialog.waitFor(TIMEOUT).catch(() => assert.fail(`no rewrite warning; ${why()}`));
	await page.screenshot({ path: path.join(shots, 'quorex-workbook-warning.png') });
	await dialog.getByRole('button', { name: 'Save' }).click();
	let value;
	for (let i = 0; i < 100 && value !== 99; i++) {
		await new Promise((r) => setTimeout(r, 100));
		const back = new ExcelJS.Workbook();
		await back.xlsx.readFile(path.join(dir, 'book.xlsx')).catch(() => {});
		value = back.getWorksheet('Prices')?.getCell('B2').value;
		if (value === 99) assert.equal(back.getWorksheet('Notes').getCell('A1').value, 'Keep me');
	}
	assert.equal(value, 99, why());
	await page.screenshot({ path: path.join(shots, 'quorex-workbook-preview.png') });

	// CSV and TSV save with their own separators.
	for (const [name, separator] of [
		['data.csv', ','],
		['data.tsv', '\t']
	]) {
		await select(page, name);
		const cell = panel.getByLabel('Row 1, count');
		await cell.waitFor(TIMEOUT).catch(() => assert.fail(`no grid for ${name}; ${why()}`));
		await cell.fill('2');
		await page.keyboard.press('Control+s');
		await waitForFile(path.join(dir, name), (text) => text === `name${separator}count\nfirst${separator}2\n`, `${name} with its separator`);
	}

	// An HTML page's script would rewrite its paragraph; in the frame it never runs, and the page
	// cannot reach into the frame's document. The relative image still shows.
	await select(page, 'page.html');
	const frameElement = panel.locator('iframe[title="Rendered preview of page.html"]');
	await frameElement.waitFor(TIMEOUT).catch(() => assert.fail(`no rendered frame; ${why()}`));
	assert.equal(await frameElement.getAttribute('sandbox'), '');
	const frame = await (await frameElement.elementHandle()).contentFrame();
	await frame.waitForSelector('#p', TIMEOUT);
	await frame.waitForFunction(() => document.getElementById('pic')?.naturalWidth === 24, undefined, TIMEOUT).catch(() => assert.fail(`the relative image did not load; ${why()}`));
	assert.equal(await frame.locator('#p').textContent(), 'Original text');
	const reach = await page.evaluate(() => {
		const iframe = document.querySelector('iframe[title="Rendered preview of page.html"]');
		try {
			return iframe.contentDocument === null && iframe.contentWindow.document === undefined ? 'blocked' : 'readable';
		} catch {
			return 'blocked';
		}
	});
	assert.equal(reach, 'blocked');
	await page.screenshot({ path: path.join(shots, 'quorex-html-preview.png') });
});

test('a text file being edited in its tab follows its file renamed by another program while no pane shows its folder', async (t) => {
	const { page, why } = await mainPage();
	const base = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-renamed-'));
	t.after(() => rm(base, { recursive: true, force: true }));
	const folder = path.join(base, 'docs');
	await mkdir(folder);
	await writeFile(path.join(folder, 'plan.txt'), 'one\ntwo\n');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await page.locator(`[role="row"][data-path="${path.join(folder, 'plan.txt')}"] .details__name-text`).dblclick();
	const tab = (name) => page.locator('[data-center-tab]').filter({ hasText: name });
	const editor = page.locator('[data-module="page-tab"] [data-text-preview] .cm-content');
	await editor.waitFor(TIMEOUT).catch(() => assert.fail(`no text editor in the tab; ${why()}`));
	await page.waitForFunction(() => document.querySelector('[data-module="page-tab"] .cm-content')?.textContent.includes('two'), undefined, TIMEOUT);
	await editor.click();
	await page.keyboard.press('Control+End');
	await page.keyboard.type('typed', { delay: 40 });
	// The folder's tab goes up a level: no pane shows the file's folder now.
	await tab(path.basename(folder)).click();
	await page.getByRole('button', { name: /Up|Parent/ }).first().click();
	await page.locator(`[role="row"][data-path="${folder}"]`).waitFor(TIMEOUT);
	await tab('plan.txt').click();
	await rename(path.join(folder, 'plan.txt'), path.join(folder, 'renamed.txt'));
	await tab('renamed.txt').waitFor(TIMEOUT).catch(() => assert.fail(`the tab did not follow the rename; ${why()}`));
	await editor.click();
	await page.keyboard.press('Control+End');
	await page.keyboard.type(' more', { delay: 40 });
	await page.keyboard.press('Control+s');
	await waitForFile(path.join(folder, 'renamed.txt'), (text) => text === 'one\ntwo\ntyped more', 'the typed text at the new name');
	assert.deepEqual(await readdir(folder), ['renamed.txt'], 'nothing is written at the old name');
});

test('a file with mixed or lone-CR line breaks, typed into and saved, keeps every other line\'s break, byte for byte', async (t) => {
	const { page, why } = await mainPage();
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-breaks-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const files = [
		['mixed.txt', 'one\r\ntwo\nthree\r\n', 'one\r\ntwo!\nthree\r\n'],
		['old-mac.txt', 'one\rtwo\rthree', 'one\rtwo!\rthree']
	];
	for (const [name, bytes] of files) await writeFile(path.join(folder, name), bytes);
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	const editor = page.locator('[data-module="page-tab"] [data-text-preview] .cm-content');
	for (const [name, , saved] of files) {
		await page.locator(`[role="row"][data-path="${path.join(folder, name)}"] .details__name-text`).dblclick();
		await page.waitForFunction(() => document.querySelector('[data-module="page-tab"] [data-text-preview] .cm-content')?.textContent.includes('three'), undefined, TIMEOUT)
			.catch(() => assert.fail(`${name} is not in the editor; ${why()}`));
		await editor.locator('.cm-line').nth(1).click();
		await page.keyboard.press('End');
		await page.keyboard.type('!', { delay: 60 });
		await page.keyboard.press('Control+s');
		await waitForFile(path.join(folder, name), (text) => text === saved, `${name} as saved`);
		await page.locator('[data-center-tab]').filter({ hasText: path.basename(folder) }).click();
	}
});

test('a text file over the edit limit shows its first lines read-only and names the limit', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-big-text-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const big = path.join(folder, 'big.log');
	await writeFile(big, Array.from({ length: 60_000 }, (_, i) => `line ${i + 1} of the long log`).join('\n'));
	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['big.log'], why);
	await page.locator(`[role="grid"] [role="row"][data-path="${big}"] .details__name-text`).click();
	const panel = page.locator('[data-module="preview"]');
	const notice = panel.locator('[data-preview-status="too-large-head"]');
	await notice.waitFor(TIMEOUT).catch(() => assert.fail(`no notice of the limit; ${why()}`));
	assert.match((await notice.textContent()).trim(), /^File too large to edit: 1\.\d MB exceeds the 1\.0 MB limit\. Its first lines are shown read-only\.$/);
	await page.waitForFunction(() => document.querySelector('[data-module="preview"] .cm-content')?.textContent.includes('line 1 of the long log'), undefined, TIMEOUT)
		.catch(() => assert.fail(`the first lines are not shown; ${why()}`));
	// Typing changes nothing there.
	await panel.locator('.cm-line').first().click();
	await page.keyboard.press('Home');
	await page.keyboard.type('typed', { delay: 20 });
	assert.equal(await panel.locator('.cm-line').first().textContent(), 'line 1 of the long log', 'the lines can be edited');
	assert.equal(await panel.getByText('Unsaved').count(), 0);
});

test('a workbook edit recalculates the sum that depends on it, on screen and in the saved file', async (t) => {
	const { page, why } = await mainPage();
	await openInExplorerTab(page, dir, { viewMode: 'details' });
	await waitForNames(page, NAMES, why);
	const panel = page.locator('[data-module="preview"]');
	await select(page, 'budget.xlsx');
	const rent = panel.getByLabel('Row 1, Amount');
	const total = panel.getByLabel('Row 3, Amount');
	await rent.waitFor(TIMEOUT).catch(() => assert.fail(`no workbook grid; ${why()}`));
	assert.equal(await total.inputValue(), '1550');
	await rent.click();
	await page.keyboard.press('Control+a');
	await page.keyboard.type('1300', { delay: 40 });
	await page.waitForFunction(() => document.querySelector('[aria-label="Row 3, Amount"]')?.value === '1650', undefined, TIMEOUT).catch(async () =>
		assert.fail(`the total shows ${await total.inputValue()}; ${why()}`)
	);
	// A formula that cannot be worked out here is marked as possibly out of date; the sum is not.
	const title = (cell) => cell.evaluate((input) => input.closest('td').title);
	assert.match(await title(panel.getByLabel('Row 4, Amount')), /^Not recalculated/);
	assert.equal(await title(total), '');
	await page.screenshot({ path: path.join(shots, 'quorex-workbook-recalculated.png') });
	await page.keyboard.press('Control+s');
	const dialog = page.getByRole('dialog').filter({ hasText: 'charts, pivot tables and macros' });
	await dialog.waitFor(TIMEOUT).catch(() => assert.fail(`no rewrite warning; ${why()}`));
	await dialog.getByRole('button', { name: 'Save' }).click();
	const file = path.join(dir, 'budget.xlsx');
	let sheet = '';
	for (let i = 0; i < 100 && !sheet.includes('<v>1300</v>'); i++) {
		await new Promise((r) => setTimeout(r, 100));
		sheet = xlsxPart(file, 'xl/worksheets/sheet1.xml');
	}
	assert.match(sheet, /<c r="B4"[^>]*><f>SUM\(B2:B3\)<\/f><v>1650<\/v><\/c>/, why());
	assert.match(xlsxPart(file, 'xl/workbook.xml'), /<calcPr[^>]*fullCalcOnLoad="1"/);
});

test('a font preview keeps its sections apart when Pangrams opens', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-font-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const font = path.join(folder, 'Sample.var.ttf');
	await writeFile(font, await readFile('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'));
	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['Sample.var.ttf'], why);
	await page.locator(`[role="grid"] [role="row"][data-path="${font}"] .details__name-text`).click();
	const preview = page.locator('[data-module="preview"] [data-font-preview]');
	await preview.getByText('Pangrams').waitFor(TIMEOUT).catch(() => assert.fail(`no font preview; ${why()}`));
	assert.equal(await preview.getByText('TTF Font File', { exact: true }).count(), 1);
	await preview.getByText('Pangrams').click();
	await preview.getByText('Sphinx of black quartz, judge my vow').waitFor(TIMEOUT);
	// Each section is as tall as what it holds, so none runs over the next.
	const sizes = await preview.evaluate((root) => [...root.children].map((child) => ({ box: child.clientHeight, content: child.scrollHeight })));
	for (const [i, { box, content }] of sizes.entries()) assert.ok(content <= box + 1, `item ${i} holds ${content} px in a ${box} px box: ${JSON.stringify(sizes)}`);
	await page.screenshot({ path: path.join(shots, 'quorex-font-preview.png') });
});

test('keys typed on in the File panel while another program renames the file all reach it: a text file, a spreadsheet cell and a note', async (t) => {
	const { page, why } = await mainPage();
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-typed-rename-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const panel = page.locator('[data-module="preview"]');
	const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
	const cases = [
		{
			name: 'plan.txt',
			text: 'first line\n',
			focus: async () => {
				await panel.locator('[data-text-preview] .cm-line').first().click();
				await page.keyboard.press('End');
			},
			before: ' ab',
			after: ['cdefgh', 'Enter', 'next'],
			saved: 'first line abcdefgh\nnext\n'
		},
		{
			name: 'data.csv',
			text: 'name,qty\napple,3\npear,5\n',
			focus: async () => {
				await panel.getByLabel('Row 2, name').click();
				await page.keyboard.press('Control+a');
			},
			before: 'pe',
			after: ['ar!'],
			saved: 'name,qty\napple,3\npear!,5\n'
		},
		{
			name: 'note.md',
			text: '# Head\n\nbody\n',
			focus: async () => {
				await panel.getByText('body', { exact: true }).click();
				await page.keyboard.press('End');
			},
			before: ' ab',
			after: ['cdefgh'],
			saved: '# Head\n\nbody abcdefgh\n'
		}
	];
	for (const c of cases) await writeFile(path.join(folder, c.name), c.text);
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, cases.map((c) => c.name).sort(), why);
	for (const c of cases) {
		await page.locator(`[role="grid"] [role="row"][data-path="${path.join(folder, c.name)}"] .details__name-text`).click();
		await panel.getByText(c.text.split('\n')[0].split(',')[0], { exact: false }).first().waitFor(TIMEOUT).catch(() => {});
		await c.focus().catch((e) => assert.fail(`${c.name}: no editor (${e.message}); ${why()}`));
		for (const key of c.before) {
			await page.keyboard.type(key);
			await frames();
		}
		const renamed = path.join(folder, `moved-${c.name}`);
		await rename(path.join(folder, c.name), renamed);
		for (const part of c.after) {
			if (part === 'Enter') await page.keyboard.press('Enter');
			else await page.keyboard.type(part, { delay: 40 });
		}
		await page.keyboard.press('Control+s');
		await waitForFile(renamed, (text) => text === c.saved, `${c.name} typed through its rename`);
		assert.equal(await page.getByText(/^Failed to open/).count(), 0, `${c.name}: a key reached the listing and opened the file`);
	}
	assert.deepEqual((await readdir(folder)).sort(), cases.map((c) => `moved-${c.name}`).sort());
});

test('a file shown again in the File panel shows what it holds now, and a new file at a renamed one’s old name its own: a spreadsheet, an HTML page and a database', async (t) => {
	const { page, why } = await mainPage();
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-shown-again-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const panel = page.locator('[data-module="preview"]');
	const db = (file, value) => execFileSync('sqlite3', [file], { input: `DROP TABLE IF EXISTS t; CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('${value}');` });
	const cases = [
		{ name: 'sheet.csv', write: (file, v) => writeFile(file, `v\n${v}\n`), shown: () => panel.getByLabel('Row 1, v').inputValue() },
		{
			name: 'page.html',
			write: (file, v) => writeFile(file, `<!doctype html><p>${v}</p>`),
			shown: async () => (await (await panel.locator('iframe').elementHandle({ timeout: 5000 })).contentFrame()).locator('p').textContent()
		},
		{ name: 'base.db', write: async (file, v) => db(file, v), shown: () => panel.locator('[data-database-preview]').innerText() }
	];
	await writeFile(path.join(folder, 'other.txt'), 'x\n');
	for (const c of cases) await c.write(path.join(folder, c.name), 'first');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['base.db', 'other.txt', 'page.html', 'sheet.csv'], why);
	const row = (name) => page.locator(`[role="grid"] [role="row"][data-path="${path.join(folder, name)}"] .details__name-text`);
	const shows = async (c, name, value) => {
		await row(name).click();
		let seen = '';
		for (let i = 0; i < 60 && !seen.includes(value); i++) {
			seen = (await c.shown().catch(() => '')) ?? '';
			if (!seen.includes(value)) await new Promise((r) => setTimeout(r, 100));
		}
		assert.ok(seen.includes(value), `${name} shows ${JSON.stringify(seen)}, not ${value}; ${why()}`);
	};
	for (const c of cases) {
		const file = path.join(folder, c.name);
		await shows(c, c.name, 'first');
		await row('other.txt').click();
		await c.write(file, 'changed');
		await shows(c, c.name, 'changed');
		await row('other.txt').click();
		await rename(file, path.join(folder, `old-${c.name}`));
		await c.write(file, 'brand new');
		await waitForNames(page, (await readdir(folder)).sort(), why);
		await shows(c, c.name, 'brand new');
		await shows(c, `old-${c.name}`, 'changed');
	}
});
