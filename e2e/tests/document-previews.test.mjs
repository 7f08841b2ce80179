// The File panel's document, data, container, repository and model previews on files the test
// makes: a 50-page PDF, a SQLite table of 250 rows, a DOCX zipped from its parts (and one naming
// pictures and styles on another host), a presentation with a chart, a ZIP, a git working copy,
// an ASCII STL cube, a Draco-compressed glTF cube and a file of no known type. One program serves every step.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { dracoGlb } from '../lib/draco-glb.mjs';
import { pdfWithLines } from '../lib/pdf-writer.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { zipSync, strToU8 } = createRequire(path.join(here, '../../ui/package.json'))('fflate');
const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 20_000 };
const shots = process.env.QUOREX_SCREENSHOT_DIR ?? tmpdir();

const DOCX_PARTS = {
	'[Content_Types].xml':
		'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
		'<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
		'<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
	'_rels/.rels':
		'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
		'<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
	'word/document.xml':
		'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">' +
		'<w:body><w:p><w:r><w:t>Minutes of the harbour meeting</w:t></w:r></w:p>' +
		'<w:p><w:r><w:t>&lt;img src=x onerror="window.__docxScript=1"&gt;</w:t></w:r></w:p>' +
		'<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>'
};

// A DOCX whose style and pictures name a host outside the app: none of it may be fetched.
const REMOTE = 'https://pictures.invalid';
const W_NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const linkedPicture = (blip) =>
	'<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="1828800" cy="914400"/><wp:docPr id="1" name="P"/>' +
	'<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">' +
	'<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="1" name="P"/><pic:cNvPicPr/></pic:nvPicPr>' +
	`<pic:blipFill><a:blip ${blip}/></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1828800" cy="914400"/></a:xfrm></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>`;
const REMOTE_DOCX_PARTS = {
	...DOCX_PARTS,
	'word/_rels/document.xml.rels':
		'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
		'<Relationship Id="rStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>' +
		`<Relationship Id="rLinked" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="${REMOTE}/linked.png" TargetMode="External"/></Relationships>`,
	'word/styles.xml':
		`<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles ${W_NS}><w:style w:type="paragraph" w:styleId="Tracked"><w:name w:val="Tracked"/>` +
		`<w:pPr><w:shd w:val="clear" w:fill="FFFF00;background-image:url(${REMOTE}/style.png)"/></w:pPr></w:style></w:styles>`,
	'word/document.xml':
		`<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W_NS}><w:body>` +
		'<w:p><w:pPr><w:pStyle w:val="Tracked"/></w:pPr><w:r><w:t>A picture linked from elsewhere</w:t></w:r></w:p>' +
		`${linkedPicture('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" r:link="rLinked"')}` +
		'<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>'
};

const CUBE_POINTS = [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]];
const CUBE_FACES = [[0, 2, 1], [0, 3, 2], [4, 5, 6], [4, 6, 7], [0, 1, 5], [0, 5, 4], [2, 3, 7], [2, 7, 6], [1, 2, 6], [1, 6, 5], [0, 4, 7], [0, 7, 3]];
const CUBE = (() => {
	const [v, faces] = [CUBE_POINTS, CUBE_FACES];
	const facet = (f) => `facet normal 0 0 0\n outer loop\n${f.map((i) => `  vertex ${v[i].join(' ')}`).join('\n')}\n endloop\nendfacet`;
	return `solid cube\n${faces.map(facet).join('\n')}\nendsolid cube\n`;
})();

function git(cwd, ...args) {
	execFileSync('git', ['-c', 'user.name=T', '-c', 'user.email=t@example.com', '-c', 'init.defaultBranch=trunk', ...args], { cwd, stdio: 'ignore' });
}

let dir;
before(async () => {
	dir = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-documents-'));
	const tides = Array.from({ length: 20 }, (_, i) => `Tide table page ${i + 1}`);
	tides[6] = 'Tide table page 7 by the lighthouse';
	await mkdir(path.join(dir, 'tides'));
	await writeFile(path.join(dir, 'tides', 'tide-table.pdf'), pdfWithLines(tides, { Title: 'Tide table' }));
	await writeFile(path.join(dir, 'report.pdf'), pdfWithLines(Array.from({ length: 50 }, (_, i) => `Harbour line ${i + 1}`), { Title: 'Harbour report' }));
	const rows = Array.from({ length: 250 }, (_, i) => `(${i + 1}, 'ship ${i + 1}', ${i % 3 === 0 ? 'NULL' : `x'${'ab'.repeat(16)}'`})`).join(',');
	execFileSync('sqlite3', [path.join(dir, 'ships.db'), `CREATE TABLE ships (id INTEGER PRIMARY KEY, name TEXT, photo BLOB); INSERT INTO ships VALUES ${rows};`]);
	const zipParts = (parts) => zipSync(Object.fromEntries(Object.entries(parts).map(([k, v]) => [k, strToU8(v)])));
	await writeFile(path.join(dir, 'minutes.docx'), zipParts(DOCX_PARTS));
	await writeFile(path.join(dir, 'linked.docx'), zipParts(REMOTE_DOCX_PARTS));
	execFileSync(process.execPath, [path.join(here, '../../ui/src/lib/plugins/builtin/preview/pptx/testing/make-deck.mjs'), path.join(dir, 'deck.pptx')]);
	const packing = path.join(dir, 'packing');
	await mkdir(path.join(packing, 'docs'), { recursive: true });
	await writeFile(path.join(packing, 'a.txt'), 'alpha\n');
	await writeFile(path.join(packing, 'docs', 'b.txt'), 'bravo\n');
	execFileSync('zip', ['-q', '-r', path.join(dir, 'bundle.zip'), 'a.txt', 'docs'], { cwd: packing });
	await rm(packing, { recursive: true });
	const repo = path.join(dir, 'harbour-repo');
	await mkdir(repo);
	await writeFile(path.join(repo, 'main.c'), 'int main(void) { return 0; }\n');
	git(repo, 'init', '-q');
	git(repo, 'add', '.');
	git(repo, 'commit', '-q', '-m', 'first');
	await writeFile(path.join(repo, 'main.c'), 'int main(void) { return 1; }\n');
	await writeFile(path.join(dir, 'cube.stl'), CUBE);
	await writeFile(path.join(dir, 'packed.glb'), await dracoGlb(CUBE_POINTS.flat(), CUBE_FACES.flat()));
	await writeFile(path.join(dir, 'mystery.xyz'), 'no one reads this\n');
});
after(() => rm(dir, { recursive: true, force: true }));

const select = (page, name) => page.locator(`[role="grid"] [role="row"][data-path="${path.join(dir, name)}"] .details__name-text`).click();
const field = (page, key) => page.locator(`[data-metadata-panel="panel"] [data-page-property-id="${key}"] .metadata-block__value`);

async function waitForText(page, selector, expected, why) {
	await page
		.waitForFunction(
			([s, text]) => [...document.querySelectorAll(s)].some((el) => el.textContent.replace(/\s+/g, ' ').trim() === text),
			[selector, expected],
			TIMEOUT
		)
		.catch(async () => {
			const seen = await page.evaluate((s) => [...document.querySelectorAll(s)].map((el) => el.textContent.trim()), selector);
			assert.fail(`expected "${expected}" in ${selector}, saw ${JSON.stringify(seen)}; ${why()}`);
		});
}

test('PDF, SQLite, DOCX, ZIP, git, STL and unknown files preview in the File panel', async (t) => {
	const { page, why } = await mainPage();
	const outside = [];
	await page.route('**/pictures.invalid/**', (route) => {
		outside.push(route.request().url());
		return route.abort();
	});
	const decoder = [];
	page.on('request', (request) => {
		if (request.url().includes('pictures.invalid')) outside.push(request.url());
		if (/draco/i.test(request.url())) decoder.push(request.url());
	});
	await openInExplorerTab(page, dir, { viewMode: 'details' });
	await waitForNames(page, ['harbour-repo', 'tides', 'bundle.zip', 'cube.stl', 'deck.pptx', 'linked.docx', 'minutes.docx', 'mystery.xyz', 'packed.glb', 'report.pdf', 'ships.db'], why);
	const panel = page.locator('[data-module="preview"]');

	// A 50-page PDF: the page indicator, page 1 drawn with its ink, Next page, and the metadata's page count.
	await select(page, 'report.pdf');
	await waitForText(page, '[data-module="preview"] [data-pdf-toolbar] [data-document-position]', '1 / 50', why);
	await page
		.waitForFunction(
			() => {
				const canvas = document.querySelector('[data-module="preview"] [data-pdf-page="1"][data-pdf-drawn] canvas');
				if (!canvas) return false;
				const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
				for (let i = 0; i < data.length; i += 4) if (data[i] < 128 && data[i + 3] > 0) return true;
				return false;
			},
			undefined,
			TIMEOUT
		)
		.catch(() => assert.fail(`page 1 was never drawn with its text; ${why()}`));
	// The page's text lies over its drawing: a drag across it selects it, and the page's Find finds it.
	const run = page.locator('[data-module="preview"] [data-pdf-page="1"] [data-pdf-text-layer] span', { hasText: 'Harbour line 1' });
	await run.waitFor(TIMEOUT).catch(() => assert.fail(`page 1 has no text to select; ${why()}`));
	const box = await run.boundingBox();
	await page.mouse.move(box.x + 1, box.y + box.height / 2);
	await page.mouse.down();
	await page.mouse.move(box.x + box.width - 1, box.y + box.height / 2, { steps: 8 });
	await page.mouse.up();
	const selected = await page.evaluate(() => window.getSelection()?.toString() ?? '');
	assert.match(selected, /^Harbour line 1?$/, `the drag selected "${selected}"; ${why()}`);
	await page.evaluate(() => window.getSelection()?.removeAllRanges());
	// Ctrl+F with the focus in the PDF finds in it: the hit on page 1 is marked.
	await page.locator('[data-module="preview"] [data-pdf-viewer] [role="application"]').focus();
	await page.keyboard.press('Control+f');
	await page.getByRole('searchbox', { name: 'Find in document' }).waitFor(TIMEOUT);
	await page.keyboard.type('line 1', { delay: 40 });
	await page
		.locator('[data-module="preview"] [data-pdf-page="1"] [data-pdf-find-hit]')
		.waitFor(TIMEOUT)
		.catch(() => assert.fail(`Find did not mark the words on page 1; ${why()}`));
	await page.keyboard.press('Escape');
	await page.screenshot({ path: path.join(shots, 'quorex-pdf-preview.png') });
	await panel.getByRole('button', { name: 'Next page' }).click();
	await waitForText(page, '[data-module="preview"] [data-pdf-toolbar] [data-document-position]', '2 / 50', why);
	await waitForText(page, '[data-metadata-panel="panel"] [data-page-property-id="pageCount"] .metadata-block__value', '50', why);
	assert.equal((await field(page, 'title').textContent())?.trim(), 'Harbour report');

	// A SQLite table of 250 rows pages in hundreds; BLOBs and NULLs are named.
	await select(page, 'ships.db');
	await waitForText(page, '[data-database-range]', '1–100 of 250', why);
	await panel.getByText('[BLOB · 16 bytes]').first().waitFor(TIMEOUT);
	await panel.getByText('NULL', { exact: true }).first().waitFor(TIMEOUT);
	await panel.getByRole('button', { name: 'Next page' }).click();
	await waitForText(page, '[data-database-range]', '101–200 of 250', why);
	await panel.getByRole('button', { name: 'Next page' }).click();
	await waitForText(page, '[data-database-range]', '201–250 of 250', why);
	assert.ok(await panel.getByRole('button', { name: 'Next page' }).isDisabled(), 'Next page is disabled on the last page');
	await panel.getByText('ship 250', { exact: true }).waitFor(TIMEOUT);
	await page.screenshot({ path: path.join(shots, 'quorex-database-preview.png') });

	// A DOCX zipped from its parts shows its paragraph; the markup-looking text stays text.
	await select(page, 'minutes.docx');
	await page
		.waitForFunction(
			() => document.querySelector('[data-module="preview"] [data-docx-document]')?.shadowRoot?.textContent.includes('Minutes of the harbour meeting'),
			undefined,
			TIMEOUT
		)
		.catch(() => assert.fail(`the document's paragraph never showed; ${why()}`));
	assert.equal(await page.evaluate(() => window.__docxScript), undefined, 'no text of the document ran');
	await page.screenshot({ path: path.join(shots, 'quorex-docx-preview.png') });

	// A DOCX naming pictures and styles elsewhere: the picture is a placeholder and nothing is fetched.
	await select(page, 'linked.docx');
	await page
		.waitForFunction(
			() => document.querySelector('[data-module="preview"] [data-docx-document]')?.shadowRoot?.querySelector('.office-blocked-image')?.textContent === 'External image',
			undefined,
			TIMEOUT
		)
		.catch(() => assert.fail(`the linked picture's placeholder never showed; ${why()}`));
	await page.waitForTimeout(300);
	assert.deepEqual(outside, [], 'nothing was requested from the other host');
	await page.screenshot({ path: path.join(shots, 'quorex-docx-linked-preview.png') });

	// A presentation: slide 1, then slide 2 with its bar chart drawn.
	await select(page, 'deck.pptx');
	await waitForText(page, '[data-module="preview"] [data-pptx-toolbar] [data-document-position]', '1 / 2', why);
	await panel.getByRole('button', { name: 'Next slide' }).click();
	await waitForText(page, '[data-module="preview"] [data-pptx-toolbar] [data-document-position]', '2 / 2', why);
	await page
		.waitForFunction(
			() => {
				const chart = document.querySelector('[data-module="preview"] [data-pptx-slide]')?.shadowRoot?.querySelector('.chart-node svg');
				return chart?.textContent.includes('Catch by month') && chart.textContent.includes('June');
			},
			undefined,
			TIMEOUT
		)
		.catch(() => assert.fail(`slide 2's chart was never drawn; ${why()}`));
	await page.screenshot({ path: path.join(shots, 'quorex-pptx-chart-preview.png') });

	// A ZIP made by zip: its paths, its entry count and the Extract button.
	await select(page, 'bundle.zip');
	await panel.locator('[data-archive-entries]').waitFor(TIMEOUT).catch(() => assert.fail(`no archive listing; ${why()}`));
	const paths = await panel.locator('[data-archive-entries] .archive-preview__path').allTextContents();
	assert.deepEqual([...paths].sort(), ['a.txt', 'docs/', 'docs/b.txt'], `listed ${JSON.stringify(paths)}`);
	assert.equal((await panel.locator('[data-summary-row="Entries"] dd').textContent())?.trim(), '3');
	assert.ok(await panel.getByRole('button', { name: 'Extract archive' }).isVisible());
	await page.screenshot({ path: path.join(shots, 'quorex-archive-preview.png') });

	// A git working copy with one commit and one changed file.
	await select(page, 'harbour-repo');
	await waitForText(page, '[data-module="preview"] [data-git-branch]', 'trunk', why);
	await waitForText(page, '[data-module="preview"] [data-summary-row="Modified"] dd', '1 file', why);
	await page.screenshot({ path: path.join(shots, 'quorex-git-preview.png') });

	// An ASCII STL cube: twelve triangles.
	await select(page, 'cube.stl');
	await waitForText(page, '[data-module="preview"] [data-model3d-tris]', '12', why);
	await page.screenshot({ path: path.join(shots, 'quorex-model3d-preview.png') });

	// The cube is framed to the tall panel's width: no part of it touches the sides.
	await panel.getByRole('button', { name: 'Toggle Grid (G)' }).click();
	await page.waitForTimeout(200);
	const scene = panel.locator('.model-viewer__scene');
	const across = await page.evaluate(async (png) => {
		const img = new Image();
		img.src = `data:image/png;base64,${png}`;
		await img.decode();
		const canvas = document.createElement('canvas');
		canvas.width = img.width;
		canvas.height = img.height;
		const ctx = canvas.getContext('2d');
		ctx.drawImage(img, 0, 0);
		// The middle band, clear of the buttons above and the figures below.
		const top = Math.round(img.height * 0.3);
		const band = ctx.getImageData(0, top, img.width, Math.round(img.height * 0.4)).data;
		let min = img.width;
		let max = -1;
		for (let i = 0; i < band.length; i += 4) {
			if (Math.max(band[i], band[i + 1], band[i + 2]) < 50) continue;
			const x = (i / 4) % img.width;
			min = Math.min(min, x);
			max = Math.max(max, x);
		}
		return { min, max, width: img.width, height: img.height };
	}, (await scene.screenshot()).toString('base64'));
	assert.ok(across.max > across.min, `no model drawn: ${JSON.stringify(across)}`);
	assert.ok(across.min > 2 && across.max < across.width - 3, `the cube runs off the panel's sides: ${JSON.stringify(across)}`);

	// A Draco-compressed glTF cube: the decoder comes from the app's own assets.
	await select(page, 'packed.glb');
	await waitForText(page, '[data-module="preview"] [data-model3d-tris]', '12', why);
	const origin = new URL(page.url()).origin;
	assert.ok(decoder.length > 0 && decoder.every((url) => url.startsWith(`${origin}/`)), `decoder files came from ${JSON.stringify(decoder)}`);
	await page.screenshot({ path: path.join(shots, 'quorex-model3d-draco-preview.png') });

	// A file of no known type gets the default preview.
	await select(page, 'mystery.xyz');
	await panel.getByText('Preview not available for this file type').waitFor(TIMEOUT).catch(() => assert.fail(`no default preview; ${why()}`));
});

test('Ctrl+F in a PDF tab finds in the document, Enter goes on, and the folder tab behind opens no search', async (t) => {
	const { page, why } = await mainPage();
	const folder = path.join(dir, 'tides');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['tide-table.pdf'], why);
	await page.locator(`[role="grid"] [role="row"][data-path="${path.join(folder, 'tide-table.pdf')}"] .details__name-text`).dblclick();
	const tab = page.locator('[data-page-tab][data-page-tab-mode="file"]');
	await tab.locator('[data-pdf-page="1"][data-pdf-drawn]').waitFor(TIMEOUT).catch(() => assert.fail(`the PDF tab never drew page 1; ${why()}`));

	await page.keyboard.press('Control+f');
	const field = tab.getByRole('searchbox', { name: 'Find in document' });
	await field.waitFor(TIMEOUT).catch(() => assert.fail(`Ctrl+F opened no find field in the PDF tab; ${why()}`));
	await page.keyboard.type('lighthouse', { delay: 40 });
	await waitForText(page, '[data-page-tab] [data-pdf-find-status]', 'Page 7', why);
	await tab.locator('[data-pdf-page="7"] [data-pdf-find-hit]').waitFor(TIMEOUT).catch(() => assert.fail(`the word on page 7 is not marked; ${why()}`));
	await waitForText(page, '[data-page-tab] [data-pdf-toolbar] [data-document-position]', '7 / 20', why);
	// Enter goes to the next hit: the only one, again.
	await page.keyboard.press('Enter');
	await waitForText(page, '[data-page-tab] [data-pdf-find-status]', 'Page 7', why);
	await field.fill('');
	await page.keyboard.type('page 12', { delay: 40 });
	await waitForText(page, '[data-page-tab] [data-pdf-find-status]', 'Page 12', why);
	await page.screenshot({ path: path.join(shots, 'quorex-pdf-tab-find.png') });
	// The folder tab behind opened no search of its own.
	assert.equal(await page.locator('.search__status').count(), 0, 'the folder tab behind opened its search');
});
