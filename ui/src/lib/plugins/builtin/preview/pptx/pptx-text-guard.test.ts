// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { guardTextRuns } from './pptx-text-guard';

/** The run's raw text, which the renderer parses as markup. */
const rendererInput = (xml: string) => /<a:t>([\s\S]*?)<\/a:t>/.exec(xml)![1];

describe('slide text runs', () => {
	it.each([
		['<a:t><![CDATA[<img src=x onerror=alert(1)>]]></a:t>', '&lt;img src=x onerror=alert(1)&gt;'],
		['<a:t>a <![CDATA[<b>&</b>]]> z</a:t>', 'a &lt;b&gt;&amp;&lt;/b&gt; z'],
		['<a:t>&lt;img src=x onerror=alert(1)&gt;</a:t>', '&lt;img src=x onerror=alert(1)&gt;'],
		['<a:t>Fish &amp; chips</a:t>', 'Fish &amp; chips']
	])('%s reaches the renderer as %s', (xml, markup) => {
		expect(rendererInput(guardTextRuns(xml))).toBe(markup);
	});

	it('leaves other elements alone', () => {
		expect(guardTextRuns('<a:tab/><a:tx><![CDATA[<x>]]></a:tx>')).toBe('<a:tab/><a:tx><![CDATA[<x>]]></a:tx>');
	});
});
