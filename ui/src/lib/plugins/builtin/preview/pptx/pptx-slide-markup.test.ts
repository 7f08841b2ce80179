import { readFileSync, mkdtempSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { strToU8, unzipSync, zipSync } from 'fflate';
import { init } from 'pptx-preview';
import { describe, expect, it } from 'vitest';
import { serializeNodes } from '../office/office-shadow';
import { prepareCharts, runExclusive, slideMarkup } from './pptx-slide-markup';

/** The test deck with its chart slide first. */
function chartDeck(): ArrayBuffer {
	const out = path.join(mkdtempSync(path.join(tmpdir(), 'pptx-')), 'deck.pptx');
	execFileSync(process.execPath, [path.join(import.meta.dirname, 'testing/make-deck.mjs'), out]);
	const files = unzipSync(new Uint8Array(readFileSync(out)));
	const swap = (a: string, b: string) => ([files[a], files[b]] = [files[b], files[a]]);
	swap('ppt/slides/slide1.xml', 'ppt/slides/slide2.xml');
	swap('ppt/slides/_rels/slide1.xml.rels', 'ppt/slides/_rels/slide2.xml.rels');
	const bytes = zipSync(files);
	return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}

describe('a slide with a chart as markup', () => {
	it('holds the drawn chart even when another renderer is destroyed meanwhile', async () => {
		await prepareCharts();
		const deck = chartDeck();
		const stage = document.createElement('div');
		const shown = init(stage, { width: 960, height: 720, mode: 'slide' });
		const other = init(document.createElement('div'), { width: 640, height: 480, mode: 'slide' });
		await runExclusive(() => shown.preview(deck));
		await runExclusive(() => other.preview(deck));
		// The other renderer's destroy is asked for right after the slide is drawn: it would land
		// between the chart's drawing and the check that it was drawn, were it not queued behind.
		const draw = shown.renderSingleSlide.bind(shown);
		shown.renderSingleSlide = (index: number) => {
			draw(index);
			setTimeout(() => void runExclusive(() => other.destroy()), 0);
		};
		const markup = runExclusive(() => slideMarkup(shown, stage, 0, serializeNodes));
		const box = document.createElement('div');
		box.innerHTML = await markup;
		expect(box.querySelector('.chart-node svg')?.textContent).toContain('Catch by month');
		await runExclusive(() => shown.destroy());
	}, 30_000);
});
