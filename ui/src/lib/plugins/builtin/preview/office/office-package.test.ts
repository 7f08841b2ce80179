// @vitest-environment node
import { strToU8, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { embeddedThumbnail, officeProperties, slideSizeFromXml, xmlElementText } from './office-package';

const pkg = (files: Record<string, string | Uint8Array>) =>
	zipSync(Object.fromEntries(Object.entries(files).map(([k, v]) => [k, typeof v === 'string' ? strToU8(v) : v])));

const CORE = `<?xml version="1.0"?><cp:coreProperties xmlns:cp="x" xmlns:dc="y"><dc:title><![CDATA[ Q3 &amp; plans ]]></dc:title><dc:creator>Ana &amp; Bo</dc:creator></cp:coreProperties>`;

describe('document properties', () => {
	it('reads title, author, pages and words of a document', () => {
		const bytes = pkg({ 'docProps/core.xml': CORE, 'docProps/app.xml': '<Properties><Pages>12</Pages><Words>3400</Words></Properties>' });
		expect(officeProperties(bytes, 'docx')).toEqual({ title: 'Q3 &amp; plans', author: 'Ana & Bo', pageCount: 12, wordCount: 3400 });
	});

	it('counts slide parts when app.xml has no Slides', () => {
		const bytes = pkg({ 'docProps/app.xml': '<Properties><Slides></Slides></Properties>', 'ppt/slides/slide1.xml': '<a/>', 'ppt/slides/Slide2.XML': '<a/>', 'ppt/slides/_rels/slide1.xml.rels': '<a/>' });
		expect(officeProperties(bytes, 'pptx')).toEqual({ slideCount: 2 });
	});

	it.each([
		['<a:title x="1">  Hi </a:title>', 'title', 'Hi'],
		['<TITLE>Up</TITLE>', 'title', 'Up'],
		['<dc:title>   </dc:title>', 'title', undefined],
		['<Pages>x</Pages>', 'Words', undefined]
	])('%s gives %s = %s', (xml, name, text) => expect(xmlElementText(xml, name)).toBe(text));

	it('drops a page count that is no number', () => {
		expect(officeProperties(pkg({ 'docProps/app.xml': '<Pages>many</Pages>' }), 'docx')).toEqual({});
	});
});

describe('slides and thumbnails', () => {
	it('takes a 10 × 7.5 inch slide as 960 × 720 CSS pixels', () => {
		expect(slideSizeFromXml('<p:presentation><p:sldSz cx="9144000" cy="6858000" type="screen4x3"/></p:presentation>')).toEqual({ width: 960, height: 720 });
		expect(slideSizeFromXml('<p:sldSz cx="0" cy="6858000"/>')).toBeNull();
	});

	it('finds the embedded thumbnail by its preferred name', () => {
		const png = new Uint8Array([137, 80, 78, 71]);
		expect(embeddedThumbnail(pkg({ 'docProps/thumbnail.PNG': png }))).toEqual({ bytes: png, type: 'image/png' });
		expect(embeddedThumbnail(pkg({ 'docProps/thumbnail.jpeg': png, 'docProps/thumbnail.png': png }))?.type).toBe('image/jpeg');
		expect(embeddedThumbnail(pkg({ 'word/document.xml': '<w/>' }))).toBeNull();
	});
});
