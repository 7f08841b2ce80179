// A hostile diagram draws none of its hostile parts: strict security holds even against an init directive.
import { beforeAll, describe, expect, it } from 'vitest';
import { renderMermaidSvg } from './markdown-diagrams';

beforeAll(() => {
	// jsdom lays nothing out: mermaid's text measuring gets a fixed box.
	const proto = window.SVGElement.prototype as unknown as { getBBox?: () => DOMRect; getComputedTextLength?: () => number };
	proto.getBBox ??= () => ({ x: 0, y: 0, width: 40, height: 16 }) as DOMRect;
	proto.getComputedTextLength ??= () => 40;
});

describe('renderMermaidSvg', () => {
	it('draws a plain flowchart', async () => {
		const svg = await renderMermaidSvg('scrivet-mermaid-t1', 'graph TD; A-->B');
		expect(svg).toContain('<svg');
		expect(svg).toContain('scrivet-mermaid-t1');
	});

	it.each([
		['a script in a label', 'graph TD; A["<script>window.__hit=1</script>x"]-->B', /<script/i],
		// (jsdom never loads a picture, and mermaid waits for the pictures of its labels: no <img> here.)
		['an event handler in a label', 'graph TD; A["<b onmouseover=window.__hit=1>x</b>"]-->B', /onmouseover/i],
		['a javascript: link in a label', 'graph TD; A["<a href=\'javascript:window.__hit=1\'>x</a>"]-->B', /javascript:/i],
		['a click binding', 'graph TD; A-->B\nclick A callback "tip"', /onclick|callback/i],
		['a javascript: link', 'graph TD; A-->B\nclick A "javascript:window.__hit=1"', /javascript:/i],
		['an init asking for loose security', '%%{init: {"securityLevel": "loose"}}%%\ngraph TD; A["<b onclick=window.__hit=1>x</b>"]-->B\nclick A call window.__hit()', /onclick|javascript:|window\.__hit/i]
	])('%s yields none of it', async (_name, code, hostile) => {
		let svg = '';
		try {
			svg = await renderMermaidSvg(`scrivet-mermaid-h${Math.random().toString(36).slice(2)}`, code);
		} catch {
			// A refused diagram draws nothing at all.
		}
		expect(svg).not.toMatch(hostile);
		expect((window as unknown as { __hit?: number }).__hit).toBeUndefined();
	});
});
