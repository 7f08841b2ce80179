import type { IconifyIcon } from '@iconify/types';
import { iconToSVG, replaceIDs } from '@iconify/utils';

export interface RenderedIcon {
	viewBox: string;
	body: string;
}

const SVG_NS = 'http://www.w3.org/2000/svg';
// Glyphs without element ids draw the same everywhere: rendered and parsed once, then cloned.
const renderedGlyphs = new WeakMap<IconifyIcon, RenderedIcon>();
const parsedBodies = new Map<string, DocumentFragment>();
const PARSED_MAX = 4096;

/** SVG parts of a glyph; element ids are made unique so gradients of coloured glyphs do not clash. */
export function renderIcon(icon: IconifyIcon): RenderedIcon {
	const known = renderedGlyphs.get(icon);
	if (known) return known;
	const svg = iconToSVG(icon, { height: 'auto' });
	if (svg.body.includes('id=')) return { viewBox: svg.attributes.viewBox, body: replaceIDs(svg.body) };
	const rendered = { viewBox: svg.attributes.viewBox, body: svg.body };
	renderedGlyphs.set(icon, rendered);
	return rendered;
}

/** Fills an `<svg>` with a glyph's body, cloning the parsed nodes of a body drawn before. */
export function fillIconBody(svg: SVGSVGElement, body: string): void {
	let parsed = parsedBodies.get(body);
	if (!parsed) {
		const holder = svg.ownerDocument.createElementNS(SVG_NS, 'svg');
		holder.innerHTML = body;
		parsed = svg.ownerDocument.createDocumentFragment();
		parsed.append(...holder.childNodes);
		// Bodies with ids are unique to one drawing.
		if (body.includes('id=')) {
			svg.replaceChildren(parsed);
			return;
		}
		if (parsedBodies.size >= PARSED_MAX) parsedBodies.clear();
		parsedBodies.set(body, parsed);
	}
	svg.replaceChildren(parsed.cloneNode(true));
}
