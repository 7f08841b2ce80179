// What a press on a link in a Help page does.
import { resolveDocLinkSlugFromPage } from '$lib/help/help-doc-links';

export type HelpLinkAction =
	/** Left to the editor: no target, or an anchor in the page. */
	| { kind: 'editor' }
	| { kind: 'external'; url: string }
	| { kind: 'page'; slug: string }
	/** Consumed, and nothing happens. */
	| { kind: 'none' };

// Only web and mail addresses leave the program; `tel:` and every other scheme do nothing.
const OPENS_OUTSIDE = /^(https?|mailto):/i;

export function helpLinkAction(href: string | null, pageFilePath: string): HelpLinkAction {
	if (href === null || href === '' || href.startsWith('#')) return { kind: 'editor' };
	if (OPENS_OUTSIDE.test(href)) return { kind: 'external', url: href };
	const slug = resolveDocLinkSlugFromPage(href, pageFilePath);
	return slug === undefined ? { kind: 'none' } : { kind: 'page', slug };
}
