import type { IconifyIcon } from '@iconify/types';
import { iconToSVG, replaceIDs } from '@iconify/utils';

export interface RenderedIcon {
	viewBox: string;
	body: string;
}

/** SVG parts of a glyph; element ids are made unique so gradients of coloured glyphs do not clash. */
export function renderIcon(icon: IconifyIcon): RenderedIcon {
	const svg = iconToSVG(icon, { height: 'auto' });
	const body = svg.body.includes('id=') ? replaceIDs(svg.body) : svg.body;
	return { viewBox: svg.attributes.viewBox, body };
}
