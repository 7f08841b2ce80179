// Raw inline HTML tokens and their kinds; no DOM here.

const ATTR = String.raw`[a-zA-Z_:][a-zA-Z0-9_.:-]*(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>\x60]+))?`;
export const INLINE_HTML_TOKEN = new RegExp(
	String.raw`<!--[\s\S]*?-->|<[a-zA-Z][a-zA-Z0-9-]*(?:\s+${ATTR})*\s*\/?>|<\/[a-zA-Z][a-zA-Z0-9-]*\s*>`
);

export const VOID_ELEMENTS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr']);

export const ALLOWED_TAGS = new Set([
	'div', 'span', 'section', 'article', 'aside', 'header', 'footer', 'main', 'nav', 'figure', 'figcaption', 'details',
	'summary', 'address', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'p', 'blockquote', 'pre', 'hr', 'br', 'wbr', 'a', 'abbr',
	'b', 'bdi', 'bdo', 'cite', 'code', 'data', 'dfn', 'em', 'i', 'kbd', 'mark', 'q', 'rp', 'rt', 'ruby', 's', 'samp',
	'small', 'strong', 'sub', 'sup', 'time', 'u', 'var', 'del', 'ins', 'ul', 'ol', 'li', 'dl', 'dt', 'dd', 'table',
	'thead', 'tbody', 'tfoot', 'tr', 'td', 'th', 'caption', 'colgroup', 'col', 'img', 'picture', 'source'
]);

export const FORBIDDEN_BLOCK_TAGS = [
	'form', 'input', 'textarea', 'select', 'option', 'optgroup', 'button', 'fieldset', 'legend', 'label', 'iframe',
	'object', 'embed', 'param', 'script', 'style', 'link', 'meta', 'base'
];

export type HtmlTagToken =
	| { kind: 'comment'; raw: string }
	| { kind: 'close'; name: string; raw: string }
	| { kind: 'void' | 'open'; name: string; attrs: [string, string][]; raw: string };

export function parseHtmlTagToken(raw: string): HtmlTagToken | null {
	if (raw.startsWith('<!--')) return { kind: 'comment', raw };
	const close = /^<\/([a-zA-Z][a-zA-Z0-9-]*)\s*>$/.exec(raw);
	if (close) return { kind: 'close', name: close[1].toLowerCase(), raw };
	const open = /^<([a-zA-Z][a-zA-Z0-9-]*)([\s\S]*?)(\/?)>$/.exec(raw);
	if (!open) return null;
	const name = open[1].toLowerCase();
	const attrs: [string, string][] = [];
	const attrRe = /([a-zA-Z_:][a-zA-Z0-9_.:-]*)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?/g;
	for (const m of open[2].matchAll(attrRe)) attrs.push([m[1].toLowerCase(), m[2] ?? m[3] ?? m[4] ?? '']);
	const selfClosing = open[3] === '/' || /\/\s*>$/.test(raw);
	return { kind: selfClosing || VOID_ELEMENTS.has(name) ? 'void' : 'open', name, attrs, raw };
}

export function escapeHtmlText(text: string): string {
	return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}
