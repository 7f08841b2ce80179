// Mermaid writes a style sheet into each diagram, its rules led by the diagram's id, and the page
// matches its elements against every sheet it holds: each diagram drawn makes all later style work
// dearer. Diagrams whose sheets differ only in that id share one sheet adopted by the document, led
// by a class the diagram takes; `:is(.class, #class)` keeps the weight of the id it stands for, so
// the rules win and lose against the page's as they did. A rule naming one of the diagram's own
// elements (`url(#id-gradient)`) reads it from a custom property the diagram sets.

const CLASS_PREFIX = 'scrivet-diagram-style-';
const SHEET = /^(<svg\b[^>]*>)<style>([\s\S]*?)<\/style>/;
const HOLE = '\u0000';

/** Adds a sheet of `css` to the page; false when it cannot. */
export type AdoptSheet = (css: string) => boolean;

export class SharedDiagramStyles {
	readonly #adopt: AdoptSheet;
	readonly #limit: number;
	// A sheet with holes where the id was → the class of its shared copy.
	readonly #classes = new Map<string, string>();

	constructor(adopt: AdoptSheet = adoptInDocument, limit = 32) {
		this.#adopt = adopt;
		this.#limit = limit;
	}

	/** `svg`, drawn under `id`, with its own sheet swapped for the shared one; as it is when it cannot be. */
	share(id: string, svg: string): string {
		const found = SHEET.exec(svg);
		if (!found) return svg;
		const [whole, open, css] = found;
		const refs = new Map<string, string>();
		const holed = holes(css, id, refs);
		if (holed === null) return svg;
		let name = this.#classes.get(holed);
		if (name === undefined) {
			if (this.#classes.size >= this.#limit) return svg;
			name = `${CLASS_PREFIX}${this.#classes.size + 1}`;
			if (!this.#adopt(holed.split(HOLE).join(`:is(.${name},#${name})`))) return svg;
			this.#classes.set(holed, name);
		}
		const properties = [...refs].map(([property, url]) => `${property}: ${url};`).join(' ');
		return withAttribute(withAttribute(open, 'class', name, ' '), 'style', properties, '; ') + svg.slice(whole.length);
	}
}

/**
 * `css` with a hole for each `#id` that leads a selector and a custom property for each `url(#id…)`
 * (noted in `refs`), or null when the id appears otherwise.
 */
function holes(css: string, id: string, refs: Map<string, string>): string | null {
	if (css.includes(HOLE) || /@import/i.test(css)) return null;
	const escaped = id.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
	const holed = css
		.replace(new RegExp(`url\\(#${escaped}([\\w-]*)\\)`, 'g'), (url, suffix: string) => {
			const property = `--${CLASS_PREFIX}url${suffix}`;
			refs.set(property, url);
			return `var(${property})`;
		})
		.replace(new RegExp(`#${escaped}(?![\\w-])`, 'g'), HOLE);
	return holed.includes(id) ? null : holed;
}

/** The opening tag with `value` added to its attribute `name` (after `glue`), or the attribute added. */
function withAttribute(open: string, name: string, value: string, glue: string): string {
	if (value === '') return open;
	const attr = new RegExp(` ${name}="([^"]*)"`).exec(open);
	if (!attr) return open.replace(/^<svg\b/, `<svg ${name}="${value}"`);
	const had = attr[1].trim();
	const joined = had === '' ? value : had.endsWith(glue.trim()) ? `${had} ${value}` : `${had}${glue}${value}`;
	return open.slice(0, attr.index) + ` ${name}="${joined}"` + open.slice(attr.index + attr[0].length);
}

function adoptInDocument(css: string): boolean {
	if (typeof document === 'undefined' || typeof CSSStyleSheet === 'undefined' || !('adoptedStyleSheets' in document)) return false;
	const sheet = new CSSStyleSheet();
	sheet.replaceSync(css);
	document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
	return true;
}
