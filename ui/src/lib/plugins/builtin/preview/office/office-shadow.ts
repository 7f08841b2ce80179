// Rendered Office markup goes through the sanitiser into a shadow root, so the document's styles
// stay inside and nothing in it can run; its links open only for web and mail addresses. Nothing in
// it may load from outside the app: pictures, fonts and styles are kept only when they are data or
// blob URLs (or in-document references), and a picture that names anything else is shown as a
// placeholder.
import DOMPurify, { type DOMPurify as Purifier } from 'dompurify';
import { openSafeLink } from '../shared/plugin-setting';

/** A reference the page can follow without a request leaving the app. */
export function isLocalReference(url: string): boolean {
	const value = url.trim().toLowerCase();
	return value.startsWith('data:') || value.startsWith('blob:') || value.startsWith('#');
}

const CSS_URL = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)]*))\s*\)/gi;

/** Whether a CSS value names only local references (escapes and image sets are refused outright). */
export function cssValueIsLocal(value: string): boolean {
	if (/image-set\s*\(|\\/i.test(value)) return false;
	for (const match of value.matchAll(CSS_URL)) {
		if (!isLocalReference(match[1] ?? match[2] ?? match[3] ?? '')) return false;
	}
	return true;
}

function cleanDeclarations(style: CSSStyleDeclaration): void {
	for (let i = style.length - 1; i >= 0; i--) {
		const property = style[i];
		if (!cssValueIsLocal(style.getPropertyValue(property))) style.removeProperty(property);
	}
}

function cleanRules(rules: CSSRuleList, owner: { deleteRule(index: number): void }): void {
	for (let i = rules.length - 1; i >= 0; i--) {
		const rule = rules[i] as CSSRule & { style?: CSSStyleDeclaration; cssRules?: CSSRuleList; deleteRule?(index: number): void };
		if (/^\s*@import/i.test(rule.cssText)) {
			owner.deleteRule(i);
			continue;
		}
		if (rule.style) cleanDeclarations(rule.style);
		if (rule.cssRules && rule.deleteRule) cleanRules(rule.cssRules, rule as { deleteRule(index: number): void });
	}
}

/** A style sheet's text as the browser reads it, without imports and without remote URLs. */
export function localStyleSheet(text: string): string {
	const sheet = new CSSStyleSheet();
	sheet.replaceSync(text);
	cleanRules(sheet.cssRules, sheet);
	return Array.from(sheet.cssRules, (rule) => rule.cssText).join('\n');
}

/** A style attribute's declarations without remote URLs. */
export function localDeclarations(text: string): string {
	const sheet = new CSSStyleSheet();
	sheet.replaceSync('*{}');
	const style = (sheet.cssRules[0] as CSSStyleRule).style;
	style.cssText = text;
	cleanDeclarations(style);
	return style.cssText;
}

// Attributes whose value the page loads (an anchor's href is only followed on a click).
const RESOURCE_ATTRIBUTES = new Set(['src', 'srcset', 'href', 'xlink:href', 'poster', 'background', 'lowsrc', 'dynsrc', 'data', 'action', 'formaction', 'ping', 'codebase']);
const TEXT_ATTRIBUTE = /^(alt|title|class|id|name|lang|dir|aria-.*|data-.*)$/;
const BLOCKED = 'data-office-blocked';

function srcsetIsLocal(value: string): boolean {
	// Data URLs hold commas, so a set is local only when it is one data URL or all blob URLs.
	const trimmed = value.trim();
	if (/^data:/i.test(trimmed)) return !/\s,\s*\S/.test(trimmed);
	return trimmed.split(',').every((candidate) => /^blob:/i.test(candidate.trim()));
}

function guardElement(node: Element): void {
	const tag = node.localName.toLowerCase();
	const link = tag === 'a' || tag === 'area';
	for (const { name, value } of Array.from(node.attributes)) {
		const lower = name.toLowerCase();
		if (lower === 'style') {
			if (!/[(\\]/.test(value)) continue;
			const cleaned = localDeclarations(value);
			if (cleaned !== value) node.setAttribute(name, cleaned);
			continue;
		}
		if (RESOURCE_ATTRIBUTES.has(lower)) {
			if (link && (lower === 'href' || lower === 'xlink:href')) continue;
			const local = lower === 'srcset' ? srcsetIsLocal(value) : isLocalReference(value);
			if (!local) {
				node.removeAttribute(name);
				if (tag === 'img' && lower === 'src') node.setAttribute(BLOCKED, '');
			}
			continue;
		}
		// SVG presentation attributes such as fill or filter may name a URL too; texts cannot.
		if (TEXT_ATTRIBUTE.test(lower)) continue;
		if (value.includes('(') && !cssValueIsLocal(value)) node.removeAttribute(name);
	}
	if (tag === 'img' && !node.hasAttribute('src')) node.setAttribute(BLOCKED, '');
	// Only a sheet with a function, an escape or an at-rule can name anything to load.
	if (tag === 'style' && /[(\\@]/.test(node.textContent ?? '')) node.textContent = localStyleSheet(node.textContent ?? '');
}

let purifier: Purifier | null = null;
function officePurifier(): Purifier {
	if (purifier) return purifier;
	// An instance of its own: the hook must not reach the other sanitised views.
	purifier = DOMPurify(window);
	purifier.addHook('afterSanitizeAttributes', (node) => {
		if (node.nodeType === 1) guardElement(node as Element);
	});
	return purifier;
}

/** A picture that named something outside the app: a box of the picture's size saying so. */
function placeholderFor(image: Element): Element {
	const box = image.ownerDocument.createElement('span');
	box.className = 'office-blocked-image';
	box.setAttribute('role', 'img');
	box.setAttribute('aria-label', 'External image not loaded');
	box.setAttribute('title', 'External image not loaded');
	const style = image.getAttribute('style');
	if (style) box.setAttribute('style', style);
	const width = Number(image.getAttribute('width'));
	const height = Number(image.getAttribute('height'));
	if (width > 0) (box as HTMLElement).style.width = `${width}px`;
	if (height > 0) (box as HTMLElement).style.height = `${height}px`;
	box.textContent = 'External image';
	return box;
}

/** The sanitised copy of rendered nodes, parsed in the sanitiser's inert document. */
export function sanitizeRendered(html: string): DocumentFragment {
	const fragment = officePurifier().sanitize(html, {
		FORCE_BODY: true,
		ADD_TAGS: ['style'],
		ADD_ATTR: ['target'],
		FORBID_TAGS: ['script', 'iframe', 'object', 'embed', 'form', 'base', 'meta', 'link'],
		ALLOW_DATA_ATTR: true,
		RETURN_DOM_FRAGMENT: true
	}) as unknown as DocumentFragment;
	for (const image of Array.from(fragment.querySelectorAll(`img[${BLOCKED}]`))) image.replaceWith(placeholderFor(image));
	return fragment;
}

export function serializeNodes(nodes: Iterable<Node>): string {
	let html = '';
	for (const node of nodes) {
		if (node.nodeType === 1) html += (node as Element).outerHTML;
		else if (node.nodeType === 3) html += (node.textContent ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;');
	}
	return html;
}

const PLACEHOLDER_STYLE = `.office-blocked-image{display:inline-flex;align-items:center;justify-content:center;box-sizing:border-box;min-width:2em;min-height:1.5em;max-width:100%;overflow:hidden;border:1px dashed #9a9a9a;background:#f2f2f2;color:#666666;font:11px/1.2 sans-serif;text-align:center}`;

/** Fills a shadow root with sanitised markup and routes its link clicks. */
export function fillShadow(root: ShadowRoot, html: string, baseStyle = ''): void {
	root.replaceChildren();
	const style = document.createElement('style');
	style.textContent = PLACEHOLDER_STYLE + baseStyle;
	root.append(style);
	root.append(sanitizeRendered(html));
}

export function routeLinks(root: ShadowRoot): () => void {
	const onclick = (event: Event) => {
		const anchor = (event.target as Element | null)?.closest?.('a[href]') as HTMLAnchorElement | null;
		if (!anchor) return;
		event.preventDefault();
		const href = anchor.getAttribute('href') ?? '';
		if (href.startsWith('#')) {
			const id = decodeURIComponent(href.slice(1));
			(root.getElementById(id) ?? root.querySelector(`[name="${CSS.escape(id)}"]`))?.scrollIntoView({ behavior: 'smooth', block: 'start' });
			return;
		}
		void openSafeLink(href);
	};
	root.addEventListener('click', onclick);
	return () => root.removeEventListener('click', onclick);
}
