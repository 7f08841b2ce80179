// What a press on a link in a Help page does.
import { resolveDocLinkSlugFromPage } from '$lib/help/help-doc-links';

export type HelpLinkAction =
	/** Left to the editor: no target. */
	| { kind: 'editor' }
	/** A heading of the page shown. */
	| { kind: 'anchor'; anchor: string }
	| { kind: 'external'; url: string }
	/** Another page, opened at its heading `anchor` when the link names one. */
	| { kind: 'page'; slug: string; anchor?: string }
	/** Consumed, and nothing happens. */
	| { kind: 'none' };

// Only web and mail addresses leave the program; `tel:` and every other scheme do nothing.
const OPENS_OUTSIDE = /^(https?|mailto):/i;

export function helpLinkAction(href: string | null, pageFilePath: string): HelpLinkAction {
	if (href === null || href === '' || href === '#') return { kind: 'editor' };
	if (href.startsWith('#')) return { kind: 'anchor', anchor: decodeAnchor(href.slice(1)) };
	if (OPENS_OUTSIDE.test(href)) return { kind: 'external', url: href };
	const slug = resolveDocLinkSlugFromPage(href, pageFilePath);
	if (slug === undefined) return { kind: 'none' };
	const hash = href.indexOf('#');
	const anchor = hash < 0 ? '' : decodeAnchor(href.slice(hash + 1));
	return anchor ? { kind: 'page', slug, anchor } : { kind: 'page', slug };
}

function decodeAnchor(text: string): string {
	try {
		return decodeURIComponent(text);
	} catch {
		return text;
	}
}
