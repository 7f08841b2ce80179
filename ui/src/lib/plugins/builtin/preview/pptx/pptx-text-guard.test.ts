// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { guardTextRuns } from './pptx-text-guard';

/** What the renderer ends with: the XML parser decodes the run once, the page parses the result as markup. */
const shownText = (xml: string) => {
	const decoded = /<a:t>([\s\S]*?)<\/a:t>/.exec(xml)![1].replace(/<!\[CDATA\[([\s\S]*?)\]\]>/g, '$1').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
	return decoded;
};

describe('slide text runs', () => {
	it.each([
		['<a:t>&lt;img src=x onerror=alert(1)&gt;</a:t>', '&lt;img src=x onerror=alert(1)&gt;'],
		['<a:t>Fish &amp; chips</a:t>', 'Fish &amp; chips'],
		['<a:t><![CDATA[<b>bold</b>]]></a:t>', '&lt;b&gt;bold&lt;/b&gt;'],
		['<a:t>plain</a:t>', 'plain']
	])('%s reaches the page as the markup %s', (xml, markup) => {
		expect(shownText(guardTextRuns(xml))).toBe(markup);
	});

	it('leaves other elements alone', () => {
		expect(guardTextRuns('<a:tab/><a:tx>&amp;</a:tx>')).toBe('<a:tab/><a:tx>&amp;</a:tx>');
	});
});
