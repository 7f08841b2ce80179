// A note in the File panel and in its own tab, used with the keyboard and the mouse as a person does:
// pictures beside it drawn, a grip drag in the tab while the panel shows the same note, a table made
// from the slash menu typed into at once, a callout left with Enter; the saved file read byte for byte.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { interfaceModule } from '../lib/interface.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };
const SLOW = { timeout: 45_000 };
const KEY_DELAY = 60;
// A 2 by 2 red PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==', 'base64');

let folder;
before(async () => {
	folder = await mkdtemp(path.join(tmpdir(), 'quorex-scrivet-reader-'));
	await writeFile(path.join(folder, 'pic.png'), PNG);
});
after(() => rm(folder, { recursive: true, force: true }));

/** Waits until the file holds `want`; a failure shows what it holds. */
async function waitForFile(file, want, why) {
	let onDisk = '';
	for (let i = 0; i < 150; i++) {
		onDisk = await readFile(file, 'utf8');
		if (onDisk === want) return;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.equal(onDisk, want, why());
}

const frame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
async function press(page, key) {
	await page.keyboard.press(key);
	await frame(page);
}

/** The note shown in the File panel (one click on its row), and its editor there. */
async function showInPanel(page, file, why) {
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, [...(await names())].sort(), why);
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).click();
	return page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"]');
}
async function names() {
	const { readdir } = await import('node:fs/promises');
	return (await readdir(folder)).filter((n) => !n.startsWith('.'));
}

test('pictures beside a note are drawn in the File panel, also one with empty alt text', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 950 } });
	const file = path.join(folder, 'pictures.md');
	await writeFile(file, 'See ![logo](pic.png) here\n\n![](pic.png)\n');
	const panel = await showInPanel(page, file, why);
	const pictures = panel.locator('[data-scrivet-editor] img');
	await page.waitForFunction((n) => [...document.querySelectorAll('[data-module="preview"] [data-scrivet-editor] img')].filter((i) => i.complete && i.naturalWidth > 0).length === n, 2, TIMEOUT).catch(async () =>
		assert.fail(`pictures drawn: ${JSON.stringify(await pictures.evaluateAll((is) => is.map((i) => [i.getAttribute('src'), i.naturalWidth])))}; ${why()}`)
	);
});

test('a grip drag in the note\'s tab reorders its blocks while the File panel shows the same note', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 950 } });
	const file = path.join(folder, 'drag.md');
	await writeFile(file, 'first words\n\nsecond words\n\nthird  words\n');
	const panel = await showInPanel(page, file, why);
	await panel.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^first words$/ }).waitFor(TIMEOUT);
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).dblclick();
	const tab = page.locator('[data-module="page-tab"]');
	const row = (text) => tab.locator('.md-block-row', { has: page.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${text}$`) }) });
	// The tab loads its own editor: on a busy machine that takes longer than a panel's redraw.
	await tab.waitFor(TIMEOUT).catch(() => assert.fail(`the double click opened no tab for the note; ${why()}`));
	await row('first words').waitFor(SLOW).catch(() => assert.fail(`the note's tab shows no blocks; ${why()}`));
	assert.equal(await panel.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^first words$/ }).count(), 1, `the File panel still shows the note; ${why()}`);
	await row('first words').hover();
	const g = await row('first words').getByRole('button', { name: 'Block actions' }).boundingBox();
	const target = await row('second words').boundingBox();
	await page.mouse.move(g.x + g.width / 2, g.y + g.height / 2);
	await page.mouse.down();
	await page.mouse.move(g.x + g.width / 2, g.y + 20, { steps: 6 });
	await page.mouse.move(target.x + 50, target.y + target.height * 0.8, { steps: 8 });
	await page.locator('.dnd-tree-indicator[data-placement="after"]').waitFor(TIMEOUT);
	assert.equal(await page.locator('.dnd-tree-ghost').count(), 1, 'one ghost follows the pointer');
	await page.mouse.up();
	await row('first words').waitFor(TIMEOUT);
	await press(page, 'Control+s');
	await waitForFile(file, 'second words\n\nfirst words\n\nthird  words\n', why);
});

test('after "/table" and Enter the typing goes into the header\'s first cell, in the tab and in the File panel', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 950 } });
	for (const place of ['panel', 'tab']) {
		const file = path.join(folder, `table-${place}.md`);
		await writeFile(file, 'Intro words\n');
		const panel = await showInPanel(page, file, why);
		let editor = panel;
		if (place === 'tab') {
			await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).dblclick();
			editor = page.locator('[data-module="page-tab"]');
		}
		const intro = editor.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^Intro words$/ });
		// The tab loads its own editor: on a busy machine that takes longer than a panel's redraw.
		await intro.waitFor(SLOW).catch(() => assert.fail(`the ${place} shows no "Intro words"; ${why()}`));
		await intro.click();
		await press(page, 'End');
		await press(page, 'Enter');
		await page.keyboard.type('/table', { delay: KEY_DELAY });
		const slash = page.getByRole('listbox', { name: 'Insert block' });
		await slash.getByRole('option', { name: /^Table/ }).first().waitFor(TIMEOUT);
		await press(page, 'Enter');
		await slash.waitFor({ state: 'detached', ...TIMEOUT });
		await editor.getByRole('textbox', { name: 'Table header column 1' }).waitFor(TIMEOUT);
		await frame(page);
		await page.keyboard.type('Name', { delay: KEY_DELAY });
		await editor.getByRole('textbox', { name: 'Table header column 1' }).filter({ hasText: /^Name$/ }).waitFor(TIMEOUT).catch(async () => assert.fail(`${place}: the header reads ${await editor.getByRole('textbox', { name: 'Table header column 1' }).innerText()}; focus on ${await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))}`));
		await press(page, 'Control+s');
		const onDisk = async () => readFile(file, 'utf8');
		for (let i = 0; i < 100 && !(await onDisk()).includes('Name'); i++) await new Promise((r) => setTimeout(r, 100));
		assert.match(await onDisk(), /^Intro words\n\n\| Name +\| +\|\n\| -+ \| -+ \|\n$/, `${place}: ${JSON.stringify(await onDisk())}`);
	}
});

test('Enter on empty lines leaves a callout with nothing empty inside it, and the slash menu offers Paragraph and Image with icons', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 950 } });
	const file = path.join(folder, 'callout.md');
	await writeFile(file, '> [!note] Title\n> body\n\nend\n');
	const panel = await showInPanel(page, file, why);
	const body = panel.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^body$/ });
	await body.waitFor(TIMEOUT);
	await body.click();
	await press(page, 'End');
	// Enter starts a new line in the callout, Enter on it a second; Enter on that one leaves it.
	for (let i = 0; i < 3; i++) await press(page, 'Enter');
	await page.keyboard.type('after', { delay: KEY_DELAY });
	await press(page, 'Control+s');
	await waitForFile(file, '> [!note] Title\n> body\n\nafter\n\nend\n', why);

	await press(page, 'Enter');
	await page.keyboard.type('/', { delay: KEY_DELAY });
	const slash = page.getByRole('listbox', { name: 'Insert block' });
	await slash.waitFor(TIMEOUT);
	for (const label of ['Paragraph', 'Image', 'Bullet list', 'HTML', 'Table']) {
		const option = slash.getByRole('option', { name: new RegExp(`^${label}`) }).first();
		await option.waitFor(TIMEOUT);
		assert.equal(await option.locator('svg[data-icon]').count(), 1, `${label} has an icon`);
	}
	await press(page, 'Escape');
});

test('formula results in a selected Details row read against the selection at 4.5:1 or better', async (t) => {
	const { page, quorex, why } = await mainPage({ viewport: { width: 1400, height: 900 } });
	const { mkdir, realpath } = await import('node:fs/promises');
	const { randomUUID } = await import('node:crypto');
	const { callCore } = await import('../lib/page.mjs');
	const { allColumnsView } = await import('../lib/workspace.mjs');
	await mkdir(path.join(quorex.dirs.HOME, 'Priced'));
	const root = await realpath(path.join(quorex.dirs.HOME, 'Priced'));
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Priced' });
	const price = (await callCore(page, 'create_property_cmd', { workspacePath: root, name: 'price', displayName: 'Price', propertyType: 'number', config: {}, propertyId: randomUUID() })).id;
	const { parseFormula } = await interfaceModule('src/lib/workspace/formula/formula-parser.logic.ts');
	const parsed = parseFormula('prop("Price") * 2', await callCore(page, 'get_properties_cmd', { workspacePath: root }));
	assert.ok(parsed.ok, JSON.stringify(parsed.diagnostics));
	const formula = { version: 1, source: parsed.canonicalSource, ast: parsed.ast, outputType: parsed.outputType, dependencies: parsed.dependencies, layout: {}, viewport: { x: 0, y: 0, zoom: 1 } };
	const double = (await callCore(page, 'create_property_cmd', { workspacePath: root, name: 'double', displayName: 'Double', propertyType: 'formula', config: { formula }, propertyId: randomUUID() })).id;
	const filePath = path.join(root, 'a.md');
	await writeFile(filePath, '# a\n');
	await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath, filename: 'a.md', propertyId: price, value: { valueNumber: 21 } });
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', `prop_${double}`]) });
	await openInExplorerTab(page, root, { viewMode: 'details' });
	const result = page.locator(`[role="row"][data-path="${filePath}"] [data-column-id="prop_${double}"] .formula-result`);
	// The reloaded page lists the folder and works its formulas out: on a busy machine that takes longer.
	await result.filter({ hasText: '42' }).waitFor(SLOW).catch(() => assert.fail(`the Details row shows no formula result 42; ${why()}`));
	await page.locator(`[role="row"][data-path="${filePath}"] .details__name-text`).click();
	await page.locator(`[role="row"][data-path="${filePath}"].details__row--selected`).waitFor(TIMEOUT);
	const ratio = await result.evaluate((el) => {
		const rgb = (c) => c.match(/[\d.]+/g).map(Number);
		const lum = ([r, g, b]) => {
			const f = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
			return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
		};
		// The first opaque background from the text up.
		let bg = null;
		for (let n = el; n && !bg; n = n.parentElement) {
			const c = rgb(getComputedStyle(n).backgroundColor);
			if (c.length < 4 || c[3] > 0.99) bg = c.slice(0, 3);
		}
		const fg = rgb(getComputedStyle(el.querySelector('.fr-number') ?? el).color).slice(0, 3);
		const [a, b] = [lum(fg), lum(bg ?? [255, 255, 255])].sort((x, y) => y - x);
		return (a + 0.05) / (b + 0.05);
	});
	assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}; ${why()}`);

	// A small graph, never laid out, is fitted into view at a size whose labels read: 0.6 to 1 times life size.
	const small = parseFormula('42', []);
	const answer = (await callCore(page, 'create_property_cmd', {
		workspacePath: root, name: 'answer', displayName: 'Answer', propertyType: 'formula', propertyId: randomUUID(),
		config: { formula: { ...formula, source: small.canonicalSource, ast: small.ast, outputType: small.outputType, dependencies: small.dependencies } }
	})).id;
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', `prop_${double}`, `prop_${answer}`]) });
	await page.reload();
	await page.getByRole('columnheader').filter({ has: page.getByText('Answer', { exact: true }) }).click();
	await page.getByRole('menuitem', { name: 'Edit formula' }).click();
	const dialog = page.getByRole('dialog').filter({ has: page.getByRole('tablist', { name: 'Formula editor mode' }) });
	await dialog.getByRole('tab', { name: 'Graph' }).click();
	const canvas = dialog.getByRole('group', { name: 'Formula node graph' });
	await canvas.locator('.svelte-flow__node').nth(1).waitFor(TIMEOUT);
	await page.waitForFunction(() => document.querySelector('.svelte-flow__viewport')?.style.transform.includes('scale'), null, TIMEOUT);
	await frame(page);
	const fit = await canvas.evaluate((el) => {
		const box = el.getBoundingClientRect();
		const nodes = [...el.querySelectorAll('.svelte-flow__node')].map((n) => ({ r: n.getBoundingClientRect(), w: n.offsetWidth }));
		return {
			scales: nodes.map((n) => n.r.width / n.w),
			inside: nodes.every((n) => n.r.left >= box.left - 1 && n.r.right <= box.right + 1 && n.r.top >= box.top - 1 && n.r.bottom <= box.bottom + 1)
		};
	});
	assert.ok(fit.scales.every((k) => k >= 0.59 && k <= 1.01) && fit.inside, `graph fit: ${JSON.stringify(fit)}`);
});
