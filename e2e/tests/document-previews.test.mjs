// The File panel's document, data, container, repository and model previews on files the test
// makes: a 50-page PDF, a SQLite table of 250 rows, a DOCX zipped from its parts, a ZIP, a git
// working copy, an ASCII STL cube and a file of no known type. One program serves every step.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { openMainPage, sharedBrowser } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { pdfWithLines } from '../lib/pdf-writer.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { zipSync, strToU8 } = createRequire(path.join(here, '../../ui/package.json'))('fflate');
const browser = sharedBrowser();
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

const CUBE = (() => {
	const v = [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]];
	const faces = [[0, 2, 1], [0, 3, 2], [4, 5, 6], [4, 6, 7], [0, 1, 5], [0, 5, 4], [2, 3, 7], [2, 7, 6], [1, 2, 6], [1, 6, 5], [0, 4, 7], [0, 7, 3]];
	const facet = (f) => `facet normal 0 0 0\n outer loop\n${f.map((i) => `  vertex ${v[i].join(' ')}`).join('\n')}\n endloop\nendfacet`;
	return `solid cube\n${faces.map(facet).join('\n')}\nendsolid cube\n`;
})();

function git(cwd, ...args) {
	execFileSync('git', ['-c', 'user.name=T', '-c', 'user.email=t@example.com', '-c', 'init.defaultBranch=trunk', ...args], { cwd, stdio: 'ignore' });
}

let dir;
before(async () => {
	dir = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-documents-'));
	await writeFile(path.join(dir, 'report.pdf'), pdfWithLines(Array.from({ length: 50 }, (_, i) => `Harbour line ${i + 1}`), { Title: 'Harbour report' }));
	const rows = Array.from({ length: 250 }, (_, i) => `(${i + 1}, 'ship ${i + 1}', ${i % 3 === 0 ? 'NULL' : `x'${'ab'.repeat(16)}'`})`).join(',');
	execFileSync('sqlite3', [path.join(dir, 'ships.db'), `CREATE TABLE ships (id INTEGER PRIMARY KEY, name TEXT, photo BLOB); INSERT INTO ships VALUES ${rows};`]);
	await writeFile(path.join(dir, 'minutes.docx'), zipSync(Object.fromEntries(Object.entries(DOCX_PARTS).map(([k, v]) => [k, strToU8(v)]))));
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
	const { page, why } = await openMainPage(t, browser());
	await openInExplorerTab(page, dir, { viewMode: 'details' });
	await waitForNames(page, ['harbour-repo', 'bundle.zip', 'cube.stl', 'minutes.docx', 'mystery.xyz', 'report.pdf', 'ships.db'], why);
	const panel = page.locator('[data-module="preview"]');

	// A 50-page PDF: the page indicator, page 1 drawn with its ink, Next page, and the metadata's page count.
	await select(page, 'report.pdf');
	await waitForText(page, '[data-module="preview"] [data-pdf-page-indicator]', '1 / 50', why);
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
	await page.screenshot({ path: path.join(shots, 'quorex-pdf-preview.png') });
	await panel.getByRole('button', { name: 'Next page' }).click();
	await waitForText(page, '[data-module="preview"] [data-pdf-page-indicator]', '2 / 50', why);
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
	await waitForText(page, '[data-module="preview"] [data-summary-row="Modified"] dd', '1 files', why);
	await page.screenshot({ path: path.join(shots, 'quorex-git-preview.png') });

	// An ASCII STL cube: twelve triangles.
	await select(page, 'cube.stl');
	await waitForText(page, '[data-module="preview"] [data-model3d-tris]', '12', why);
	await page.screenshot({ path: path.join(shots, 'quorex-model3d-preview.png') });

	// A file of no known type gets the default preview.
	await select(page, 'mystery.xyz');
	await panel.getByText('Preview not available for this file type').waitFor(TIMEOUT).catch(() => assert.fail(`no default preview; ${why()}`));
});
