// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { SharedDiagramStyles } from './diagram-styles';

const sheet = (id: string, fill = '#eee') => `#${id}{font-size:16px;}@keyframes dash{to{stroke-dashoffset:0;}}#${id} .node rect,#${id} span{fill:${fill};}#${id} .neo{stroke:url(#${id}-gradient);}`;
const svgOf = (id: string, css: string, cls = ' class="flowchart"') => `<svg id="${id}" width="100%"${cls} style="max-width: 10px"><style>${css}</style><g><marker id="${id}_end"/></g></svg>`;

function styles(limit?: number, adopts = () => true) {
	const adopted: string[] = [];
	const shared = new SharedDiagramStyles((css) => (adopted.push(css), adopts()), limit);
	return { shared, adopted };
}

describe('shared diagram styles', () => {
	it('gives diagrams whose sheets differ only in their id one sheet led by a class of the same weight', () => {
		const { shared, adopted } = styles();
		const a = shared.share('m-1', svgOf('m-1', sheet('m-1')));
		const b = shared.share('m-2', svgOf('m-2', sheet('m-2')));
		const c = shared.share('m-3', svgOf('m-3', sheet('m-3', '#f00'), ''));
		const gradient = '--scrivet-diagram-style-url-gradient';
		expect(a).toBe(`<svg id="m-1" width="100%" class="flowchart scrivet-diagram-style-1" style="max-width: 10px; ${gradient}: url(#m-1-gradient);"><g><marker id="m-1_end"/></g></svg>`);
		expect(b).toBe(a.replaceAll('m-1', 'm-2'));
		expect(c).toBe(`<svg class="scrivet-diagram-style-2" id="m-3" width="100%" style="max-width: 10px; ${gradient}: url(#m-3-gradient);"><g><marker id="m-3_end"/></g></svg>`);
		const lead = ':is(.scrivet-diagram-style-1,#scrivet-diagram-style-1)';
		expect(adopted).toEqual([
			`${lead}{font-size:16px;}@keyframes dash{to{stroke-dashoffset:0;}}${lead} .node rect,${lead} span{fill:#eee;}${lead} .neo{stroke:var(${gradient});}`,
			expect.stringContaining('fill:#f00')
		]);
	});

	it.each([
		['the id used other than to lead a selector or name an element', svgOf('m-1', `${sheet('m-1')} .edge::after{content:"m-1"}`)],
		['a sheet that imports another', svgOf('m-1', `@import url(x.css);${sheet('m-1')}`)],
		['no sheet of its own', '<svg id="m-1"><g/></svg>']
	])('leaves a diagram as drawn for %s', (_, svg) => {
		const { shared, adopted } = styles();
		expect(shared.share('m-1', svg)).toBe(svg);
		expect(adopted).toEqual([]);
	});

	it('leaves diagrams as drawn past its limit of sheets, or when the page takes no sheet', () => {
		const { shared } = styles(1);
		shared.share('m-1', svgOf('m-1', sheet('m-1')));
		const other = svgOf('m-2', sheet('m-2', '#f00'));
		expect(shared.share('m-2', other)).toBe(other);
		expect(shared.share('m-3', svgOf('m-3', sheet('m-3')))).toContain('scrivet-diagram-style-1');

		let take = false;
		const refusing = styles(undefined, () => take);
		const first = svgOf('m-1', sheet('m-1'));
		expect(refusing.shared.share('m-1', first)).toBe(first);
		take = true;
		expect(refusing.shared.share('m-2', svgOf('m-2', sheet('m-2')))).toContain('scrivet-diagram-style-1"');
		expect(refusing.adopted).toHaveLength(2);
	});
});
