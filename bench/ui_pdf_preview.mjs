// The PDF and DOCX previews in the real program (`quorex --serve`, binary from QUOREX_BIN) driven by
// headless Chromium. Run from the repository root after `npm run build` in ui/:
//   QUOREX_BIN=$PWD/build/test/quorex node bench/ui_pdf_preview.mjs
// Prints:
// - a 50-page PDF selected in the Details view: the time from the click to its first page drawn in
//   the File panel (goal 150 ms), as a ratio to pdf.js's own viewer (`PDFViewer` of
//   pdfjs-dist/web/pdf_viewer.mjs on a bare page, same file and browser, to its first "pagerendered"),
//   and the same file selected again (the parsed document kept warm);
// - 100 one-page PDFs in the Grid view: the time until every tile shows its thumbnail, drawn cold,
//   then again after a reload, when the core answers the stored pictures;
// - a 100-page DOCX: docx-preview alone (renderAsync into a plain element) against the preview with
//   its sanitiser and shadow root, as a ratio.
// BENCH_RUNS sets the runs of the first-page timing (default 5).
import { readFileSync } from 'node:fs';
import { mkdir, mkdtemp, writeFile } from 'node:fs/promises';
import http from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startQuorex } from '../e2e/lib/quorex.mjs';
import { openInExplorerTab } from '../e2e/lib/explorer.mjs';
import { pdfWithLines } from '../e2e/lib/pdf-writer.mjs';
import { benchTimeout, load, mainWindowBrowser, ms } from './support/ui_bench.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const TIMEOUT = benchTimeout(180_000);
const GOAL_MS = 150;
const UI = path.resolve(import.meta.dirname, '../ui');
const { zipSync, strToU8 } = createRequire(path.join(UI, 'package.json'))('fflate');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function docxOfPages(pages) {
	const paragraphs = Array.from({ length: pages }, (_, i) =>
		`<w:p><w:r><w:t>Page ${i + 1}: ${'The harbour master counted the boats again. '.repeat(12)}</w:t></w:r></w:p>` +
		(i + 1 < pages ? '<w:p><w:r><w:br w:type="page"/></w:r></w:p>' : '')
	).join('');
	const parts = {
		'[Content_Types].xml':
			'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
		'_rels/.rels':
			'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
		'word/document.xml': `<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${paragraphs}<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>`
	};
	return zipSync(Object.fromEntries(Object.entries(parts).map(([k, v]) => [k, strToU8(v)])));
}

// A bare page of pdf.js's own viewer, served with the library's files and the PDF from another port.
async function servePdfViewer(pdfBytes) {
	const files = {
		'/pdf.mjs': ['text/javascript', readFileSync(path.join(UI, 'node_modules/pdfjs-dist/build/pdf.mjs'))],
		'/pdf.worker.mjs': ['text/javascript', readFileSync(path.join(UI, 'node_modules/pdfjs-dist/build/pdf.worker.mjs'))],
		'/pdf_viewer.mjs': ['text/javascript', readFileSync(path.join(UI, 'node_modules/pdfjs-dist/web/pdf_viewer.mjs'))],
		'/pdf_viewer.css': ['text/css', readFileSync(path.join(UI, 'node_modules/pdfjs-dist/web/pdf_viewer.css'))],
		'/doc.pdf': ['application/pdf', pdfBytes],
		'/': [
			'text/html',
			Buffer.from(`<!doctype html><link rel="stylesheet" href="/pdf_viewer.css"><style>#c{position:absolute;inset:0;overflow:auto}</style>
<div id="c"><div id="v" class="pdfViewer"></div></div>
<script type="module">
import * as pdfjsLib from '/pdf.mjs';
globalThis.pdfjsLib = pdfjsLib;
pdfjsLib.GlobalWorkerOptions.workerSrc = '/pdf.worker.mjs';
const { PDFViewer, EventBus } = await import('/pdf_viewer.mjs');
window.openViewer = async () => {
  const t0 = performance.now();
  const eventBus = new EventBus();
  const container = document.getElementById('c');
  container.replaceChildren(Object.assign(document.createElement('div'), { id: 'v', className: 'pdfViewer' }));
  const viewer = new PDFViewer({ container, eventBus });
  const rendered = new Promise((r) => eventBus.on('pagerendered', r, { once: true }));
  const bytes = new Uint8Array(await (await fetch('/doc.pdf?t=' + t0)).arrayBuffer());
  const doc = await pdfjsLib.getDocument({ data: bytes, isEvalSupported: false }).promise;
  viewer.setDocument(doc);
  await rendered;
  const took = performance.now() - t0;
  await doc.destroy();
  return took;
};
window.viewerReady = true;
</script>`)
		]
	};
	const server = http.createServer((req, res) => {
		const file = files[new URL(req.url, 'http://x').pathname];
		if (!file) return res.writeHead(404).end();
		res.writeHead(200, { 'Content-Type': file[0] }).end(file[1]);
	});
	await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
	return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

function installProbe() {
	window.__probe = { clickAt: 0 };
	window.addEventListener('pointerdown', () => (window.__probe.clickAt = performance.now()), true);
}

async function timeFirstPage(page, file) {
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).click();
	await page.waitForFunction(() => document.querySelector('[data-module="preview"] [data-pdf-page="1"][data-pdf-drawn]'), undefined, TIMEOUT);
	return page.evaluate(() => performance.now() - window.__probe.clickAt);
}

async function main() {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-pdf-bench-'));
	const pdf = pdfWithLines(Array.from({ length: 50 }, (_, i) => `Benchmark page ${i + 1}`));
	const docs = Array.from({ length: RUNS }, (_, i) => path.join(folder, `doc-${i}.pdf`));
	for (const file of docs) await writeFile(file, pdf);
	await writeFile(path.join(folder, 'other.txt'), 'x\n');
	const docx = path.join(folder, 'long.docx');
	await writeFile(docx, docxOfPages(100));
	const tiles = path.join(folder, 'tiles');
	await mkdir(tiles);
	for (let i = 0; i < 100; i++) await writeFile(path.join(tiles, `tile-${String(i).padStart(3, '0')}.pdf`), pdfWithLines([`Tile ${i}`]));

	const quorex = await startQuorex([]);
	const browser = await mainWindowBrowser();
	const results = {};
	try {
		const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
		const page = await context.newPage();
		await page.addInitScript(installProbe);
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		await openInExplorerTab(page, folder, { viewMode: 'details' });
		await page.waitForSelector(`[role="row"][data-path="${docs[0]}"]`, TIMEOUT);
		const other = async () => {
			await page.locator(`[role="row"][data-path="${path.join(folder, 'other.txt')}"] .details__name-text`).click();
			await page.waitForFunction(() => !document.querySelector('[data-module="preview"] [data-pdf-viewer]'), undefined, TIMEOUT);
		};
		const cold = [];
		for (const file of docs) {
			cold.push(await timeFirstPage(page, file));
			await other();
		}
		const warm = [];
		for (const file of docs) {
			warm.push(await timeFirstPage(page, file));
			await other();
		}
		results.cold = median(cold.slice(1));
		results.firstEver = cold[0];
		results.warm = median(warm);

		const bare = await servePdfViewer(pdf);
		try {
			const viewerPage = await context.newPage();
			await viewerPage.goto(bare.origin);
			await viewerPage.waitForFunction(() => window.viewerReady === true, undefined, TIMEOUT);
			const times = [];
			for (let i = 0; i < RUNS; i++) times.push(await viewerPage.evaluate(() => window.openViewer()));
			results.pdfjs = median(times);
			await viewerPage.close();
		} finally {
			await bare.close();
		}

		// DOCX: docx-preview alone on the program's own page (its built chunk), then the preview.
		const manifest = JSON.parse(readFileSync(path.join(UI, '.svelte-kit/output/client/.vite/manifest.json'), 'utf8'));
		const chunk = manifest['node_modules/docx-preview/dist/docx-preview.mjs']?.file;
		if (!chunk) throw new Error('the build manifest lists no docx-preview chunk; run npm run build in ui/');
		results.docxAlone = median(
			await page.evaluate(
				async ([url, file, runs]) => {
					const lib = await import(url);
					const res = await fetch('/ipc/read_binary_file_cmd', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ path: file }) });
					const bytes = new Uint8Array(await res.arrayBuffer());
					const out = [];
					for (let i = 0; i < runs; i++) {
						const host = document.createElement('div');
						document.body.append(host);
						const t0 = performance.now();
						await lib.renderAsync(bytes, host, undefined, { className: 'docx', inWrapper: true, breakPages: true, useBase64URL: true });
						host.getBoundingClientRect();
						out.push(performance.now() - t0);
						host.remove();
					}
					return out;
				},
				[`/${chunk}`, docx, RUNS]
			)
		);
		const ours = [];
		for (let i = 0; i < RUNS; i++) {
			await page.locator(`[role="row"][data-path="${docx}"] .details__name-text`).click();
			await page.waitForFunction(() => document.querySelector('[data-module="preview"] [data-docx-ready]'), undefined, TIMEOUT);
			ours.push(await page.evaluate(() => performance.now() - window.__probe.clickAt));
			await other();
		}
		results.docxOurs = median(ours);

		// 100 PDF thumbnails in the Grid view: drawn cold, then answered by the core after a reload.
		// Every PDF tile the view has mounted (a virtual grid mounts those in view) shows its picture.
		const tilesShown = async () => {
			await page.waitForFunction(
				() => {
					const tiles = [...document.querySelectorAll('img.pdf-thumb, [data-pdf-thumbnail-icon]')];
					return tiles.length > 0 && tiles.every((t) => t.tagName === 'IMG' && t.complete);
				},
				undefined,
				TIMEOUT
			);
			return page.evaluate(() => document.querySelectorAll('img.pdf-thumb').length);
		};
		try {
			// As a person does it: the folder's path typed into the path bar, then Grid in Configure view.
			// (A Layout committed from outside can be overwritten by the page's own pending save.)
			const bar = page.getByRole('toolbar', { name: 'Path bar' });
			await bar.getByRole('button', { name: 'Type a path' }).click();
			await bar.getByRole('textbox', { name: 'Path' }).fill(tiles);
			await bar.getByRole('textbox', { name: 'Path' }).press('Enter');
			await page.waitForSelector(`[role="row"][data-path="${path.join(tiles, 'tile-000.pdf')}"]`, TIMEOUT);
			let t0 = Date.now();
			await page.getByRole('button', { name: 'Configure view' }).click();
			await page.locator('[data-explorer-panel]').getByRole('button', { name: 'Grid', exact: true }).click();
			await page.getByRole('button', { name: 'Close Configure view' }).click();
			results.tiles = await tilesShown();
			results.thumbsCold = Date.now() - t0;
			t0 = Date.now();
			await page.reload();
			await tilesShown();
			results.thumbsStored = Date.now() - t0;
		} catch (error) {
			// Say what the grid showed instead of losing the figures above.
			results.thumbsFailed = await page.evaluate(() => ({
				images: document.querySelectorAll('img.pdf-thumb').length,
				icons: document.querySelectorAll('[data-pdf-thumbnail-icon]').length
			}));
			results.thumbsError = String(error?.message ?? error).split('\n')[0];
		}
	} finally {
		await browser.close();
		await quorex.stop();
	}
	console.log(`ui_pdf_preview (${load()})`);
	console.log(`  50-page PDF, click to first page drawn: ${ms(results.cold)} (goal ${GOAL_MS} ms; first of the run ${ms(results.firstEver)})`);
	console.log(`  pdf.js PDFViewer on a bare page, to its first "pagerendered": ${ms(results.pdfjs)}; ratio ${(results.cold / results.pdfjs).toFixed(2)}`);
	console.log(`  the same file again (warm pool): ${ms(results.warm)}`);
	if (results.thumbsFailed)
		console.log(`  100 one-page PDFs in the Grid view: not measured (${results.thumbsError}; ${results.thumbsFailed.images} pictures, ${results.thumbsFailed.icons} icons shown)`);
	else
		console.log(`  100 one-page PDFs in the Grid view, the ${results.tiles} tiles it mounts: cold ${results.thumbsCold} ms from choosing Grid, stored ${results.thumbsStored} ms (from the reload, includes the page load)`);
	console.log(`  100-page DOCX: docx-preview alone ${ms(results.docxAlone)}, the preview with sanitiser and shadow root ${ms(results.docxOurs)}; ratio ${(results.docxOurs / results.docxAlone).toFixed(2)}`);
}

await main();
