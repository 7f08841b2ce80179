// Rendered Office markup goes through the sanitiser into a shadow root, so the document's styles
// stay inside and nothing in it can run; its links open only for web and mail addresses.
import DOMPurify from 'dompurify';
import { openSafeLink } from '../shared/plugin-setting';

/** The sanitised copy of rendered nodes, parsed in the sanitiser's inert document. */
export function sanitizeRendered(html: string): DocumentFragment {
	return DOMPurify.sanitize(html, {
		FORCE_BODY: true,
		ADD_TAGS: ['style'],
		ADD_ATTR: ['target'],
		FORBID_TAGS: ['script', 'iframe', 'object', 'embed', 'form', 'base', 'meta', 'link'],
		ALLOW_DATA_ATTR: true,
		RETURN_DOM_FRAGMENT: true
	}) as unknown as DocumentFragment;
}

export function serializeNodes(nodes: Iterable<Node>): string {
	let html = '';
	for (const node of nodes) {
		if (node.nodeType === 1) html += (node as Element).outerHTML;
		else if (node.nodeType === 3) html += (node.textContent ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;');
	}
	return html;
}

/** Fills a shadow root with sanitised markup and routes its link clicks. */
export function fillShadow(root: ShadowRoot, html: string, baseStyle = ''): void {
	root.replaceChildren();
	if (baseStyle) {
		const style = document.createElement('style');
		style.textContent = baseStyle;
		root.append(style);
	}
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
